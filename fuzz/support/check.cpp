/*
 * Writes the report as one line on stderr, flushed because abort need not flush streams.
 */
#include "fuzz/support/check.h"

#include <cstdio>
#include <cstdlib>

namespace vesk::fuzz {

void Violated(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace vesk::fuzz
