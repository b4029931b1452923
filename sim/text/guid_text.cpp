#include "sim/text/guid_text.h"

#include "sim/text/hex.h"

namespace vesk::sim {

namespace {

// The GUID's bytes in the order its text shows them: the three leading fields are
// little-endian in memory and printed most significant first.
constexpr uint32_t kTextOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

bool DashBefore(uint32_t i) {
  return i == 4 || i == 6 || i == 8 || i == 10;
}

}  // namespace

std::string GuidText(const uint8_t* guid) {
  std::string text;
  text.reserve(36);
  for (uint32_t i = 0; i < 16; ++i) {
    if (DashBefore(i)) text.push_back('-');
    const uint8_t b = guid[kTextOrder[i]];
    text.push_back(HexDigit(b >> 4, true));
    text.push_back(HexDigit(b, true));
  }
  return text;
}

bool ParseGuid(const std::string& text, uint8_t* guid) {
  std::string body = text;
  if (body.size() == 38 && body.front() == '{' && body.back() == '}') body = body.substr(1, 36);
  if (body.size() != 36) return false;
  uint8_t bytes[16] = {};
  uint32_t pos = 0;
  for (uint32_t i = 0; i < 16; ++i) {
    if (DashBefore(i) && body[pos++] != '-') return false;
    const int high = HexDigitValue(body[pos]);
    const int low = HexDigitValue(body[pos + 1]);
    if (high < 0 || low < 0) return false;
    bytes[kTextOrder[i]] = static_cast<uint8_t>((high << 4) | low);
    pos += 2;
  }
  for (uint32_t i = 0; i < 16; ++i) guid[i] = bytes[i];
  return true;
}

}  // namespace vesk::sim
