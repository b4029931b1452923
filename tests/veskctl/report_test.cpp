// veskctl report: every query under its heading, the selection, the enumerated entries, and
// its sections written as they complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/catalogue.h"
#include "startup/version_detection.h"
#include "tests/support/test_env.h"
#include "tests/veskctl/cli_helpers.h"
#include "tests/veskctl/veskctl_runner.h"

namespace veskctl {
namespace {

using nlohmann::json;
using vesk::test::ReadFile;
using vesk::test::SetEnv;

TEST_F(VeskctlTest, ReportOnVersionTwoMarksTheUnsupportedQueries) {
  const RunResult r = Veskctl({"report", "--profile", "v2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  const uint32_t version = vesk::VersionToMask(2, 5);
  uint32_t unsupported = 0;
  for (const vesk::CatalogueEntry& e : vesk::kCatalogue) {
    size_t at = 0;
    while (at < lines.size() && lines[at] != Heading(e)) ++at;
    if (e.type & 1) {
      EXPECT_EQ(at, lines.size()) << "an action in the report: " << e.name;
      continue;
    }
    ASSERT_LT(at + 1, lines.size()) << "missing: " << e.name;
    if ((e.versionMask & version) == 0) {
      ++unsupported;
      EXPECT_EQ(lines[at + 1], "not supported by this firmware version") << e.name;
    } else {
      EXPECT_EQ(lines[at + 1].rfind("Status = ", 0), 0u) << e.name << ": " << lines[at + 1];
    }
  }
  EXPECT_GT(unsupported, 0u);
  EXPECT_EQ(r.out.find("failed"), std::string::npos) << r.out;

  const RunResult j = Veskctl({"report", "--profile", "v2", "-o", "json"});
  ASSERT_EQ(j.exitCode, 0) << j.err;
  uint32_t unsupportedInJson = 0;
  const json doc = json::parse(j.out);
  for (const json& c : doc["commands"]) {
    if (c["status"] == 2066) {
      ++unsupportedInJson;
      EXPECT_TRUE(c["result"].is_null());
    }
  }
  EXPECT_EQ(unsupportedInJson, unsupported);
}

TEST_F(VeskctlTest, ReportReadsEveryListedCertificateHashEntry) {
  const RunResult r = Veskctl({"report"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const vesk::CatalogueEntry& entry = vesk::CatalogueRow(vesk::Row::GetCertificateHashEntry);
  // The default firmware lists handles 1, 2 and 5.
  EXPECT_EQ(r.out.find(Heading(entry) + "\n"), std::string::npos) << "an entry without a handle";
  const std::vector<std::string> lines = Lines(r.out);
  for (const char* handle : {"1", "2", "5"}) {
    const auto at =
        std::find(lines.begin(), lines.end(), Heading(entry, std::string("handle ") + handle));
    ASSERT_NE(at, lines.end()) << handle;
    EXPECT_EQ(*(at + 1), "Status = 0") << handle;
    EXPECT_EQ((at + 6)->rfind("Name = Example", 0), 0u) << *(at + 6);
  }

  // The list left out, the entries asked for: the handles are still listed first.
  const RunResult only = Veskctl({"report", "--only", "0x0400002D", "--skip", "CFG_GetPID"});
  ASSERT_EQ(only.exitCode, 0) << only.err;
  EXPECT_EQ(only.out.rfind(Heading(entry, "handle 1") + "\n", 0), 0u) << only.out;
  std::vector<std::string> headings;
  for (const std::string& line : Lines(only.out)) {
    if (line.rfind("=== ", 0) == 0) headings.push_back(line);
  }
  EXPECT_EQ(headings,
            (std::vector<std::string>{Heading(entry, "handle 1"), Heading(entry, "handle 2"),
                                      Heading(entry, "handle 5")}));
}

TEST_F(VeskctlTest, ReportSelectsQueriesByNameOrCode) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<vesk::Row> rows;  // the sections, in order
  };
  const Case kCases[] = {
      {"only, by name and code",
       {"--only", "cfg_getpid,0x04000000"},
       {vesk::Row::GetInterfaceVersion, vesk::Row::GetPid}},
      {"only, repeated",
       {"--only", "CFG_GetPID", "--only", "FWU_GetVersion"},
       {vesk::Row::GetPid, vesk::Row::FwuGetVersion}},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> args = {"report"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = Veskctl(args);
    ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    std::vector<std::string> headings;
    for (const std::string& line : Lines(r.out)) {
      if (line.rfind("=== ", 0) == 0) headings.push_back(line);
    }
    std::vector<std::string> expected;
    for (vesk::Row row : c.rows) expected.push_back(Heading(vesk::CatalogueRow(row)));
    EXPECT_EQ(headings, expected) << c.name;
  }

  const RunResult all = Veskctl({"report"});
  const RunResult skipped = Veskctl({"report", "--skip", "CFG_GetLocalSystemAccount"});
  EXPECT_EQ(all.out.find(Heading(vesk::CatalogueRow(vesk::Row::GetLocalSystemAccount))), 0u);
  EXPECT_EQ(skipped.out.find("CFG_GetLocalSystemAccount"), std::string::npos);
}

TEST_F(VeskctlTest, ReportPrintsEachSectionBeforeTheNextQueryIsSent) {
  // The device appends each request to the log as it is sent; the report's output goes to the
  // same file, appended too: a section written at the end would follow every request.
  const std::string shared = File("shared_log");
  SetEnv("VESK_DEVICE_LOG", shared);
  for (const char* format : {"normal", "json"}) {
    std::remove(shared.c_str());
    const RunResult r = Veskctl({"report", "-o", format}, ">>" + Quoted(shared));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = ReadFile(shared);
    const size_t pidSection =
        text.find(std::string(format) == "json" ? "\"CFG_GetPID \"" : "=== CFG_GetPID (");
    const size_t laterRequest = text.find("\"request\":\"01010000" + WireCodeHex(0x04000046));
    ASSERT_NE(pidSection, std::string::npos) << format;
    ASSERT_NE(laterRequest, std::string::npos) << format;
    EXPECT_LT(pidSection, laterRequest) << format;
  }
}

TEST_F(VeskctlTest, ReportShowsProgressOnlyOnATerminal) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  const std::string typescript = File("typescript");
  const std::string command =
      "script -qec " + Quoted(std::string(VESKCTL_PATH) + " report --only CFG_GetPID >/dev/null") +
      " " + Quoted(typescript) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string screen = ReadFile(typescript);
  // Shown, then blanked out before the run ends.
  EXPECT_NE(screen.find("[1/1] CFG_GetPID\xE2\x80\xA6\r" + std::string(19, ' ') + "\r"),
            std::string::npos)
      << screen;
  // Not a terminal: no progress.
  EXPECT_EQ(Veskctl({"report", "--only", "CFG_GetPID"}).err.find("[1/1]"), std::string::npos);
}

}  // namespace
}  // namespace veskctl
