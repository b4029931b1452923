// veskctl run: commands by name or code, their parameter, actions and several commands in one run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/catalogue.h"
#include "tests/support/test_env.h"
#include "tests/veskctl/cli_helpers.h"
#include "tests/veskctl/veskctl_runner.h"

namespace veskctl {
namespace {

using nlohmann::json;
using vesk::test::ReadFile;
using vesk::test::SetEnv;

TEST_F(VeskctlTest, RunFindsACommandByNameOrCode) {
  const RunResult byName = Veskctl({"run", "CFG_GetPID "});
  ASSERT_EQ(byName.exitCode, 0) << byName.err;
  EXPECT_EQ(byName.out.rfind("Status = 0\n", 0), 0u) << byName.out;
  for (const char* target : {"cfg_getpid", "CFG_GETPID", "0x0400003B", "0x0400003b", "67108923"}) {
    const RunResult r = Veskctl({"run", target});
    EXPECT_EQ(r.exitCode, 0) << target << ": " << r.err;
    EXPECT_EQ(r.out, byName.out) << target;
  }
}

TEST_F(VeskctlTest, RunSendsTheParameterGiven) {
  const std::string log = File("requests");
  SetEnv("VESK_DEVICE_LOG", log);
  const RunResult r = Veskctl(
      {"run", "STATE_GetORVState", "--param", "00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> sent = LoggedRequests(log);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), "01010000" + WireCodeHex(vesk::CatalogueRow(vesk::Row::GetOrvState).code) +
                             "10000000" + "00112233445566778899aabbccddeeff");
}

TEST_F(VeskctlTest, AnActionRunsOnlyWithYes) {
  const std::string log = File("requests");
  SetEnv("VESK_DEVICE_LOG", log);
  const uint32_t code = vesk::CatalogueRow(vesk::Row::PartialUnprovision).code;
  const RunResult refused = Veskctl({"run", "CFG_PartialUnprovision"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("--yes"), std::string::npos) << refused.err;
  const RunResult rawRefused = Veskctl({"raw", "0101 0000 " + WireCodeHex(code) + " 00000000"});
  EXPECT_EQ(rawRefused.exitCode, 2);
  EXPECT_TRUE(LoggedRequests(log).empty()) << ReadFile(log);

  const RunResult confirmed = Veskctl({"run", "CFG_PartialUnprovision", "--yes"});
  EXPECT_EQ(confirmed.exitCode, 0) << confirmed.err;
  EXPECT_EQ(confirmed.out, "Status = 0\n");
  const std::vector<std::string> sent = LoggedRequests(log);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), "01010000" + WireCodeHex(code) + "00000000");
}

TEST_F(VeskctlTest, RunTakesSeveralCommandsAndGoesOnAfterAFailure) {
  const std::string failing =
      WriteFile("failing_pid",
                "{\"clients\": {\"12F80028-B4B7-4B2D-ACA8-46E0FF65814C\": {\"model\": {}, "
                "\"replies\": [{\"request\": \"01 01 00 00 3b 00 00 04\", \"fault\": "
                "\"read_error\"}]}}}");
  const RunResult r = Veskctl({"run", "CFG_GetInterfaceVersion", "cfg_getpid", "0x10000000"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string expected;
  for (vesk::Row row :
       {vesk::Row::GetInterfaceVersion, vesk::Row::GetPid, vesk::Row::FwuGetVersion}) {
    const vesk::CatalogueEntry& e = vesk::CatalogueRow(row);
    if (!expected.empty()) expected += "\n";
    expected += Heading(e) + "\n" + Veskctl({"run", e.name}).out;
  }
  EXPECT_EQ(r.out, expected);

  const RunResult j =
      Veskctl({"run", "CFG_GetPID", "CFG_GetInterfaceVersion", "-o", "json", "--profile", failing});
  EXPECT_EQ(j.exitCode, 1);
  const json doc = json::parse(j.out);
  ASSERT_EQ(doc["commands"].size(), 2u);
  EXPECT_EQ(doc["commands"][0]["status"], 2068);
  EXPECT_EQ(doc["commands"][1]["status"], 0);
  EXPECT_EQ(doc["error"]["exit"], 1);
}

}  // namespace
}  // namespace veskctl
