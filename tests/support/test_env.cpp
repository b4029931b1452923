/*
 * Names temporary files after the running test and reads files whole, byte for byte; an unopenable
 * file reads as empty.
 */
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace vesk::test {

std::string TempPath(const std::string& stem) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = stem;
  if (info != nullptr) name += std::string("_") + info->test_suite_name() + "_" + info->name();
  // Parameterized test names contain slashes, which would otherwise point into directories.
  for (char& c : name) {
    if (c == '/' || c == '\\') c = '_';
  }
  return name + ".tmp";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace vesk::test
