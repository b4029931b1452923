/*
 * Checks how four host commands build their requests and turn replies into text, a stored raw copy
 * and a result tree. A fixture holds one command and a scripted transport: Run queues a reply and
 * executes the command, then Text and Raw read what was kept. Results stay in the command between
 * runs, so a refused reply must leave the previous ones in place. Several tests rely on this and
 * need a good run before the bad one.
 */
#include <gtest/gtest.h>

#include <cstring>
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

using Fixture = test::CommandFixture;

constexpr uint32_t kAccount = 0x04000067;
constexpr uint32_t kCodeVersions = 0x0400001A;
constexpr uint32_t kOrvState = 0x01000001;

// The user name occupies 33 bytes from offset 16 and the password 33 bytes from offset 49, each
// with its zero byte included.
ReplyBuilder Account(const char* user, const char* password, uint32_t status = 0) {
  ReplyBuilder b(kAccount, 84, status);
  b.Text(16, user).Text(49, password);
  return b;
}

TEST(LocalSystemAccount, RequestAndMaskedPassword) {
  Fixture f(Row::GetLocalSystemAccount);
  ASSERT_EQ(f.Run(Account("admin", "s3cret")), kStatusSuccess);
  // The mask has eight asterisks for a six-character password, so it does not give the length
  // away.
  EXPECT_EQ(f.Text(), "Status = 0\nUsername = admin\nPassword = ********\n");
  // The raw record keeps the real password for callers that must log in.
  const Bytes raw = f.Raw();
  ASSERT_EQ(raw.size(), 84u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&raw[49])), "s3cret");
  // The length field 0x28 announces 40 bytes, all zero, behind the 12-byte header, which makes 52.
  Bytes expected(52, 0);
  std::memcpy(expected.data(), test::FromHex("0101000067000004 28000000").data(), 12);
  EXPECT_EQ(f.transport.requests().at(0), expected);

  ASSERT_EQ(f.Run(Account("guest", "")), kStatusSuccess);
  // An empty password is shown as empty, not masked, so a reader can tell that none is set.
  EXPECT_EQ(f.Text(), "Status = 0\nUsername = guest\nPassword = \n");
}

TEST(LocalSystemAccount, AUserNameCannotForgeALine) {
  Fixture f(Row::GetLocalSystemAccount);
  ASSERT_EQ(f.Run(Account("admin\nPassword = hunter2", "s3cret")), kStatusSuccess);
  // The line break inside the name comes out as a backslash and an n. The text keeps its three
  // lines and a parser finds just one password line.
  EXPECT_EQ(f.Text(), "Status = 0\nUsername = admin\\nPassword = hunter2\nPassword = ********\n");
}

TEST(LocalSystemAccount, UnterminatedFields) {
  Fixture f(Row::GetLocalSystemAccount);
  ASSERT_EQ(f.Run(Account("admin", "pw")), kStatusSuccess);
  // 33 characters fill a field to its last byte and leave no place for the zero byte.
  const std::string full(33, 'x');
  EXPECT_EQ(f.Run(Account("admin", full.c_str())), kStatusMalformed);
  EXPECT_EQ(f.Run(Account(full.c_str(), "pw")), kStatusMalformed);
  // Both refused replies leave the text of the first run in place.
  EXPECT_EQ(f.Text(), "Status = 0\nUsername = admin\nPassword = ********\n");
  // With an error status the fields are not looked at.
  ASSERT_EQ(f.Run(Account("admin", full.c_str(), 4)), kStatusSuccess);
  EXPECT_EQ(f.Text(), "Status = 4\n");
}

// An entry takes 44 bytes: a two-byte name length, 20 bytes of name, a two-byte value length and
// 20 bytes of value. The entries start at offset 85, so two of them end at 85 + 88 = 173.
ReplyBuilder CodeVersions(const char* bios,
                          std::initializer_list<std::pair<const char*, const char*>> entries) {
  const uint32_t n = static_cast<uint32_t>(entries.size());
  ReplyBuilder b(kCodeVersions, 85 + 44 * n);
  b.Text(16, bios).U32(81, n);
  uint32_t at = 85;
  for (const auto& e : entries) {
    b.U16(at, static_cast<uint16_t>(std::strlen(e.first))).Text(at + 2, e.first);
    b.U16(at + 22, static_cast<uint16_t>(std::strlen(e.second))).Text(at + 24, e.second);
    at += 44;
  }
  return b;
}

TEST(CodeVersions, EntriesAndBiosText) {
  Fixture f(Row::GetCodeVersions);
  ASSERT_EQ(f.Run(CodeVersions("BIOS 1.2", {{"ORV", "6.0.3.1120"}, {"ORVApps", "6.0.3"}})),
            kStatusSuccess);
  EXPECT_EQ(f.Text(),
            "Status = 0\nBiosVersion = BIOS 1.2\nVersions:\n\tORV = 6.0.3.1120\n"
            "\tORVApps = 6.0.3\n");

  // A BIOS field without a zero byte is cut at 64 characters, in the stored copy too.
  const std::string longBios(65, 'B');
  ASSERT_EQ(f.Run(CodeVersions(longBios.c_str(), {})), kStatusSuccess);
  EXPECT_EQ(f.Text(), "Status = 0\nBiosVersion = " + std::string(64, 'B') + "\nVersions = \n");
  EXPECT_EQ(f.Raw().at(80), 0);
  EXPECT_EQ(f.Raw().size(), 85u);

  // An entry's name is the firmware's too: a tab in front would move it a level deeper.
  ASSERT_EQ(f.Run(CodeVersions("BIOS", {{"\tORV", "6.0\r\n"}})), kStatusSuccess);
  EXPECT_EQ(f.Text(), "Status = 0\nBiosVersion = BIOS\nVersions:\n\t\\tORV = 6.0\\r\\n\n");
}

