// Hexadecimal byte strings as users type them ("04 00 00 67", "0400:0067") and as the tool
// prints them, in the command-line syntax of the one hex codec (sim/text/hex.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/text/hex.h"

namespace veskctl {

using Bytes = std::vector<uint8_t>;

// Pairs of hex digits; blanks, tabs, ':' and '-' between pairs are ignored, and a leading
// "0x" is allowed. False (with *error saying why) for anything else, an odd digit count or
// no digits at all.
inline bool ParseHex(const std::string& text, Bytes* out, std::string* error) {
  return vesk::sim::ParseHex(text, vesk::sim::HexSyntax::kCommandLine, out, error);
}
using vesk::sim::CodeText;
using vesk::sim::FormatHex;
using vesk::sim::ParseCode;

}  // namespace veskctl
