// How every response value is written in a result text. Formatters use only these, so a
// kind of value looks the same in every command.
#pragma once

#include <cstdint>
#include <string>

#include "framework/text_buffer.h"

namespace vesk {

// The longest length-prefixed text a reply carries.
constexpr uint32_t kMaxTextLength = 256;
// Shown in place of a non-empty secret (a password, an authorisation code): result texts
// end up in logs and reports; the raw response keeps the real value.
constexpr char kMaskedSecretText[] = "********";

// A 16-bit length and 20 characters; the length should be at most 20.
struct ShortString {
  static constexpr uint32_t kWireSize = 22;
  static constexpr uint32_t kMaxCharacters = 20;
  uint16_t length = 0;
  uint8_t characters[kMaxCharacters] = {};
  // Reads the 22 wire bytes at p.
  static ShortString Read(const uint8_t* p);
};

// Seven 16-bit fields: year, month, day of week (0 = Sunday), day, hour, minute, second.
struct FirmwareTime {
  static constexpr uint32_t kWireSize = 14;
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t dayOfWeek = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  // Reads the 14 wire bytes at p.
  static FirmwareTime Read(const uint8_t* p);
};

std::string UIntToText(uint32_t value);
std::string BoolToText(uint32_t flag);
// The characters up to the length, cut at the first zero byte, shown as FixedFieldText shows
// them. A length above 20 reads no more than the 20 characters of the field.
std::string ShortStringToText(const ShortString& s);
// Most significant byte first: 0xC0A80001 is 192.168.0.1.
std::string IPv4ToText(uint32_t address);
std::string TimeToText(const FirmwareTime& t);
std::string DayOfWeekText(uint16_t day);
// The same, as a static text: "" for a day past 6.
const char* DayOfWeekName(uint16_t day);
std::string ByteToHex(uint8_t byte);
std::string BytesToHex(const uint8_t* bytes, uint32_t count);
// 16 bytes in memory order, grouped 8-4-4-4-12; nothing is byte-swapped.
std::string GuidToText(const uint8_t* bytes);
std::string UndefinedValueText(uint32_t value);
bool HasNul(const char* characters, uint32_t size);

// A fixed-size text field: its bytes up to the first zero byte, at most size of them. A
// carriage return, line feed or tab among them is shown as the two characters \r, \n or \t:
// the firmware never sends them, and shown as they are they would break the one line of a
// field, or move it to another depth, in the result text.
std::string FixedFieldText(const uint8_t* field, uint32_t size);
// A length-prefixed text of n bytes: at most 256 of them, cut at the first zero byte, shown as
// FixedFieldText shows it.
std::string PrefixedText(const uint8_t* characters, uint32_t n);
// 0 "MD5", 1 "SHA1", 2 "SHA256", 3 "SHA512", else the undefined-value text.
std::string HashAlgorithmText(uint32_t algorithm);
// How much of a hash field the digest fills: 16, 20, 32 or 64 bytes; 0 for an unknown
// algorithm.
uint32_t HashDataLength(uint32_t algorithm);

// names[value] when value < count, else the undefined-value text.
std::string EnumText(uint32_t value, const char* const* names, uint32_t count);

template <uint32_t N>
std::string EnumText(uint32_t value, const char* const (&names)[N]) {
  return EnumText(value, names, N);
}

// The same texts appended to out, for a value written in place in its leaf
// (FieldString::AddLeaf): a leaf that kept its storage from the last call then needs no
// allocation. The functions above return what these append to an empty text.
void AppendUInt(TextBuffer& out, uint32_t value);
// Signed decimal: a minus sign for a value with the top bit set, as statuses are shown.
void AppendSignedDecimal(TextBuffer& out, uint32_t value);
void AppendBool(TextBuffer& out, uint32_t flag);
void AppendIPv4(TextBuffer& out, uint32_t address);
void AppendTime(TextBuffer& out, const FirmwareTime& t);
void AppendHex(TextBuffer& out, const uint8_t* bytes, uint32_t count);
void AppendGuid(TextBuffer& out, const uint8_t* bytes);
void AppendUndefinedValue(TextBuffer& out, uint32_t value);
// Every text that comes from the device's bytes is made here.
void AppendFixedFieldText(TextBuffer& out, const uint8_t* field, uint32_t size);
void AppendPrefixedText(TextBuffer& out, const uint8_t* characters, uint32_t n);
void AppendShortString(TextBuffer& out, const ShortString& s);
void AppendEnum(TextBuffer& out, uint32_t value, const char* const* names, uint32_t count);
void AppendHashAlgorithm(TextBuffer& out, uint32_t algorithm);

template <uint32_t N>
void AppendEnum(TextBuffer& out, uint32_t value, const char* const (&names)[N]) {
  AppendEnum(out, value, names, N);
}

}  // namespace vesk
