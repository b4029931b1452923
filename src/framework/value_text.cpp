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

namespace {

// The library's own hex digits; the simulator and the tools have theirs in sim/text, which the
// Windows DLL does not carry.
const char kHexDigits[] = "0123456789abcdef";

// Writes value's decimal digits at out, which has room for ten; returns their end.
char* PutUInt(char* out, uint32_t value) {
  char digits[10];
  uint32_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n != 0) *out++ = digits[--n];
  return out;
}

char* PutText(char* out, const char* text) {
  while (*text != '\0') *out++ = *text++;
  return out;
}

char* PutHex(char* out, uint8_t byte) {
  out[0] = kHexDigits[byte >> 4];
  out[1] = kHexDigits[byte & 0x0F];
  return out + 2;
}

template <typename Text>
std::string Made(Text append) {
  std::string text;
  append(text);
  return text;
}

}  // namespace

void AppendUInt(std::string& out, uint32_t value) {
  char text[10];
  out.append(text, static_cast<size_t>(PutUInt(text, value) - text));
}

void AppendSignedDecimal(std::string& out, uint32_t value) {
  const bool negative = (value & 0x80000000u) != 0;
  // Two's complement magnitude, computed unsigned so that 0x80000000 does not overflow.
  if (negative) out.push_back('-');
  AppendUInt(out, negative ? ~value + 1u : value);
}

void AppendBool(std::string& out, uint32_t flag) {
  out.append(flag != 0 ? "True" : "False");
}

void AppendIPv4(std::string& out, uint32_t address) {
  char text[15];
  char* p = PutUInt(text, address >> 24);
  *p++ = '.';
  p = PutUInt(p, (address >> 16) & 0xFF);
  *p++ = '.';
  p = PutUInt(p, (address >> 8) & 0xFF);
  *p++ = '.';
  p = PutUInt(p, address & 0xFF);
  out.append(text, static_cast<size_t>(p - text));
}

void AppendTime(std::string& out, const FirmwareTime& t) {
  // Six 16-bit numbers of up to five digits, a day name of three and six separators.
  char text[6 * 5 + 3 + 6];
  char* p = PutUInt(text, t.hour);
  *p++ = ':';
  p = PutUInt(p, t.minute);
  *p++ = ':';
  p = PutUInt(p, t.second);
  *p++ = ' ';
  p = PutText(p, DayOfWeekName(t.dayOfWeek));
  *p++ = ' ';
  p = PutUInt(p, t.day);
  *p++ = '.';
  p = PutUInt(p, t.month);
  *p++ = '.';
  p = PutUInt(p, t.year);
  out.append(text, static_cast<size_t>(p - text));
}

void AppendHex(std::string& out, const uint8_t* bytes, uint32_t count) {
  if (count == 0) return;
  const size_t at = out.size();
  // The blanks between the bytes are in place before the digits are written round them.
  out.append(static_cast<size_t>(count) * 3 - 1, ' ');
  char* p = &out[at];
  for (uint32_t i = 0; i < count; ++i) PutHex(p + 3 * i, bytes[i]);
}

void AppendGuid(std::string& out, const uint8_t* bytes) {
  const size_t at = out.size();
  out.append(36, '-');
  char* p = &out[at];
  for (uint32_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) ++p;
    p = PutHex(p, bytes[i]);
  }
}

void AppendUndefinedValue(std::string& out, uint32_t value) {
  out.append("Undefined Value (");
  AppendUInt(out, value);
  out.push_back(')');
}

void AppendFixedFieldText(std::string& out, const uint8_t* field, uint32_t size) {
  const void* nul = std::memchr(field, 0, size);
  const uint32_t length =
      nul != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - field) : size;
  out.append(reinterpret_cast<const char*>(field), length);
}

void AppendPrefixedText(std::string& out, const uint8_t* characters, uint32_t n) {
  AppendFixedFieldText(out, characters, n < kMaxTextLength ? n : kMaxTextLength);
}

void AppendShortString(std::string& out, const ShortString& s) {
  const uint32_t length =
      s.length < ShortString::kMaxCharacters ? s.length : ShortString::kMaxCharacters;
  AppendFixedFieldText(out, s.characters, length);
}

void AppendEnum(std::string& out, uint32_t value, const char* const* names, uint32_t count) {
  if (value < count) {
    out.append(names[value]);
  } else {
    AppendUndefinedValue(out, value);
  }
}

std::string UIntToText(uint32_t value) {
  return Made([&](std::string& t) { AppendUInt(t, value); });
}

std::string BoolToText(uint32_t flag) {
  return flag != 0 ? "True" : "False";
}

std::string ShortStringToText(const ShortString& s) {
  return Made([&](std::string& t) { AppendShortString(t, s); });
}

std::string IPv4ToText(uint32_t address) {
  return Made([&](std::string& t) { AppendIPv4(t, address); });
}

std::string TimeToText(const FirmwareTime& t) {
  return Made([&](std::string& text) { AppendTime(text, t); });
}

const char* DayOfWeekName(uint16_t day) {
  static const char* const kDays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
  return day < 7 ? kDays[day] : "";
}

std::string DayOfWeekText(uint16_t day) {
  return DayOfWeekName(day);
}

std::string ByteToHex(uint8_t byte) {
  return Made([&](std::string& t) { AppendHex(t, &byte, 1); });
}

std::string BytesToHex(const uint8_t* bytes, uint32_t count) {
  return Made([&](std::string& t) { AppendHex(t, bytes, count); });
}

std::string GuidToText(const uint8_t* bytes) {
  return Made([&](std::string& t) { AppendGuid(t, bytes); });
}

std::string UndefinedValueText(uint32_t value) {
  return Made([&](std::string& t) { AppendUndefinedValue(t, value); });
}

bool HasNul(const char* characters, uint32_t size) {
  if (characters == nullptr) return false;
  for (uint32_t i = 0; i < size; ++i) {
    if (characters[i] == '\0') return true;
  }
  return false;
}

std::string FixedFieldText(const uint8_t* field, uint32_t size) {
  return Made([&](std::string& t) { AppendFixedFieldText(t, field, size); });
}

std::string PrefixedText(const uint8_t* characters, uint32_t n) {
  return Made([&](std::string& t) { AppendPrefixedText(t, characters, n); });
}

std::string HashAlgorithmText(uint32_t algorithm) {
  return Made([&](std::string& t) { AppendHashAlgorithm(t, algorithm); });
}

void AppendHashAlgorithm(std::string& out, uint32_t algorithm) {
  static const char* const kNames[] = {"MD5", "SHA1", "SHA256", "SHA512"};
  AppendEnum(out, algorithm, kNames);
}

uint32_t HashDataLength(uint32_t algorithm) {
  static const uint32_t kLengths[] = {16, 20, 32, 64};
  return algorithm < 4 ? kLengths[algorithm] : 0;
}

std::string EnumText(uint32_t value, const char* const* names, uint32_t count) {
  return Made([&](std::string& t) { AppendEnum(t, value, names, count); });
}

}  // namespace vesk
