// The whole catalogue through the exported functions on the built-in simulated firmwares,
// against the command reference: every "<!-- run ... -->" marker of docs/commands.md is run
// and its fenced block compared byte for byte, so that the reference and the library cannot
// drift apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <VeskCommands.h>

#include "protocol/catalogue.h"
#include "sim/text/hex.h"
#include "tests/support/served_device.h"
#include "tests/support/test_env.h"

#ifndef VESK_COMMANDS_DOC
#error "VESK_COMMANDS_DOC must name docs/commands.md"
#endif

namespace vesk {
namespace {

// Larger than any result text; the bytes a refused call must leave alone.
constexpr uint32_t kTextSize = 8192;
constexpr char kUntouched = '\x5a';

// One marker: run code on a firmware profile (after an action, when given) and expect the
// status and, for status 0, the block's text.
struct DocRun {
  int line = 0;
  std::string profile;
  uint32_t code = 0;
  bool hasParameter = false;
  std::vector<uint8_t> parameter;
  uint32_t status = 0;
  uint32_t after = 0;  // 0: not after an action
  std::string text;
};

// One row of the reference's catalogue table.
struct DocRow {
  int line = 0;
  uint32_t code = 0;
  std::string name;
  uint32_t type = 0;
};

struct Reference {
  std::vector<DocRun> runs;
  std::vector<DocRow> rows;
  std::vector<std::string> errors;
};

// Decimal, or hexadecimal after "0x"; nothing else may follow.
bool ParseNumber(const std::string& s, uint32_t* value) {
  return sim::ParseCode(s, value);
}

bool ParseHex(const std::string& s, std::vector<uint8_t>* bytes) {
  std::string error;
  return sim::ParseHex(s, sim::HexSyntax::kProfile, bytes, &error);
}

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::istringstream in(line);
  std::string cell;
  std::getline(in, cell, '|');  // before the first bar
  while (std::getline(in, cell, '|')) {
    const size_t b = cell.find_first_not_of(' ');
    const size_t e = cell.find_last_not_of(' ');
    cells.push_back(b == std::string::npos ? std::string() : cell.substr(b, e - b + 1));
  }
  return cells;
}

// "<!-- run PROFILE CODE [param HEX] [status N] [after CODE] -->"
bool ParseMarker(const std::string& line, DocRun* run) {
  const std::string open = "<!-- run ";
  const std::string close = " -->";
  if (line.compare(0, open.size(), open) != 0) return false;
  if (line.size() < open.size() + close.size() ||
      line.compare(line.size() - close.size(), close.size(), close) != 0) {
    return false;
  }
  std::istringstream words(line.substr(open.size(), line.size() - open.size() - close.size()));
  std::string code;
  if (!(words >> run->profile >> code) || !ParseNumber(code, &run->code)) return false;
  std::string key;
  std::string value;
  while (words >> key) {
    if (!(words >> value)) return false;
    if (key == "param") {
      run->hasParameter = true;
      if (!ParseHex(value, &run->parameter)) return false;
    } else if (key == "status") {
      if (!ParseNumber(value, &run->status)) return false;
    } else if (key == "after") {
      if (!ParseNumber(value, &run->after)) return false;
    } else {
      return false;
    }
  }
  return true;
}

Reference ReadReference() {
  Reference ref;
  std::istringstream in(test::ReadFile(VESK_COMMANDS_DOC));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    const int lineNo = static_cast<int>(i + 1);
    const std::string where = "line " + std::to_string(lineNo) + ": ";
    if (l.compare(0, 5, "<!-- ") == 0 && l.find(" run ") == 4) {
      DocRun run;
      run.line = lineNo;
      if (!ParseMarker(l, &run)) {
        ref.errors.push_back(where + "unreadable marker");
        continue;
      }
      if (run.status == 0) {
        if (i + 1 >= lines.size() || lines[i + 1] != "```text") {
          ref.errors.push_back(where + "no ```text block under the marker");
          continue;
        }
        size_t j = i + 2;
        for (; j < lines.size() && lines[j] != "```"; ++j) run.text += lines[j] + "\n";
        if (j == lines.size()) ref.errors.push_back(where + "block never closed");
        i = j;
      }
      ref.runs.push_back(run);
    } else if (l.compare(0, 2, "| ") == 0) {
      const std::vector<std::string> c = Cells(l);
      DocRow row;
      row.line = lineNo;
      if (c.size() < 4 || c[1].compare(0, 2, "0x") != 0) continue;
      const size_t first = c[2].find('"');
      const size_t last = c[2].rfind('"');
      if (!ParseNumber(c[1], &row.code) || !ParseNumber(c[3], &row.type) ||
          first == std::string::npos || last == first) {
        ref.errors.push_back(where + "unreadable catalogue row");
        continue;
      }
      row.name = c[2].substr(first + 1, last - first - 1);
      ref.rows.push_back(row);
    }
  }
  return ref;
}

const Reference& Doc() {
  static const Reference ref = ReadReference();
  return ref;
}

