// Profiles: the device keys, clients, reply rules and their faults, errors in profile files,
// the built-in profiles, and the process device chosen by the environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <VeskCommands.h>

#include "protocol/wire.h"
#include "sim/fault_script/fault_script.h"
#include "sim/profile/load.h"
#include "sim/profile/process_device.h"
#include "sim/profile/reply_faults.h"
#include "tests/support/sim_support.h"

namespace vesk::test {
namespace {

using sim::Exchange;
using sim::MessageEnd;

const char kXolt[] = "12F80028-B4B7-4B2D-ACA8-46E0FF65814C";

// Wraps one client's JSON object into a whole profile. The result ends in the two closing braces
// that the "client twice" case cuts off in order to append a second client.
std::string WithXolt(const std::string& client) {
  return std::string(R"({"clients": {")") + kXolt + "\": " + client + "}}";
}

TEST(SimProfile, DeviceKeysShapeDiscoveryAndControlReplies) {
  // An empty object is a complete profile: the device is present and opens, its driver reports a
  // version, and no client can be connected.
  auto plain = MustLoad("{}");
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->Present());
  EXPECT_EQ(plain->InterfacesWithoutDetail(), 0u);
  EXPECT_FALSE(plain->OpenFails());
  EXPECT_EQ(plain->DriverVersionReply().size(), 5u);
  EXPECT_TRUE(plain->ConnectReply(kXoltClientGuid.bytes).empty()) << "no client listed";

  // 4660 is 0x1234: the fourth version part takes two bytes, low byte first, and the other three
  // take one each, five in all.
  auto odd = MustLoad(R"({"device": {"present": false, "interfaces_without_detail": 2,
      "open_fails": true, "driver_version": [1, 2, 3, 4660]}})");
  ASSERT_NE(odd, nullptr);
  EXPECT_FALSE(odd->Present());
  EXPECT_EQ(odd->InterfacesWithoutDetail(), 2u);
  EXPECT_TRUE(odd->OpenFails());
  EXPECT_EQ(odd->DriverVersionReply(), Bytes({1, 2, 3, 0x34, 0x12}));

  struct Case {
    const char* name;
    const char* profile;
    Bytes driverVersion;
    Bytes connect;
  };
  // A connect reply is the maximum message length in four bytes, low byte first, and one more
  // byte: 4660 gives 34 12 00 00 00. Without the key the length is 4096, hence 00 10 00 00. The
  // reply length keys then cut the finished reply short or fill it up with zeros.
  const Case kCases[] = {
      {"whole replies",
       R"({"device": {"driver_version": [1, 2, 3, 4]},
           "clients": {"12F80028-B4B7-4B2D-ACA8-46E0FF65814C": {"max_message_length": 4660}}})",
       {1, 2, 3, 4, 0},
       {0x34, 0x12, 0, 0, 0}},
      {"one byte short",
       R"({"device": {"driver_version": [1, 2, 3, 4], "driver_version_reply_length": 4},
           "clients": {"12F80028-B4B7-4B2D-ACA8-46E0FF65814C": {"connect_reply_length": 4}}})",
       {1, 2, 3, 4},
       {0, 0x10, 0, 0}},
      {"longer, zero filled",
       R"({"device": {"driver_version": [1, 2, 3, 4], "driver_version_reply_length": 7},
           "clients": {"12F80028-B4B7-4B2D-ACA8-46E0FF65814C": {"connect_reply_length": 6}}})",
       {1, 2, 3, 4, 0, 0, 0},
       {0, 0x10, 0, 0, 0, 0}},
      {"nothing",
       R"({"device": {"driver_version_reply_length": 0},
           "clients": {"12F80028-B4B7-4B2D-ACA8-46E0FF65814C": {"connect_reply_length": 0}}})",
       {},
       {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto device = MustLoad(c.profile);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->DriverVersionReply(), c.driverVersion);
    EXPECT_EQ(device->ConnectReply(kXoltClientGuid.bytes), c.connect);
    EXPECT_TRUE(device->ConnectReply(kFirmwareUpdateClientGuid.bytes).empty());
  }
}

