#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/value_text.h"

namespace vesk {
namespace {

ShortString Short(uint16_t length, const char* chars, uint32_t n) {
  ShortString s;
  s.length = length;
  std::memcpy(s.characters, chars, n);
  return s;
}

TEST(ValueText, Numbers) {
  EXPECT_EQ(UIntToText(0), "0");
  EXPECT_EQ(UIntToText(4294967295u), "4294967295");
  EXPECT_EQ(UIntToText(1000), "1000");
  EXPECT_EQ(BoolToText(2), "True");
  EXPECT_EQ(BoolToText(0), "False");
  EXPECT_EQ(UndefinedValueText(7), "Undefined Value (7)");
}

TEST(ValueText, ShortStrings) {
  EXPECT_EQ(ShortStringToText(Short(0, "ABC", 3)), "");
  EXPECT_EQ(ShortStringToText(Short(5, "AB\0CD", 5)), "AB");
  EXPECT_EQ(ShortStringToText(Short(3, "ABCDEF", 6)), "ABC");
  // A length past the field reads the 20 characters and no further.
  EXPECT_EQ(ShortStringToText(Short(0xFFFF, "abcdefghijklmnopqrst", 20)), "abcdefghijklmnopqrst");
  const uint8_t wire[22] = {3, 0, 'x', 'y', 'z', 'w'};
  EXPECT_EQ(ShortStringToText(ShortString::Read(wire)), "xyz");
}

TEST(ValueText, AddressesTimesAndBytes) {
  EXPECT_EQ(IPv4ToText(0xC0A80001u), "192.168.0.1");
  EXPECT_EQ(IPv4ToText(0), "0.0.0.0");
  FirmwareTime t;
  t.year = 2010;
  t.month = 10;
  t.dayOfWeek = 3;
  t.day = 13;
  t.hour = 9;
  t.minute = 5;
  t.second = 7;
  EXPECT_EQ(TimeToText(t), "9:5:7 WED 13.10.2010");
  t.dayOfWeek = 7;
  EXPECT_EQ(TimeToText(t), "9:5:7  13.10.2010");
  EXPECT_EQ(DayOfWeekText(0), "SUN");
  EXPECT_EQ(DayOfWeekText(6), "SAT");
  const uint8_t bytes[] = {0x00, 0xAB, 0x10};
  EXPECT_EQ(BytesToHex(bytes, 3), "00 ab 10");
  EXPECT_EQ(BytesToHex(bytes, 0), "");
  EXPECT_EQ(ByteToHex(0x0F), "0f");
  const uint8_t guid[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                            0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  EXPECT_EQ(GuidToText(guid), "00112233-4455-6677-8899-aabbccddeeff");
}

TEST(ValueText, HasNulLooksAtEveryByte) {
  char field[33];
  std::memset(field, 'a', sizeof(field));
  EXPECT_FALSE(HasNul(field, 33));
  EXPECT_FALSE(HasNul(nullptr, 33));
  field[32] = '\0';
  EXPECT_TRUE(HasNul(field, 33));
  EXPECT_FALSE(HasNul(field, 32));
}

TEST(ValueText, TextFields) {
  const uint8_t field[] = {'a', 'b', 0, 'c'};
  EXPECT_EQ(FixedFieldText(field, 4), "ab");
  EXPECT_EQ(FixedFieldText(field, 1), "a");
  // Whatever the firmware sends, a field stays one line at its own depth.
  const struct {
    const char* name;
    std::string bytes;
    const char* text;
  } kBreaks[] = {
      {"a line feed forges no line", "admin\nPassword = x", "admin\\nPassword = x"},
      {"carriage return and line feed", "a\r\nb", "a\\r\\nb"},
      {"a leading tab moves nothing deeper", "\tname", "\\tname"},
      {"only a break, cut at the zero after it", std::string("\n\0\n", 3), "\\n"},
      {"other control characters stay", "a\x1b[1mb\x7f", "a\x1b[1mb\x7f"},
  };
  for (const auto& c : kBreaks) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
    const uint32_t n = static_cast<uint32_t>(c.bytes.size());
    EXPECT_EQ(FixedFieldText(bytes, n), c.text) << c.name;
    EXPECT_EQ(PrefixedText(bytes, n), c.text) << c.name;
  }
  EXPECT_EQ(ShortStringToText(Short(4, "a\nb\r", 4)), "a\\nb\\r");
  // The fast scan goes eight bytes at a time with an overlapping last word: one byte of every
  // kind at every position of texts around those word lengths.
  for (uint32_t n = 1; n <= 26; ++n) {
    for (uint32_t at = 0; at < n; ++at) {
      for (const uint8_t c : {uint8_t{'\r'}, uint8_t{'\n'}, uint8_t{'\t'}, uint8_t{0},
                              uint8_t{0x0B}, uint8_t{0x0E}, uint8_t{0x80}}) {
        std::string bytes(n, 'x');
        bytes[at] = static_cast<char>(c);
        std::string want(bytes, 0, c == 0 ? at : n);
        if (c == '\r' || c == '\n' || c == '\t') {
          want.replace(at, 1, c == '\r' ? "\\r" : c == '\n' ? "\\n" : "\\t");
        }
        const auto* field = reinterpret_cast<const uint8_t*>(bytes.data());
        EXPECT_EQ(FixedFieldText(field, n), want) << n << " " << at << " " << int{c};
        EXPECT_EQ(PrefixedText(field, n), want) << n << " " << at << " " << int{c};
      }
    }
  }
  static const char* const kNames[] = {"Pre", "In", "Post"};
  EXPECT_EQ(EnumText(1, kNames), "In");
  EXPECT_EQ(EnumText(3, kNames), "Undefined Value (3)");
}

}  // namespace
}  // namespace vesk