bool IsAction(uint32_t code) {
  const CatalogueEntry* e = FindCatalogueEntry(code);
  return e != nullptr && (e->type & 1u) != 0;
}

// A freshly loaded built-in firmware behind an initialised library, with version detection
// run anew as in a process of its own.
class Firmware {
 public:
  explicit Firmware(const std::string& profile)
      : served_("builtin:" + profile), initialised_(VeskCommandInit() == 0) {}

  bool initialised() const { return initialised_; }

 private:
  test::ServedDevice served_;
  bool initialised_;
};

void ExpectAsDocumented(const DocRun& run) {
  SCOPED_TRACE("docs/commands.md line " + std::to_string(run.line));
  std::string buffer(kTextSize, kUntouched);
  const uint32_t status =
      run.hasParameter
          ? VeskCommandInvokeParam(run.code, &buffer[0], kTextSize, run.parameter.data(),
                                   static_cast<uint32_t>(run.parameter.size()))
          : VeskCommandInvoke(run.code, &buffer[0], kTextSize);
  EXPECT_EQ(status, run.status);
  if (run.status == 0) {
    EXPECT_EQ(std::string(buffer.c_str()), run.text);
  } else {
    EXPECT_EQ(buffer, std::string(kTextSize, kUntouched)) << "a refused call wrote its buffer";
  }
}

TEST(CatalogueReference, IsReadable) {
  for (const std::string& e : Doc().errors) ADD_FAILURE() << e;
  // Thirty rows, at least one run each: a doc that lost its markers must not pass quietly.
  EXPECT_EQ(Doc().rows.size(), kCatalogueSize);
  EXPECT_GE(Doc().runs.size(), kCatalogueSize);
}

TEST(CatalogueReference, TableListsTheRegistryInOrder) {
  Firmware fw("default");
  ASSERT_TRUE(fw.initialised());
  ASSERT_EQ(VeskCommandGetNumOfSupportedCommands(), kCatalogueSize);
  uint32_t codes[kCatalogueSize] = {};
  uint32_t types[kCatalogueSize] = {};
  ASSERT_EQ(VeskCommandGetAllCommands(codes, types, kCatalogueSize), 0u);
  ASSERT_EQ(Doc().rows.size(), kCatalogueSize);

  std::set<uint32_t> documented;
  for (const DocRun& r : Doc().runs) {
    if (r.profile == "default" && r.after == 0) documented.insert(r.code);
  }
  for (uint32_t i = 0; i < kCatalogueSize; ++i) {
    const DocRow& row = Doc().rows[i];
    SCOPED_TRACE("docs/commands.md line " + std::to_string(row.line));
    EXPECT_EQ(row.code, codes[i]);
    EXPECT_EQ(row.type, types[i]);
    char name[64] = {};
    EXPECT_EQ(VeskCommandGetCommandName(codes[i], name, sizeof(name)), 0u);
    EXPECT_EQ(row.name, name);
    EXPECT_EQ(documented.count(codes[i]), 1u) << "no run on the default firmware";
  }
}

// The queries in the order of the reference, on one firmware: none of them changes what a
// later one reads.
TEST(CatalogueReference, QueriesOnTheDefaultFirmware) {
  Firmware fw("default");
  ASSERT_TRUE(fw.initialised());
  for (const DocRun& r : Doc().runs) {
    if (r.profile == "default" && r.after == 0 && !IsAction(r.code)) ExpectAsDocumented(r);
  }
}

// Each action on a firmware of its own, followed by the queries that show its effect.
TEST(CatalogueReference, ActionsAndTheirEffect) {
  int actions = 0;
  for (const DocRun& action : Doc().runs) {
    if (!IsAction(action.code) || action.after != 0) continue;
    ++actions;
    Firmware fw(action.profile);
    ASSERT_TRUE(fw.initialised());
    ExpectAsDocumented(action);
    for (const DocRun& r : Doc().runs) {
      if (r.after == action.code && r.profile == action.profile) ExpectAsDocumented(r);
    }
  }
  EXPECT_EQ(actions, 3);
  for (const DocRun& r : Doc().runs) {
    EXPECT_TRUE(r.after == 0 || IsAction(r.after))
        << "line " << r.line << ": runs after something that is no action";
  }
}

// The commands that the default firmware's version does not offer, on the firmwares that do.
TEST(CatalogueReference, QueriesOnOtherFirmwares) {
  std::map<std::string, std::vector<const DocRun*>> byProfile;
  for (const DocRun& r : Doc().runs) {
    if (r.profile != "default" && r.after == 0 && !IsAction(r.code)) {
      byProfile[r.profile].push_back(&r);
    }
  }
  for (const auto& [profile, runs] : byProfile) {
    SCOPED_TRACE(profile);
    Firmware fw(profile);
    ASSERT_TRUE(fw.initialised());
    for (const DocRun* r : runs) ExpectAsDocumented(*r);
  }
}

}  // namespace
}  // namespace vesk
