#include "sim/text/hex.h"

namespace vesk::sim {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The GUID's bytes in the order its text shows them: the three leading fields are
// little-endian in memory and printed most significant first.
constexpr uint32_t kTextOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

std::string ToHex(const uint8_t* bytes, uint32_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2u * count);
  for (uint32_t i = 0; i < count; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

bool ParseHex(const std::string& text, Bytes* out, std::string* error) {
  Bytes bytes;
  bytes.reserve(text.size() / 2);
  int high = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsBlank(c)) continue;
    const int v = HexValue(c);
    if (v < 0) {
      *error = "not a hex digit at character " + std::to_string(i + 1);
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
  *out = std::move(bytes);
  return true;
}

std::string GuidToCanonical(const uint8_t* guid) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint32_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    const uint8_t b = guid[kTextOrder[i]];
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

bool ParseIPv4(const std::string& text, uint32_t* address) {
  uint32_t value = 0;
  uint32_t part = 0;
  uint32_t digits = 0;
  uint32_t parts = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '.';
    if (c >= '0' && c <= '9') {
      part = part * 10 + static_cast<uint32_t>(c - '0');
      if (++digits > 3 || part > 255) return false;
    } else if (c == '.') {
      if (digits == 0 || parts == 4) return false;
      value = (value << 8) | part;
      ++parts;
      part = 0;
      digits = 0;
    } else {
      return false;
    }
  }
  if (parts != 4) return false;
  *address = value;
  return true;
}

bool ParseGuid(const std::string& text, uint8_t* guid) {
  std::string body = text;
  if (body.size() == 38 && body.front() == '{' && body.back() == '}') {
    body = body.substr(1, 36);
  }
  if (body.size() != 36) return false;
  uint8_t bytes[16] = {};
  uint32_t pos = 0;
  for (uint32_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) {
      if (body[pos] != '-') return false;
      ++pos;
    }
    const int high = HexValue(body[pos]);
    const int low = HexValue(body[pos + 1]);
    if (high < 0 || low < 0) return false;
    bytes[kTextOrder[i]] = static_cast<uint8_t>((high << 4) | low);
    pos += 2;
  }
  for (uint32_t i = 0; i < 16; ++i) guid[i] = bytes[i];
  return true;
}

}  // namespace vesk::sim
