// Running the built veskctl as a user runs it: a subprocess with real arguments, its
// standard output and error read back from files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "tests/support/test_env.h"

namespace veskctl {

using vesk::test::ReadFile;
using vesk::test::TempPath;
using vesk::test::UnsetEnv;

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string Quoted(const std::string& arg) {
  return "\"" + arg + "\"";
}

// Runs the tool; stdoutTo, when given, is the shell redirection of its standard output
// (">/dev/full", ">>file"), and r.out stays empty.
inline RunResult Veskctl(const std::vector<std::string>& args, const std::string& stdoutTo = "") {
  const std::string outPath = TempPath("stdout");
  const std::string errPath = TempPath("stderr");
  std::string command = Quoted(VESKCTL_PATH);
  for (const std::string& arg : args) command += " " + Quoted(arg);
  command += (stdoutTo.empty() ? " >" + Quoted(outPath) : " " + stdoutTo) + " 2>" + Quoted(errPath);
  const int rc = std::system(command.c_str());
  RunResult r;
#if defined(_WIN32)
  r.exitCode = rc;
#else
  r.exitCode = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
#endif
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  // The schema test runs these tests once with the variable set, to validate every JSON
  // document among the outputs.
  if (const char* keep = std::getenv("VESKCTL_OUTPUT_DIR")) {
    static int kept = 0;
    std::ofstream(std::string(keep) + "/" + std::to_string(++kept) + "-exit" +
                  std::to_string(r.exitCode) + ".out")
        << r.out;
  }
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return r;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether every line the tool wrote to standard error carries its name.
inline bool AllPrefixed(const std::string& err) {
  for (const std::string& line : Lines(err)) {
    if (line.rfind("veskctl: ", 0) != 0) return false;
  }
  return true;
}

class VeskctlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UnsetEnv("VESK_DEVICE_PROFILE");
    UnsetEnv("VESK_DEVICE_LOG");
  }
  void TearDown() override {
    for (const std::string& path : files_) std::remove(path.c_str());
  }
  std::string File(const std::string& stem) {
    files_.push_back(TempPath(stem));
    std::remove(files_.back().c_str());
    return files_.back();
  }
  std::string WriteFile(const std::string& stem, const std::string& content) {
    const std::string path = File(stem);
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

 private:
  std::vector<std::string> files_;
};

}  // namespace veskctl
