// veskctl as a user runs it: the built program in a subprocess, with real arguments, real
// profile files and the simulator's request log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include <nlohmann/json.hpp>

#include <VeskCommands.h>

#include "protocol/catalogue.h"
#include "protocol/wire.h"
#include "sim/text/hex.h"
#include "startup/version_detection.h"
#include "tests/support/test_env.h"
#include "tests/veskctl/veskctl_runner.h"
#include "tools/veskctl/result_tree.h"
#include "tools/veskctl/wire_numbers.h"

namespace veskctl {
namespace {

using nlohmann::json;
using vesk::test::ReadFile;
using vesk::test::SetEnv;
using vesk::test::TempPath;
using vesk::test::UnsetEnv;

// The requests the simulated device saw, as their hex.
std::vector<std::string> LoggedRequests(const std::string& logPath) {
  // The log holds one JSON object per line, and entries without a request are passed over. A log
  // that was not created reads as empty and gives an empty list, which is what the tests for
  // refused commands look for.
  std::vector<std::string> requests;
  for (const std::string& line : Lines(ReadFile(logPath))) {
    const json entry = json::parse(line);
    if (entry.contains("request")) requests.push_back(entry["request"]);
  }
  return requests;
}

// A code as the little-endian hex it has in a request header.
std::string WireCodeHex(uint32_t code) {
  // 0x0400003B becomes "3b000004", the lowest byte first. BareRequestHex uses it for the length
  // field as well, which has the same layout.
  uint8_t bytes[4];
  vesk::StoreU32(bytes, code);
  return vesk::sim::FormatHex(bytes, sizeof bytes);
}

// "0a1b" as "0a 1b".
std::string Spaced(const std::string& hex) {
  std::vector<uint8_t> bytes;
  std::string error;
  // EXPECT and not ASSERT: the ASSERT macros return without a value and so do not compile in a
  // function that returns a string.
  EXPECT_TRUE(vesk::sim::ParseHex(hex, vesk::sim::HexSyntax::kProfile, &bytes, &error)) << error;
  return vesk::sim::FormatHex(bytes, " ");
}

// A catalogue name can end in blanks, as "CFG_GetPID " does. Text headings drop them, whereas the
// list and the JSON show the name as the catalogue has it, so comparisons with those must use
// e.name itself.
std::string TrimmedName(const vesk::CatalogueEntry& e) {
  std::string name = e.name;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// Builds the section heading the text report is expected to print, for example "=== CFG_GetPID
// (0x0400003B) ===". With an item such as "handle 1" the item stands between the closing
// parenthesis and the last "===".
std::string Heading(const vesk::CatalogueEntry& e, const std::string& item = "") {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(e.code));
  return "=== " + TrimmedName(e) + " (" + code + ")" + (item.empty() ? "" : " " + item) + " ===";
}

// Turns the JSON result back into the tree that RenderResultText takes, so that both output forms
// can be compared as text. The recursion ends at an empty children array. Further keys such as
// "number" are ignored, but a missing name, value or children makes at() throw and the test fail.
std::vector<ResultNode> JsonToNodes(const json& list) {
  std::vector<ResultNode> nodes;
  for (const json& j : list) {
    nodes.push_back(ResultNode{j.at("name"), j.at("value"), JsonToNodes(j.at("children"))});
  }
  return nodes;
}

// The value of a top-level "name = value" line.
std::string LeafValue(const std::string& text, const std::string& name) {
  for (const std::string& line : Lines(text)) {
    // The match is tied to the start of the line, so an indented child with the same name is not
    // taken. The value begins after the name and the three characters of " = ". The first matching
    // line wins.
    if (line.rfind(name + " = ", 0) == 0) return line.substr(name.size() + 3);
  }
  // A marker of its own tells a missing line from one with an empty value. Tests that go on to
  // search for the value check for it first.
  return "<absent>";
}

TEST_F(VeskctlTest, ListShowsTheCatalogueInOrderOnTheDefaultFirmware) {
  const RunResult r = Veskctl({"list"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("simulated"), std::string::npos) << r.err;
  std::vector<std::string> rows = Lines(r.out);
  ASSERT_FALSE(rows.empty());
  rows.erase(rows.begin());  // the column heading
  ASSERT_EQ(rows.size(), vesk::kCatalogueSize) << r.out;
  for (uint32_t i = 0; i < vesk::kCatalogueSize; ++i) {
    const vesk::CatalogueEntry& e = vesk::kCatalogue[i];
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(e.code));
    // Bit 0 of the type marks an action and bit 1 a parameter, so type 0 is "query" and type 3 is
    // "action, takes a parameter".
    const std::string type = std::string((e.type & 1) ? "action" : "query") +
                             ((e.type & 2) ? ", takes a parameter" : "");
    EXPECT_EQ(rows[i].rfind(code, 0), 0u) << rows[i];
    // The blank after the type is part of the check: "  query " does not match a row that reads
    // "query, takes a parameter", where a comma follows.
    EXPECT_NE(rows[i].find("  " + type + " "), std::string::npos) << rows[i];
    // The name must end the row, with its trailing blanks. If a row were shorter than the name,
    // the subtraction would wrap and substr would throw, which also fails the test.
    EXPECT_EQ(rows[i].substr(rows[i].size() - std::string(e.name).size()), e.name) << rows[i];
    // The parameter's size is what the request carries after its 12-byte header.
    const uint32_t size = (e.type & 2) ? e.requestLength - 12 : 0;
    // The blank in front keeps a size from matching the tail of a longer number: " 4 bytes " is
    // not found in "14 bytes". A command without a parameter shows a dash.
    const std::string parameter = size != 0 ? " " + std::to_string(size) + " bytes " : " - ";
    EXPECT_NE(rows[i].find(parameter), std::string::npos) << rows[i];
  }

  const RunResult j = Veskctl({"list", "-o", "json"});
  ASSERT_EQ(j.exitCode, 0) << j.err;
  const json doc = json::parse(j.out);
  EXPECT_EQ(doc["format_version"], 2);
  ASSERT_EQ(doc["commands"].size(), vesk::kCatalogueSize);
  for (uint32_t i = 0; i < vesk::kCatalogueSize; ++i) {
    const vesk::CatalogueEntry& e = vesk::kCatalogue[i];
    EXPECT_EQ(doc["commands"][i]["command"], e.name);
    EXPECT_EQ(doc["commands"][i]["type"], e.type);
    EXPECT_EQ(doc["commands"][i]["parameter_size"], (e.type & 2) ? e.requestLength - 12 : 0);
  }
  // The sizes the tool checks --param against are the ones the library takes.
  EXPECT_EQ(doc["commands"][3]["parameter_size"], 16);
  // These two sizes are written out as numbers because the loop above compares the tool with the
  // very catalogue it reads; a wrong length there would agree with itself.
  EXPECT_EQ(doc["commands"][21]["parameter_size"], 4);
}

TEST_F(VeskctlTest, RunFindsACommandByNameOrCode) {
  const RunResult byName = Veskctl({"run", "CFG_GetPID "});
  ASSERT_EQ(byName.exitCode, 0) << byName.err;
  EXPECT_EQ(byName.out.rfind("Status = 0\n", 0), 0u) << byName.out;
  // The same command, written with other letter case, without the trailing blank, as hex in both
  // cases, and in decimal: 67108923 is 0x0400003B.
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
  // The last request is compared, so requests sent ahead of the command do not matter. "10000000"
  // is the parameter length 16 in little-endian order, followed by the parameter without the
  // blanks it was typed with.
  EXPECT_EQ(sent.back(), "01010000" + WireCodeHex(vesk::CatalogueRow(vesk::Row::GetOrvState).code) +
                             "10000000" + "00112233445566778899aabbccddeeff");
}

TEST_F(VeskctlTest, EveryExitStatusSaysWhyOnStderrAndInJson) {
  const std::string log = File("requests");
  SetEnv("VESK_DEVICE_LOG", log);
  // A device that answers from its model except for one command: the pattern holds the first 8 of
  // the 12 header bytes, up to and including code 0x0400003B, and makes the read of that reply
  // fail.
  const std::string failing =
      WriteFile("failing_pid",
                "{\"clients\": {\"12F80028-B4B7-4B2D-ACA8-46E0FF65814C\": {\"model\": {}, "
                "\"replies\": [{\"request\": \"01 01 00 00 3b 00 00 04\", \"fault\": "
                "\"read_error\"}]}}}");
  // The message is a fragment that has to turn up both on standard error and in the JSON error
  // object, so a case passes only if the two forms give the same reason.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  // The statuses in the table: 1 when a command failed on the device, 2 when the command line is
  // refused, 3 when there is no device or its profile cannot be loaded, 5 when the capture cannot
  // be created. Status 4, for output that cannot be written, has a test of its own below.
  const Case kCases[] = {
      {"parameter not hex", {"run", "STATE_GetORVState", "--param", "zz"}, 2, "--param"},
      {"parameter with an odd digit count",
       {"run", "STATE_GetORVState", "--param", "001"},
       2,
       "odd"},
      {"parameter of the wrong size",
       {"run", "STATE_GetORVState", "--param", "0011"},
       2,
       "takes a 16-byte parameter, not 2 bytes"},
      {"parameter for a command without one",
       {"run", "CFG_GetPID", "--param", "00"},
       2,
       "takes no parameter"},
      {"parameter with several commands",
       {"run", "CFG_GetCertificateHashEntry", "CFG_GetPID", "--param", "01000000"},
       2,
       "exactly one command"},
      {"unknown name", {"run", "CFG_NoSuchThing"}, 2, "unknown command 'CFG_NoSuchThing'"},
      {"unknown code", {"run", "0x04000099"}, 2, "unknown command"},
      {"unknown name among several", {"run", "CFG_GetPID", "nope"}, 2, "unknown command 'nope'"},
      {"no subcommand", {}, 2, "a subcommand is required"},
      {"unknown subcommand", {"frobnicate"}, 2, "unknown subcommand 'frobnicate'"},
      {"unknown subcommand after an option",
       {"--capture", "x.json", "frob"},
       2,
       "unknown subcommand"},
      {"an unknown option's value is not taken for a subcommand",
       {"--bogus", "x", "list"},
       2,
       "not expected: x --bogus"},
      {"unknown option", {"list", "--frob"}, 2, "--frob"},
      {"missing argument", {"run"}, 2, "command"},
      {"raw message not hex", {"raw", "01 01 0g"}, 2, "bad message"},
      {"action without --yes", {"run", "CFG_StartConfiguration"}, 2, "--yes"},
      {"unknown query to report", {"report", "--only", "CFG_GetPID,nope"}, 2, "'nope'"},
      {"an action in a report", {"report", "--only", "CFG_Unprovision"}, 2, "queries only"},
      {"help on nothing known", {"help", "frob"}, 2, "no help on 'frob'"},
      {"no device", {"list", "--profile", "absent"}, 3, "no VESK device"},
      {"a profile that cannot be loaded", {"list", "--profile", "no/such.json"}, 3, "no/such.json"},
      {"a command that failed", {"run", "CFG_GetPID", "--profile", failing}, 1, "status 2068"},
      {"a report with a failed query", {"report", "--profile", failing}, 1, "some commands failed"},
      {"one of several commands failed",
       {"run", "CFG_GetPID", "CFG_GetInterfaceVersion", "--profile", failing},
       1,
       "CFG_GetPID failed"},
      {"a capture that cannot be created",
       {"run", "CFG_StartConfiguration", "--yes", "--capture", "no/such/dir/x.json"},
       5,
       "no/such/dir/x.json"},
  };
  for (const Case& c : kCases) {
    const RunResult r = Veskctl(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    EXPECT_TRUE(AllPrefixed(r.err)) << c.name << ": " << r.err;
    // Status 1 is left out here because a failed command does not stop the others: their results
    // are still printed.
    if (c.exitCode == 2 || c.exitCode == 3 || c.exitCode == 5) {
      EXPECT_EQ(r.out, "") << c.name;
    }

    // The same run in JSON: a document on standard output, whatever the status.
    std::vector<std::string> args = c.args;
    // The option goes in front, so it is there even in the case without a subcommand and is read
    // ahead of the argument the tool stumbles over. The list is a copy because the table is const.
    args.insert(args.begin(), {"-o", "json"});
    const RunResult j = Veskctl(args);
    EXPECT_EQ(j.exitCode, c.exitCode) << c.name << ": " << j.err;
    json doc;
    // ASSERT_NO_THROW ties a parse error to its case and shows the output. The checks after it
    // would say little about an empty document.
    ASSERT_NO_THROW(doc = json::parse(j.out)) << c.name << ": " << j.out;
    EXPECT_EQ(doc["format_version"], 2) << c.name;
    EXPECT_EQ(doc["error"]["exit"], c.exitCode) << c.name;
    EXPECT_NE(doc["error"]["message"].get<std::string>().find(c.message), std::string::npos)
        << c.name << ": " << j.out;
  }
  // The last -o wins, also when it is wrong.
  const RunResult xml = Veskctl({"-o", "json", "list", "-o", "xml"});
  // The wrong format comes last and is refused, so the earlier "-o json" no longer holds: the
  // message is plain text and standard output stays empty.
  EXPECT_EQ(xml.exitCode, 2);
  EXPECT_NE(xml.err.find("veskctl: --output: xml"), std::string::npos) << xml.err;
  EXPECT_EQ(xml.out, "");

  // Nothing that was refused reached the device.
  for (const std::string& request : LoggedRequests(log)) {
    // Characters 8 to 15 of the hex are bytes 4 to 7 of the request header, where the command code
    // sits behind the first four bytes "01010000".
    EXPECT_NE(request.substr(8, 8), WireCodeHex(0x04000029)) << "an action was sent";
  }
  const RunResult ok = Veskctl({"-o", "json", "run", "CFG_GetPID"});
  EXPECT_EQ(ok.exitCode, 0);
  // A JSON consumer can tell success by the missing "error" key; it is not there with a zero
  // status in it.
  EXPECT_FALSE(json::parse(ok.out).contains("error"));
}

TEST_F(VeskctlTest, RepeatedOptionsTakeTheLastAndGlobalOptionsGoAnywhere) {
  const RunResult normal = Veskctl({"run", "CFG_GetPID"});
  ASSERT_EQ(normal.exitCode, 0) << normal.err;
  // The first two lists end on the normal format after asking for JSON, in the short and the long
  // spelling. The last returns to the default profile after naming another, and repeats a flag
  // that has no effect on a query.
  const std::vector<std::vector<std::string>> kSame = {
      {"-o", "json", "-o", "normal", "run", "CFG_GetPID"},
      {"run", "CFG_GetPID", "-o", "json", "--output=normal"},
      {"--profile", "v2", "run", "CFG_GetPID", "--profile", "default", "--yes", "--yes"},
  };
  for (const auto& args : kSame) {
    const RunResult r = Veskctl(args);
    EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
    EXPECT_EQ(r.out, normal.out) << args[0];
  }
}

TEST_F(VeskctlTest, WriteErrorsOnStandardOutputExitFour) {
  const std::vector<std::vector<std::string>> kRuns = {
      {"report"}, {"report", "-o", "json"}, {"list"},      {"run", "CFG_GetPID", "-o", "json"},
      {"--help"}, {"help", "run"},          {"--version"},
  };
  for (const auto& args : kRuns) {
    const RunResult r = Veskctl(args, ">/dev/full");
    EXPECT_EQ(r.exitCode, 4) << args[0] << ": " << r.err;
    EXPECT_NE(r.err.find("veskctl: output could not be written"), std::string::npos)
        << args[0] << ": " << r.err;
  }
}

#if !defined(_WIN32)
TEST_F(VeskctlTest, AReaderThatWentAwayIsAnOutputFailure) {
  const std::string errPath = TempPath("stderr");
  // A run cut short by its reader does not replace a good capture with half of one.
  const std::string capture = WriteFile("good_capture", "old");
  for (const char* format : {"normal", "json"}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::string program = VESKCTL_PATH;
    std::string report = "report", option = "-o", value = format, captureOption = "--capture",
                captureFile = capture;
    char* argv[] = {&program[0],       &report[0],      &option[0], &value[0],
                    &captureOption[0], &captureFile[0], nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << format << ": killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 4) << format;
    EXPECT_NE(ReadFile(errPath).find("veskctl: output could not be written"), std::string::npos)
        << format << ": " << ReadFile(errPath);
    EXPECT_EQ(ReadFile(capture), "old") << format;
  }
  std::remove(errPath.c_str());
}
#endif

TEST_F(VeskctlTest, AnActionRunsOnlyWithYes) {
  const std::string log = File("requests");
  SetEnv("VESK_DEVICE_LOG", log);
  const uint32_t code = vesk::CatalogueRow(vesk::Row::PartialUnprovision).code;
  const RunResult refused = Veskctl({"run", "CFG_PartialUnprovision"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("--yes"), std::string::npos) << refused.err;
  // The raw form is refused as well, though no command name appears in it, so the tool has to
  // recognise the action by the code in the message. The uneven grouping of the digits is accepted
  // as hex.
  const RunResult rawRefused = Veskctl({"raw", "0101 0000 " + WireCodeHex(code) + " 00000000"});
  EXPECT_EQ(rawRefused.exitCode, 2);
  // The log holds nothing at all after both refusals, so the tool decides before it sends its
  // first request.
  EXPECT_TRUE(LoggedRequests(log).empty()) << ReadFile(log);

  const RunResult confirmed = Veskctl({"run", "CFG_PartialUnprovision", "--yes"});
  EXPECT_EQ(confirmed.exitCode, 0) << confirmed.err;
  EXPECT_EQ(confirmed.out, "Status = 0\n");
  const std::vector<std::string> sent = LoggedRequests(log);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), "01010000" + WireCodeHex(code) + "00000000");
}

TEST_F(VeskctlTest, RawPrintsTheReplyInHex) {
  const uint32_t code = vesk::CatalogueRow(vesk::Row::GetInterfaceVersion).code;
  const std::string request = "01010000" + WireCodeHex(code) + "00000000";
  const RunResult r = Veskctl({"raw", request});
  // The next check takes 36 characters, which are the 12 header bytes at two digits and a blank
  // each.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The reply code is the request code with bit 23 set; the firmware status is 0.
  EXPECT_EQ(r.out.substr(0, 12 * 3),
            Spaced("01010000" + WireCodeHex(code | 0x00800000) + "04000000") + " ");
  const RunResult j = Veskctl({"raw", request, "-o", "json"});
  ASSERT_EQ(j.exitCode, 0) << j.err;
  const json doc = json::parse(j.out);
  EXPECT_EQ(doc["status"], 0);
  // The reply's length field, "04000000" in little-endian order, announces 4 bytes after the
  // 12-byte header, which makes 16.
  EXPECT_EQ(doc["received"], 16);
  std::string compact;
  // The text dump has blanks and line breaks between its digits and the JSON reply has none. With
  // both characters dropped, the two must hold the same digits.
  for (char c : r.out) {
    if (c != ' ' && c != '\n') compact += c;
  }
  EXPECT_EQ(doc["reply"], compact);
}

TEST_F(VeskctlTest, ReportOnVersionTwoMarksTheUnsupportedQueries) {
  const RunResult r = Veskctl({"report", "--profile", "v2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  // The v2 profile stands for firmware 2.5. A query whose version mask lacks this bit must be
  // marked as unsupported.
  const uint32_t version = vesk::VersionToMask(2, 5);
  uint32_t unsupported = 0;
  for (const vesk::CatalogueEntry& e : vesk::kCatalogue) {
    // Looks for the heading as a whole line. If it is not found, the index ends at lines.size(),
    // which is the wanted outcome for an action and a failure for a query.
    size_t at = 0;
    while (at < lines.size() && lines[at] != Heading(e)) ++at;
    if (e.type & 1) {
      EXPECT_EQ(at, lines.size()) << "an action in the report: " << e.name;
      continue;
    }
    // One more line must follow the heading, because the checks below read it.
    ASSERT_LT(at + 1, lines.size()) << "missing: " << e.name;
    if ((e.versionMask & version) == 0) {
      ++unsupported;
      EXPECT_EQ(lines[at + 1], "not supported by this firmware version") << e.name;
    } else {
      EXPECT_EQ(lines[at + 1].rfind("Status = ", 0), 0u) << e.name << ": " << lines[at + 1];
    }
  }
  // Without at least one unsupported query the branch above would not have been tried, and the
  // test would pass without showing anything about it.
  EXPECT_GT(unsupported, 0u);
  // An unsupported query does not count as a failure: the run ends with 0 and the word is not
  // used.
  EXPECT_EQ(r.out.find("failed"), std::string::npos) << r.out;

  const RunResult j = Veskctl({"report", "--profile", "v2", "-o", "json"});
  ASSERT_EQ(j.exitCode, 0) << j.err;
  uint32_t unsupportedInJson = 0;
  const json doc = json::parse(j.out);
  for (const json& c : doc["commands"]) {
    // 2066 is the status the JSON carries for an unsupported query. Its result is null and not an
    // empty list, so it cannot be taken for a reply without content.
    if (c["status"] == 2066) {
      ++unsupportedInJson;
      EXPECT_TRUE(c["result"].is_null());
    }
  }
  EXPECT_EQ(unsupportedInJson, unsupported);
}

TEST_F(VeskctlTest, JsonHoldsWhatTheTextShows) {
  const RunResult text = Veskctl({"report"});
  const RunResult j = Veskctl({"report", "-o", "json"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  ASSERT_EQ(j.exitCode, 0) << j.err;
  json doc;
  ASSERT_NO_THROW(doc = json::parse(j.out)) << j.out;  // stdout holds nothing else
  EXPECT_EQ(doc["format_version"], 2);
  ASSERT_FALSE(doc["commands"].empty());
  // The text report is put together again from the JSON alone and compared as a whole at the end,
  // so a value, heading or blank line that just one form has makes the test fail.
  std::string rebuilt;
  for (const json& c : doc["commands"]) {
    // The code is a string such as "0x0400003B"; with base 16 stoul accepts the prefix.
    const vesk::CatalogueEntry* e = vesk::FindCatalogueEntry(
        static_cast<uint32_t>(std::stoul(c["code"].get<std::string>(), nullptr, 16)));
    ASSERT_NE(e, nullptr) << c["code"];
    EXPECT_EQ(c["command"], e->name);
    // Sections are separated by an empty line, with none before the first and none after the last.
    if (!rebuilt.empty()) rebuilt += "\n";
    // The handle key is there only for queries that are sent once per handle, and it becomes the
    // item in the heading.
    const std::string item =
        c.contains("handle") ? "handle " + std::to_string(c["handle"].get<uint32_t>()) : "";
    rebuilt += Heading(*e, item) + "\n";
    if (c["status"] == 0) {
      EXPECT_EQ(c["status_name"], "success");
      // The firmware's status as a number, beside the library's.
      EXPECT_EQ(c["firmware_status"], std::stoul(c["result"][0]["value"].get<std::string>()));
      rebuilt += RenderResultText(JsonToNodes(c["result"]));
    } else {
      EXPECT_TRUE(c["result"].is_null()) << e->name;
      EXPECT_TRUE(c["firmware_status"].is_null()) << e->name;
      // A query without a result prints its status name in place of the tree.
      rebuilt += c["status_name"].get<std::string>() + "\n";
    }
  }
  EXPECT_EQ(rebuilt, text.out);

  const RunResult one = Veskctl({"run", "CFG_GetCodeVersions", "-o", "json"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  const json single = json::parse(one.out);
  EXPECT_EQ(single["format_version"], 2);
  // With a single command the result stands at the top of the document and not in a "commands"
  // list, and the text has no heading, so the rendered tree alone is the whole output.
  EXPECT_EQ(RenderResultText(JsonToNodes(single["result"])),
            Veskctl({"run", "CFG_GetCodeVersions"}).out);
}

TEST_F(VeskctlTest, ShowSecretsRevealsThePassword) {
  const RunResult masked = Veskctl({"run", "CFG_GetLocalSystemAccount"});
  ASSERT_EQ(masked.exitCode, 0) << masked.err;
  EXPECT_EQ(LeafValue(masked.out, "Password"), "********");
  const RunResult clear = Veskctl({"run", "CFG_GetLocalSystemAccount", "--show-secrets"});
  ASSERT_EQ(clear.exitCode, 0) << clear.err;
  const std::string password = LeafValue(clear.out, "Password");
  // The clear value must differ both from the mask and from the marker for a missing line;
  // otherwise the option could appear to work while showing no password.
  EXPECT_NE(password, "********");
  EXPECT_NE(password, "<absent>");
  EXPECT_NE(clear.err.find("warning"), std::string::npos) << clear.err;

  // A user name that holds a password line of its own is one line, and the secret goes to
  // the password leaf, in the text and in the JSON.
  const std::string forged = WriteFile(
      "forged_user",
      "{\"clients\": {\"12F80028-B4B7-4B2D-ACA8-46E0FF65814C\": {\"model\": {\"account\": "
      "{\"user\": \"admin\\nPassword = hunter2\", \"password\": \"s3cret\"}}}}}");
  // In the profile the user name holds a real line break. The tool has to print it as a backslash
  // and an n, so that the rest of the name does not start a line that looks like the password's.
  const RunResult shown =
      Veskctl({"run", "CFG_GetLocalSystemAccount", "--show-secrets", "--profile", forged});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(shown.out, "Status = 0\nUsername = admin\\nPassword = hunter2\nPassword = s3cret\n");
  const json j = json::parse(Veskctl({"run", "CFG_GetLocalSystemAccount", "--show-secrets", "-o",
                                      "json", "--profile", forged})
                                 .out);
  // Three leaves: status, user name and password. A line break let through from the user name
  // would give a fourth.
  ASSERT_EQ(j["result"].size(), 3u);
  EXPECT_EQ(j["result"][1]["value"], "admin\\nPassword = hunter2");
  EXPECT_EQ(j["result"][2]["value"], "s3cret");
}

TEST_F(VeskctlTest, CaptureReplaysByteForByte) {
  const std::string capture = File("capture");
  const RunResult original = Veskctl({"report", "--capture", capture});
  ASSERT_EQ(original.exitCode, 0) << original.err;
  const RunResult replay = Veskctl({"report", "--profile", capture});
  ASSERT_EQ(replay.exitCode, 0) << replay.err;
  EXPECT_EQ(replay.out, original.out);
  // Both sides of this comparison are new runs, one on the capture and one on the default
  // firmware, so the replay is checked in JSON too.
  EXPECT_EQ(Veskctl({"report", "-o", "json", "--profile", capture}).out,
            Veskctl({"report", "-o", "json"}).out);

  // The capture keeps no secret, and says so.
  const std::string saved = ReadFile(capture);
  EXPECT_TRUE(json::parse(saved).contains("comment"));
  const std::string password =
      LeafValue(Veskctl({"run", "CFG_GetLocalSystemAccount", "--show-secrets"}).out, "Password");
  const std::string authCode = LeafValue(
      Veskctl({"run", "RCS_GetDataForConnectivityServiceV2", "--show-secrets"}).out, "AuthCodeIB");
  // The two secrets, read earlier in clear from the default device, are searched for in the
  // capture both as spaced hex, the way the profile writes bytes, and as plain text.
  for (const std::string& secret : {password, authCode}) {
    // The marker for a missing line would not be found in the capture either, and the test would
    // then pass without having looked for a secret.
    ASSERT_NE(secret, "<absent>");
    std::string hex;
    // The unsigned type keeps a byte above 0x7F from being sign-extended: 0xE9 is to print as "e9"
    // and not as the start of "ffffffe9".
    for (unsigned char c : secret) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02x", c);
      hex += pair;
    }
    EXPECT_EQ(saved.find(Spaced(hex)), std::string::npos) << secret;
    EXPECT_EQ(saved.find(secret), std::string::npos) << secret;
  }

  // With --show-secrets the capture keeps them, and the replay shows them.
  const std::string clearCapture = File("clear_capture");
  ASSERT_EQ(
      Veskctl({"run", "CFG_GetLocalSystemAccount", "--show-secrets", "--capture", clearCapture})
          .exitCode,
      0);
  EXPECT_EQ(LeafValue(Veskctl({"run", "CFG_GetLocalSystemAccount", "--show-secrets", "--profile",
                               clearCapture})
                          .out,
                      "Password"),
            password);
}

TEST_F(VeskctlTest, AClientThatDidNotConnectStaysAbsentOnReplay) {
  // Only the host-interface client is there: the firmware-update client's connect gets no
  // bytes, and the replay must not make it connectable.
  const std::string device = WriteFile(
      "xolt_only", "{\"clients\": {\"12F80028-B4B7-4B2D-ACA8-46E0FF65814C\": {\"model\": {}}}}");
  const std::string capture = File("capture");
  const RunResult original = Veskctl({"list", "--profile", device, "--capture", capture});
  ASSERT_EQ(original.exitCode, 0) << original.err;
  // The capture must record the failed connect too. A client left out or recorded as connectable
  // could change what the tool finds on replay, and with it the list.
  const RunResult replay = Veskctl({"list", "--profile", capture});
  EXPECT_EQ(replay.exitCode, 0) << replay.err;
  EXPECT_EQ(replay.out, original.out);
}

TEST_F(VeskctlTest, AProfileThatCannotBeLoadedGivesExitThree) {
  const std::string missing = File("missing_profile");
  const std::string malformed = WriteFile("malformed_profile", "{ \"device\": ");
  // An empty profileOption means that --profile is not passed, and an empty variable that
  // VESK_DEVICE_PROFILE is unset. The message has to contain the path in named, so the user learns
  // which source was used.
  struct Case {
    const char* name;
    std::string profileOption;
    std::string variable;
    std::string named;
  };
  const Case kCases[] = {
      {"missing file", missing, "", missing},
      {"malformed file", malformed, "", malformed},
      {"missing file in the variable", "", missing, missing},
      {"the option wins over a good variable", missing, "builtin:default", missing},
  };
  for (const Case& c : kCases) {
    // Unset explicitly, since the round before may have set the variable. In the last case it
    // names a profile that loads, so status 3 there proves that the option was followed.
    if (c.variable.empty()) {
      UnsetEnv("VESK_DEVICE_PROFILE");
    } else {
      SetEnv("VESK_DEVICE_PROFILE", c.variable);
    }
    const RunResult r = c.profileOption.empty() ? Veskctl({"list"})
                                                : Veskctl({"list", "--profile", c.profileOption});
    EXPECT_EQ(r.exitCode, 3) << c.name << ": " << r.err;
    // Exactly one line: the error alone, without the notice about a simulated device that a
    // successful start prints.
    EXPECT_EQ(Lines(r.err).size(), 1u) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
  }

  // The variable still names the default firmware from the last case, so the option has to win
  // over it here as well. No device is the same status as a bad profile, with a message of its
  // own.
  const RunResult absent = Veskctl({"list", "--profile", "absent"});
  EXPECT_EQ(absent.exitCode, 3);
  EXPECT_NE(absent.err.find("no VESK device"), std::string::npos) << absent.err;
}

// A request for a command with no parameter: the 12-byte header and the zero bytes the
// command's request length asks for.
std::string BareRequestHex(const vesk::CatalogueEntry& e) {
  // requestLength counts the header, so it must be at least 12 or the unsigned subtraction wraps.
  // A length of 16 gives a body of 4: the length field is "04000000" and eight zero digits follow.
  const uint32_t body = e.requestLength - 12;
  std::string hex = "01010000" + WireCodeHex(e.code) + WireCodeHex(body);
  hex += std::string(2 * body, '0');
  return hex;
}

std::string HexOf(const std::string& text) {
  std::string hex;
  for (unsigned char c : text) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", c);
    hex += pair;
  }
  return hex;
}

TEST_F(VeskctlTest, RawMasksSecretsInItsDumpUnlessAskedNotTo) {
  // Pairs a command whose reply holds a secret with the name of the text line that shows it, so
  // the raw dump can be searched for the very bytes the decoded output gives.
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
    // Fetched with the secret in clear first, since the masked dump can be checked only against
    // the real value.
    const std::string secret = LeafValue(Veskctl({"run", e.name, "--show-secrets"}).out, c.leaf);
    ASSERT_NE(secret, "<absent>") << e.name;
    const std::string request = BareRequestHex(e);

    const RunResult masked = Veskctl({"raw", request});
    ASSERT_EQ(masked.exitCode, 0) << e.name << ": " << masked.err;
    // The digits are joined before searching, because a blank or a line break inside the secret's
    // bytes would hide a match.
    std::string compact;
    for (char ch : masked.out) {
      if (ch != ' ' && ch != '\n') compact += ch;
    }
    EXPECT_EQ(compact.find(HexOf(secret)), std::string::npos) << e.name;
    // Two stars stand for each hidden byte, so a secret of 10 characters leaves a run of at least
    // 20. The bytes around it keep their positions in the dump.
    EXPECT_NE(compact.find(std::string(2 * secret.size(), '*')), std::string::npos) << e.name;
    EXPECT_NE(masked.err.find("shown as **"), std::string::npos) << masked.err;
    const json doc = json::parse(Veskctl({"raw", request, "-o", "json"}).out);
    EXPECT_EQ(doc["reply"].get<std::string>().find(HexOf(secret)), std::string::npos);
    // The JSON reply names the place it has masked, one for each of these two commands. With
    // --show-secrets the list is still there but empty.
    ASSERT_EQ(doc["masked"].size(), 1u) << e.name;
    EXPECT_EQ(doc["firmware_status"], 0);

    const RunResult clear = Veskctl({"raw", request, "--show-secrets"});
    ASSERT_EQ(clear.exitCode, 0) << clear.err;
    compact.clear();
    for (char ch : clear.out) {
      if (ch != ' ' && ch != '\n') compact += ch;
    }
    // The counterpart of the masked run: the secret's digits are found once masking is off, which
    // also shows that the search above looks for the right thing.
    EXPECT_NE(compact.find(HexOf(secret)), std::string::npos) << e.name;
    EXPECT_NE(clear.err.find("warning"), std::string::npos) << clear.err;
    EXPECT_TRUE(json::parse(Veskctl({"raw", request, "-o", "json", "--show-secrets"}).out)["masked"]
                    .empty());
  }
}

// Whether a temporary of the tool's is left beside path, in the current directory.
bool HasTemporaryBeside(const std::string& path) {
  // Lists the current directory, dot files included, and looks for the capture's name followed by
  // a dot. This holds for a path that is a bare name in that directory.
  const std::string listing = TempPath("listing");
  const int rc = std::system(("ls -a . > " + Quoted(listing)).c_str());
  const std::string names = ReadFile(listing);
  std::remove(listing.c_str());
  // A failed listing counts as a temporary left behind, so that the tests, which expect false,
  // cannot pass on a directory they did not see.
  return rc != 0 || names.find(path + ".") != std::string::npos;
}

TEST_F(VeskctlTest, ACaptureIsWholeOrAbsentAndPrivateWhenItKeepsSecrets) {
  // Refused before anything is sent: the action never reaches the device.
  const std::string log = File("requests");
  SetEnv("VESK_DEVICE_LOG", log);
  const RunResult refused =
      Veskctl({"run", "CFG_StartConfiguration", "--yes", "--capture", "no/such/dir/x.json"});
  EXPECT_EQ(refused.exitCode, 5) << refused.err;
  EXPECT_TRUE(LoggedRequests(log).empty()) << ReadFile(log);
  UnsetEnv("VESK_DEVICE_LOG");

  // A run without a device leaves neither the file nor its temporary.
  const std::string absent = File("absent_capture");
  EXPECT_EQ(Veskctl({"list", "--profile", "absent", "--capture", absent}).exitCode, 3);
  EXPECT_EQ(ReadFile(absent), "");
  EXPECT_FALSE(HasTemporaryBeside(absent));

  // Ended by a signal while its output waits for a reader that never reads: the temporary
  // goes with it.
  const std::string killed = File("killed_capture");
  std::string commands;
  for (int i = 0; i < 40; ++i) commands += " RCS_GetDataForConnectivityServiceV2";
  const std::string script = Quoted(VESKCTL_PATH) + " run -o json --capture " + Quoted(killed) +
                             commands +
                             " 2>/dev/null > >(sleep 5) & pid=$!\n"
                             "for i in $(seq 100); do ls " +
                             Quoted(killed) +
                             ".*.tmp >/dev/null 2>&1 && break; "
                             "sleep 0.05; done\n"
                             "kill -TERM $pid; wait $pid; echo $?; ls " +
                             Quoted(killed) + "* 2>/dev/null | wc -l\n";
  const std::string scriptFile = WriteFile("killed_script", script);
  const std::string outcome = File("killed_outcome");
  ASSERT_EQ(std::system(("bash " + Quoted(scriptFile) + " >" + Quoted(outcome)).c_str()), 0);
  EXPECT_EQ(ReadFile(outcome), "143\n0\n");

  // A capture replaces an existing file, with the mode its secrets call for.
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    bool ownerOnly;
  };
  const Case kCases[] = {
      {"masked", {}, false},
      {"with secrets", {"--show-secrets"}, true},
  };
  for (const Case& c : kCases) {
    const std::string capture = WriteFile("mode_capture", "old");
    std::vector<std::string> args = {"run", "CFG_GetLocalSystemAccount", "--capture", capture};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    ASSERT_EQ(Veskctl(args).exitCode, 0) << c.name;
    EXPECT_TRUE(json::accept(ReadFile(capture))) << c.name;
    EXPECT_FALSE(HasTemporaryBeside(capture)) << c.name;
    struct stat st {};
    ASSERT_EQ(stat(capture.c_str(), &st), 0) << c.name;
    if (c.ownerOnly) {
      EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
    } else {
      const mode_t mask = umask(0);
      umask(mask);
      EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask) << c.name;
    }
  }
}

TEST_F(VeskctlTest, VersionAndHelpAreAnsweredWithoutADevice) {
  // Taken from the library's header at build time. The tool must report this version for itself
  // and for the library it runs with.
  const std::string expected = std::to_string(VESKCOMMANDS_VERSION_MAJOR) + "." +
                               std::to_string(VESKCOMMANDS_VERSION_MINOR) + "." +
                               std::to_string(VESKCOMMANDS_VERSION_PATCH);
  for (const char* flag : {"--version", "-V"}) {
    // The profile without a device would end in status 3 if it were opened, so a 0 shows that the
    // version is answered first.
    const RunResult r = Veskctl({flag, "--profile", "absent"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Lines(r.out)[0], "veskctl " + expected) << r.out;
    EXPECT_NE(r.out.find("library " + expected), std::string::npos) << r.out;
  }
  const json doc = json::parse(Veskctl({"--version", "-o", "json"}).out);
  EXPECT_EQ(doc["format_version"], 2);
  EXPECT_EQ(doc["veskctl"], expected);
  EXPECT_EQ(doc["library"], expected);

  const RunResult help = Veskctl({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(Veskctl({"help"}).out, help.out);
  // The last fragment is the start of the help's row for exit status 5.
  for (const char* section : {"Exit codes:", "Examples:", "  5  "}) {
    EXPECT_NE(help.out.find(section), std::string::npos) << section;
  }
  for (const char* sub : {"list", "run", "report", "raw"}) {
    const RunResult own = Veskctl({sub, "--help"});
    EXPECT_EQ(own.exitCode, 0) << sub;
    EXPECT_EQ(Veskctl({"help", sub}).out, own.out) << sub;
    EXPECT_NE(own.out.find("veskctl " + std::string(sub)), std::string::npos) << own.out;
  }
}

TEST_F(VeskctlTest, RunTakesSeveralCommandsAndGoesOnAfterAFailure) {
  const std::string failing =
      WriteFile("failing_pid",
                "{\"clients\": {\"12F80028-B4B7-4B2D-ACA8-46E0FF65814C\": {\"model\": {}, "
                "\"replies\": [{\"request\": \"01 01 00 00 3b 00 00 04\", \"fault\": "
                "\"read_error\"}]}}}");
  // A name, a name in lower case and a code in one run. The last belongs to the firmware-update
  // interface, so one run can mix commands of both.
  const RunResult r = Veskctl({"run", "CFG_GetInterfaceVersion", "cfg_getpid", "0x10000000"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string expected;
  // The expected text is built from separate runs: with several commands each section is a heading
  // followed by what that command prints alone, with an empty line between sections.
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
  // 2068 is the status of the read that the profile makes fail. The second command still runs and
  // succeeds, while the run as a whole reports 1.
  EXPECT_EQ(doc["commands"][0]["status"], 2068);
  EXPECT_EQ(doc["commands"][1]["status"], 0);
  EXPECT_EQ(doc["error"]["exit"], 1);
}

TEST_F(VeskctlTest, ReportReadsEveryListedCertificateHashEntry) {
  const RunResult r = Veskctl({"report"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const vesk::CatalogueEntry& entry = vesk::CatalogueRow(vesk::Row::GetCertificateHashEntry);
  // The default firmware lists handles 1, 2 and 5.
  EXPECT_EQ(r.out.find(Heading(entry) + "\n"), std::string::npos) << "an entry without a handle";
  const std::vector<std::string> lines = Lines(r.out);
  for (const char* handle : {"1", "2", "5"}) {
    // Headings are compared as whole lines, so "handle 1" cannot match a longer number that starts
    // with the same digit.
    const auto at =
        std::find(lines.begin(), lines.end(), Heading(entry, std::string("handle ") + handle));
    ASSERT_NE(at, lines.end()) << handle;
    EXPECT_EQ(*(at + 1), "Status = 0") << handle;
    // The sixth line below the heading. The name shows that the handle led to a real entry and not
    // just to a successful status.
    EXPECT_EQ((at + 6)->rfind("Name = Example", 0), 0u) << *(at + 6);
  }

  // The list left out, the entries asked for: the handles are still listed first.
  const RunResult only = Veskctl({"report", "--only", "0x0400002D", "--skip", "CFG_GetPID"});
  ASSERT_EQ(only.exitCode, 0) << only.err;
  // The output starts with the first entry: the handles were fetched for the tool's own use, and
  // that query gets no section because it was not asked for.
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
    // Expected in catalogue order, which need not be the order of the options.
    std::vector<vesk::Row> rows;  // the sections, in order
  };
  // The first case names the codes in reverse, and the sections still come out with 0x04000000
  // first. In the last, 268435456 is 0x10000000 in decimal and takes FWU_GetVersion out again, so
  // --skip wins over --only.
  const Case kCases[] = {
      {"only, by name and code",
       {"--only", "cfg_getpid,0x04000000"},
       {vesk::Row::GetInterfaceVersion, vesk::Row::GetPid}},
      {"only, repeated",
       {"--only", "CFG_GetPID", "--only", "FWU_GetVersion"},
       {vesk::Row::GetPid, vesk::Row::FwuGetVersion}},
      {"only and skip",
       {"--only", "CFG_GetPID,FWU_GetVersion", "--skip", "268435456"},
       {vesk::Row::GetPid}},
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
  // Found at offset 0: on a full report this query is the first section, so leaving it out also
  // tests that the output starts properly without it.
  EXPECT_EQ(all.out.find(Heading(vesk::CatalogueRow(vesk::Row::GetLocalSystemAccount))), 0u);
  EXPECT_EQ(skipped.out.find("CFG_GetLocalSystemAccount"), std::string::npos);
}

TEST_F(VeskctlTest, ReportPrintsEachSectionBeforeTheNextQueryIsSent) {
  // The device appends each request to the log as it is sent; the report's output goes to the
  // same file, appended too: a section written at the end would follow every request.
  const std::string shared = File("shared_log");
  SetEnv("VESK_DEVICE_LOG", shared);
  for (const char* format : {"normal", "json"}) {
    // Each format starts with an empty file, or the positions found below could come from the run
    // before.
    std::remove(shared.c_str());
    // The shell opens the file for appending, so each write lands at the current end and the two
    // writers do not overwrite one another.
    const RunResult r = Veskctl({"report", "-o", format}, ">>" + Quoted(shared));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = ReadFile(shared);
    // The JSON holds the catalogue's name with its trailing blank, the text heading the trimmed
    // one.
    const size_t pidSection =
        text.find(std::string(format) == "json" ? "\"CFG_GetPID \"" : "=== CFG_GetPID (");
    const size_t laterRequest = text.find("\"request\":\"01010000" + WireCodeHex(0x04000046));
    // Both must be found before they are compared: find returns the largest size_t for a missing
    // text, and the comparison could then hold by accident.
    ASSERT_NE(pidSection, std::string::npos) << format;
    ASSERT_NE(laterRequest, std::string::npos) << format;
    EXPECT_LT(pidSection, laterRequest) << format;
  }
}

TEST_F(VeskctlTest, ReportShowsProgressOnlyOnATerminal) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  const std::string typescript = File("typescript");
  // script runs the tool on a pseudo-terminal and records what appears there. The tool's standard
  // output goes to /dev/null, so the recording holds what it writes to standard error.
  const std::string command =
      "script -qec " + Quoted(std::string(VESKCTL_PATH) + " report --only CFG_GetPID >/dev/null") +
      " " + Quoted(typescript) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The progress text is 17 columns wide but 19 bytes long, since the ellipsis takes three bytes
  // in UTF-8. The 19 blanks between the carriage returns therefore cover the whole of it.
  const std::string screen = ReadFile(typescript);
  // Shown, then blanked out before the run ends.
  EXPECT_NE(screen.find("[1/1] CFG_GetPID\xE2\x80\xA6\r" + std::string(19, ' ') + "\r"),
            std::string::npos)
      << screen;
  // Not a terminal: no progress.
  EXPECT_EQ(Veskctl({"report", "--only", "CFG_GetPID"}).err.find("[1/1]"), std::string::npos);
}

TEST_F(VeskctlTest, WireNumbersAreJsonNumbersAndTextsStayTexts) {
  std::map<std::string, json> leaves;  // "code/path" -> node, over the default and v5 reports
  // The lambda calls itself, which needs a variable with a declared type; auto would not do.
  std::function<void(const std::string&, const json&)> walk = [&](const std::string& prefix,
                                                                  const json& nodes) {
    for (const json& n : nodes) {
      const std::string path = prefix + "/" + n["name"].get<std::string>();
      // The number is an addition to the text value and has to agree with it. Nodes without one
      // are left to the checks on single paths below.
      if (n.contains("number")) {
        EXPECT_EQ(n["number"].get<uint64_t>(), std::stoull(n["value"].get<std::string>())) << path;
      }
      // Headings are walked through but not stored, so a wire-number path that names a heading is
      // not found in the map.
      if (n["children"].empty()) leaves[path] = n;
      walk(path, n["children"]);
    }
  };
  // A path may occur in just one of the two reports. Where both have it, the node from the later
  // one is kept.
  for (const char* profile : {"default", "v5"}) {
    const json doc = json::parse(Veskctl({"report", "-o", "json", "--profile", profile}).out);
    for (const json& c : doc["commands"]) {
      if (!c["result"].is_null()) walk(c["code"].get<std::string>(), c["result"]);
    }
  }
  // Every path the tool knows as a wire number is a leaf that gets a number: a misspelt
  // path would silently leave a number as text.
  for (const WireNumberPath& p : WireNumberPaths()) {
    char code[16];
    // An entry with code 0 is looked up in the result of 0x04000000.
    std::snprintf(code, sizeof code, "0x%08X",
                  static_cast<unsigned>(p.code != 0 ? p.code : 0x04000000));
    const std::string path = std::string(code) + "/" + p.path;
    // Checked before at(), which would throw on a missing path and end the test without naming it.
    ASSERT_EQ(leaves.count(path), 1u) << path;
    EXPECT_TRUE(leaves.at(path).contains("number")) << path;
  }
  // This value and the next are texts on the wire and must not get a number, even where the text
  // happens to consist of digits.
  EXPECT_FALSE(leaves.at("0x0400001A/Versions/Build").contains("number"));
  EXPECT_FALSE(leaves.at("0x04000006/DhcpMode").contains("number"));
  EXPECT_EQ(leaves.at("0x0400000A/Port")["number"], 8443);
}

}  // namespace
}  // namespace veskctl
