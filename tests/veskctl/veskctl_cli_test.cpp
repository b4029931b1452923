// veskctl as a user runs it: the built program in a subprocess, with real arguments, real
// profile files and the simulator's request log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <nlohmann/json.hpp>

#include "protocol/catalogue.h"
#include "protocol/wire.h"
#include "sim/text/hex.h"
#include "startup/version_detection.h"
#include "tests/support/test_env.h"
#include "tools/veskctl/result_tree.h"

namespace veskctl {
namespace {

using nlohmann::json;
using vesk::test::ReadFile;
using vesk::test::SetEnv;
using vesk::test::TempPath;
using vesk::test::UnsetEnv;

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string Quoted(const std::string& arg) {
  return "\"" + arg + "\"";
}

RunResult Veskctl(const std::vector<std::string>& args) {
  const std::string outPath = TempPath("stdout");
  const std::string errPath = TempPath("stderr");
  std::string command = Quoted(VESKCTL_PATH);
  for (const std::string& arg : args) command += " " + Quoted(arg);
  command += " >" + Quoted(outPath) + " 2>" + Quoted(errPath);
  const int rc = std::system(command.c_str());
  RunResult r;
#if defined(_WIN32)
  r.exitCode = rc;
#else
  r.exitCode = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
#endif
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return r;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The requests the simulated device saw, as their hex.
std::vector<std::string> LoggedRequests(const std::string& logPath) {
  std::vector<std::string> requests;
  for (const std::string& line : Lines(ReadFile(logPath))) {
    const json entry = json::parse(line);
    if (entry.contains("request")) requests.push_back(entry["request"]);
  }
  return requests;
}

// A code as the little-endian hex it has in a request header.
std::string WireCodeHex(uint32_t code) {
  uint8_t bytes[4];
  vesk::StoreU32(bytes, code);
  return vesk::sim::FormatHex(bytes, sizeof bytes);
}

// "0a1b" as "0a 1b".
std::string Spaced(const std::string& hex) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(vesk::sim::ParseHex(hex, vesk::sim::HexSyntax::kProfile, &bytes, &error)) << error;
  return vesk::sim::FormatHex(bytes, " ");
}

std::string TrimmedName(const vesk::CatalogueEntry& e) {
  std::string name = e.name;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::string Heading(const vesk::CatalogueEntry& e) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(e.code));
  return "=== " + TrimmedName(e) + " (" + code + ") ===";
}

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
    if (line.rfind(name + " = ", 0) == 0) return line.substr(name.size() + 3);
  }
  return "<absent>";
}

class VeskctlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UnsetEnv("VESK_DEVICE_PROFILE");
    UnsetEnv("VESK_DEVICE_LOG");
  }
  void TearDown() override {
    for (const std::string& path : files_) std::remove(path.c_str());
  }
  std::string File(const std::string& stem) {
    files_.push_back(TempPath(stem));
    std::remove(files_.back().c_str());
    return files_.back();
  }
  std::string WriteFile(const std::string& stem, const std::string& content) {
    const std::string path = File(stem);
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

 private:
  std::vector<std::string> files_;
};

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
    const std::string type = std::string((e.type & 1) ? "action" : "query") +
                             ((e.type & 2) ? ", takes a parameter" : "");
    EXPECT_EQ(rows[i].rfind(code, 0), 0u) << rows[i];
    EXPECT_NE(rows[i].find("  " + type + " "), std::string::npos) << rows[i];
    EXPECT_EQ(rows[i].substr(rows[i].size() - std::string(e.name).size()), e.name) << rows[i];
  }

  const RunResult j = Veskctl({"list", "-o", "json"});
  ASSERT_EQ(j.exitCode, 0) << j.err;
  const json doc = json::parse(j.out);
  EXPECT_EQ(doc["format_version"], 1);
  ASSERT_EQ(doc["commands"].size(), vesk::kCatalogueSize);
  for (uint32_t i = 0; i < vesk::kCatalogueSize; ++i) {
    EXPECT_EQ(doc["commands"][i]["command"], vesk::kCatalogue[i].name);
    EXPECT_EQ(doc["commands"][i]["type"], vesk::kCatalogue[i].type);
  }
}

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

