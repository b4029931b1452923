// A firmware that leaves requests unanswered costs an Init or a single call one time-out,
// while one that answers, however slowly, is asked exactly as before. Times are on the
// simulator's virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <VeskCommands.h>

#include "protocol/catalogue.h"
#include "sim/clock.h"
#include "startup/version_detection.h"
#include "tests/support/request_log.h"
#include "tests/support/served_device.h"
#include "tests/support/sim_profiles.h"
#include "transport/unanswered.h"

namespace vesk {
namespace {

using test::Bytes;
using test::InvokeText;
using test::kFwuGuidText;
using test::kXoltGuidText;

constexpr uint32_t kCodeVersions = 0x0400001A;
constexpr uint32_t kInterfaceVersion = 0x04000000;
constexpr uint64_t kBoundMs = 25000;

const std::string kModels = std::string("\"clients\": {\"") + kXoltGuidText +
                            "\": {\"model\": {}}, \"" + kFwuGuidText + "\": {\"model\": {}}}";

uint64_t Now() {
  return sim::SimClock().NowMs();
}

struct SingleCall {
  const char* name;
  uint32_t (*call)(uint8_t*);
  size_t size;
};
const SingleCall kSingleCalls[] = {
    {"GetLocalSystemAccountC", GetLocalSystemAccountC, 84},
    {"GetCodeVersionsC", GetCodeVersionsC, 525},
    {"GetInterfaceVersionC", GetInterfaceVersionC, 16},
    {"FwuGetVersionC", FwuGetVersionC, 52},
};

TEST(UnansweredFirmware, AHungFirmwareCostsInitAndEachSingleCallOneConnectTimeOut) {
  struct Case {
    const char* name;
    std::string profile;
  };
  const Case kCases[] = {
      // Not even a connect request is answered; the driver still answers its version.
      {"hung from boot", "{\"device\": {\"stop_after_replies\": 0}, " + kModels + "}"},
      // The version is known; every connect after it goes unanswered.
      {"hung after detection", "{\"device\": {\"stop_after_replies\": 1}, " + kModels + "}"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::RequestLog log;
    test::ServedDevice device(c.profile);
    for (int round = 0; round < 2; ++round) {
      const uint64_t start = Now();
      EXPECT_EQ(VeskCommandInit(), 1u);
      EXPECT_LE(Now() - start, kBoundMs);
      EXPECT_TRUE(LastWatchSawNoConnectAnswer());
      EXPECT_EQ(VeskCommandGetNumOfSupportedCommands(), 0u);
      VeskCommandDeInit();
    }
    for (const SingleCall& s : kSingleCalls) {
      SCOPED_TRACE(s.name);
      Bytes buffer(s.size, 0xEE);
      const uint64_t start = Now();
      EXPECT_EQ(s.call(buffer.data()), 1u);
      EXPECT_LE(Now() - start, kBoundMs);
      EXPECT_EQ(buffer, Bytes(s.size, 0));
    }
    // Only detection's one request, when the firmware answered it, reached a client.
    EXPECT_EQ(log.Requests(kFwuGuidText).size() + log.Requests(kXoltGuidText).size(),
              c.profile.find("\"stop_after_replies\": 1") != std::string::npos ? 1u : 0u);
    device.ExpectNothingHeld();
  }
}

TEST(UnansweredFirmware, AClientThatDoesNotAnswerLeavesTheOtherServed) {
  const test::Rule interfaceVersion{test::RequestPrefix(kInterfaceVersion),
                                    test::ReplyBuilder(kInterfaceVersion, 16)};
  struct Case {
    const char* name;
    std::string xolt;  // the host-interface client
    const char* detected;
  };
  const Case kCases[] = {
      {"the code versions name the version",
       test::ClientJson(kXoltGuidText, {{test::RequestPrefix(kCodeVersions),
                                         test::CodeVersionsReply({{"ORV", "6.0.3.1120"}})},
                                        interfaceVersion}),
       "6.0.3"},
      // Neither probe finds a version, so the second client's creation detects again: the
      // silent client is not asked a second time, the one that answered is.
      {"no version named",
       test::ClientJson(kXoltGuidText, {{test::RequestPrefix(kCodeVersions),
                                         test::CodeVersionsReply({{"Flash", "6.0.3"}})},
                                        interfaceVersion}),
       ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::RequestLog log;
    // A client listed without model or rules connects and answers no message.
    test::ServedDevice device(test::DeviceJson({c.xolt, test::ClientJson(kFwuGuidText, {})}));
    const uint64_t start = Now();
    ASSERT_EQ(VeskCommandInit(), 0u);
    // One read time-out, not one for each detection.
    EXPECT_LE(Now() - start, kBoundMs);
    EXPECT_FALSE(LastWatchSawNoConnectAnswer());
    EXPECT_EQ(VeskCommandGetNumOfSupportedCommands(), kCatalogueSize);
    EXPECT_EQ(GetFirmwareVersionString(), c.detected);
    EXPECT_EQ(log.Requests(kFwuGuidText).size(), 1u);
    EXPECT_EQ(log.Count(kXoltGuidText, kCodeVersions), c.detected[0] != '\0' ? 1u : 2u);
    EXPECT_EQ(InvokeText(kInterfaceVersion), "Status = 0\nVersion = 1.1\n");
    VeskCommandDeInit();
  }
}

// A wait that runs out just as its request ends is no silence: the request was answered, so
// the rest of the call still connects.
TEST(UnansweredFirmware, AWaitThatRunsOutAsItsRequestEndsDoesNotStopTheCall) {
  // The firmware-update client is not listed: its probe's two control requests, then the
  // host-interface probe's driver version and connect, whose wait "runs out".
  test::ServedDevice device(
      "{\"device\": {\"win32_faults\": [{\"call\": \"WaitForSingleObject\", \"nth\": 4, "
      "\"result\": \"timeout\"}]}, \"clients\": {\"" +
      std::string(kXoltGuidText) + "\": {\"model\": {}}}}");
  ASSERT_EQ(VeskCommandInit(), 0u);
  EXPECT_TRUE(device.script().Fired());
  EXPECT_FALSE(LastWatchSawNoConnectAnswer());
  EXPECT_EQ(VeskCommandGetNumOfSupportedCommands(), kHostInterfaceRows);
  VeskCommandDeInit();
}

// Every reply 15 s late, well within the read time-out: each is waited for and answered,
// with the very requests, in the same order, of a firmware that answers at once.
TEST(UnansweredFirmware, ASlowFirmwareIsAskedExactlyAsAQuickOne) {
  const auto profile = [](int delayMs) {
    return test::DeviceJson(
        {test::ClientJson(kXoltGuidText,
                          {{test::RequestPrefix(kCodeVersions),
                            test::CodeVersionsReply({{"ORV", "6.0.3.1120"}}), 0, delayMs},
                           {test::RequestPrefix(kInterfaceVersion),
                            test::ReplyBuilder(kInterfaceVersion, 16), 0, delayMs}}),
         test::ClientJson(kFwuGuidText, {{"", test::FwuVersionReply(6, 0, 3, 1120), 0, delayMs}})});
  };
  struct Run {
    std::vector<std::string> xolt, fwu, texts;
    uint64_t initMs = 0;
    uint32_t singles = 0;
  };
  const auto run = [](const std::string& text) {
    Run r;
    test::RequestLog log;
    test::ServedDevice device(text);
    const uint64_t start = Now();
    EXPECT_EQ(VeskCommandInit(), 0u);
    r.initMs = Now() - start;
    for (uint32_t code : {kCodeVersions, kInterfaceVersion, 0x10000000u}) {
      r.texts.push_back(InvokeText(code));
    }
    VeskCommandDeInit();
    Bytes buffer(525);
    r.singles = GetCodeVersionsC(buffer.data()) + GetInterfaceVersionC(buffer.data()) +
                FwuGetVersionC(buffer.data());
    r.xolt = log.Requests(kXoltGuidText);
    r.fwu = log.Requests(kFwuGuidText);
    return r;
  };
  const Run quick = run(profile(0));
  const Run slow = run(profile(15000));
  EXPECT_EQ(quick.initMs, 0u);
  EXPECT_EQ(slow.initMs, 15000u) << "the detection's one reply, waited for";
  EXPECT_EQ(slow.texts, quick.texts);
  for (const std::string& text : slow.texts) EXPECT_EQ(text.substr(0, 11), "Status = 0\n");
  EXPECT_EQ(slow.singles, 0u);
  EXPECT_EQ(slow.xolt, quick.xolt);
  EXPECT_EQ(slow.fwu, quick.fwu);
}

}  // namespace
}  // namespace vesk
