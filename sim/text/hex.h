// Hex texts of the simulator, the tools and the tests: byte runs as profiles and command
// lines write them, and command codes. (The library's result texts keep their own digits in
// framework/value_text.h, since the Windows DLL carries nothing of the simulator.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk::sim {

// How a byte run may be written.
enum class HexSyntax {
  // Profiles: hex digits of either case; white space anywhere between them is skipped.
  kProfile,
  // Command lines: pairs of hex digits; blanks, tabs, ':' and '-' between pairs are
  // ignored, a leading "0x" is allowed, and at least one byte must be given.
  kCommandLine,
};

// False, with *error saying why in that syntax's words, for anything else or an odd digit
// count; *out is left alone then.
bool ParseHex(const std::string& text, HexSyntax syntax, std::vector<uint8_t>* out,
              std::string* error);

// Lower-case pairs, the separator between them, and a line break instead after every
// perLine bytes when perLine is not 0.
std::string FormatHex(const uint8_t* data, size_t size, const char* separator = "",
                      size_t perLine = 0);
// The same, with "**" in place of each byte whose flag in hidden is set (hidden may be
// shorter than the data).
std::string FormatHex(const uint8_t* data, size_t size, const char* separator, size_t perLine,
                      const std::vector<bool>& hidden);
inline std::string FormatHex(const std::vector<uint8_t>& bytes, const char* separator = "") {
  return FormatHex(bytes.data(), bytes.size(), separator);
}

// A hex digit of the low four bits, and the value of a hex digit of either case (-1 for any
// other character).
char HexDigit(uint32_t value, bool upperCase);
int HexDigitValue(char c);

// A command code as "0x" and eight upper-case digits.
std::string CodeText(uint32_t code);
// "0x" and hex digits, or decimal digits, that fit in 32 bits.
bool ParseCode(const std::string& text, uint32_t* code);

}  // namespace vesk::sim
