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

char* PutHex(char* out, uint8_t byte) {
  out[0] = kHexDigits[byte >> 4];
  out[1] = kHexDigits[byte & 0x0F];
  return out + 2;
}

template <typename Append>
std::string Made(Append append) {
  TextBuffer text;
  append(text);
  return text.str();
}

}  // namespace

void AppendUInt(TextBuffer& out, uint32_t value) {
  // Most numbers in a reply are small: one digit needs no loop.
  if (value < 10) {
    out.push_back(static_cast<char>('0' + value));
    return;
  }
  uint32_t digits = 2;
  for (uint32_t rest = value / 100; rest != 0; rest /= 10) ++digits;
  char* const first = out.Extend(digits);
  for (char* p = first + digits; p != first; value /= 10) {
    *--p = static_cast<char>('0' + value % 10);
  }
}

void AppendSignedDecimal(TextBuffer& out, uint32_t value) {
  // Two's complement magnitude, computed unsigned so that 0x80000000 does not overflow.
  if ((value & 0x80000000u) != 0) {
    out.push_back('-');
    value = ~value + 1u;
  }
  AppendUInt(out, value);
}

void AppendBool(TextBuffer& out, uint32_t flag) {
  if (flag != 0) {
    out.append("True", 4);
  } else {
    out.append("False", 5);
  }
}

void AppendIPv4(TextBuffer& out, uint32_t address) {
  // Four numbers below 256 and three dots: written in place at once.
  char* const first = out.Extend(15);
  char* p = first;
  for (uint32_t shift = 24;; shift -= 8) {
    const uint32_t octet = (address >> shift) & 0xFF;
    if (octet >= 100) *p++ = static_cast<char>('0' + octet / 100);
    if (octet >= 10) *p++ = static_cast<char>('0' + octet / 10 % 10);
    *p++ = static_cast<char>('0' + octet % 10);
    if (shift == 0) break;
    *p++ = '.';
  }
  out.Truncate(out.size() - static_cast<size_t>(first + 15 - p));
}

void AppendTime(TextBuffer& out, const FirmwareTime& t) {
  AppendUInt(out, t.hour);
  out.push_back(':');
  AppendUInt(out, t.minute);
  out.push_back(':');
  AppendUInt(out, t.second);
  out.push_back(' ');
  out.append(DayOfWeekName(t.dayOfWeek));
  out.push_back(' ');
  AppendUInt(out, t.day);
  out.push_back('.');
  AppendUInt(out, t.month);
  out.push_back('.');
  AppendUInt(out, t.year);
}

void AppendHex(TextBuffer& out, const uint8_t* bytes, uint32_t count) {
  if (count == 0) return;
  char* const p = out.Extend(static_cast<size_t>(count) * 3 - 1);
  for (uint32_t i = 0; i < count; ++i) {
    PutHex(p + 3 * i, bytes[i]);
    if (i + 1 != count) p[3 * i + 2] = ' ';
  }
}

void AppendGuid(TextBuffer& out, const uint8_t* bytes) {
  char* p = out.Extend(36);
  for (uint32_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) *p++ = '-';
    p = PutHex(p, bytes[i]);
  }
}

void AppendUndefinedValue(TextBuffer& out, uint32_t value) {
  out.append("Undefined Value (");
  AppendUInt(out, value);
  out.push_back(')');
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

// Whether any of the n bytes is below 14, which a zero byte and the three escaped characters
// are: eight bytes at a time, since it runs for every text of every reply and most texts hold
// none of them.
bool HasByteBelow14(const uint8_t* p, uint32_t n) {
  if (n < 8) {
    for (uint32_t i = 0; i < n; ++i) {
      if (p[i] < 14) return true;
    }
    return false;
  }
  constexpr uint64_t kLow = 0x0101010101010101u;
  constexpr uint64_t kHigh = 0x8080808080808080u;
  for (uint32_t i = 0;; i += 8) {
    // The last word overlaps the one before it rather than reading past the text.
    const uint32_t at = i + 8 <= n ? i : n - 8;
    uint64_t word;
    std::memcpy(&word, p + at, sizeof word);
    if (((word - kLow * 14) & ~word & kHigh) != 0) return true;
    if (at + 8 >= n) return false;
  }
}

// The n bytes, with each character that would break the result line shown as two.
void AppendEscapedText(TextBuffer& out, const uint8_t* text, uint32_t n) {
  const char* characters = reinterpret_cast<const char*>(text);
  if (!HasByteBelow14(text, n)) {
    out.append(characters, n);
    return;
  }
  // No firmware sends line breaks in a text; one that did would forge result lines.
  uint32_t done = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const char* escape = LineBreakEscape(text[i]);
    if (escape == nullptr) continue;
    out.append(characters + done, i - done);
    out.append(escape);
    done = i + 1;
  }
  out.append(characters + done, n - done);
}

