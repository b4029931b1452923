// What a fuzz target states about the code it drives. A broken invariant is reported with
// its reason and aborts the run: libFuzzer then saves the input, and the corpus replay of
// the normal build fails.
#pragma once

#include <string>

namespace vesk::fuzz {

[[noreturn]] void Violated(const char* file, int line, const std::string& what);

}  // namespace vesk::fuzz

// The reason is only built when the condition fails.
#define VESK_FUZZ_REQUIRE(condition, what)                                \
  do {                                                                    \
    if (!(condition)) ::vesk::fuzz::Violated(__FILE__, __LINE__, (what)); \
  } while (false)
