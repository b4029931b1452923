// veskctl raw: one whole message, the reply in hex, its secrets masked.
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

// A request for a command with no parameter: the 12-byte header and the zero bytes the
// command's request length asks for.
std::string BareRequestHex(const vesk::CatalogueEntry& e) {
  const uint32_t body = e.requestLength - 12;
  std::string hex = "01010000" + WireCodeHex(e.code) + WireCodeHex(body);
  hex += std::string(2 * body, '0');
  return hex;
}

TEST_F(VeskctlTest, RawPrintsTheReplyInHex) {
  const uint32_t code = vesk::CatalogueRow(vesk::Row::GetInterfaceVersion).code;
  const std::string request = "01010000" + WireCodeHex(code) + "00000000";
  const RunResult r = Veskctl({"raw", request});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The reply code is the request code with bit 23 set; the firmware status is 0.
  EXPECT_EQ(r.out.substr(0, 12 * 3),
            Spaced("01010000" + WireCodeHex(code | 0x00800000) + "04000000") + " ");
  const RunResult j = Veskctl({"raw", request, "-o", "json"});
  ASSERT_EQ(j.exitCode, 0) << j.err;
  const json doc = json::parse(j.out);
  EXPECT_EQ(doc["status"], 0);
  EXPECT_EQ(doc["received"], 16);
  std::string compact;
  for (char c : r.out) {
    if (c != ' ' && c != '\n') compact += c;
  }
  EXPECT_EQ(doc["reply"], compact);
}

TEST_F(VeskctlTest, RawMasksSecretsInItsDumpUnlessAskedNotTo) {
  struct Case {
    vesk::Row row;
    const char* leaf;
  };
  const Case kCases[] = {
      {vesk::Row::GetLocalSystemAccount, "Password"},
      {vesk::Row::GetDataForConnectivityServiceV2, "AuthCodeIB"},
  };
  for (const Case& c : kCases) {
    const vesk::CatalogueEntry& e = vesk::CatalogueRow(c.row);
    const std::string secret = LeafValue(Veskctl({"run", e.name, "--show-secrets"}).out, c.leaf);
    ASSERT_NE(secret, "<absent>") << e.name;
    const std::string request = BareRequestHex(e);

    const RunResult masked = Veskctl({"raw", request});
    ASSERT_EQ(masked.exitCode, 0) << e.name << ": " << masked.err;
    std::string compact;
    for (char ch : masked.out) {
      if (ch != ' ' && ch != '\n') compact += ch;
    }
    EXPECT_EQ(compact.find(HexOf(secret)), std::string::npos) << e.name;
    EXPECT_NE(compact.find(std::string(2 * secret.size(), '*')), std::string::npos) << e.name;
    EXPECT_NE(masked.err.find("shown as **"), std::string::npos) << masked.err;
    const json doc = json::parse(Veskctl({"raw", request, "-o", "json"}).out);
    EXPECT_EQ(doc["reply"].get<std::string>().find(HexOf(secret)), std::string::npos);
    ASSERT_EQ(doc["masked"].size(), 1u) << e.name;
    EXPECT_EQ(doc["firmware_status"], 0);

    const RunResult clear = Veskctl({"raw", request, "--show-secrets"});
    ASSERT_EQ(clear.exitCode, 0) << clear.err;
    compact.clear();
    for (char ch : clear.out) {
      if (ch != ' ' && ch != '\n') compact += ch;
    }
    EXPECT_NE(compact.find(HexOf(secret)), std::string::npos) << e.name;
    EXPECT_NE(clear.err.find("warning"), std::string::npos) << clear.err;
    EXPECT_TRUE(json::parse(Veskctl({"raw", request, "-o", "json", "--show-secrets"}).out)["masked"]
                    .empty());
  }
}

}  // namespace
}  // namespace veskctl
