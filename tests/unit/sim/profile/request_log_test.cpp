// The request log that VESK_DEVICE_LOG asks for.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "tests/support/sim_support.h"

namespace vesk::test {
namespace {

// Sends messages to a built-in device, first with the log variable unset and then with it set, and
// compares the lines of the file this leaves. The fresh path must still be missing after the first
// message, so the file read later comes from the second part.
TEST(SimRequestLog, OneLinePerWrittenMessage) {
  const std::string path = FreshPath("requests.log");
  auto device = MustLoadBuiltin("v2");
  ASSERT_NE(device, nullptr);
  UnsetEnv("VESK_DEVICE_LOG");
  ToXolt(*device, HostRequest(Row::GetCodeVersions));
  EXPECT_EQ(std::fopen(path.c_str(), "r"), nullptr) << "no log without the variable";

  SetEnv("VESK_DEVICE_LOG", path);
  device->ConnectReply(kXoltClientGuid.bytes);
  ToXolt(*device, HostRequest(Row::GetLocalSystemAccount));  // not offered: unanswered
  ToFwu(*device, FwuRequest());
  const ClientGuid stranger = MakeGuid(0xABCDEF01, 0x2345, 0x6789, {0, 1, 2, 3, 4, 5, 6, 7});
  const uint8_t one = 0xA5;
  device->Transfer(stranger.bytes, &one, 1);
  UnsetEnv("VESK_DEVICE_LOG");

  std::vector<std::string> requests;
  for (const std::string& line : ReadLines(path)) {
    // With exceptions turned off, a broken line parses to a discarded value, which fails the
    // object check and is shown.
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(j.is_object()) << line;
    EXPECT_TRUE(j.contains("client")) << line;
    // Lines without a request are skipped, so whatever the connect writes does not affect the
    // comparison.
    if (j.contains("request")) requests.push_back(line);
  }
  // The account query: its header, then 40 zero bytes.
  const std::vector<std::string> expected = {
      R"({"client":"12F80028-B4B7-4B2D-ACA8-46E0FF65814C","request":"010100006700000428000000)" +
          std::string(80, '0') + "\"}",
      R"({"client":"309DCDE8-CCB1-4062-8F78-600115A34327","request":"00000000"})",
      R"({"client":"ABCDEF01-2345-6789-0001-020304050607","request":"a5"})",
  };
  EXPECT_EQ(requests, expected);
}

}  // namespace
}  // namespace vesk::test
