// Every Win32 call of a whole session, failed at each of its positions, once and from then
// on, through the fault script of the device profile. However the device path fails, the
// library reports a documented status, never a wrong reply as a success, keeps the caller's
// buffer and the stored response on a failure, recovers after a fault that happened once,
// and holds nothing after DeInit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <VeskCommands.h>

#include "platform/win32_calls.h"
#include "protocol/catalogue.h"
#include "sim/clock.h"
#include "sim/device.h"
#include "sim/profile/builtin_profiles.h"
#include "sim/profile/reply_faults.h"
#include "sim/text/hex.h"
#include "tests/support/served_device.h"
#include "tests/support/sim_profiles.h"
#include "tests/support/statuses.h"

namespace vesk {
namespace {

using win32::Call;

constexpr uint32_t kTextSize = 8192;
constexpr uint32_t kCertificateHashEntry = 0x0400002D;
constexpr uint8_t kPattern = 0x5A;

// The interface-version query as a raw message.
const std::vector<uint8_t> kRawRequest = {0x01, 0x01, 0x00, 0x00, 0x00, 0x00,
                                          0x00, 0x04, 0x00, 0x00, 0x00, 0x00};

struct Step {
  enum class Kind { kInit, kInvoke, kRaw, kDeInit };
  Kind kind;
  uint32_t code = 0;
  std::vector<uint8_t> parameter;
  bool asGiven = false;  // raw: the parameter is the message even when empty
};

// A write that moves no bytes closes the connection, so the read after it fails at once.
const Step kEmptyRaw{Step::Kind::kRaw, 0, {}, true};

struct Outcome {
  uint32_t status = 0;
  std::vector<uint8_t> output;  // the text, or the raw reply
};

const char* DefaultProfile() {
  for (const sim::BuiltinProfile& p : sim::BuiltinProfiles()) {
    if (std::strcmp(p.name, "default") == 0) return p.text;
  }
  return "{}";
}

std::string ProfileWith(const nlohmann::json& faults) {
  nlohmann::json profile = nlohmann::json::parse(DefaultProfile(), nullptr, true, true);
  profile["device"]["win32_faults"] = faults;
  return profile.dump();
}

bool Documented(const Step& step, uint32_t status) {
  switch (step.kind) {
    case Step::Kind::kInit:
      return test::IsOneOf(status, {VESK_STATUS_SUCCESS, VESK_STATUS_FAILURE});
    case Step::Kind::kRaw:
      return test::IsOneOf(status, {VESK_STATUS_SUCCESS, VESK_STATUS_NOTHING,
                                    VESK_STATUS_BAD_ARGUMENT, VESK_STATUS_EXCHANGE_FAILED});
    case Step::Kind::kDeInit:
      return status == VESK_STATUS_SUCCESS;
    case Step::Kind::kInvoke:
      break;
  }
  return test::IsDocumentedStatus(status);
}

std::vector<uint8_t> StoredResponse(uint32_t code) {
  std::vector<uint8_t> stored(VeskCommandGetResponseBufferSize(code));
  VeskCommandGetResponseBuffer(code, stored.data(), static_cast<uint32_t>(stored.size()));
  return stored;
}

// Init, one raw exchange, every query twice (the certificate hash entry with handles 1 and
// then 2), a raw message of no bytes, DeInit, Init again, a query, DeInit. Actions are left out: a
// write lost to a fault rightly changes what the firmware answers afterwards.
std::vector<Step> Scenario() {
  const Step init{Step::Kind::kInit, 0, {}};
  const Step deinit{Step::Kind::kDeInit, 0, {}};
  std::vector<Step> steps = {init, {Step::Kind::kRaw, 0, {}}};
  // Twice in a row, so that a reply left queued by the first would answer the second.
  for (const CatalogueEntry& row : kCatalogue) {
    if ((row.type & VESK_TYPE_CHANGES_CONFIGURATION) != 0) continue;
    for (uint8_t round = 1; round <= 2; ++round) {
      Step step{Step::Kind::kInvoke, row.code, {}};
      if (row.code == kCertificateHashEntry) step.parameter = {round, 0, 0, 0};
      steps.push_back(step);
    }
  }
  steps.push_back(kEmptyRaw);
  steps.push_back(deinit);
  steps.push_back(init);
  steps.push_back({Step::Kind::kInvoke, 0x0400001A, {}});
  steps.push_back(deinit);
  return steps;
}

// The device of one run on a machine of its own, with the device's script played in front,
// and the steps run through the exports.
class Session : public test::ServedDevice {
 public:
  explicit Session(const std::string& profile) : ServedDevice(profile) {}