TEST_F(VeskctlTest, RefusesBadArgumentsWithAClearMessage) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  const Case kCases[] = {
      {"parameter not hex", {"run", "STATE_GetORVState", "--param", "zz"}, 2, "--param"},
      {"parameter with an odd digit count",
       {"run", "STATE_GetORVState", "--param", "001"},
       2,
       "odd"},
      {"parameter of the wrong size",
       {"run", "STATE_GetORVState", "--param", "0011"},
       1,
       "status 36"},
      {"parameter for a command without one",
       {"run", "CFG_GetPID", "--param", "00"},
       2,
       "takes no parameter"},
      {"unknown name", {"run", "CFG_NoSuchThing"}, 2, "unknown command"},
      {"unknown code", {"run", "0x04000099"}, 2, "unknown command"},
      {"no subcommand", {}, 2, ""},
      {"unknown output format", {"list", "-o", "xml"}, 2, "xml"},
      {"raw message not hex", {"raw", "01 01 0g"}, 2, "bad message"},
  };
  for (const Case& c : kCases) {
    const RunResult r = Veskctl(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    if (c.exitCode == 2) {
      EXPECT_EQ(r.out, "") << c.name;
    }
  }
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

TEST_F(VeskctlTest, ReportOnVersionTwoMarksTheUnsupportedQueries) {
  const RunResult r = Veskctl({"report", "--profile", "v2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  const uint32_t version = vesk::VersionToMask(2, 5);
  uint32_t unsupported = 0;
  for (const vesk::CatalogueEntry& e : vesk::kCatalogue) {
    size_t at = 0;
    while (at < lines.size() && lines[at] != Heading(e)) ++at;
    if (e.type & 1) {
      EXPECT_EQ(at, lines.size()) << "an action in the report: " << e.name;
      continue;
    }
    ASSERT_LT(at + 1, lines.size()) << "missing: " << e.name;
    if ((e.versionMask & version) == 0) {
      ++unsupported;
      EXPECT_EQ(lines[at + 1], "not supported by this firmware version") << e.name;
    } else {
      EXPECT_EQ(lines[at + 1].rfind("Status = ", 0), 0u) << e.name << ": " << lines[at + 1];
    }
  }
  EXPECT_GT(unsupported, 0u);
  EXPECT_EQ(r.out.find("failed"), std::string::npos) << r.out;

  const RunResult j = Veskctl({"report", "--profile", "v2", "-o", "json"});
  ASSERT_EQ(j.exitCode, 0) << j.err;
  uint32_t unsupportedInJson = 0;
  const json doc = json::parse(j.out);
  for (const json& c : doc["commands"]) {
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
  EXPECT_EQ(doc["format_version"], 1);
  ASSERT_FALSE(doc["commands"].empty());
  std::string rebuilt;
  for (const json& c : doc["commands"]) {
    const vesk::CatalogueEntry* e = vesk::FindCatalogueEntry(
        static_cast<uint32_t>(std::stoul(c["code"].get<std::string>(), nullptr, 16)));
    ASSERT_NE(e, nullptr) << c["code"];
    EXPECT_EQ(c["command"], e->name);
    if (!rebuilt.empty()) rebuilt += "\n";
    rebuilt += Heading(*e) + "\n";
    if (c["status"] == 0) {
      EXPECT_EQ(c["status_name"], "success");
      rebuilt += RenderResultText(JsonToNodes(c["result"]));
    } else {
      EXPECT_TRUE(c["result"].is_null()) << e->name;
      rebuilt += c["status_name"].get<std::string>() + "\n";
    }
  }
  EXPECT_EQ(rebuilt, text.out);

  const RunResult one = Veskctl({"run", "CFG_GetCodeVersions", "-o", "json"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  const json single = json::parse(one.out);
  EXPECT_EQ(single["format_version"], 1);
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
  EXPECT_NE(password, "********");
  EXPECT_NE(password, "<absent>");
  EXPECT_NE(clear.err.find("warning"), std::string::npos) << clear.err;
}

TEST_F(VeskctlTest, CaptureReplaysByteForByte) {
  const std::string capture = File("capture");
  const RunResult original = Veskctl({"report", "--capture", capture});
  ASSERT_EQ(original.exitCode, 0) << original.err;
  const RunResult replay = Veskctl({"report", "--profile", capture});
  ASSERT_EQ(replay.exitCode, 0) << replay.err;
  EXPECT_EQ(replay.out, original.out);
  EXPECT_EQ(Veskctl({"report", "-o", "json", "--profile", capture}).out,
            Veskctl({"report", "-o", "json"}).out);

  // The capture keeps no secret, and says so.
  const std::string saved = ReadFile(capture);
  EXPECT_TRUE(json::parse(saved).contains("comment"));
  const std::string password =
      LeafValue(Veskctl({"run", "CFG_GetLocalSystemAccount", "--show-secrets"}).out, "Password");
  const std::string authCode = LeafValue(
      Veskctl({"run", "RCS_GetDataForConnectivityServiceV2", "--show-secrets"}).out, "AuthCodeIB");
  for (const std::string& secret : {password, authCode}) {
    ASSERT_NE(secret, "<absent>");
    std::string hex;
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
  const RunResult replay = Veskctl({"list", "--profile", capture});
  EXPECT_EQ(replay.exitCode, 0) << replay.err;
  EXPECT_EQ(replay.out, original.out);
}

TEST_F(VeskctlTest, AProfileThatCannotBeLoadedGivesExitThree) {
  const std::string missing = File("missing_profile");
  const std::string malformed = WriteFile("malformed_profile", "{ \"device\": ");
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
    if (c.variable.empty()) {
      UnsetEnv("VESK_DEVICE_PROFILE");
    } else {
      SetEnv("VESK_DEVICE_PROFILE", c.variable);
    }
    const RunResult r = c.profileOption.empty() ? Veskctl({"list"})
                                                : Veskctl({"list", "--profile", c.profileOption});
    EXPECT_EQ(r.exitCode, 3) << c.name << ": " << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
  }

  const RunResult absent = Veskctl({"list", "--profile", "absent"});
  EXPECT_EQ(absent.exitCode, 3);
  EXPECT_NE(absent.err.find("no VESK device"), std::string::npos) << absent.err;
}

}  // namespace
}  // namespace veskctl
