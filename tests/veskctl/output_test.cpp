// What veskctl writes: standard output that cannot be written, the JSON against the text, wire
// numbers as JSON numbers, and the secrets it shows only when asked.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include <nlohmann/json.hpp>

#include "protocol/catalogue.h"
#include "tests/support/test_env.h"
#include "tests/veskctl/cli_helpers.h"
#include "tests/veskctl/veskctl_runner.h"
#include "tools/veskctl/result_tree.h"
#include "tools/veskctl/wire_numbers.h"

namespace veskctl {
namespace {

using nlohmann::json;
using vesk::test::ReadFile;
using vesk::test::TempPath;

std::vector<ResultNode> JsonToNodes(const json& list) {
  std::vector<ResultNode> nodes;
  for (const json& j : list) {
    nodes.push_back(ResultNode{j.at("name"), j.at("value"), JsonToNodes(j.at("children"))});
  }
  return nodes;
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

TEST_F(VeskctlTest, JsonHoldsWhatTheTextShows) {
  const RunResult text = Veskctl({"report"});
  const RunResult j = Veskctl({"report", "-o", "json"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  ASSERT_EQ(j.exitCode, 0) << j.err;
  json doc;
  ASSERT_NO_THROW(doc = json::parse(j.out)) << j.out;  // stdout holds nothing else
  EXPECT_EQ(doc["format_version"], 2);
  ASSERT_FALSE(doc["commands"].empty());
  std::string rebuilt;
  for (const json& c : doc["commands"]) {
    const vesk::CatalogueEntry* e = vesk::FindCatalogueEntry(
        static_cast<uint32_t>(std::stoul(c["code"].get<std::string>(), nullptr, 16)));
    ASSERT_NE(e, nullptr) << c["code"];
    EXPECT_EQ(c["command"], e->name);
    if (!rebuilt.empty()) rebuilt += "\n";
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
      rebuilt += c["status_name"].get<std::string>() + "\n";
    }
  }
  EXPECT_EQ(rebuilt, text.out);

  const RunResult one = Veskctl({"run", "CFG_GetCodeVersions", "-o", "json"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  const json single = json::parse(one.out);
  EXPECT_EQ(single["format_version"], 2);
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

  // A user name that holds a password line of its own is one line, and the secret goes to
  // the password leaf, in the text and in the JSON.
  const std::string forged = WriteFile(
      "forged_user",
      "{\"clients\": {\"12F80028-B4B7-4B2D-ACA8-46E0FF65814C\": {\"model\": {\"account\": "
      "{\"user\": \"admin\\nPassword = hunter2\", \"password\": \"s3cret\"}}}}}");
  const RunResult shown =
      Veskctl({"run", "CFG_GetLocalSystemAccount", "--show-secrets", "--profile", forged});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(shown.out, "Status = 0\nUsername = admin\\nPassword = hunter2\nPassword = s3cret\n");
  const json j = json::parse(Veskctl({"run", "CFG_GetLocalSystemAccount", "--show-secrets", "-o",
                                      "json", "--profile", forged})
                                 .out);
  ASSERT_EQ(j["result"].size(), 3u);
  EXPECT_EQ(j["result"][1]["value"], "admin\\nPassword = hunter2");
  EXPECT_EQ(j["result"][2]["value"], "s3cret");
}

TEST_F(VeskctlTest, WireNumbersAreJsonNumbersAndTextsStayTexts) {
  std::map<std::string, json> leaves;  // "code/path" -> node, over the default and v5 reports
  std::function<void(const std::string&, const json&)> walk = [&](const std::string& prefix,
                                                                  const json& nodes) {
    for (const json& n : nodes) {
      const std::string path = prefix + "/" + n["name"].get<std::string>();
      if (n.contains("number")) {
        EXPECT_EQ(n["number"].get<uint64_t>(), std::stoull(n["value"].get<std::string>())) << path;
      }
      if (n["children"].empty()) leaves[path] = n;
      walk(path, n["children"]);
    }
  };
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
    std::snprintf(code, sizeof code, "0x%08X",
                  static_cast<unsigned>(p.code != 0 ? p.code : 0x04000000));
    const std::string path = std::string(code) + "/" + p.path;
    ASSERT_EQ(leaves.count(path), 1u) << path;
    EXPECT_TRUE(leaves.at(path).contains("number")) << path;
  }
  EXPECT_FALSE(leaves.at("0x0400001A/Versions/Build").contains("number"));
  EXPECT_FALSE(leaves.at("0x04000006/DhcpMode").contains("number"));
  EXPECT_EQ(leaves.at("0x0400000A/Port")["number"], 8443);
}

bool Listed(const std::vector<WireNumberPath>& list, uint32_t code, const std::string& path) {
  for (const WireNumberPath& p : list) {
    if ((p.code == 0 || p.code == code) && path == p.path) return true;
  }
  return false;
}

TEST_F(VeskctlTest, EveryDecimalOfTheBuiltinFirmwaresIsAWireNumberOrAListedText) {
  std::function<void(uint32_t, const std::string&, const json&)> walk =
      [&](uint32_t code, const std::string& prefix, const json& nodes) {
        for (const json& n : nodes) {
          const std::string name = n["name"].get<std::string>();
          const std::string path = prefix.empty() ? name : prefix + "/" + name;
          uint64_t value = 0;
          if (n["children"].empty() && PlainDecimal(n["value"].get<std::string>(), &value)) {
            EXPECT_TRUE(Listed(WireNumberPaths(), code, path) || Listed(DecimalTexts(), code, path))
                << std::hex << code << " " << path << " reads as a decimal: list it in "
                << "tools/veskctl/wire_numbers.cpp, as a wire number or as a text";
          }
          walk(code, path, n["children"]);
        }
      };
  for (const char* profile : {"default", "v5", "v2", "unprovisioned"}) {
    SCOPED_TRACE(profile);
    const json doc = json::parse(Veskctl({"report", "-o", "json", "--profile", profile}).out);
    for (const json& c : doc["commands"]) {
      const auto code =
          static_cast<uint32_t>(std::stoul(c["code"].get<std::string>(), nullptr, 16));
      if (!c["result"].is_null()) walk(code, "", c["result"]);
    }
  }
}

}  // namespace
}  // namespace veskctl
