// The certificate hash queries through the pipeline: handle lists, entries by handle, hash
// algorithms and names at their limits.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "commands/host_commands.h"
#include "framework/vesk_command.h"
#include "protocol/status.h"
#include "tests/support/scripted_transport.h"

namespace vesk {
namespace {

using test::Bytes;
using test::ReplyBuilder;
using test::ScriptedTransport;

// Runs the two certificate hash queries against scripted replies and checks the text they produce
// and the replies and parameters they refuse. Handles() and Entry() build well-formed replies, and
// the tests pass them to a fixture's Run(), overwriting a field or choosing a wrong total size
// where a refusal is wanted. Refusals are checked in a fixture that already holds an accepted
// result, because a refused reply or parameter must leave that result readable.
constexpr uint32_t kEnumerate = 0x0400002C;
constexpr uint32_t kEntry = 0x0400002D;

using Fixture = test::CommandFixture;

// Two handles give 20 + 4 * 2 = 28 bytes: the count at offset 16, the handles at 20 and 24. Size
// and count come from the same n, so the reply meets the exact size rule that SizeRule breaks on
// purpose.
ReplyBuilder Handles(std::initializer_list<uint32_t> handles) {
  const uint32_t n = static_cast<uint32_t>(handles.size());
  ReplyBuilder b(kEnumerate, 20 + 4 * n);
  b.U32(16, n);
  uint32_t at = 20;
  for (const uint32_t h : handles) {
    b.U32(at, h);
    at += 4;
  }
  return b;
}

TEST(EnumerateHashHandles, Lists) {
  Fixture f(Row::EnumerateHashHandles);
  ASSERT_EQ(f.Run(Handles({})), kStatusSuccess);
  EXPECT_EQ(f.Text(), "Status = 0\nHandles = \n");
  EXPECT_EQ(f.transport.requests().at(0), test::FromHex("0101 0000 2c000004 00000000"));

  ASSERT_EQ(f.Run(Handles({7, 0xFFFFFFFF, 0})), kStatusSuccess);
  EXPECT_EQ(f.Text(), "Status = 0\nHandles = 7 , 4294967295 , 0\n");

  // The largest list that fits: 20 + 4 * 32 = 148 bytes, with the last handle at offset 144 ending
  // exactly at the end of the reply.
  ReplyBuilder full(kEnumerate, 148);
  full.U32(16, 32);
  std::string expected;
  for (uint32_t i = 0; i < 32; ++i) {
    full.U32(20 + 4 * i, 100 + i);
    expected += (i == 0 ? "" : " , ") + std::to_string(100 + i);
  }
  ASSERT_EQ(f.Run(full), kStatusSuccess);
  EXPECT_EQ(f.Text(), "Status = 0\nHandles = " + expected + "\n");
  EXPECT_EQ(f.command->GetResponseLength(), 148u);
}

TEST(EnumerateHashHandles, SizeRule) {
  struct Case {
    const char* name;
    Bytes reply;
    uint32_t status;
  };
  // With status 0 the size must equal 20 + 4 * count: 33 handles need 152 bytes, two need 28, one
  // needs 24. A reply above 148 bytes fails in the exchange even though its count and size agree.
  // With an error status the count is not looked at, so 99 does no harm.
  const Case kCases[] = {
      {"33 handles claimed in 148 bytes", ReplyBuilder(kEnumerate, 148).U32(16, 33),
       kStatusMalformed},
      {"one handle short", ReplyBuilder(kEnumerate, 24).U32(16, 2), kStatusMalformed},
      {"one byte long", ReplyBuilder(kEnumerate, 25).U32(16, 1), kStatusMalformed},
      {"count field missing", ReplyBuilder(kEnumerate, 16), kStatusMalformed},
      {"above capacity", ReplyBuilder(kEnumerate, 152).U32(16, 33), kStatusExchangeFailed},
      {"error status with a body", ReplyBuilder(kEnumerate, 148, 5).U32(16, 99), kStatusSuccess},
      {"error status alone", ReplyBuilder(kEnumerate, 16, 5), kStatusSuccess},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture f(Row::EnumerateHashHandles);
    // Stored first, so that a refusal can be told from an overwrite: the one-handle text must
    // still be there afterwards.
    ASSERT_EQ(f.Run(Handles({1})), kStatusSuccess);
    EXPECT_EQ(f.Run(c.reply), c.status);
    if (c.status == kStatusSuccess) {
      EXPECT_EQ(f.Text(), "Status = 5\n");
      EXPECT_EQ(f.command->GetResponseLength(), c.reply.size());
    } else {
      EXPECT_EQ(f.Text(), "Status = 0\nHandles = 1\n");
    }
  }
}

// The fixed part takes 91 bytes: two flags at 16 and 20, the hash at 24 to 87, the algorithm at 88
// and the name length at 89. The name follows without a terminator, so "abcd" makes a 95-byte
// reply.
ReplyBuilder Entry(uint8_t algorithm, const std::string& name, uint32_t isDefault = 1,
                   uint32_t isActive = 0) {
  ReplyBuilder b(kEntry, 91 + static_cast<uint32_t>(name.size()));
  b.U32(16, isDefault).U32(20, isActive).U8(88, algorithm);
  b.U16(89, static_cast<uint16_t>(name.size()));
  for (uint32_t i = 0; i < 64; ++i) b.U8(24 + i, static_cast<uint8_t>(0xC0 + i));
  b.Raw(91, Bytes(name.begin(), name.end()));
  return b;
}

// Entry() fills the whole 64-byte hash field with c0 to ff: the text shows as much of it as
// the algorithm's digest takes.
TEST(GetCertificateHashEntry, HashAlgorithms) {
  struct Case {
    uint8_t algorithm;
    const char* name;
    const char* hash;
  };
  const Case kCases[] = {
      {0, "MD5", "c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 ca cb cc cd ce cf"},
      {1, "SHA1", "c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 ca cb cc cd ce cf d0 d1 d2 d3"},
      {2, "SHA256",
       "c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 ca cb cc cd ce cf "
       "d0 d1 d2 d3 d4 d5 d6 d7 d8 d9 da db dc dd de df"},
      {3, "SHA512",
       "c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 ca cb cc cd ce cf "
       "d0 d1 d2 d3 d4 d5 d6 d7 d8 d9 da db dc dd de df "
       "e0 e1 e2 e3 e4 e5 e6 e7 e8 e9 ea eb ec ed ee ef "
       "f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff"},
      {4, "Undefined Value (4)", ""},
      {255, "Undefined Value (255)", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture f(Row::GetCertificateHashEntry);
    // The flag value 2 must read as True, so the text may not compare it with 1.
    ASSERT_EQ(f.Run(Entry(c.algorithm, "Root CA", 2, 0)), kStatusSuccess);
    EXPECT_EQ(f.Text(), std::string("Status = 0\nIsDefault = True\nIsActive = False\n") +
                            "CertificateHash = " + c.hash + "\nHashAlgorithm = " + c.name +
                            "\nName = Root CA\n");
  }
}

TEST(GetCertificateHashEntry, Parameter) {
  Fixture f(Row::GetCertificateHashEntry);
  const Bytes ok = Entry(0, "x");
  const uint8_t allOnes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  // Without a parameter the request still carries four bytes, a handle of 0.
  ASSERT_EQ(f.Run(ok), kStatusSuccess);
  ASSERT_EQ(f.Run(ok, allOnes, 4), kStatusSuccess);
  ASSERT_EQ(f.transport.requests().size(), 2u);
  EXPECT_EQ(f.transport.requests()[0], test::FromHex("0101 0000 2d000004 04000000 00000000"));
  EXPECT_EQ(f.transport.requests()[1], test::FromHex("0101 0000 2d000004 04000000 ffffffff"));

  const std::string before = f.Text();
  // With a pointer given, a size other than 4 is refused before anything is sent, so the request
  // count stays at 2.
  for (const uint32_t size : {0u, 2u, 8u}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(f.command->Execute(allOnes, size), kStatusBadArgument);
  }
  EXPECT_EQ(f.transport.requests().size(), 2u);
  EXPECT_EQ(f.Text(), before);
}

TEST(GetCertificateHashEntry, Names) {
  Fixture f(Row::GetCertificateHashEntry);
  const std::string longest(256, 'n');
  ASSERT_EQ(f.Run(Entry(1, longest)), kStatusSuccess);
  EXPECT_EQ(f.command->GetResponseLength(), 347u);
  const std::string shown = f.Text();
  EXPECT_NE(shown.find("\nName = " + longest + "\n"), std::string::npos);

  // The length 5 matches the bytes sent, so the reply is accepted, but the text ends at the zero
  // byte.
  ASSERT_EQ(f.Run(Entry(1, std::string("ab\0cd", 5))), kStatusSuccess);
  EXPECT_NE(f.Text().find("\nName = ab\n"), std::string::npos);
  ASSERT_EQ(f.Run(Entry(1, "")), kStatusSuccess);
  EXPECT_NE(f.Text().find("\nName = \n"), std::string::npos);

  struct Case {
    const char* name;
    Bytes reply;
  };
  // Size and name length must agree exactly. "abcd" makes 95 bytes, while a length of 5 needs 96
  // and a length of 3 needs 94; 257 would need 348. At 90 bytes only half of the length field at
  // 89 is there.
  const Case kRefused[] = {
      {"name length 257 in 347 bytes", Entry(1, longest).U16(89, 257)},
      {"one character short", Entry(1, "abcd").U16(89, 5)},
      {"one byte long", Entry(1, "abcd").U16(89, 3)},
      {"name length missing", ReplyBuilder(kEntry, 90)},
  };
  ASSERT_EQ(f.Run(Entry(1, "kept")), kStatusSuccess);
  const std::string kept = f.Text();
  for (const Case& c : kRefused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f.Run(c.reply), kStatusMalformed);
    EXPECT_EQ(f.Text(), kept);
  }

  // An error status needs no entry behind it, and it replaces the stored result.
  ASSERT_EQ(f.Run(ReplyBuilder(kEntry, 16, 9)), kStatusSuccess);
  EXPECT_EQ(f.Text(), "Status = 9\n");
}

}  // namespace
}  // namespace vesk
