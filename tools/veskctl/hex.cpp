/*
 * Converts between typed or printed hexadecimal text and bytes or 32-bit codes. Both parsers walk
 * the text once, stop at the first character they cannot use, and store a result only when the
 * whole text is good. The formatters build on one loop that can put asterisks in place of chosen
 * bytes.
 */
#include "hex.h"

#include <cstdio>

namespace veskctl {

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == ':' || c == '-';
}

}  // namespace

bool ParseHex(const std::string& text, Bytes* out, std::string* error) {
  size_t i = 0;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) i = 2;
  Bytes bytes;
  // Holds the first digit of a pair until the second arrives; -1 means no digit is waiting.
  int high = -1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsSeparator(c)) {
      // Separators may stand between pairs but not inside one: "0 4" fails at position 2.
      if (high >= 0) {
        *error = "a byte needs two hex digits (at position " + std::to_string(i + 1) + ")";
        return false;
      }
      continue;
    }
    const int v = DigitValue(c);
    if (v < 0) {
      *error =
          std::string("'") + c + "' is not a hex digit (at position " + std::to_string(i + 1) + ")";
      return false;
    }
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back(static_cast<uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  if (high >= 0) {
    *error = "odd number of hex digits";
    return false;
  }
  // Reached by empty text, a lone "0x" or nothing but separators.
  if (bytes.empty()) {
    *error = "no bytes given";
    return false;
  }
  *out = std::move(bytes);
  return true;
}

std::string FormatHex(const uint8_t* data, size_t size, const char* separator, size_t perLine) {
  return FormatHex(data, size, separator, perLine, {});
}

std::string FormatHex(const uint8_t* data, size_t size, const char* separator, size_t perLine,
                      const std::vector<bool>& hidden) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    if (i != 0) {
      // The line break takes the separator's place, so no line ends in a blank and the last one
      // has no break after it.
      if (perLine != 0 && i % perLine == 0) {
        out += '\n';
      } else {
        out += separator;
      }
    }
    if (i < hidden.size() && hidden[i]) {
      out += "**";
      continue;
    }
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 0x0F];
  }
  return out;
}

std::string CodeText(uint32_t code) {
  // Ten characters and the terminating null fit with room to spare.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

bool ParseCode(const std::string& text, uint32_t* code) {
  uint64_t value = 0;
  size_t i = 0;
  // A bare "0x" is not taken as hex; it falls to the decimal branch and fails at the 'x'.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex) i = 2;
  if (i >= text.size()) return false;
  for (; i < text.size(); ++i) {
    const int v =
        hex ? DigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (v < 0) return false;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(v);
    // Tested after each digit, so the 64-bit value cannot wrap however long the text is: at most
    // 0xFFFFFFFF goes into the next multiplication.
    if (value > 0xFFFFFFFFu) return false;
  }
  *code = static_cast<uint32_t>(value);
  return true;
}

}  // namespace veskctl