TEST(CodeVersions, TenEntriesFillTheCapacity) {
  Fixture f(Row::GetCodeVersions);
  ReplyBuilder b(kCodeVersions, 525);
  // Ten entries end at 85 + 440 = 525, the largest reply built here.
  b.U32(81, 10);
  for (uint32_t i = 0; i < 10; ++i) b.U16(85 + 44 * i, 1).Text(87 + 44 * i, "n");
  ASSERT_EQ(f.Run(b), kStatusSuccess);
  // Child 2 is the version list, after the status and the BIOS text.
  EXPECT_EQ(f.command->GetResult().child(2).childCount(), 10);
}

TEST(InterfaceVersion, FixedSixteenBytes) {
  Fixture f(Row::GetInterfaceVersion);
  // The version numbers are the first two bytes of the header itself, so this reply has no body
  // beyond the status.
  ASSERT_EQ(f.Run(ReplyBuilder(0x04000000, 16).U8(0, 3).U8(1, 7)), kStatusSuccess);
  EXPECT_EQ(f.Text(), "Status = 0\nVersion = 3.7\n");
  EXPECT_EQ(f.Raw(), test::FromHex("03 07 00 00 00 00 80 04 04 00 00 00 00 00 00 00"));
  // Too long and too short fail differently: 20 bytes exceed what the command can receive and fail
  // the exchange, while 12 bytes arrive but lack the status.
  EXPECT_EQ(f.Run(ReplyBuilder(0x04000000, 20)), kStatusExchangeFailed);
  EXPECT_EQ(f.Run(ReplyBuilder(0x04000000, 12)), kStatusMalformed);
  EXPECT_EQ(f.Text(), "Status = 0\nVersion = 3.7\n");
}

TEST(OrvState, Parameter) {
  Fixture f(Row::GetOrvState);
  const Bytes ok = ReplyBuilder(kOrvState, 36);
  ASSERT_EQ(f.Run(ok), kStatusSuccess);
  // Without a parameter the body is a default identifier of 16 bytes, fifteen zeros and a final
  // 01.
  Bytes expected = test::FromHex("0101000001000001 10000000");
  const Bytes id = test::FromHex("00000000000000000000000000000001");
  expected.insert(expected.end(), id.begin(), id.end());
  EXPECT_EQ(f.transport.requests().at(0), expected);

  uint8_t parameter[16];
  for (uint8_t i = 0; i < 16; ++i) parameter[i] = static_cast<uint8_t>(0xA0 + i);
  ASSERT_EQ(f.Run(ok, parameter, 16), kStatusSuccess);
  // The caller's identifier follows the 12-byte header unchanged.
  EXPECT_EQ(Bytes(f.transport.requests().at(1).begin() + 12, f.transport.requests().at(1).end()),
            Bytes(parameter, parameter + 16));

  f.transport.QueueReply(ok);
  EXPECT_EQ(f.command->Execute(parameter, 15), kStatusBadArgument);
  // The count is still two, so a parameter of the wrong size is refused before anything is sent.
  EXPECT_EQ(f.transport.requests().size(), 2u);
  // No pointer takes the default identifier whatever the size says.
  f.transport.QueueReply(ok);
  EXPECT_EQ(f.command->Execute(nullptr, 15), kStatusSuccess);
  EXPECT_EQ(f.transport.requests().at(2), expected);
}

TEST(OrvState, StateData) {
  Fixture f(Row::GetOrvState);
  ReplyBuilder two(kOrvState, 38);
  // The identifier is printed in byte order, with no swapping of its groups: byte 16 is the
  // leading ab and byte 31 the closing 01.
  two.U8(16, 0xAB).U8(31, 0x01).U32(32, 2).U8(36, 1).U8(37, 200);
  ASSERT_EQ(f.Run(two), kStatusSuccess);
  EXPECT_EQ(f.Text(),
            "Status = 0\nStateDataIdentifier = ab000000-0000-0000-0000-000000000001\n"
            "StateData:\n\tLinkStatus = 1\n\tHwSku = 200\n");
  ASSERT_EQ(f.Run(ReplyBuilder(kOrvState, 36)), kStatusSuccess);
  EXPECT_EQ(f.Text(),
            "Status = 0\nStateDataIdentifier = 00000000-0000-0000-0000-000000000000\n"
            "StateData = \n");
  // The length must match the count exactly. Six state bytes would need 42 bytes, one more than
  // sent; below, a count of one needs 37 and gets 38.
  EXPECT_EQ(f.Run(ReplyBuilder(kOrvState, 41).U32(32, 6)), kStatusMalformed);
  EXPECT_EQ(f.Run(ReplyBuilder(kOrvState, 38).U32(32, 1)), kStatusMalformed);
  // With an error status, 20 bytes are enough, although a successful reply needs at least 36.
  ASSERT_EQ(f.Run(ReplyBuilder(kOrvState, 20, 9)), kStatusSuccess);
  EXPECT_EQ(f.Text(), "Status = 9\n");
}

}  // namespace
}  // namespace vesk
