// Environment variables for tests, on both POSIX and Windows runtimes.
#pragma once

#include <cstdlib>
#include <string>

namespace vesk::test {

inline void SetEnv(const char* name, const std::string& value) {
#if defined(_WIN32)
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

inline void UnsetEnv(const char* name) {
#if defined(_WIN32)
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
}

// A file name unique to this test process, in the current directory.
std::string TempPath(const std::string& stem);

// The lines of a text file.
std::string ReadFile(const std::string& path);

}  // namespace vesk::test