TEST(SimProfile, ClientsAnswerOnlyWhatTheyHave) {
  auto device = MustLoad(R"({"clients": {
      "12F80028-B4B7-4B2D-ACA8-46E0FF65814C": {"max_message_length": 20},
      "{01234567-89ab-cdef-0123-456789abcdef}": {"replies": [{"reply": "beef"}]}}})");
  ASSERT_NE(device, nullptr);
  // A client without model or matching rule stays silent.
  Exchange e = ToXolt(*device, HostRequest(Row::GetCodeVersions));
  EXPECT_EQ(e.outcome, MessageEnd::kReadTimeout);
  // A message above the client's limit is refused by the driver.
  e = ToXolt(*device, Bytes(21, 0));
  EXPECT_EQ(e.outcome, MessageEnd::kWriteError);
  // A client of any GUID can be listed, in either case and with braces.
  const ClientGuid other =
      MakeGuid(0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF});
  EXPECT_EQ(device->ConnectReply(other.bytes).size(), 5u);
  EXPECT_EQ(ReplyOf(device->Transfer(other.bytes, nullptr, 0)), Bytes({0xbe, 0xef}));
  // The firmware-update client is not listed: no connection, and silence if written to.
  EXPECT_TRUE(device->ConnectReply(kFirmwareUpdateClientGuid.bytes).empty());
  EXPECT_EQ(ToFwu(*device, FwuRequest()).outcome, MessageEnd::kReadTimeout);
}

TEST(SimProfile, RulesMatchByPrefixInOrderWhileUsesLast) {
  auto device = MustLoad(WithXolt(R"({"model": {}, "replies": [
      {"request": "01 01 00 00 1A 00 00 04", "reply": "AA bb", "times": 1},
      {"request": "0101000067", "reply": "bb"},
      {"request": "01010000", "exact": true, "reply": "cc"},
      {"request": "01 01 00 00 00 00 00 04", "times": 0, "reply": "dd"},
      {"request": "", "fault": "empty_read", "times": 2}]})"));
  ASSERT_NE(device, nullptr);
  struct Step {
    const char* name;
    Bytes request;
    MessageEnd outcome;
    Bytes reply;
  };
  const Step kSteps[] = {
      {"first rule, its one use",
       HostRequest(Row::GetCodeVersions),
       MessageEnd::kReply,
       {0xaa, 0xbb}},
      {"first rule used up: catch-all",
       HostRequest(Row::GetCodeVersions),
       MessageEnd::kReadEmpty,
       {}},
      {"prefix of a longer request",
       HostRequest(Row::GetLocalSystemAccount),
       MessageEnd::kReply,
       {0xbb}},
      {"exact rule takes the equal request", {1, 1, 0, 0}, MessageEnd::kReply, {0xcc}},
      {"times 0 never matches; catch-all's last use",
       HostRequest(Row::GetInterfaceVersion),
       MessageEnd::kReadEmpty,
       {}},
  };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.name);
    const Exchange e = ToXolt(*device, s.request);
    EXPECT_EQ(e.outcome, s.outcome);
    EXPECT_EQ(e.reply, s.reply);
  }
  // No rule left: the model answers.
  const Bytes reply = ReplyOf(ToXolt(*device, HostRequest(Row::GetInterfaceVersion)));
  EXPECT_EQ(reply.size(), 16u);
}

TEST(SimProfile, FaultsDecideTheWriteAndTheRead) {
  struct Case {
    const char* fault;
    MessageEnd outcome;
  };
  const Case kCases[] = {
      {"timeout", MessageEnd::kReadTimeout},    {"empty_read", MessageEnd::kReadEmpty},
      {"read_error", MessageEnd::kReadError},   {"write_timeout", MessageEnd::kWriteTimeout},
      {"write_error", MessageEnd::kWriteError}, {"short_write", MessageEnd::kWriteShort},
  };
  // A row for every message end but the reply: a new fault stops the build here.
  static_assert(sizeof kCases / sizeof kCases[0] == sim::kMessageEndCount - 1,
                "each fault of sim/device.h's list needs its row");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fault);
    auto device = MustLoad(
        WithXolt(std::string(R"({"model": {}, "replies": [{"fault": ")") + c.fault + "\"}]}"));
    ASSERT_NE(device, nullptr);
    const Exchange e = ToXolt(*device, HostRequest(Row::GetCodeVersions));
    EXPECT_EQ(e.outcome, c.outcome);
  }
}