// A text of a known length rarely holds a zero byte: one scan finds there is neither a zero
// byte to cut at nor a character to escape.
void AppendCountedText(TextBuffer& out, const uint8_t* text, uint32_t n) {
  if (!HasByteBelow14(text, n)) {
    out.append(reinterpret_cast<const char*>(text), n);
    return;
  }
  AppendFixedFieldText(out, text, n);
}
}  // namespace

void AppendFixedFieldText(TextBuffer& out, const uint8_t* field, uint32_t size) {
  const void* nul = std::memchr(field, 0, size);
  const uint32_t length =
      nul != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(nul) - field) : size;
  AppendEscapedText(out, field, length);
}

void AppendPrefixedText(TextBuffer& out, const uint8_t* characters, uint32_t n) {
  AppendCountedText(out, characters, n < kMaxTextLength ? n : kMaxTextLength);
}

void AppendShortString(TextBuffer& out, const ShortString& s) {
  const uint32_t length =
      s.length < ShortString::kMaxCharacters ? s.length : ShortString::kMaxCharacters;
  AppendCountedText(out, s.characters, length);
}

void AppendEnum(TextBuffer& out, uint32_t value, const char* const* names, uint32_t count) {
  if (value < count) {
    out.append(names[value]);
  } else {
    AppendUndefinedValue(out, value);
  }
}

void AppendHashAlgorithm(TextBuffer& out, uint32_t algorithm) {
  static const char* const kNames[] = {"MD5", "SHA1", "SHA256", "SHA512"};
  AppendEnum(out, algorithm, kNames);
}

std::string UIntToText(uint32_t value) {
  return Made([&](TextBuffer& t) { AppendUInt(t, value); });
}

std::string BoolToText(uint32_t flag) {
  return flag != 0 ? "True" : "False";
}

std::string ShortStringToText(const ShortString& s) {
  return Made([&](TextBuffer& t) { AppendShortString(t, s); });
}

std::string IPv4ToText(uint32_t address) {
  return Made([&](TextBuffer& t) { AppendIPv4(t, address); });
}

std::string TimeToText(const FirmwareTime& t) {
  return Made([&](TextBuffer& text) { AppendTime(text, t); });
}

const char* DayOfWeekName(uint16_t day) {
  static const char* const kDays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
  return day < 7 ? kDays[day] : "";
}

std::string DayOfWeekText(uint16_t day) {
  return DayOfWeekName(day);
}

std::string ByteToHex(uint8_t byte) {
  return Made([&](TextBuffer& t) { AppendHex(t, &byte, 1); });
}

std::string BytesToHex(const uint8_t* bytes, uint32_t count) {
  return Made([&](TextBuffer& t) { AppendHex(t, bytes, count); });
}

std::string GuidToText(const uint8_t* bytes) {
  return Made([&](TextBuffer& t) { AppendGuid(t, bytes); });
}

std::string UndefinedValueText(uint32_t value) {
  return Made([&](TextBuffer& t) { AppendUndefinedValue(t, value); });
}

bool HasNul(const char* characters, uint32_t size) {
  if (characters == nullptr) return false;
  for (uint32_t i = 0; i < size; ++i) {
    if (characters[i] == '\0') return true;
  }
  return false;
}

std::string FixedFieldText(const uint8_t* field, uint32_t size) {
  return Made([&](TextBuffer& t) { AppendFixedFieldText(t, field, size); });
}

std::string PrefixedText(const uint8_t* characters, uint32_t n) {
  return Made([&](TextBuffer& t) { AppendPrefixedText(t, characters, n); });
}

std::string HashAlgorithmText(uint32_t algorithm) {
  return Made([&](TextBuffer& t) { AppendHashAlgorithm(t, algorithm); });
}

uint32_t HashDataLength(uint32_t algorithm) {
  static const uint32_t kLengths[] = {16, 20, 32, 64};
  return algorithm < 4 ? kLengths[algorithm] : 0;
}

std::string EnumText(uint32_t value, const char* const* names, uint32_t count) {
  return Made([&](TextBuffer& t) { AppendEnum(t, value, names, count); });
}

}  // namespace vesk
