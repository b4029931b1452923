// veskctl on a machine whose device path or firmware misbehaves, as the profile's fault
// script, its stopping firmware and its refused connections make it: every query keeps its
// section, a capture replays the run, a dead firmware costs one time-out, and doctor says why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <VeskCommands.h>

#include "protocol/catalogue.h"
#include "tests/support/test_env.h"
#include "tests/veskctl/veskctl_runner.h"

namespace veskctl {
namespace {

using nlohmann::json;
using vesk::test::SetEnv;

const char kBothClients[] =
    "\"clients\": {\"12F80028-B4B7-4B2D-ACA8-46E0FF65814C\": {\"model\": {}},"
    " \"309DCDE8-CCB1-4062-8F78-600115A34327\": {\"model\": {}}}";

std::string FaultProfile(const std::string& call, int nth, const std::string& extra = "") {
  return "{\"device\": {\"win32_faults\": [{\"call\": \"" + call +
         "\", \"nth\": " + std::to_string(nth) + extra + "}]}, " + kBothClients + "}";
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The catalogue's queries: the sections a report has when no handle list is known.
size_t QueryCount() {
  size_t n = 0;
  for (const vesk::CatalogueEntry& e : vesk::kCatalogue) {
    if (!(e.type & VESK_TYPE_CHANGES_CONFIGURATION)) ++n;
  }
  return n;
}

// The clock time of the last wait that ran out, from the request log; 0 for none.
uint64_t LastClock(const std::string& log) {
  uint64_t last = 0;
  for (const std::string& line : Lines(ReadFile(log))) {
    const json entry = json::parse(line);
    if (entry.contains("clock_ms")) last = std::stoull(entry["clock_ms"].get<std::string>());
  }
  return last;
}

using SickMachineTest = VeskctlTest;

TEST_F(SickMachineTest, AReportListsEveryQueryWhenAClientIsMissing) {
  struct Case {
    const char* name;
    std::string profile;
    size_t unavailable;  // sections "not available"
  };
  const size_t hostQueries = QueryCount() - 1;
  const Case kCases[] = {
      {"no host-interface client: discovery fails", FaultProfile("SetupDiGetClassDevsW", 2),
       hostQueries},
      {"no host-interface client: the open fails", FaultProfile("CreateFileW", 2), hostQueries},
      {"no host-interface client: no detail", FaultProfile("LocalAlloc", 2), hostQueries},
      {"no firmware-update client: its connect fails", FaultProfile("DeviceIoControl", 6), 1},
  };
  for (const Case& c : kCases) {
    const std::string profile = WriteFile("missing_client", c.profile);
    const RunResult r = Veskctl({"report", "--profile", profile});
    EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
    for (const vesk::CatalogueEntry& e : vesk::kCatalogue) {
      if (e.type & VESK_TYPE_CHANGES_CONFIGURATION) continue;
      EXPECT_NE(r.out.find("=== " + std::string(e.name)), std::string::npos) << c.name << e.name;
    }
    EXPECT_EQ(Count(r.out, "\nnot available: its firmware client is missing\n"), c.unavailable)
        << c.name << ": " << r.out;
    EXPECT_NE(r.err.find("not available"), std::string::npos) << c.name << ": " << r.err;
  }

  // Also what --only asks for, in JSON, and a run of it says the same.
  const std::string profile = WriteFile("missing_host", FaultProfile("SetupDiGetClassDevsW", 2));
  const RunResult only =
      Veskctl({"report", "--only", "CFG_GetCodeVersions", "-o", "json", "--profile", profile});
  EXPECT_EQ(only.exitCode, 1) << only.err;
  const json doc = json::parse(only.out);
  ASSERT_EQ(doc["commands"].size(), 1u) << only.out;
  const json& section = doc["commands"][0];
  EXPECT_EQ(section["command"], "CFG_GetCodeVersions");
  EXPECT_TRUE(section["status"].is_null());
  EXPECT_EQ(section["available"], false);
  EXPECT_EQ(section["reason"], "not available: its firmware client is missing");
  EXPECT_EQ(doc["error"]["exit"], 1);
  EXPECT_EQ(Veskctl({"run", "CFG_GetCodeVersions", "--profile", profile}).exitCode, 3);
}

TEST_F(SickMachineTest, ACaptureOfAFaultyRunReplaysIt) {
  struct Call {
    const char* name;
    std::vector<int> positions;
  };
  const Call kCalls[] = {
      {"SetupDiGetClassDevsW", {1, 2, 3}},
      {"SetupDiEnumDeviceInterfaces", {1, 2, 3}},
      {"SetupDiGetDeviceInterfaceDetailW", {2, 3, 4}},
      {"LocalAlloc", {1, 2, 3}},
      {"CreateFileW", {1, 2, 3}},
      {"DeviceIoControl", {2, 4, 5, 6}},
      {"WriteFile", {1, 3}},
      {"ReadFile", {2, 3}},
      {"CreateEventW", {3, 10}},
      {"WaitForSingleObject", {4, 9}},
  };
  for (const Call& call : kCalls) {
    for (const int nth : call.positions) {
      const std::string name = std::string(call.name) + " nth " + std::to_string(nth);
      const std::string profile = WriteFile("faulty", FaultProfile(call.name, nth));
      const std::string capture = File("faulty_capture");
      const RunResult original =
          Veskctl({"-q", "--capture", capture, "report", "--profile", profile});
      const RunResult replay = Veskctl({"-q", "report", "--profile", capture});
      if (original.exitCode == 3) {
        EXPECT_EQ(ReadFile(capture), "") << name;
        continue;
      }
      EXPECT_EQ(replay.exitCode, original.exitCode) << name << ": " << replay.err;
      EXPECT_EQ(replay.out, original.out) << name;
    }
  }
}

TEST_F(SickMachineTest, ACaptureIsKeptOnlyByARunThatWroteItsOutput) {
  // (A reader that went away: AReaderThatWentAwayIsAnOutputFailure.)
  const std::string capture = WriteFile("kept_capture", "old");
  EXPECT_EQ(Veskctl({"--capture", capture, "report"}, ">/dev/full").exitCode, 4);
  EXPECT_EQ(ReadFile(capture), "old");

  // A temporary whose process is gone is removed; one of a live process, or of another
  // name, is not.
  const std::string pidFile = File("dead_pid");
  ASSERT_EQ(std::system(("sh -c 'echo $$' >" + Quoted(pidFile)).c_str()), 0);
  std::string deadPid = ReadFile(pidFile);
  deadPid.erase(deadPid.find_last_not_of("\n") + 1);
  const std::string orphanName = capture + "." + deadPid + "-0.tmp";
  const std::string liveName = capture + ".1-0.tmp";
  const std::string otherName = capture + ".backup.tmp";
  for (const std::string& name : {orphanName, liveName, otherName}) {
    std::ofstream(name) << "half";
  }
  EXPECT_EQ(Veskctl({"-q", "--capture", capture, "run", "CFG_GetPID"}).exitCode, 0);
  EXPECT_EQ(ReadFile(orphanName), "");
  EXPECT_EQ(ReadFile(liveName), "half");
  EXPECT_EQ(ReadFile(otherName), "half");
  EXPECT_NE(ReadFile(capture), "old");
  for (const std::string& name : {orphanName, liveName, otherName}) std::remove(name.c_str());
}

TEST_F(SickMachineTest, AFirmwareThatStopsAnsweringCostsOneTimeOut) {
  // Detection takes one reply, the report's first two queries the next two.
  const std::string profile = WriteFile(
      "stopping", std::string("{\"device\": {\"stop_after_replies\": 3}, ") + kBothClients + "}");
  const std::string log = File("stopping_log");
  SetEnv("VESK_DEVICE_LOG", log);
  const RunResult r = Veskctl({"-q", "report", "--profile", profile});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(Count(r.out, "\nStatus = 0\n"), 2u) << r.out;
  EXPECT_EQ(Count(r.out, "=== "), QueryCount()) << r.out;
  EXPECT_EQ(Count(r.out, "\nnot asked: the firmware did not answer in time\n"), QueryCount() - 4)
      << r.out;
  EXPECT_NE(r.err.find("--keep-going"), std::string::npos) << r.err;
  // One read time-out (20 s) and one connect time-out (5 s) on the device's clock.
  EXPECT_LE(LastClock(log), 26000u) << ReadFile(log);
  EXPECT_GE(LastClock(log), 25000u) << ReadFile(log);

  std::remove(log.c_str());
  const RunResult all = Veskctl({"-q", "report", "--keep-going", "--profile", profile});
  EXPECT_EQ(all.exitCode, 1);
  EXPECT_EQ(Count(all.out, "not asked"), 0u) << all.out;
  EXPECT_GT(LastClock(log), 26000u);
}

TEST_F(SickMachineTest, AFirmwareHungFromBootIsReportedWithinItsBound) {
  // Not even a connect request is answered, so there is no client: exit 3, saying why.
  const std::string profile = WriteFile(
      "hung", std::string("{\"device\": {\"stop_after_replies\": 0}, ") + kBothClients + "}");
  const std::string log = File("hung_log");
  SetEnv("VESK_DEVICE_LOG", log);
  const std::vector<std::vector<std::string>> kRuns = {
      {"report"}, {"report", "-v"}, {"run", "CFG_GetCodeVersions"}, {"doctor"}};
  for (const std::vector<std::string>& args : kRuns) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    std::remove(log.c_str());
    std::vector<std::string> all = {"-q", "--profile", profile};
    all.insert(all.end(), args.begin(), args.end());
    const RunResult r = Veskctl(all);
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("the firmware does not answer"), std::string::npos)
        << r.out << r.err;
    EXPECT_LE(LastClock(log), 25000u) << ReadFile(log);
  }
}

TEST_F(SickMachineTest, AReplyArrivesAfterItsDelayOrNotAtAll) {
  struct Case {
    const char* name;
    int delayMs;
    int exitCode;
  };
  const Case kCases[] = {
      {"within the read time-out", 19000, 0},
      {"beyond it", 21000, 1},
  };
  for (const Case& c : kCases) {
    const std::string profile =
        WriteFile("slow",
                  "{\"clients\": {\"12F80028-B4B7-4B2D-ACA8-46E0FF65814C\": {\"model\": {}, "
                  "\"replies\": [{\"request\": \"01 01 00 00 00 00 00 04\", \"reply\": "
                  "\"01 02 00 00 00 00 80 04 04 00 00 00 00 00 00 00\", \"delay_ms\": " +
                      std::to_string(c.delayMs) + "}]}}}");
    const RunResult r = Veskctl({"-q", "run", "CFG_GetInterfaceVersion", "--profile", profile});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.out << r.err;
    if (c.exitCode == 0) {
      EXPECT_EQ(r.out, "Status = 0\nVersion = 1.2\n") << c.name;
    }
  }
}

TEST_F(SickMachineTest, DoctorSaysWhyForEveryDeviceFault) {
  struct Case {
    const char* name;
    std::string profile;
    const char* failedCheck;  // null: all is well
    const char* says;         // in the failed check's line (or anywhere, when all is well)
    const char* advice;       // in the line after it
  };
  const Case kCases[] = {
      {"a sound machine", std::string("{") + kBothClients + "}", nullptr,
       "ok      firmware version: 6.0.3.1120\n", nullptr},
      {"no interface", "{\"device\": {\"present\": false}}", "device interface",
       "Cannot find VESK device.", "no VESK device interface"},
      {"the device set cannot be had", FaultProfile("SetupDiGetClassDevsW", 1), "device interface",
       "SetupDiGetClassDevs", "no VESK device interface"},
      {"discovery fails for the second client", FaultProfile("SetupDiGetClassDevsW", 2),
       "firmware-update client connect", "the VESK device interface was not found",
       "no VESK device interface"},
      {"the open fails", std::string("{\"device\": {\"open_fails\": true}, ") + kBothClients + "}",
       "device open", "Cannot establish a handle", "elevated"},
      {"access denied", FaultProfile("CreateFileW", 1, ", \"error\": 5"), "device open",
       "(5): Access is denied.", "elevated"},
      {"the device vanished before the open", FaultProfile("CreateFileW", 1, ", \"error\": 2"),
       "device open", "(2):", "vanished between its discovery and the open"},
      {"interfaces without detail",
       std::string("{\"device\": {\"interfaces_without_detail\": 2}, ") + kBothClients + "}",
       nullptr, "VESK Error: Get interface detail (1168): Element not found.", nullptr},
      {"no driver version",
       std::string("{\"device\": {\"driver_version_reply_length\": 4}, ") + kBothClients + "}",
       "driver version", "Failed to get VESK driver version.", "reinstall the VESK driver"},
      {"the firmware-update client cannot connect",
       "{\"clients\": {\"12F80028-B4B7-4B2D-ACA8-46E0FF65814C\": {\"model\": {}}}}",
       "firmware-update client connect", "refused the firmware-update client's connect",
       "does not offer the firmware-update client"},
      {"the host-interface client cannot connect",
       "{\"clients\": {\"309DCDE8-CCB1-4062-8F78-600115A34327\": {\"model\": {}}}}",
       "host-interface client connect", "refused the host-interface client's connect",
       "does not offer the host-interface client"},
      {"a time-out",
       "{\"clients\": {\"12F80028-B4B7-4B2D-ACA8-46E0FF65814C\": {\"model\": {}, \"replies\": "
       "[{\"fault\": \"timeout\"}]}, \"309DCDE8-CCB1-4062-8F78-600115A34327\": {\"model\": {}}}}",
       "host-interface client round trip", "failed after 20000 ms", "restart the machine"},
      {"hung from boot",
       std::string("{\"device\": {\"stop_after_replies\": 0}, ") + kBothClients + "}",
       "host-interface client connect", "the firmware does not answer", "restart the machine"},
  };
  for (const Case& c : kCases) {
    const std::string profile = WriteFile("doctor", c.profile);
    const RunResult r = Veskctl({"doctor", "--profile", profile});
    if (c.failedCheck == nullptr) {
      EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.out;
      EXPECT_EQ(Count(r.out, "FAILED"), 0u) << c.name << ": " << r.out;
      EXPECT_NE(r.out.find("ok      firmware version: 6.0.3.1120\n"), std::string::npos) << r.out;
      // What the device client went through on the way is shown even when it got there.
      EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
      continue;
    }
    EXPECT_EQ(r.exitCode, 3) << c.name << ": " << r.out;
    const size_t at = r.out.find(std::string("FAILED  ") + c.failedCheck);
    ASSERT_NE(at, std::string::npos) << c.name << ": " << r.out;
    const size_t lineEnd = r.out.find('\n', at);
    const size_t end = r.out.find('\n', lineEnd + 1);
    EXPECT_NE(r.out.substr(at, lineEnd - at).find(c.says), std::string::npos)
        << c.name << ": " << r.out;
    const std::string advice = r.out.substr(lineEnd + 1, end - lineEnd - 1);
    EXPECT_EQ(advice.rfind("        try: ", 0), 0u) << c.name << ": " << r.out;
    EXPECT_NE(advice.find(c.advice), std::string::npos) << c.name << ": " << advice;
    // The firmware-update client is named as such in every line that is doctor's own.
    for (const std::string& line : Lines(r.out)) {
      if (line.find("VESK Error: ") != std::string::npos) continue;
      EXPECT_EQ(line.find("XOLT"), std::string::npos) << c.name << ": " << line;
    }
  }

  // JSON: the checks and the device client's own lines.
  const std::string profile = WriteFile("doctor_json", "{\"device\": {\"open_fails\": true}}");
  const RunResult j = Veskctl({"doctor", "-o", "json", "--profile", profile});
  EXPECT_EQ(j.exitCode, 3);
  const json doc = json::parse(j.out);
  EXPECT_EQ(doc["command"], "doctor");
  EXPECT_EQ(doc["checks"][1]["check"], "device open");
  EXPECT_EQ(doc["checks"][1]["ok"], false);
  ASSERT_FALSE(doc["diagnostics"].empty());
  EXPECT_EQ(doc["diagnostics"][0].get<std::string>().rfind("VESK Error: ", 0), 0u);
  EXPECT_EQ(doc["error"]["exit"], 3);
}

TEST_F(SickMachineTest, QuietAndVerboseDecideWhatStandardErrorGets) {
  EXPECT_NE(Veskctl({"list"}).err.find("no device profile given"), std::string::npos);
  EXPECT_EQ(Veskctl({"list", "-q"}).err, "");
  const RunResult quietFailure = Veskctl({"--quiet", "list", "--profile", "absent"});
  EXPECT_NE(quietFailure.err.find("no VESK device"), std::string::npos);

  const std::string profile = WriteFile(
      "host_only", "{\"clients\": {\"12F80028-B4B7-4B2D-ACA8-46E0FF65814C\": {\"model\": {}}}}");
  const RunResult verbose = Veskctl({"-q", "-v", "list", "--profile", profile});
  EXPECT_EQ(verbose.exitCode, 0);
  EXPECT_NE(verbose.err.find("veskctl: VESK Error: Failed to connect to VESK XOLT client."),
            std::string::npos)
      << verbose.err;
  EXPECT_TRUE(AllPrefixed(verbose.err)) << verbose.err;
  EXPECT_EQ(Veskctl({"-q", "list", "--profile", profile}).err, "");
}

}  // namespace
}  // namespace veskctl
