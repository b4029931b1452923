// The lists that files outside C++ must repeat (the schemas' enums, the fuzz dictionaries,
// the documents' tables), each held against the list that owns it. (docs/commands.md's
// catalogue table is held by tests/unit/api/command_reference_test.cpp, and the generated
// dictionaries by the fuzz_dictionaries_current test.) A copy that falls behind
// fails here, and the failure names the file to bring up to date.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/win32_calls.h"
#include "sim/device.h"
#include "sim/fault_script/fault_script.h"
#include "sim/profile/reply_faults.h"
#include "tools/veskctl/cli.h"

namespace vesk {
namespace {

using Names = std::vector<std::string>;

std::string Source(const std::string& path) {
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/" + path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path << ": cannot be read";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The first line holding `mark`, or "" (and a failure naming the file) when none does.
std::string LineWith(const std::string& path, const std::string& mark) {
  for (const std::string& line : Lines(Source(path))) {
    if (line.find(mark) != std::string::npos) return line;
  }
  ADD_FAILURE() << path << ": no line holds \"" << mark << "\"";
  return "";
}

Names Backticked(const std::string& text) {
  Names words;
  const std::regex quoted("`([^`]+)`");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted);
       it != std::sregex_iterator(); ++it) {
    words.push_back((*it)[1]);
  }
  return words;
}

// The calls a device profile's fault script may fail, in the order of the Win32 call list.
Names CallNames(bool releasesOnly = false) {
  Names names;
  for (int i = 0; i < win32::kCallCount; ++i) {
    const auto call = static_cast<win32::Call>(i);
    if (!win32::Scriptable(call)) continue;
    if (!releasesOnly || win32::IsReleaseCall(call)) names.push_back(win32::CallName(call));
  }
  return names;
}

// The reply rules' fault names, in the order of the list of message ends.
Names FaultNames(bool carryingAnswerOnly = false) {
  Names names;
  for (uint8_t i = 0; i < sim::kMessageEndCount; ++i) {
    const auto end = static_cast<sim::MessageEnd>(i);
    const std::string name = sim::FaultName(end);
    if (!name.empty() && (!carryingAnswerOnly || sim::CarriesAnswer(end))) names.push_back(name);
  }
  return names;
}

Names Enum(const nlohmann::json& schema, const nlohmann::json::json_pointer& at) {
  Names names;
  if (!schema.contains(at)) return names;
  for (const auto& v : schema.at(at)) names.push_back(v.get<std::string>());
  return names;
}

TEST(Copies, TheProfileSchemaNamesEveryFaultAndEveryCall) {
  const std::string path = "schema/profile.schema.json";
  const auto schema = nlohmann::json::parse(Source(path));
  EXPECT_EQ(Enum(schema, "/$defs/rule/properties/fault/enum"_json_pointer), FaultNames())
      << path << ": the rule's fault enum is not sim/device.h's list of message ends";
  // The last way of a rule: a reply beside a fault that carries the firmware's answer.
  EXPECT_EQ(Enum(schema, "/$defs/rule/anyOf/2/properties/fault/enum"_json_pointer),
            FaultNames(true))
      << path << ": the faults that may carry a reply are not those of sim/device.h's list";
  EXPECT_EQ(Enum(schema, "/$defs/win32_fault/properties/call/enum"_json_pointer), CallNames())
      << path << ": the Win32 fault's call enum is not src/platform/win32_calls.h's list";
}

TEST(Copies, TheToolsSchemaAllowsEveryExitCodeThatComesWithADocument) {
  const std::string path = "schema/veskctl.schema.json";
  const auto schema = nlohmann::json::parse(Source(path));
  const auto exit = schema.at("/$defs/error/properties/exit"_json_pointer);
  int highest = 0;
  for (const veskctl::ExitCodeText& e : veskctl::kExitCodes) highest = std::max(highest, e.code);
  EXPECT_EQ(exit.value("minimum", -1), 1) << path;
  EXPECT_EQ(exit.value("maximum", -1), highest)
      << path << ": error.exit is not tools/veskctl/cli.h's exit codes";
}

TEST(Copies, TheProfileDictionaryHoldsEveryFaultAndEveryCall) {
  const std::string path = "fuzz/dict/profile.dict";
  std::set<std::string> entries;
  for (const std::string& line : Lines(Source(path))) entries.insert(line);
  Names names = FaultNames();
  for (const std::string& call : CallNames()) names.push_back(call);
  for (const std::string& name : names) {
    EXPECT_EQ(entries.count("\"\\\"" + name + "\\\"\""), 1u) << path << " lacks " << name;
  }
}

TEST(Copies, TheSimulatorDocumentNamesEveryFaultAndEveryCall) {
  const std::string path = "docs/simulator.md";
  Names calls = Backticked(LineWith(path, "| `call` |"));
  if (!calls.empty()) calls.erase(calls.begin());  // the key itself
  EXPECT_EQ(calls, CallNames()) << path << ": the call key's names";

  const std::string releases = LineWith(path, "still release before they report");
  const Names released = Backticked(releases.substr(0, releases.find(')')));
  const Names releaseCalls = CallNames(true);
  EXPECT_EQ(std::set<std::string>(released.begin(), released.end()),
            std::set<std::string>(releaseCalls.begin(), releaseCalls.end()))
      << path << ": the release calls";

  // The table of faults: the rows after its heading, up to the first line that is no row.
  Names faults;
  const std::vector<std::string> lines = Lines(Source(path));
  size_t at = 0;
  while (at < lines.size() && lines[at].rfind("| Fault |", 0) != 0) ++at;
  for (at += 2; at < lines.size() && lines[at].rfind("| `", 0) == 0; ++at) {
    faults.push_back(Backticked(lines[at]).front());
  }
  EXPECT_EQ(faults, FaultNames()) << path << ": the table of faults";

  const std::string both = LineWith(path, "may carry a `reply`");
  const size_t from = both.find("except that");
  EXPECT_EQ(
      Backticked(both.substr(from == std::string::npos ? 0 : from, both.find("may carry") - from)),
      FaultNames(true))
      << path << ": the faults that may carry a reply";

  const std::string expected = "expected one of " + sim::FaultNames();
  EXPECT_NE(LineWith(path, "expected one of").find(expected), std::string::npos)
      << path << ": the parser's message lists the faults as \"" << expected << "\"";
}

}  // namespace
}  // namespace vesk
