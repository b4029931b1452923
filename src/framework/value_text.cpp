#include "framework/value_text.h"

#include <cstring>

#include "protocol/wire.h"

namespace vesk {

ShortString ShortString::Read(const uint8_t* p) {
  ShortString s;
  s.length = LoadU16(p);
  std::memcpy(s.characters, p + 2, kMaxCharacters);
  return s;
}

FirmwareTime FirmwareTime::Read(const uint8_t* p) {
  FirmwareTime t;
  t.year = LoadU16(p);
  t.month = LoadU16(p + 2);
  t.dayOfWeek = LoadU16(p + 4);
  t.day = LoadU16(p + 6);
  t.hour = LoadU16(p + 8);
  t.minute = LoadU16(p + 10);
  t.second = LoadU16(p + 12);
  return t;
}

std::string UIntToText(uint32_t value) {
  char digits[10];
  uint32_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::string text;
  text.reserve(n);
  while (n != 0) text.push_back(digits[--n]);
  return text;
}

std::string BoolToText(uint32_t flag) {
  return flag != 0 ? "True" : "False";
}

std::string ShortStringToText(const ShortString& s) {
  const uint32_t length =
      s.length < ShortString::kMaxCharacters ? s.length : ShortString::kMaxCharacters;
  return FixedFieldText(s.characters, length);
}

std::string IPv4ToText(uint32_t address) {
  return UIntToText(address >> 24) + "." + UIntToText((address >> 16) & 0xFF) + "." +
         UIntToText((address >> 8) & 0xFF) + "." + UIntToText(address & 0xFF);
}

std::string TimeToText(const FirmwareTime& t) {
  return UIntToText(t.hour) + ":" + UIntToText(t.minute) + ":" + UIntToText(t.second) + " " +
         DayOfWeekText(t.dayOfWeek) + " " + UIntToText(t.day) + "." + UIntToText(t.month) + "." +
         UIntToText(t.year);
}

std::string DayOfWeekText(uint16_t day) {
  static const char* const kDays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
  return day < 7 ? kDays[day] : "";
}

namespace {
// The library's own hex digits; the simulator and the tools have theirs in sim/text, which the
// Windows DLL does not carry.
const char kHexDigits[] = "0123456789abcdef";

void AppendHex(std::string& text, uint8_t byte) {
  text.push_back(kHexDigits[byte >> 4]);
  text.push_back(kHexDigits[byte & 0x0F]);
}
}  // namespace

std::string ByteToHex(uint8_t byte) {
  std::string text;
  AppendHex(text, byte);
  return text;
}

std::string BytesToHex(const uint8_t* bytes, uint32_t count) {
  std::string text;
  if (count == 0) return text;
  text.reserve(static_cast<size_t>(count) * 3);
  for (uint32_t i = 0; i < count; ++i) {
    if (i != 0) text.push_back(' ');
    AppendHex(text, bytes[i]);
  }
  return text;
}

std::string GuidToText(const uint8_t* bytes) {
  std::string text;
  text.reserve(36);
  for (uint32_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    AppendHex(text, bytes[i]);
  }
  return text;
}

std::string UndefinedValueText(uint32_t value) {
  return "Undefined Value (" + UIntToText(value) + ")";
}

bool HasNul(const char* characters, uint32_t size) {
  if (characters == nullptr) return false;
  for (uint32_t i = 0; i < size; ++i) {
    if (characters[i] == '\0') return true;
  }
  return false;
}

namespace {
// What stands for a character that would break a result line; null for any other.
const char* LineBreakEscape(uint8_t c) {
  switch (c) {
    case '\r':
      return "\\r";
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    default:
      return nullptr;
  }
}
}  // namespace

std::string FixedFieldText(const uint8_t* field, uint32_t size) {
  const void* nul = std::memchr(field, 0, size);
  const uint32_t length =
      nul != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - field) : size;
  const char* characters = reinterpret_cast<const char*>(field);
  uint32_t plain = 0;
  while (plain < length && LineBreakEscape(field[plain]) == nullptr) ++plain;
  if (plain == length) return std::string(characters, length);
  std::string text(characters, plain);
  for (uint32_t i = plain; i < length; ++i) {
    const char* escape = LineBreakEscape(field[i]);
    if (escape != nullptr) {
      text += escape;
    } else {
      text.push_back(characters[i]);
    }
  }
  return text;
}

std::string PrefixedText(const uint8_t* characters, uint32_t n) {
  return FixedFieldText(characters, n < kMaxTextLength ? n : kMaxTextLength);
}

std::string HashAlgorithmText(uint32_t algorithm) {
  static const char* const kNames[] = {"MD5", "SHA1", "SHA256", "SHA512"};
  return EnumText(algorithm, kNames);
}

uint32_t HashDataLength(uint32_t algorithm) {
  static const uint32_t kLengths[] = {16, 20, 32, 64};
  return algorithm < 4 ? kLengths[algorithm] : 0;
}

std::string EnumText(uint32_t value, const char* const* names, uint32_t count) {
  return value < count ? std::string(names[value]) : UndefinedValueText(value);
}

}  // namespace vesk
