// What the Windows check programs share: a failed check prints one line and is counted, so
// that one run names every check that failed.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace vesk::wincheck {

inline int failures = 0;

inline void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::printf("FAIL: %s\n", what.c_str());
    ++failures;
  }
}

inline std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace vesk::wincheck
