// veskctl report -o prometheus --output-file FILE, as a job runs it: the metrics replace FILE
// whole, or FILE is left as it was; a name that is not a file to write is refused before the
// device is touched; nothing but FILE is ever left in its folder, and nothing goes to
// standard output instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tests/veskctl/veskctl_runner.h"

namespace veskctl {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

TEST_F(VeskctlTest, TheMetricsFileIsReplacedWholeOrLeftAsItWas) {
  struct Row {
    const char* name;
    std::vector<std::string> args;  // FILE stands for the file's path
    std::function<void(const fs::path& file)> make;
    int exitCode;
    const char* success;  // the file's vesk_report_success line; nullptr: the file as made
  };
  const auto old = [](const fs::path& f) { std::ofstream(f) << "old\n"; };
  const auto none = [](const fs::path&) {};
  const Row kRows[] = {
      {"a new file", {"-o", "prometheus"}, none, 0, "vesk_report_success 1"},
      {"an old file replaced", {"-o", "prometheus"}, old, 0, "vesk_report_success 1"},
      {"the fleet's set", {"-o", "prometheus-fleet"}, old, 0, "vesk_report_success 1"},
      {"no device: the metrics still say so",
       {"-o", "prometheus", "--profile", "absent"},
       old,
       3,
       "vesk_report_success 0"},
      {"not a metrics form", {"-o", "json"}, old, 2, nullptr},
      {"a directory",
       {"-o", "prometheus"},
       [](const fs::path& f) { fs::create_directory(f); },
       2,
       nullptr},
      {"a FIFO",
       {"-o", "prometheus"},
       [](const fs::path& f) { mkfifo(f.c_str(), 0600); },
       2,
       nullptr},
      {"a link to a file",
       {"-o", "prometheus"},
       [](const fs::path& f) {
         std::ofstream(f.string() + ".target") << "old\n";
         fs::create_symlink(f.filename().string() + ".target", f);
       },
       2,
       nullptr},
      {"a folder that does not exist",
       {"-o", "prometheus", "--output-file", "FILE/x.prom"},
       none,
       4,
       nullptr},
  };
  for (const Row& row : kRows) {
    const fs::path folder = fs::absolute(TempPath("metrics-file"));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "vesk.prom";
    row.make(file);
    const std::set<std::string> before = Entries(folder);
    std::vector<std::string> args = {"report", "--profile", "default", "--quiet"};
    bool named = false;
    for (const std::string& a : row.args) {
      named = named || a == "--output-file";
      args.push_back(a == "FILE/x.prom" ? (file / "x.prom").string() : a);
    }
    if (!named) args.insert(args.end(), {"--output-file", file.string()});
    const RunResult r = Veskctl(args);
    EXPECT_EQ(r.exitCode, row.exitCode) << row.name << ": " << r.err;
    // JSON's document says why on standard output, as on every usage error.
    if (row.args[1] != "json") {
      EXPECT_EQ(r.out, "") << row.name;
    }
    EXPECT_EQ(Entries(folder),
              before.empty() && row.success ? std::set<std::string>{"vesk.prom"} : before)
        << row.name << ": something was left beside the file";
    if (row.success != nullptr) {
      const std::vector<std::string> lines = Lines(ReadFile(file.string()));
      EXPECT_NE(std::find(lines.begin(), lines.end(), row.success), lines.end()) << row.name;
    } else if (fs::is_regular_file(fs::symlink_status(file))) {
      EXPECT_EQ(ReadFile(file.string()), "old\n") << row.name << ": the old file was touched";
    }
    if (row.exitCode != 0 && row.exitCode != 3) {
      EXPECT_TRUE(AllPrefixed(r.err) && !r.err.empty()) << row.name << ": " << r.err;
    }
    fs::remove_all(folder);
  }
}

}  // namespace
}  // namespace veskctl
