// Device-level profile keys and reply rules, seen through the exported functions (the
// library's answer to each device fault is in device_fault_sweep_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <VeskCommands.h>

#include "protocol/catalogue.h"
#include "tests/support/served_device.h"
#include "tests/support/sim_profiles.h"

namespace vesk {
namespace {

using test::ClientJson;
using test::ReplyBuilder;
using test::RequestPrefix;
using test::ServedDevice;

constexpr uint32_t kInterfaceVersion = 0x04000000;

// A host-interface client that answers the interface version query, inside the device keys.
std::string Device(const std::string& deviceKeys, const std::string& clientKeys = "") {
  // The client text has the form of a quoted GUID followed by an object, so it can be dropped
  // straight into the clients object below.
  std::string client =
      ClientJson(test::kXoltGuidText,
                 {{RequestPrefix(kInterfaceVersion), ReplyBuilder(kInterfaceVersion, 16)}});
  // Inserting before the last character puts the extra keys inside the client's own object, ahead
  // of its closing brace. Appending them would place them beside the client instead.
  if (!clientKeys.empty()) client.insert(client.size() - 1, ", " + clientKeys);
  return "{\"device\": {" + deviceKeys + "}, \"clients\": {" + client + "}}";
}

TEST(ApiDevice, DeviceKeysDecideWhetherTheClientConnects) {
  struct Case {
    const char* name;
    std::string profile;
    uint32_t init;
  };
  const Case cases[] = {
      {"present", Device("\"present\": true"), 0},
      {"absent", Device("\"present\": false"), 1},
      {"two interfaces without detail first", Device("\"interfaces_without_detail\": 2"), 0},
      {"path cannot be opened", Device("\"open_fails\": true"), 1},
      {"driver version of 4 bytes", Device("\"driver_version_reply_length\": 4"), 1},
      {"driver version of 6 bytes", Device("\"driver_version_reply_length\": 6"), 1},
      {"connect reply of 4 bytes", Device("", "\"connect_reply_length\": 4"), 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ServedDevice device(k.profile);
    EXPECT_EQ(VeskCommandInit(), k.init);
    EXPECT_EQ(VeskCommandGetNumOfSupportedCommands(), k.init == 0 ? kHostInterfaceRows : 0u);
  }
}

// A device status of 4 still makes the invoke return 0. The status shows up in the text, which
// then ends after its first line, and that is what tells the two rules apart.
TEST(ApiDevice, ARuleWithTimesIsUsedUpThenTheNextRuleAnswers) {
  const std::string prefix = RequestPrefix(kInterfaceVersion);
  ServedDevice device(test::DeviceJson(
      {ClientJson(test::kXoltGuidText, {{prefix, ReplyBuilder(kInterfaceVersion, 16, 4), 2},
                                        {prefix, ReplyBuilder(kInterfaceVersion, 16, 0)}})}));
  ASSERT_EQ(VeskCommandInit(), 0u);
  std::vector<std::string> texts;
  for (int i = 0; i < 3; ++i) {
    char text[64];
    ASSERT_EQ(VeskCommandInvoke(kInterfaceVersion, text, sizeof(text)), 0u);
    texts.push_back(text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Status = 4\n", "Status = 4\n",
                                             "Status = 0\nVersion = 1.1\n"}));
}

TEST(ApiDevice, AReplyAboveTheClientsLimitFails) {
  // The client reads into a buffer of its maximum message length.
  ServedDevice device(test::DeviceJson(
      {ClientJson(test::kXoltGuidText,
                  {{RequestPrefix(kInterfaceVersion), ReplyBuilder(kInterfaceVersion, 16)}}, 12)}));
  // The limit of 12 is four bytes below the 16-byte reply. Connecting still works; the failure
  // comes with the exchange and uses the same 2068 as a transport fault.
  ASSERT_EQ(VeskCommandInit(), 0u);
  char text[64];
  EXPECT_EQ(VeskCommandInvoke(kInterfaceVersion, text, sizeof(text)), 2068u);
}

}  // namespace
}  // namespace vesk