  Outcome Run(const Step& step) {
    Outcome o;
    switch (step.kind) {
      case Step::Kind::kInit:
        o.status = VeskCommandInit();
        break;
      case Step::Kind::kDeInit:
        o.status = VeskCommandDeInit();
        break;
      case Step::Kind::kRaw: {
        o.output.assign(4096, kPattern);
        uint32_t received = 0;
        // The parameter, when there is one, is the raw message to send.
        const std::vector<uint8_t>& request =
            step.parameter.empty() && !step.asGiven ? kRawRequest : step.parameter;
        // A message of no bytes still has a place in memory.
        const uint8_t* bytes = request.empty() ? kRawRequest.data() : request.data();
        o.status = VeskCommandInvokeBuffer(bytes, static_cast<uint32_t>(request.size()),
                                           o.output.data(), 4096, &received);
        if (o.status == VESK_STATUS_SUCCESS) o.output.resize(received);
        break;
      }
      case Step::Kind::kInvoke:
        o.output.assign(kTextSize, kPattern);
        o.status =
            VeskCommandInvokeParam(step.code, reinterpret_cast<char*>(o.output.data()), kTextSize,
                                   step.parameter.empty() ? nullptr : step.parameter.data(),
                                   static_cast<uint32_t>(step.parameter.size()));
        if (o.status == VESK_STATUS_SUCCESS) {
          o.output.resize(std::strlen(reinterpret_cast<const char*>(o.output.data())));
        }
        break;
    }
    return o;
  }
};

struct Baseline {
  std::vector<Outcome> outcomes;
  uint32_t calls[win32::kCallCount] = {};
};

const Baseline& FaultFree() {
  static const Baseline* baseline = [] {
    auto* b = new Baseline;
    Session session(ProfileWith(nlohmann::json::array()));
    for (const Step& step : Scenario()) b->outcomes.push_back(session.Run(step));
    for (int i = 0; i < win32::kCallCount; ++i) {
      b->calls[i] = session.script().Calls(static_cast<Call>(i));
    }
    return b;
  }();
  return *baseline;
}

void RunWithFault(Call call, uint32_t nth, bool once) {
  const std::vector<Step> steps = Scenario();
  const Baseline& expected = FaultFree();
  Session session(ProfileWith(nlohmann::json::array(
      {{{"call", win32::CallName(call)}, {"nth", nth}, {"times", once ? 1 : 0}}})));
  size_t firedAt = steps.size();
  bool firedInInit = false;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    const std::vector<uint8_t> storedBefore =
        step.kind == Step::Kind::kInvoke ? StoredResponse(step.code) : std::vector<uint8_t>();
    const Outcome got = session.Run(step);
    if (firedAt == steps.size() && session.script().Fired()) {
      firedAt = i;
      firedInInit = step.kind == Step::Kind::kInit;
    }
    const Outcome& want = expected.outcomes[i];
    EXPECT_TRUE(Documented(step, got.status)) << got.status;
    if (step.kind == Step::Kind::kInvoke || step.kind == Step::Kind::kRaw) {
      if (got.status == VESK_STATUS_SUCCESS) {
        // Never a reply to another request reported as a success.
        EXPECT_EQ(got.output, want.output);
      } else {
        EXPECT_EQ(got.output, std::vector<uint8_t>(got.output.size(), kPattern));
        if (step.kind == Step::Kind::kInvoke) {
          EXPECT_EQ(StoredResponse(step.code), storedBefore);
        }
      }
    }
    if (step.kind == Step::Kind::kInit && got.status == VESK_STATUS_SUCCESS) {
      const uint32_t count = VeskCommandGetNumOfSupportedCommands();
      // Both clients, or one of them: the firmware-update client's row, or the others.
      EXPECT_TRUE(count == kCatalogueSize || count == kHostInterfaceRows ||
                  count == kCatalogueSize - kHostInterfaceRows)
          << count;
    }
    // A fault that happened once, after Init, is over by the next step.
    if (once && !firedInInit && i > firedAt) {
      EXPECT_EQ(got.status, want.status);
      EXPECT_EQ(got.output, want.output);
    }
    if (step.kind == Step::Kind::kDeInit) session.ExpectNothingHeld();
  }
  EXPECT_TRUE(session.script().Fired());
}

class SeamFaultSweep : public ::testing::TestWithParam<Call> {};

TEST_P(SeamFaultSweep, EveryPositionOnceAndFromThenOn) {
  const Call call = GetParam();
  const uint32_t calls = FaultFree().calls[static_cast<int>(call)];
  for (const bool once : {true, false}) {
    for (uint32_t nth = 1; nth <= calls; ++nth) {
      SCOPED_TRACE(std::string(win32::CallName(call)) + " call " + std::to_string(nth) +
                   (once ? " once" : " from then on"));
      RunWithFault(call, nth, once);
      if (::testing::Test::HasFailure()) return;  // one broken position tells enough
    }
  }
}

std::vector<Call> SweptCalls() {
  std::vector<Call> calls;
  for (int i = 0; i < win32::kCallCount; ++i) {
    const auto call = static_cast<Call>(i);
    if (call != Call::kGetLastError) calls.push_back(call);
  }
  return calls;
}

INSTANTIATE_TEST_SUITE_P(Win32Calls, SeamFaultSweep, ::testing::ValuesIn(SweptCalls()),
                         [](const ::testing::TestParamInfo<Call>& info) {
                           return std::string(win32::CallName(info.param));
                         });

TEST(SeamFaultBaseline, TheFaultFreeSessionSucceedsThroughout) {
  const Baseline& b = FaultFree();
  const std::vector<Step> steps = Scenario();
  ASSERT_EQ(b.outcomes.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    // The three queries that no 6.x firmware offers are refused without an exchange.
    if (b.outcomes[i].status == VESK_STATUS_NOT_SUPPORTED) continue;
    const bool empty = steps[i].kind == Step::Kind::kRaw && steps[i].asGiven;
    EXPECT_EQ(b.outcomes[i].status, empty ? VESK_STATUS_EXCHANGE_FAILED : VESK_STATUS_SUCCESS);
  }
}

// The faults that the sweep found, each as a script a user could put in a profile. After
// Init the script has counted 6 control requests (detection's probe and both clients
// connecting), 1 write and 1 read (the probe's), and 8 events, waits and results (one for
// each).
std::string Text(const Outcome& o) {
  return std::string(o.output.begin(), o.output.end());
}

Step CertificateEntry(uint8_t handle) {
  return {Step::Kind::kInvoke, kCertificateHashEntry, {handle, 0, 0, 0}};
}

TEST(DeviceFaults, AReplyThatWasNotReadNeverAnswersTheNextRequest) {
  std::string second;
  {
    Session clean(ProfileWith(nlohmann::json::array()));
    ASSERT_EQ(clean.Run({Step::Kind::kInit, 0, {}}).status, VESK_STATUS_SUCCESS);
    clean.Run(CertificateEntry(1));
    second = Text(clean.Run(CertificateEntry(2)));
    clean.Run({Step::Kind::kDeInit, 0, {}});
  }
  for (const char* call : {"ReadFile", "GetOverlappedResult", "CreateEventW"}) {
    SCOPED_TRACE(call);
    // The first command's read, its result or its event fails once.
    const uint32_t nth = std::strcmp(call, "ReadFile") == 0 ? 2 : 10;
    Session session(ProfileWith(nlohmann::json::array({{{"call", call}, {"nth", nth}}})));
    ASSERT_EQ(session.Run({Step::Kind::kInit, 0, {}}).status, VESK_STATUS_SUCCESS);
    EXPECT_EQ(session.Run(CertificateEntry(1)).status, VESK_STATUS_EXCHANGE_FAILED);
    ASSERT_TRUE(session.script().Fired());
    const Outcome got = session.Run(CertificateEntry(2));
    EXPECT_EQ(got.status, VESK_STATUS_SUCCESS);
    EXPECT_EQ(Text(got), second) << "the entry of handle 2, not the reply left for handle 1";
    session.Run({Step::Kind::kDeInit, 0, {}});
  }
}

TEST(DeviceFaults, AReconnectWhoseConnectFailsIsTriedAgainByTheNextCommand) {
  // The first command's read fails, so the second reconnects; its connect request fails.
  Session session(ProfileWith(nlohmann::json::array(
      {{{"call", "ReadFile"}, {"nth", 2}}, {{"call", "DeviceIoControl"}, {"nth", 8}}})));
  ASSERT_EQ(session.Run({Step::Kind::kInit, 0, {}}).status, VESK_STATUS_SUCCESS);
  const Step versions{Step::Kind::kInvoke, 0x0400001A, {}};
  EXPECT_EQ(session.Run(versions).status, VESK_STATUS_EXCHANGE_FAILED);
  EXPECT_EQ(session.Run(versions).status, VESK_STATUS_NOT_CONNECTED);
  EXPECT_EQ(session.Run(versions).status, VESK_STATUS_SUCCESS);
  session.Run({Step::Kind::kDeInit, 0, {}});
}

TEST(DeviceFaults, TheRawExchangeOnAClosedClientFailsWithoutTouchingTheDevice) {
  Session session(ProfileWith(nlohmann::json::array({{{"call", "ReadFile"}, {"nth", 2}}})));
  ASSERT_EQ(session.Run({Step::Kind::kInit, 0, {}}).status, VESK_STATUS_SUCCESS);
  EXPECT_EQ(session.Run({Step::Kind::kRaw, 0, {}}).status, VESK_STATUS_EXCHANGE_FAILED);
  const uint32_t writes = session.script().Calls(Call::kWriteFile);
  const uint32_t events = session.script().Calls(Call::kCreateEventW);
  // No reconnection for the raw exchange: it fails at once and calls nothing.
  EXPECT_EQ(session.Run({Step::Kind::kRaw, 0, {}}).status, VESK_STATUS_EXCHANGE_FAILED);
  EXPECT_EQ(session.script().Calls(Call::kWriteFile), writes);
  EXPECT_EQ(session.script().Calls(Call::kCreateEventW), events);
  session.Run({Step::Kind::kDeInit, 0, {}});
}

// A send refused before the driver saw it leaves the connection as it was, so the raw
// exchange, which never reconnects, goes on working; a send that may have reached the device
// closes it, and only an Invoke connects again.
TEST(DeviceFaults, ASendRefusedBeforeTheDriverKeepsTheConnectionForTheRawExchange) {
  const Step raw{Step::Kind::kRaw, 0, {}};
  const Step versions{Step::Kind::kInvoke, 0x0400001A, {}};
  std::vector<uint8_t> oversized(8192, 0);
  std::copy(kRawRequest.begin(), kRawRequest.end(), oversized.begin());
  struct Case {
    const char* name;
    nlohmann::json faults;
    std::vector<uint8_t> failing;  // the raw message that fails, when `given`
    bool closes;
    bool given = false;
  };
  // After Init: 1 write, and 8 events, waits and results (see above).
  const Case kCases[] = {
      {"longer than the client's maximum", nlohmann::json::array(), oversized, false, true},
      // Nothing was asked, so no reply will come: closed at once, not waited for.
      {"a message of no bytes", nlohmann::json::array(), {}, true, true},
      // A write the driver fails, even at once, may have reached the firmware.
      {"WriteFile fails", nlohmann::json::array({{{"call", "WriteFile"}, {"nth", 2}}}), {}, true},
      {"no event for the write",
       nlohmann::json::array({{{"call", "CreateEventW"}, {"nth", 9}}}),
       {},
       false},
      {"the write's result fails",
       nlohmann::json::array({{{"call", "GetOverlappedResult"}, {"nth", 9}}}),
       {},
       true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Session session(ProfileWith(c.faults));
    ASSERT_EQ(session.Run({Step::Kind::kInit, 0, {}}).status, VESK_STATUS_SUCCESS);
    const uint32_t connects = session.script().Calls(Call::kDeviceIoControl);
    if (!c.given) {
      EXPECT_EQ(session.Run(raw).status, VESK_STATUS_EXCHANGE_FAILED);
    } else {
      EXPECT_EQ(session.Run(raw).status, VESK_STATUS_SUCCESS);
      const uint64_t before = sim::SimClock().NowMs();
      EXPECT_EQ(session.Run({Step::Kind::kRaw, 0, c.failing, true}).status,
                VESK_STATUS_EXCHANGE_FAILED);
      EXPECT_EQ(sim::SimClock().NowMs(), before) << "failed without waiting";
    }
    EXPECT_TRUE(c.faults.empty() || session.script().Fired());
    const uint32_t after = c.closes ? VESK_STATUS_EXCHANGE_FAILED : VESK_STATUS_SUCCESS;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(session.Run(raw).status, after);
    EXPECT_EQ(session.script().Calls(Call::kDeviceIoControl), connects) << "no reconnect yet";
    EXPECT_EQ(session.Run(versions).status, VESK_STATUS_SUCCESS);
    EXPECT_EQ(session.Run(raw).status, VESK_STATUS_SUCCESS);
    session.Run({Step::Kind::kDeInit, 0, {}});
    session.ExpectNothingHeld();
  }
}

// The library's answer to the first message that ends so: a new way for a message to end
// stops the build here until it has its answer.
uint32_t AnswerTo(sim::MessageEnd end) {
  switch (end) {
    case sim::MessageEnd::kReply:
      return VESK_STATUS_SUCCESS;
    case sim::MessageEnd::kReadTimeout:
    case sim::MessageEnd::kReadEmpty:
    case sim::MessageEnd::kReadError:
    case sim::MessageEnd::kWriteTimeout:
    case sim::MessageEnd::kWriteError:
    case sim::MessageEnd::kWriteShort:
      return VESK_STATUS_EXCHANGE_FAILED;
  }
  return VESK_STATUS_FAILURE;
}

TEST(DeviceFaults, EachFaultOfAReplyRuleHasItsAnswerAndTheNextCallReconnects) {
  constexpr uint32_t kInterfaceVersion = 0x04000000;
  for (uint8_t i = 0; i < sim::kMessageEndCount; ++i) {
    const auto end = static_cast<sim::MessageEnd>(i);
    const std::string fault = sim::FaultName(end);
    if (fault.empty()) continue;  // a reply: no fault
    SCOPED_TRACE(fault);
    const std::string prefix = test::RequestPrefix(kInterfaceVersion);
    const std::string rules = "\"replies\": [{\"request\": \"" + prefix + "\", \"fault\": \"" +
                              fault + "\", \"times\": 1}, {\"request\": \"" + prefix +
                              "\", \"reply\": \"" +
                              sim::FormatHex(test::ReplyBuilder(kInterfaceVersion, 16)) + "\"}]";
    test::ServedDevice device("{\"clients\": {\"" + std::string(test::kXoltGuidText) +
                              "\": {\"max_message_length\": 512, " + rules + "}}}");
    ASSERT_EQ(VeskCommandInit(), 0u);
    char text[64];
    EXPECT_EQ(VeskCommandInvoke(kInterfaceVersion, text, sizeof(text)), AnswerTo(end));
    EXPECT_EQ(VeskCommandInvoke(kInterfaceVersion, text, sizeof(text)), 0u);
    EXPECT_STREQ(text, "Status = 0\nVersion = 1.1\n");
  }
}

}  // namespace
}  // namespace vesk
