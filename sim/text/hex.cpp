/*
 * Converts bytes and 32-bit codes to hex text and back. The formatters take their digits from
 * HexDigit, and the parsers look theirs up with HexDigitValue. Both parsers store a result only
 * after the whole text has passed, so a failure leaves the caller's output unchanged.
 */
#include "sim/text/hex.h"

#include "sim/text/one_line.h"

namespace vesk::sim {

namespace {

bool IsSeparator(char c, HexSyntax syntax) {
  if (c == ' ' || c == '\t') return true;
  return syntax == HexSyntax::kProfile ? c == '\n' || c == '\r' : c == ':' || c == '-';
}

bool HasHexPrefix(const std::string& text) {
  return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

}  // namespace

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHex(const std::string& text, HexSyntax syntax, std::vector<uint8_t>* out,
              std::string* error) {
  const bool commandLine = syntax == HexSyntax::kCommandLine;
  // Only command lines may start with "0x"; in a profile the 'x' is reported as a bad digit at
  // character 2.
  size_t i = commandLine && HasHexPrefix(text) ? 2 : 0;
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  // The first digit of an unfinished byte, or -1 between bytes.
  int high = -1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    const std::string position = std::to_string(i + 1);
    if (IsSeparator(c, syntax)) {
      // A command line may not split a pair: "1 2" fails at position 2, while a profile reads it
      // as the single byte 12.
      if (commandLine && high >= 0) {
        *error = "a byte needs two hex digits (at position " + position + ")";
        return false;
      }
      continue;
    }
    const int v = HexDigitValue(c);
    if (v < 0) {
      // The character is quoted as typed, but a control character would break the line.
      *error = commandLine ? "'" + OneLineText(std::string(1, c)) +
                                 "' is not a hex digit (at position " + position + ")"
                           : "not a hex digit at character " + position;
      return false;
    }
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back(static_cast<uint8_t>((high << 4) | v));
      high = -1;
    }
  }
  if (high >= 0) {
    *error = "odd number of hex digits";
    return false;
  }
  // A profile may hold an empty byte run; a command line may not.
  if (commandLine && bytes.empty()) {
    *error = "no bytes given";
    return false;
  }
  *out = std::move(bytes);
  return true;
}

char HexDigit(uint32_t value, bool upperCase) {
  static const char kDigits[2][17] = {"0123456789abcdef", "0123456789ABCDEF"};
  // The mask lets callers pass a shifted value without clearing its higher bits.
  return kDigits[upperCase ? 1 : 0][value & 0x0F];
}

std::string FormatHex(const uint8_t* data, size_t size, const char* separator, size_t perLine) {
  return FormatHex(data, size, separator, perLine, {});
}

std::string FormatHex(const uint8_t* data, size_t size, const char* separator, size_t perLine,
                      const std::vector<bool>& hidden) {
  std::string out;
  out.reserve(size * 3);
  for (size_t i = 0; i < size; ++i) {
    if (i != 0) {
      // The line break replaces the separator, so no line ends in a blank. With perLine 16 the
      // breaks come before bytes 16 and 32.
      if (perLine != 0 && i % perLine == 0) {
        out += '\n';
      } else {
        out += separator;
      }
    }
    // Bytes beyond the end of hidden are shown.
    if (i < hidden.size() && hidden[i]) {
      out += "**";
      continue;
    }
    out += HexDigit(data[i] >> 4, false);
    out += HexDigit(data[i], false);
  }
  return out;
}

std::string CodeText(uint32_t code) {
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += HexDigit(code >> shift, true);
  return text;
}

bool ParseCode(const std::string& text, uint32_t* code) {
  // A bare "0x" does not count as hex, so it is read as decimal and fails at the 'x'.
  const bool hex = text.size() > 2 && HasHexPrefix(text);
  size_t i = hex ? 2 : 0;
  if (i >= text.size()) return false;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int v =
        hex ? HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (v < 0) return false;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(v);
    // Testing after each digit keeps the 64-bit value from wrapping; leading zeros may be of any
    // number.
    if (value > 0xFFFFFFFFu) return false;
  }
  *code = static_cast<uint32_t>(value);
  return true;
}

}  // namespace vesk::sim
