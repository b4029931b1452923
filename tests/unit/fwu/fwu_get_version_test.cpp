#include <gtest/gtest.h>

#include "fwu/fwu_commands.h"
#include "protocol/status.h"
#include "protocol/wire.h"
#include "tests/support/scripted_transport.h"

namespace vesk {
namespace {

using test::Bytes;

// A reply in one of the three layouts with distinct values in every field.
Bytes Reply52() {
  Bytes b(52, 0);
  StoreU32(&b[0], 1);
  StoreU32(&b[8], 11);   // SKU
  StoreU32(&b[12], 12);  // SBX
  StoreU32(&b[16], 13);  // NBX
  StoreU32(&b[20], 14);  // vendor
  StoreU32(&b[24], 15);  // last update
  StoreU32(&b[28], 16);  // hardware SKU
  const uint16_t code[] = {6, 0, 3, 1120};
  const uint16_t fw[] = {65535, 1, 2, 0};
  for (int i = 0; i < 4; ++i) StoreU16(&b[32 + 2 * i], code[i]);
  for (int i = 0; i < 4; ++i) StoreU16(&b[40 + 2 * i], fw[i]);
  StoreU16(&b[48], 7);
  StoreU16(&b[50], 0xBEEF);
  return b;
}

Bytes Reply48() {
  // The 52-byte reply without the NBX version at 16 to 19.
  const Bytes r = Reply52();
  Bytes b(48, 0);
  for (size_t i = 0; i < 48; ++i) b[i] = r[i < 16 ? i : i + 4];
  return b;
}

Bytes Reply47(uint32_t status) {
  const Bytes r = Reply52();
  Bytes b(47, 0);
  b[0] = 1;
  StoreU32(&b[1], status);
  std::copy(r.begin() + 8, r.begin() + 24, b.begin() + 5);    // SKU, SBX, NBX, vendor
  std::copy(r.begin() + 32, r.begin() + 50, b.begin() + 21);  // versions, interfaces
  StoreU32(&b[39], 15);
  StoreU16(&b[43], 0xBEEF);
  b[45] = 0xFF;
  b[46] = 0xFF;
  return b;
}

std::string Text(uint32_t nbx, uint32_t hwSku) {
  return "Status = 0\nSku = 11\nSBXVer = 12\nNBXVer = " + std::to_string(nbx) +
         "\nVendor = 14\nLastFwUpdateStatus = 15\nHwSku = " + std::to_string(hwSku) +
         "\nCodeVersion = 6.0.3.1120\nFWVersion = 65535.1.2.0\nEnabledUpdateInterfaces = 7\n";
}

TEST(FwuGetVersion, ThreeLayoutsBecomeOneRecord) {
  struct Case {
    const char* name;
    Bytes reply;
    std::string text;
  };
  const Case cases[] = {
      {"52 bytes", Reply52(), Text(13, 16)},
      {"48 bytes without NBX", Reply48(), Text(0, 16)},
      {"47 bytes without hardware SKU", Reply47(0), Text(13, 0)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    test::CommandFixture f(Row::FwuGetVersion);
    f.transport.QueueReply(k.reply);
    ASSERT_EQ(f.command->Execute(nullptr, 0), kStatusSuccess);
    EXPECT_EQ(f.command->GetResponseText(), k.text);
    EXPECT_EQ(f.command->GetResponseLength(), 52u);
    EXPECT_EQ(f.transport.requests().at(0), Bytes(4, 0));
    Bytes raw(52);
    f.command->GetResponseBuffer(raw.data(), 52);
    EXPECT_EQ(LoadU16(&raw[50]), 0xBEEF);
  }
  EXPECT_EQ(FwuGetVersion(nullptr).GetCommandCode(), 0x10000000u);
}

TEST(FwuGetVersion, ShortLayoutKeepsTheFirstFourReplyBytes) {
  test::CommandFixture f(Row::FwuGetVersion);
  f.transport.QueueReply(Reply47(0x00030201));
  ASSERT_EQ(f.command->Execute(nullptr, 0), kStatusSuccess);
  EXPECT_EQ(f.command->GetResponseText(), "Status = 197121\n");
  Bytes raw(52);
  f.command->GetResponseBuffer(raw.data(), 52);
  EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 8), test::FromHex("01 01 02 03 01 02 03 00"));
}

TEST(FwuGetVersion, RefusedReplies) {
  Bytes badWord = Reply52();
  badWord[0] = 2;
  Bytes badByte = Reply47(0);
  badByte[0] = 0;
  const Bytes cases[] = {badWord, badByte, Bytes(49, 1), Bytes(50, 1), Bytes(51, 1), Bytes(4, 1)};
  for (const Bytes& reply : cases) {
    test::CommandFixture f(Row::FwuGetVersion);
    f.transport.QueueReply(Reply52());
    ASSERT_EQ(f.command->Execute(nullptr, 0), kStatusSuccess);
    f.transport.QueueReply(reply);
    EXPECT_EQ(f.command->Execute(nullptr, 0), kStatusFailure) << reply.size();
    EXPECT_EQ(f.command->GetResponseText(), Text(13, 16));
  }
}

}  // namespace
}  // namespace vesk
