/*
 * Converts between dotted text and arrays of numbers; the IPv4 reader is the general parser with
 * four parts of at most 255.
 */
#include "sim/text/dotted_decimal.h"

namespace vesk::sim {

bool ParseDottedDecimal(const std::string& text, uint32_t count, uint32_t max, uint32_t* values) {
  uint32_t maxDigits = 1;
  // A max of 255 allows three digits, so "001" passes and "0001" does not.
  for (uint32_t m = max; m >= 10; m /= 10) ++maxDigits;
  uint32_t parsed[8] = {};
  if (count == 0 || count > 8) return false;
  uint32_t parts = 0;
  uint64_t value = 0;
  uint32_t digits = 0;
  // A dot after the last number ends it as the ones between them do.
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '.';
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<uint32_t>(c - '0');
      // Checking after each digit keeps value far below the 64-bit limit, however long the text
      // is.
      if (++digits > maxDigits || value > max) return false;
    } else if (c == '.' && digits != 0 && parts < count) {
      // An empty part, as in "1..2", never gets here because digits is still 0.
      parsed[parts++] = static_cast<uint32_t>(value);
      value = 0;
      digits = 0;
    } else {
      return false;
    }
  }
  if (parts != count) return false;
  // Copied only now, so a failed parse leaves the caller's values alone.
  for (uint32_t i = 0; i < count; ++i) values[i] = parsed[i];
  return true;
}

std::string DottedDecimal(const uint32_t* values, uint32_t count) {
  std::string text;
  for (uint32_t i = 0; i < count; ++i) {
    if (i != 0) text += '.';
    text += std::to_string(values[i]);
  }
  return text;
}

bool ParseIPv4(const std::string& text, uint32_t* address) {
  uint32_t parts[4];
  if (!ParseDottedDecimal(text, 4, 255, parts)) return false;
  *address = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
  return true;
}

}  // namespace vesk::sim
