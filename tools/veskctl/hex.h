// Hexadecimal byte strings as users type them ("04 00 00 67", "0400:0067") and as the tool
// prints them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veskctl {

using Bytes = std::vector<uint8_t>;

// Pairs of hex digits; blanks, tabs, ':' and '-' between pairs are ignored, and a leading
// "0x" is allowed. False (with *error saying why) for anything else, an odd digit count or
// no digits at all.
bool ParseHex(const std::string& text, Bytes* out, std::string* error);
// Lowercase pairs; with a separator between pairs, and a line break after every perLine
// bytes when perLine is not 0.
std::string FormatHex(const uint8_t* data, size_t size, const char* separator = " ",
                      size_t perLine = 0);
// The same, with "**" in place of each byte whose flag in hidden is set (hidden may be
// shorter than the data).
std::string FormatHex(const uint8_t* data, size_t size, const char* separator, size_t perLine,
                      const std::vector<bool>& hidden);
// A 32-bit code as "0x" and eight uppercase digits.
std::string CodeText(uint32_t code);
// "0x" followed by hex digits, or decimal digits, that fit in 32 bits.
bool ParseCode(const std::string& text, uint32_t* code);

}  // namespace veskctl
