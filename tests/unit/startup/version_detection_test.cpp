// Version detection at Init: the firmware-update client first, then the host-interface
// client's code versions, once per process.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <VeskCommands.h>

#include "protocol/catalogue.h"
#include "startup/version_detection.h"
#include "tests/support/request_log.h"
#include "tests/support/served_device.h"
#include "tests/support/sim_profiles.h"

namespace vesk {
namespace {

using test::ClientJson;
using test::DeviceJson;
using test::Firmware6;
using test::InvokeText;
using test::RequestPrefix;

// The code-versions request. The tests use it as the key of the scripted reply and to count how
// often that request reached the device.
constexpr uint32_t kCodeVersions = 0x0400001A;

class VersionDetection : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so no test starts with another's log object.
  test::RequestLog log_;
};

TEST_F(VersionDetection, DetectionFromTheFirmwareUpdateClient) {
  // The host-interface client would answer 2.0.0. The expected 6.0.3 can therefore have come only
  // from the firmware-update client, and the zero count below confirms that the other source was
  // not asked.
  test::ServedDevice device(
      Firmware6({{RequestPrefix(kCodeVersions), test::CodeVersionsReply({{"ORV", "2.0.0"}})}}));
  ASSERT_EQ(VeskCommandInit(), 0u);
  EXPECT_EQ(GetFirmwareVersionMask(), 0x02000000u);
  EXPECT_EQ(GetFirmwareVersionString(), "6.0.3");
  EXPECT_EQ(log_.Count(test::kXoltGuidText, kCodeVersions), 0u);
  // 6.0 admits the 6.0-and-later commands and refuses the pre-6.0 ones.
  EXPECT_EQ(InvokeText(0x04000008), "status 2066");
  // Detection is not repeated once a version is known, even across DeInit.
  VeskCommandDeInit();
  // The request count after this second Init is still 1, so it covers both Inits together.
  ASSERT_EQ(VeskCommandInit(), 0u);
  EXPECT_EQ(log_.Requests(test::kFwuGuidText).size(), 1u);
}

TEST_F(VersionDetection, DetectionFallsBackToCodeVersions) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> entries;
    uint32_t mask;
    const char* text;
  };
  const Case cases[] = {
      {"ORV entry", {{"BIOS", "9.9.9"}, {"ORV", "5.2.1.77"}}, 1u << 22, "5.2.1"},
      {"ORVApps only", {{"ORVApps", "3.1.0"}}, 1u << 11, "3.1.0"},
      {"unreadable hotfix keeps the mask", {{"ORV", "6.1"}}, 1u << 26, ""},
      {"overflowing minor keeps its 0", {{"ORV", "6.4294967296.1"}}, 1u << 25, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The firmware-update client names major version 8, which has no bit.
    test::ServedDevice device(DeviceJson(
        {ClientJson(test::kXoltGuidText,
                    {{RequestPrefix(kCodeVersions), test::CodeVersionsReply(k.entries)}}),
         ClientJson(test::kFwuGuidText, {{"", test::FwuVersionReply(8, 0, 0, 0)}})}));
    ASSERT_EQ(VeskCommandInit(), 0u);
    EXPECT_EQ(GetFirmwareVersionMask(), k.mask);
    EXPECT_EQ(GetFirmwareVersionString(), k.text);
  }
}

TEST_F(VersionDetection, NoVersionDetectsAgainAtTheNextClient) {
  // Neither source yields a version here: no firmware-update client is served, and the one
  // code-versions entry has a name that detection does not use.
  test::ServedDevice device(DeviceJson({ClientJson(
      test::kXoltGuidText,
      {{RequestPrefix(kCodeVersions), test::CodeVersionsReply({{"Other", "1.2.3"}})}})}));
  ASSERT_EQ(VeskCommandInit(), 0u);
  EXPECT_EQ(GetFirmwareVersionMask(), kAnyVersionMask);
  EXPECT_EQ(GetFirmwareVersionString(), "");
  // Once for the host-interface client, once more for the firmware-update client.
  EXPECT_EQ(log_.Count(test::kXoltGuidText, kCodeVersions), 2u);
  EXPECT_EQ(VeskCommandGetNumOfSupportedCommands(), kHostInterfaceRows);
}

// The library reads versions without streams, and must read them exactly as a formatted
// stream does: the stream is the reference here.
TEST(VersionText, ReadsAsAFormattedStreamDoes) {
  const char* const kPieces[] = {"6.0.3.1120",
                                 " 6.0.3",
                                 "6 . 0 . 3",
                                 "\t5\n.\r2\v.\f1",
                                 "6.1",
                                 "6.1.",
                                 "6..1.2",
                                 "+6.+1.+2",
                                 "-6.0.3",
                                 "6.-1.3",
                                 "6.4294967296.1",
                                 "4294967295.4294967295.4294967295",
                                 "00012.007.0009",
                                 "",
                                 "   ",
                                 "x.1.2",
                                 "6x1y2",
                                 "6.1.2junk",
                                 "6.+.2",
                                 "2.10.0",
                                 "7.2.5",
                                 "6.0.3\n\tORVApps = 9.9.9"};
  for (const char* piece : kPieces) {
    SCOPED_TRACE(piece);
    std::istringstream in(piece);
    // Numbers that are not reached stay 0 and still enter the expected mask: "6.1" compares as 6,
    // 1, 0.
    unsigned int numbers[3] = {0, 0, 0};
    bool complete = true;
    for (int i = 0; i < 3 && complete; ++i) {
      char separator = 0;
      // Extracting a char skips white space and takes whatever comes next, so "6 . 0 . 3" reads as
      // 6.0.3 and "6x1y2" as 6.1.2.
      if (i != 0) in >> separator;
      unsigned int value = 0;
      in >> value;
      // On overflow the stream stores the largest value and sets the fail bit, so the value is
      // kept only after a successful read.
      complete = !in.fail();
      if (complete) numbers[i] = value;
    }
    const std::string expectedText = complete ? std::to_string(numbers[0]) + "." +
                                                    std::to_string(numbers[1]) + "." +
                                                    std::to_string(numbers[2])
                                              : std::string();
    // Both outputs start with values no piece produces, which shows that the parser overwrites
    // them even when it can read nothing.
    uint32_t mask = 0xDEADBEEF;
    std::string text = "stale";
    ParseVersionText(piece, &mask, &text);
    EXPECT_EQ(text, expectedText);
    // The casts keep the low 8 bits: 4294967295 becomes 255. "-6" wraps to 4294967290 in the
    // stream and becomes 250.
    EXPECT_EQ(mask,
              VersionToMask(static_cast<uint8_t>(numbers[0]), static_cast<uint8_t>(numbers[1])));
  }
}

}  // namespace
}  // namespace vesk
