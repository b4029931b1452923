// The simulator's texts: the one hex codec in both of its syntaxes, GUID texts and dotted
// decimal numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/text/dotted_decimal.h"
#include "sim/text/guid_text.h"
#include "sim/text/hex.h"

namespace vesk::sim {
namespace {

using Bytes = std::vector<uint8_t>;

// Runs tables of texts through the simulator's parsers and compares values and error texts, then
// checks the formatters that go the other way. Refused texts sit beside accepted ones, so a limit
// can be seen from both sides. Where a refusal must leave the output alone, the output starts with
// a marker value that the parser has to overwrite or keep.
TEST(SimText, HexInEachSyntax) {
  struct Case {
    const char* name;
    HexSyntax syntax;
    const char* text;
    Bytes bytes;        // when it parses
    const char* error;  // null: it parses
  };
  // Error positions count from 1 and include the prefix: in "0x4g" the g is character 4. A profile
  // may have blanks inside a pair, so " 0 1" is the byte 01, while on the command line the blank
  // in "0 4" splits a pair and is refused.
  const Case kCases[] = {
      {"profile: blanks anywhere",
       HexSyntax::kProfile,
       " 0 1\n2A\tff\r",
       {0x01, 0x2A, 0xFF},
       nullptr},
      {"profile: nothing at all", HexSyntax::kProfile, "", {}, nullptr},
      {"profile: a colon is no blank",
       HexSyntax::kProfile,
       "01:02",
       {},
       "not a hex digit at character 3"},
      {"profile: odd", HexSyntax::kProfile, "012", {}, "odd number of hex digits"},
      {"command line: separators between pairs",
       HexSyntax::kCommandLine,
       "0x04-00:00 67\t1a",
       {0x04, 0x00, 0x00, 0x67, 0x1A},
       nullptr},
      {"command line: a separator inside a pair",
       HexSyntax::kCommandLine,
       "0 4",
       {},
       "a byte needs two hex digits (at position 2)"},
      {"command line: no digit",
       HexSyntax::kCommandLine,
       "0x4g",
       {},
       "'g' is not a hex digit (at position 4)"},
      {"command line: a line break is no separator, and is named on the error's one line",
       HexSyntax::kCommandLine,
       "01\n02",
       {},
       "'<U+000A>' is not a hex digit (at position 3)"},
      {"command line: odd", HexSyntax::kCommandLine, "040", {}, "odd number of hex digits"},
      {"command line: no bytes", HexSyntax::kCommandLine, "0x", {}, "no bytes given"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The marker byte also shows that success replaces the old contents instead of appending to
    // them.
    Bytes out = {0x99};
    std::string error;
    EXPECT_EQ(ParseHex(c.text, c.syntax, &out, &error), c.error == nullptr);
    if (c.error == nullptr) {
      EXPECT_EQ(out, c.bytes);
    } else {
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(out, Bytes({0x99})) << "left alone";
    }
  }
}

TEST(SimText, HexAndCodeTexts) {
  const Bytes bytes = {0x00, 0x1A, 0xFF, 0x80, 0x07};
  EXPECT_EQ(FormatHex(bytes), "001aff8007");
  EXPECT_EQ(FormatHex(bytes, " "), "00 1a ff 80 07");
  // Two bytes go on a line; the line break takes the place of the separator, and none follows the
  // last byte.
  EXPECT_EQ(FormatHex(bytes.data(), bytes.size(), " ", 2), "00 1a\nff 80\n07");
  EXPECT_EQ(CodeText(0x0400001A), "0x0400001A");
  EXPECT_EQ(CodeText(0), "0x00000000");

  struct Case {
    const char* text;
    bool parses;
    uint32_t code;
  };
  // Leading zeros do not count against the 32 bits, so ten hex digits can still give 255.
  // 4294967295 is the largest value, and one more is refused.
  const Case kCases[] = {
      {"0x0400001a", true, 0x0400001A},
      {"0X10", true, 16},
      {"67108890", true, 67108890},
      {"0x00000000FF", true, 255},
      {"4294967295", true, ~0u},
      {"4294967296", false, 0},
      {"0x100000000", false, 0},
      {"0x", false, 0},
      {"", false, 0},
      {"12a", false, 0},
      {"0xg", false, 0},
  };
  for (const Case& c : kCases) {
    uint32_t code = 7;
    EXPECT_EQ(ParseCode(c.text, &code), c.parses) << c.text;
    EXPECT_EQ(code, c.parses ? c.code : 7u) << c.text;
  }
}

TEST(SimText, GuidTextShowsThePlatformLayout) {
  // {12F80028-B4B7-4B2D-ACA8-46E0FF65814C}: three little-endian fields, then eight bytes.
  const uint8_t guid[16] = {0x28, 0x00, 0xF8, 0x12, 0xB7, 0xB4, 0x2D, 0x4B,
                            0xAC, 0xA8, 0x46, 0xE0, 0xFF, 0x65, 0x81, 0x4C};
  EXPECT_EQ(GuidText(guid), "12F80028-B4B7-4B2D-ACA8-46E0FF65814C");
  // Braces and lower case are accepted on input, though the formatter above writes neither.
  for (const char* text :
       {"12F80028-B4B7-4B2D-ACA8-46E0FF65814C", "{12f80028-b4b7-4b2d-aca8-46e0ff65814c}"}) {
    uint8_t parsed[16] = {};
    ASSERT_TRUE(ParseGuid(text, parsed)) << text;
    EXPECT_EQ(Bytes(parsed, parsed + 16), Bytes(guid, guid + 16)) << text;
  }
  // Refused in turn: no dashes, one digit short, a plus for a dash, a letter beyond F, an opening
  // brace without its partner.
  for (const char* text :
       {"12F80028B4B74B2DACA846E0FF65814C", "12F80028-B4B7-4B2D-ACA8-46E0FF65814",
        "12F80028-B4B7-4B2D-ACA8+46E0FF65814C", "12F8002G-B4B7-4B2D-ACA8-46E0FF65814C",
        "{12F80028-B4B7-4B2D-ACA8-46E0FF65814C"}) {
    uint8_t parsed[16] = {};
    EXPECT_FALSE(ParseGuid(text, parsed)) << text;
  }
}

TEST(SimText, DottedDecimal) {
  struct Case {
    const char* text;
    uint32_t count;
    uint32_t max;
    std::vector<uint32_t> values;  // empty: refused
  };
  // The limit applies to the last number too: 65536 refuses the final row although its first
  // number, 65535, fits.
  const Case kCases[] = {
      {"192.168.0.1", 4, 255, {192, 168, 0, 1}},
      {"255.255.255.255", 4, 255, {255, 255, 255, 255}},
      {"256.0.0.1", 4, 255, {}},
      {"0001.0.0.1", 4, 255, {}},  // more digits than the largest number has
      {"1.2.3", 4, 255, {}},
      {"1.2.3.4.5", 4, 255, {}},
      {"1..3.4", 4, 255, {}},
      {"1.2.3.4.", 4, 255, {}},
      {" 1.2.3.4", 4, 255, {}},
      {"6.0.3.1120", 4, 65535, {6, 0, 3, 1120}},
      {"65535.0.0.65536", 4, 65535, {}},
  };
  for (const Case& c : kCases) {
    uint32_t values[4] = {9, 9, 9, 9};
    const bool parses = ParseDottedDecimal(c.text, c.count, c.max, values);
    EXPECT_EQ(parses, !c.values.empty()) << c.text;
    // After a refusal the array is not checked, so nothing here promises what it then holds.
    if (parses) {
      EXPECT_EQ(std::vector<uint32_t>(values, values + c.count), c.values) << c.text;
    }
  }
  const uint32_t version[4] = {6, 0, 3, 1120};
  EXPECT_EQ(DottedDecimal(version, 4), "6.0.3.1120");
  EXPECT_EQ(DottedDecimal(version, 2), "6.0");
  uint32_t address = 0;
  ASSERT_TRUE(ParseIPv4("192.168.0.1", &address));
  // The first number lands in the highest byte: 192 is C0, 168 is A8, then 00 and 01.
  EXPECT_EQ(address, 0xC0A80001u);
}

}  // namespace
}  // namespace vesk::sim
