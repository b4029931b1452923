// Which result values are numbers on the wire. The library renders every value as text; a
// script wants a port or a count as a number, but never a text that only looks like one (a
// code-version entry "1120" is a text the firmware sent).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/veskctl/result_tree.h"

namespace veskctl {

struct WireNumberPath {
  uint32_t code;     // 0: every command
  const char* path;  // names from the top, joined by '/'
};
const std::vector<WireNumberPath>& WireNumberPaths();
// The values that read as decimals but are texts the firmware sent. A leaf of a built-in
// firmware's report that reads as a decimal is in one of the two lists (a test holds it), so
// that a new numeric field cannot be left out of the first unnoticed.
const std::vector<WireNumberPath>& DecimalTexts();

// The result tree as JSON: {name, value, children} for every node, and "number" beside
// "value" where the value is a number on the wire and its text a plain decimal.
nlohmann::ordered_json ResultToJsonWithNumbers(uint32_t code, const std::vector<ResultNode>& nodes);

// The value as a number when it is a plain decimal of at most 64 bits.
bool PlainDecimal(const std::string& text, uint64_t* value);

}  // namespace veskctl