// The calls a fault script may fail, as the parser lists them: the names come from their
// lists, so that a new call or fault needs no edit of the messages here.
std::string ScriptableCallNames() {
  std::string names;
  for (int i = 0; i < win32::kCallCount; ++i) {
    const auto call = static_cast<win32::Call>(i);
    if (!win32::Scriptable(call)) continue;
    names += (names.empty() ? "" : ", ") + std::string(win32::CallName(call));
  }
  return names;
}

TEST(SimProfile, ErrorsGiveSourcePositionOrKeyPathAndReason) {
  const std::string client = std::string("clients.") + kXolt;
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const Case kCases[] = {
      {"empty file", "",
       "t.json:1:1: syntax error while parsing value - unexpected end of input;"
       " expected '[', '{', or a literal"},
      {"bad literal on line 3", "{\n  \"device\": {\n    \"present\": tru\n  }\n}",
       "t.json:3:19: syntax error while parsing value - invalid literal; last read: "
       "'\"present\": tru<U+000A>'"},
      {"trailing comma", R"({"device": {"present": true,}})",
       "t.json:1:29: syntax error while parsing object key - unexpected '}'; expected string "
       "literal"},
      {"not an object", "[]", "t.json: expected a JSON object at the top"},
      {"unknown key", R"({"devices": {}})", "t.json: devices: unknown key"},
      {"wrong type", R"({"device": {"present": 1}})",
       "t.json: device.present: expected true or false"},
      {"number too large", R"({"device": {"driver_version": [1, 2, 3, 65536]}})",
       "t.json: device.driver_version[3]: expected an integer from 0 to 65535"},
      {"bad client GUID", R"({"clients": {"12F80028": {}}})",
       "t.json: clients.12F80028: expected a client GUID such as "
       "12F80028-B4B7-4B2D-ACA8-46E0FF65814C"},
      {"client twice",
       WithXolt("{}").substr(0, WithXolt("{}").size() - 2) +
           R"(, "12f80028-b4b7-4b2d-aca8-46e0ff65814c": {}}})",
       "t.json: clients.12f80028-b4b7-4b2d-aca8-46e0ff65814c: client is listed twice"},
      {"bad hex", WithXolt(R"({"replies": [{"request": "01 0x", "reply": ""}]})"),
       "t.json: " + client + ".replies[0].request: not a hex digit at character 5"},
      {"odd hex", WithXolt(R"({"replies": [{"reply": "010"}]})"),
       "t.json: " + client + ".replies[0].reply: odd number of hex digits"},
      {"unknown fault", WithXolt(R"({"replies": [{"fault": "timout"}]})"),
       "t.json: " + client + ".replies[0].fault: expected one of " + sim::FaultNames()},
      {"reply and fault", WithXolt(R"({"replies": [{"reply": "", "fault": "timeout"}]})"),
       "t.json: " + client +
           ".replies[0]: a rule needs either \"reply\" or \"fault\" (both only with " +
           sim::FaultNames(true) + ")"},
      {"unknown Win32 call", R"({"device": {"win32_faults": [{"call": "ReadFileEx"}]}})",
       "t.json: device.win32_faults[0].call: expected one of " + ScriptableCallNames()},
      {"Win32 fault without a call", R"({"device": {"win32_faults": [{"nth": 2}]}})",
       "t.json: device.win32_faults[0]: a fault needs \"call\", the name of a Win32 function"},
      {"GetLastError cannot fail", R"({"device": {"win32_faults": [{"call": "GetLastError"}]}})",
       "t.json: device.win32_faults[0].call: GetLastError only reports the last failure and "
       "cannot fail"},
      {"calls count from 1", R"({"device": {"win32_faults": [{"call": "ReadFile", "nth": 0}]}})",
       "t.json: device.win32_faults[0].nth: expected an integer from 1 to 4294967295 (calls "
       "count from 1)"},
      {"a count of calls is a 32-bit integer",
       R"({"device": {"win32_faults": [{"call": "ReadFile", "nth": 4294967296}]}})",
       "t.json: device.win32_faults[0].nth: expected an integer from 1 to 4294967295 (calls "
       "count from 1)"},
      {"only a wait times out",
       R"({"device": {"win32_faults": [{"call": "ReadFile", "result": "timeout"}]}})",
       "t.json: device.win32_faults[0].result: only a WaitForSingleObject can time out"},
      {"unknown Win32 fault key",
       R"({"device": {"win32_faults": [{"call": "ReadFile", "code": 5}]}})",
       "t.json: device.win32_faults[0].code: unknown key"},
      {"negative times", WithXolt(R"({"replies": [{"fault": "timeout", "times": -1}]})"),
       "t.json: " + client + ".replies[0].times: expected an integer from 0 to 4294967295"},
      {"text too long", WithXolt(R"({"model": {"provisioning": {"pid": "ABCDEFGHI"}}})"),
       "t.json: " + client + ".model.provisioning.pid: text of 9 bytes is longer than 8"},
      {"bad version", WithXolt(R"({"model": {"version": "6.0.3"}})"),
       "t.json: " + client +
           ".model.version: expected major.minor.hotfix.build, each from 0 to 65535"},
      {"list too long", WithXolt(R"({"model": {"connectivity": {"contracts": [{}, {}]}}})"),
       "t.json: " + client +
           ".model.connectivity.contracts: list of 2 entries; at most 1 fit the reply"},
      {"handle twice",
       WithXolt(R"({"model": {"certificate_hashes": [{"handle": 4}, {"handle": 4}]}})"),
       "t.json: " + client + ".model.certificate_hashes[1].handle: handle 4 is listed twice"},
      {"status of another client's command",
       WithXolt(R"({"model": {"statuses": {"0x10000000": 1}}})"),
       "t.json: " + client +
           ".model.statuses.0x10000000: expected a host-interface command code such as "
           "0x0400001A"},
      {"unknown model key", WithXolt(R"({"model": {"provisioning": {"modes": 1}}})"),
       "t.json: " + client + ".model.provisioning.modes: unknown key"},
      {"a maximum message length above 1 MiB", WithXolt(R"({"max_message_length": 1048577})"),
       "t.json: " + client + ".max_message_length: expected an integer from 0 to 1048576"},
      {"a maximum message length above 32 bits names the same bound",
       WithXolt(R"({"max_message_length": 4294967296})"),
       "t.json: " + client + ".max_message_length: expected an integer from 0 to 1048576"},
      {"a line separator in a key stays on the line", "{\"a\\u2028b\\u0085c\\u2029\": {}}",
       "t.json: a<U+2028>b<U+0085>c<U+2029>: unknown key"},
      {"a line break in a key stays on the line", "{\"dev\\nice\": {}}",
       "t.json: dev<U+000A>ice: unknown key"},
      {"control characters in a nested key",
       WithXolt("{\"model\": {\"statuses\": {\"0x\\r\\u001b[2J\": 1}}}"),
       "t.json: " + client +
           ".model.statuses.0x<U+000D><U+001B>[2J: expected a host-interface command code such "
           "as 0x0400001A"},
      {"connection attempts count from 1", R"({"device": {"failed_connections": [3, 0]}})",
       "t.json: device.failed_connections[1]: expected an integer from 1 to 4294967295 "
       "(connections count from 1)"},
      {"a stop after no number", R"({"device": {"stop_after_replies": true}})",
       "t.json: device.stop_after_replies: expected an integer from 0 to 4294967295"},
      {"a delay above an hour", WithXolt(R"({"replies": [{"reply": "", "delay_ms": 3600001}]})"),
       "t.json: " + client + ".replies[0].delay_ms: expected an integer from 0 to 3600000"},
      {"model of an unknown client",
       R"({"clients": {"01234567-89AB-CDEF-0123-456789ABCDEF": {"model": {}}}})",
       "t.json: clients.01234567-89AB-CDEF-0123-456789ABCDEF.model: the firmware has no model "
       "for this client; use \"replies\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(sim::LoadProfileText(c.text, "t.json", &error), nullptr);
    EXPECT_EQ(error, c.error);
  }
}

TEST(SimProfile, CommentsAreAllowed) {
  // Standard JSON has no comments; both the line form and the block form must pass.
  EXPECT_NE(MustLoad("// a device\n{ /* no keys */ }"), nullptr);
}

TEST(SimProfile, BuiltinProfilesAndFilesLoad) {
  const std::vector<std::string> names = sim::BuiltinProfileNames();
  for (const char* wanted : {"default", "v2", "v5"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_NE(MustLoadBuiltin(name), nullptr);
  }
  std::string error;
  EXPECT_EQ(sim::LoadProfile("builtin:nope", &error), nullptr);
  // Searching backwards from position 0 tests for a prefix, so the rest of the list of names may
  // change.
  EXPECT_EQ(error.rfind("builtin:nope: no built-in profile of that name (there are default", 0), 0u)
      << error;

  const std::string path = FreshPath("device.json");
  EXPECT_EQ(sim::LoadProfile(path, &error), nullptr);
  EXPECT_EQ(error, path + ": cannot open: No such file or directory");
  // The system's reason differs (Windows refuses such a name), the one line does not.
  EXPECT_EQ(sim::LoadProfile(path + "\n", &error), nullptr);
  // The line break in the file name is shown as <U+000A>, and the next check makes sure that no
  // real one is left anywhere in the message.
  EXPECT_EQ(error.rfind(path + "<U+000A>: cannot open: ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  // The temporary stream is destroyed at the end of the statement, which closes the file before
  // LoadProfile opens it.
  std::ofstream(path) << "{\"device\": {\"present\": false}}";
  auto device = sim::LoadProfile(path, &error);
  ASSERT_NE(device, nullptr) << error;
  EXPECT_FALSE(device->Present());
  std::ofstream(path) << "{\n\"device\": nul}";
  EXPECT_EQ(sim::LoadProfile(path, &error), nullptr);
  EXPECT_EQ(error.rfind(path + ":2:", 0), 0u) << error;
}

// The documentation's complete example spells out the default firmware: loading it must
// give the very replies of builtin:default.
TEST(SimProfile, DocumentedExampleIsTheDefaultFirmware) {
  // What stands before the last "tests" in this source file's path is the root of the source tree.
  // The sources must therefore still be there when the test runs, and a relative path depends on
  // the working directory.
  std::string docs = __FILE__;
  docs = docs.substr(0, docs.rfind("tests")) + "docs/simulator.md";
  std::ifstream in(docs);
  ASSERT_TRUE(in) << docs;
  std::stringstream text;
  text << in.rdbuf();
  const std::string md = text.str();
  // The document must contain this text exactly, with the fence directly below the comment; the
  // next fence after it ends the example.
  const std::string marker = "<!-- complete example -->\n```json\n";
  const size_t start = md.find(marker);
  ASSERT_NE(start, std::string::npos);
  const size_t end = md.find("```", start + marker.size());
  auto documented = MustLoad(md.substr(start + marker.size(), end - start - marker.size()));
  auto builtin = MustLoadBuiltin("default");
  ASSERT_NE(documented, nullptr);
  EXPECT_EQ(documented->DriverVersionReply(), builtin->DriverVersionReply());
  // Replies are compared byte for byte. Two equal error replies would pass as well, so the state
  // data command gets an identifier that the firmware knows.
  for (uint32_t i = 0; i < kHostInterfaceRows; ++i) {
    SCOPED_TRACE(kCatalogue[i].name);
    const Row row = static_cast<Row>(i);
    const Bytes request = HostRequest(
        row,
        row == Row::GetOrvState ? Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1} : Bytes{1});
    EXPECT_EQ(ToXolt(*documented, request).reply, ToXolt(*builtin, request).reply);
  }
  EXPECT_EQ(ToFwu(*documented, FwuRequest()).reply, ToFwu(*builtin, FwuRequest()).reply);
}

// The process device is loaded once per process, so each case runs in a child process.
TEST(SimProcessDevice, LoadedOnceFromTheEnvironment) {
  // A failed expectation inside the child would not count in this process, so each child reports
  // its result through the exit code, with 0 for the expected one.
  EXPECT_EXIT(
      {
        UnsetEnv("VESK_DEVICE_PROFILE");
        std::exit(sim::ProcessDevice() == nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // After the first call the variable is pointed at a profile that does not exist. Getting the
  // same device again shows that nothing is loaded a second time.
  EXPECT_EXIT(
      {
        SetEnv("VESK_DEVICE_PROFILE", "builtin:v5");
        auto first = sim::ProcessDevice();
        SetEnv("VESK_DEVICE_PROFILE", "builtin:absent");
        std::exit(first != nullptr && first->Present() && sim::ProcessDevice() == first ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string path = FreshPath("broken.json");
  std::ofstream(path) << "{\"device\": []}";
  // The child sends its stderr to this file so that the message can be read back afterwards. Exit
  // code 2 means that the redirection failed, 1 that a device was returned.
  const std::string said = FreshPath("stderr.txt");
  EXPECT_EXIT(
      {
        SetEnv("VESK_DEVICE_PROFILE", path);
        if (std::freopen(said.c_str(), "w", stderr) == nullptr) std::exit(2);
        const bool absent = sim::ProcessDevice() == nullptr && sim::ProcessDevice() == nullptr;
        std::exit(absent ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The child asks twice and gets null twice, yet there is a single line: a failed load is
  // remembered too and reported once.
  EXPECT_EQ(ReadLines(said), std::vector<std::string>{"VESK_DEVICE_PROFILE: " + path +
                                                      ": device: expected an object"});
}

// The fault script works from a profile file named by VESK_DEVICE_PROFILE, through the
// platform's own seam: the process device's third read (the second command's) fails.
TEST(SimProcessDevice, AProfilesWin32FaultsPlayThroughTheProcessSeam) {
  const std::string path = FreshPath("read-fault.json");
  // Both clients have a model to answer from, so the third ReadFile is the one thing set to go
  // wrong.
  std::ofstream(path) << R"({"device": {"win32_faults": [{"call": "ReadFile", "nth": 3}]},
      "clients": {"12F80028-B4B7-4B2D-ACA8-46E0FF65814C": {"model": {}},
                  "309DCDE8-CCB1-4062-8F78-600115A34327": {"model": {}}}})";
  // The && chain keeps the calls in order and stops at the first surprise, and that order decides
  // which command meets the third read. The second command must fail with 2068 and the next one
  // succeed, which shows that the fault hits one call and leaves the library usable.
  // VeskCommandDeInit runs either way.
  EXPECT_EXIT(
      {
        SetEnv("VESK_DEVICE_PROFILE", path);
        char text[4096];
        const bool ok = VeskCommandInit() == 0 &&
                        VeskCommandInvoke(0x04000067, text, sizeof text) == 0 &&
                        VeskCommandInvoke(0x0400001A, text, sizeof text) == 2068 &&
                        VeskCommandInvoke(0x04000000, text, sizeof text) == 0 &&
                        std::string(text) == "Status = 0\nVersion = 1.1\n";
        VeskCommandDeInit();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SimProcessDevice, ScopedDeviceStandsInAndRestores) {
  auto outer = MustLoadBuiltin("default");
  auto inner = MustLoadBuiltin("v2");
  // Whatever this process has, possibly null; what matters is that the same one is back at the
  // end.
  const std::shared_ptr<sim::Device> before = sim::ProcessDevice();
  {
    // Works through its lifetime, so it needs a name: an unnamed temporary would be gone at the
    // end of the line, and the earlier device back in place.
    sim::ScopedDevice useOuter(outer);
    EXPECT_EQ(sim::ProcessDevice(), outer);
    {
      // Null is an override like any other: it hides the outer device and does not fall back to
      // it.
      sim::ScopedDevice useNone(nullptr);
      EXPECT_EQ(sim::ProcessDevice(), nullptr);
      // A second override in the same block. Locals are destroyed in reverse order, so this one
      // gives way to null, and null to the outer device.
      sim::ScopedDevice useInner(inner);
      EXPECT_EQ(sim::ProcessDevice(), inner);
    }
    EXPECT_EQ(sim::ProcessDevice(), outer);
  }
  EXPECT_EQ(sim::ProcessDevice(), before);
}

}  // namespace
}  // namespace vesk::test
