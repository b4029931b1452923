// The exported functions end to end, on simulated devices whose replies the tests state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <VeskCommands.h>

#include "framework/vesk_command.h"
#include "protocol/catalogue.h"
#include "protocol/wire.h"
#include "sim/clock.h"
#include "tests/harness/process_state.h"
#include "tests/support/request_log.h"
#include "tests/support/served_device.h"
#include "tests/support/sim_profiles.h"
#include "tests/support/test_env.h"

namespace vesk {
namespace {

using test::Bytes;
using test::ClientJson;
using test::DeviceJson;
using test::ReplyBuilder;
using test::RequestPrefix;
using test::Rule;

constexpr uint32_t kAccount = 0x04000067;
constexpr uint32_t kCodeVersions = 0x0400001A;
constexpr uint32_t kInterfaceVersion = 0x04000000;
constexpr uint32_t kOrvState = 0x01000001;
constexpr uint32_t kFwu = 0x10000000;

// The exports on a served device; the requests the device saw are in its log.
class Api : public ::testing::Test {
 protected:
  // The exports take no handle, so what they keep belongs to the process. Resetting on both sides
  // stops a test that fails halfway from passing its state to the next one.
  void SetUp() override { test::ResetProcessState(); }
  void TearDown() override { test::ResetProcessState(); }

  std::vector<std::string> Requests(const char* guid) const { return log_.Requests(guid); }

 private:
  test::RequestLog log_;
};

using test::Firmware6;
using test::InvokeText;

// Round 0 meets the exports before any init, round 1 after a full init and deinit. The same
// expectations serve both, so a deinit must lead back to the starting state.
TEST_F(Api, EveryExportBeforeInitAndAfterDeInit) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The filler values show which outputs a call leaves alone, which a zeroed buffer could not.
    uint32_t codes[4] = {9, 9, 9, 9};
    uint32_t types[4] = {9, 9, 9, 9};
    char name[16];
    std::memset(name, 'x', sizeof(name));
    uint8_t raw[8];
    std::memset(raw, 0xEE, sizeof(raw));
    uint32_t received = 5;
    uint8_t request[12] = {};
    EXPECT_EQ(VeskCommandGetNumOfSupportedCommands(), 0u);
    // With nothing registered the listing succeeds and writes nothing: the first code is still 9.
    EXPECT_EQ(VeskCommandGetAllCommands(codes, types, 4), 0u);
    EXPECT_EQ(codes[0], 9u);
    // A name lookup without a registry gives 36, as for an unknown code, whereas the invoke calls
    // below give 2.
    EXPECT_EQ(VeskCommandGetCommandName(kAccount, name, sizeof(name)), 36u);
    EXPECT_EQ(name[0], 'x');
    EXPECT_EQ(VeskCommandInvoke(kAccount, name, sizeof(name)), 2u);
    EXPECT_EQ(VeskCommandInvokeParam(kOrvState, name, sizeof(name), nullptr, 0), 2u);
    EXPECT_EQ(VeskCommandInvokeBuffer(request, 12, raw, sizeof(raw), &received), 2u);
    EXPECT_EQ(received, 5u);
    EXPECT_EQ(raw[0], 0xEE);
    // This export differs from the others here: it fails with 36 but still clears the caller's
    // buffer, so all eight 0xEE bytes become 0.
    EXPECT_EQ(VeskCommandGetResponseBuffer(kAccount, raw, sizeof(raw)), 36u);
    EXPECT_EQ(Bytes(raw, raw + 8), Bytes(8, 0));
    EXPECT_EQ(VeskCommandGetResponseBufferSize(kAccount), 0u);
    EXPECT_EQ(VeskCommandDeInit(), 0u);
    {
      // The deinit runs while the device is still served; the device goes away at the closing
      // brace, before the next round begins.
      test::ServedDevice device(Firmware6({}));
      ASSERT_EQ(VeskCommandInit(), 0u);
      ASSERT_EQ(VeskCommandDeInit(), 0u);
    }
  }
}

TEST_F(Api, NoDevice) {
  test::ServedDevice device{std::shared_ptr<sim::Device>()};
  EXPECT_EQ(VeskCommandInit(), 1u);
  EXPECT_EQ(VeskCommandGetNumOfSupportedCommands(), 0u);
  // InvokeText returns the text on success and "status N" on failure, so one string comparison
  // covers both.
  EXPECT_EQ(InvokeText(kInterfaceVersion), "status 2");
  struct Single {
    uint32_t (*call)(uint8_t*);
    uint32_t size;
  };
  // The sizes are what each export writes to its bare pointer, as it takes no length. A caller
  // must supply at least that much, for example 525 bytes for the code versions.
  const Single singles[] = {{GetLocalSystemAccountC, 84},
                            {GetCodeVersionsC, 525},
                            {GetInterfaceVersionC, 16},
                            {FwuGetVersionC, 52}};
  for (const Single& s : singles) {
    // Four extra bytes stand behind the documented size, so a write that runs over is seen. On
    // failure the whole documented size is cleared, not left as it was.
    Bytes buffer(s.size + 4, 0xEE);
    EXPECT_EQ(s.call(buffer.data()), 1u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + s.size), Bytes(s.size, 0));
    EXPECT_EQ(buffer[s.size], 0xEE);  // nothing past the documented size
  }
  // A null pointer must survive the clearing step on the failure path as well.
  EXPECT_EQ(GetInterfaceVersionC(nullptr), 1u);
}

TEST_F(Api, CatalogueListing) {
  test::ServedDevice device(Firmware6({}));
  ASSERT_EQ(VeskCommandInit(), 0u);
  // The listing follows the catalogue's order, so index i in the output is compared directly with
  // row i.
  ASSERT_EQ(VeskCommandGetNumOfSupportedCommands(), kCatalogueSize);
  uint32_t codes[kCatalogueSize + 1] = {};
  uint32_t types[kCatalogueSize + 1] = {};
  EXPECT_EQ(VeskCommandGetAllCommands(codes, types, kCatalogueSize), 0u);
  for (uint32_t i = 0; i < kCatalogueSize; ++i) {
    EXPECT_EQ(codes[i], kCatalogue[i].code) << i;
    EXPECT_EQ(types[i], kCatalogue[i].type) << i;
    char name[64];
    ASSERT_EQ(VeskCommandGetCommandName(codes[i], name, sizeof(name)), 0u);
    EXPECT_STREQ(name, kCatalogue[i].name);
  }
  uint32_t five[kCatalogueSize];
  uint32_t fiveTypes[kCatalogueSize];
  // With room for five, entries 0 to 4 are written and index 5 keeps its 0xABCD. The call returns
  // 0, so a short listing is not reported as an error.
  std::fill(five, five + kCatalogueSize, 0xABCDu);
  EXPECT_EQ(VeskCommandGetAllCommands(five, fiveTypes, 5), 0u);
  EXPECT_EQ(five[4], kCatalogue[4].code);
  EXPECT_EQ(five[5], 0xABCDu);
  // A null array is refused only when there is something to write: a capacity of 5 gives 36, a
  // capacity of 0 gives 0.
  EXPECT_EQ(VeskCommandGetAllCommands(nullptr, types, 5), 36u);
  EXPECT_EQ(VeskCommandGetAllCommands(nullptr, nullptr, 0), 0u);
}

TEST_F(Api, NamesWithAndWithoutRoom) {
  test::ServedDevice device(Firmware6({}));
  ASSERT_EQ(VeskCommandInit(), 0u);
  // The name ends in a space that belongs to it: 11 characters plus the zero byte make exactly 12.
  char twelve[12];
  std::memset(twelve, 'x', sizeof(twelve));
  ASSERT_EQ(VeskCommandGetCommandName(0x0400003B, twelve, 12), 0u);
  EXPECT_EQ(std::string(twelve, 12), std::string("CFG_GetPID \0", 12));
  char eleven[11];
  std::memset(eleven, 'x', sizeof(eleven));
  // One byte too few returns 0 and leaves the buffer untouched, with no truncated name. A caller
  // cannot take 0 as proof that a name was copied.
  EXPECT_EQ(VeskCommandGetCommandName(0x0400003B, eleven, 11), 0u);
  EXPECT_EQ(std::string(eleven, 11), std::string(11, 'x'));
  EXPECT_EQ(VeskCommandGetCommandName(0x0400003B, nullptr, 12), 36u);
  EXPECT_EQ(VeskCommandGetCommandName(0x12345678, twelve, 12), 36u);
}

TEST_F(Api, OnlyTheFirmwareUpdateClient) {
  test::ServedDevice device(
      DeviceJson({ClientJson(test::kFwuGuidText, {{"", test::FwuVersionReply(6, 0, 3, 1)}})}));
  // Init succeeds when only the firmware-update client is there, and the registry then holds its
  // single command.
  ASSERT_EQ(VeskCommandInit(), 0u);
  ASSERT_EQ(VeskCommandGetNumOfSupportedCommands(), 1u);
  uint32_t code = 0;
  uint32_t type = 9;
  VeskCommandGetAllCommands(&code, &type, 1);
  EXPECT_EQ(code, kFwu);
  EXPECT_EQ(type, 0u);
  // The raw pass-through then goes to the firmware-update client.
  uint8_t request[4] = {};
  uint8_t reply[64];
  uint32_t received = 0;
  EXPECT_EQ(VeskCommandInvokeBuffer(request, 4, reply, sizeof(reply), &received), 0u);
  // 52 is the full length of the version reply, which fits in the 64-byte buffer.
  EXPECT_EQ(received, 52u);
}

TEST_F(Api, TextCopyRule) {
  test::ServedDevice device(
      Firmware6({{RequestPrefix(kInterfaceVersion), ReplyBuilder(kInterfaceVersion, 16)}}));
  ASSERT_EQ(VeskCommandInit(), 0u);
  const std::string text = "Status = 0\nVersion = 1.1\n";
  // The text has 25 characters, so the sizes tried below are 25, 26 and 28 bytes.
  const uint32_t n = static_cast<uint32_t>(text.size());
  std::string exact(n, 'x');
  // Without room for the zero byte the call returns 1 and copies nothing at all. A too small text
  // buffer is therefore reported, unlike a too small name buffer.
  EXPECT_EQ(VeskCommandInvoke(kInterfaceVersion, &exact[0], n), 1u);
  EXPECT_EQ(exact, std::string(n, 'x'));
  std::string justFits(n + 1, 'x');
  EXPECT_EQ(VeskCommandInvoke(kInterfaceVersion, &justFits[0], n + 1), 0u);
  EXPECT_EQ(justFits, text + '\0');
  // The space after the text is filled with zeros up to the given size: 28 bytes hold 25
  // characters and three zeros.
  std::string roomy(n + 3, 'x');
  EXPECT_EQ(VeskCommandInvoke(kInterfaceVersion, &roomy[0], n + 3), 0u);
  EXPECT_EQ(roomy, text + std::string(3, '\0'));
  EXPECT_EQ(VeskCommandInvoke(kInterfaceVersion, nullptr, n + 3), 36u);
  // The command ran even when its text did not fit.
  EXPECT_EQ(VeskCommandGetResponseBufferSize(kInterfaceVersion), 16u);
}

TEST_F(Api, RawResponseBuffer) {
  test::ServedDevice device(Firmware6(
      {{RequestPrefix(kInterfaceVersion), ReplyBuilder(kInterfaceVersion, 16, 0x44332211)}}));
  ASSERT_EQ(VeskCommandInit(), 0u);
  // Before the first invoke a command has no stored reply, so its size is 0.
  EXPECT_EQ(VeskCommandGetResponseBufferSize(kInterfaceVersion), 0u);
  // The status is 0x44332211, which is 1144201745 in decimal. Its four distinct bytes make the
  // byte order visible in the raw copies below.
  ASSERT_EQ(InvokeText(kInterfaceVersion), "Status = 1144201745\n");
  uint8_t small[14];
  // A buffer shorter than the reply takes the first 14 of 16 bytes and still gets 0. The status
  // starts at offset 12 with its low byte first, so 0x11 and 0x22 are the last two copied.
  EXPECT_EQ(VeskCommandGetResponseBuffer(kInterfaceVersion, small, sizeof(small)), 0u);
  EXPECT_EQ(small[12], 0x11);
  EXPECT_EQ(small[13], 0x22);
  uint8_t large[20];
  std::memset(large, 0xEE, sizeof(large));
  // A longer buffer receives all 16 bytes and zeros for the remaining four.
  EXPECT_EQ(VeskCommandGetResponseBuffer(kInterfaceVersion, large, sizeof(large)), 0u);
  EXPECT_EQ(large[15], 0x44);
  EXPECT_EQ(Bytes(large + 16, large + 20), Bytes(4, 0));
  EXPECT_EQ(VeskCommandGetResponseBuffer(kInterfaceVersion, nullptr, 4), 36u);
}

TEST_F(Api, CommandsOfTheFirstFamily) {
  ReplyBuilder account(kAccount, 84);
  account.Text(16, "admin").Text(49, "pw");
  // The count of state bytes sits at offset 32 and the bytes start at 36, so one byte makes 37.
  // The second rule for this command keeps 37 bytes but announces three, which would need 39; it
  // answers once the first rule is used up.
  ReplyBuilder orv(kOrvState, 37);
  orv.U32(32, 1).U8(36, 5);
  test::ServedDevice device(Firmware6({
      {RequestPrefix(kAccount), account},
      {RequestPrefix(kCodeVersions), test::CodeVersionsReply({{"ORV", "6.0.3.1120"}})},
      {RequestPrefix(kInterfaceVersion), ReplyBuilder(kInterfaceVersion, 16, 7)},
      {RequestPrefix(kOrvState), orv, 1},
      {RequestPrefix(kOrvState), ReplyBuilder(kOrvState, 37).U32(32, 3)},
  }));
  ASSERT_EQ(VeskCommandInit(), 0u);
  EXPECT_EQ(InvokeText(kAccount), "Status = 0\nUsername = admin\nPassword = ********\n");
  EXPECT_EQ(InvokeText(kCodeVersions),
            "Status = 0\nBiosVersion = BIOS\nVersions:\n\tORV = 6.0.3.1120\n");
  // A non-zero device status ends the text after its first line, while the call itself succeeds.
  EXPECT_EQ(InvokeText(kInterfaceVersion), "Status = 7\n");
  const std::string orvText =
      "Status = 0\nStateDataIdentifier = 00000000-0000-0000-0000-000000000000\n"
      "StateData:\n\tLinkStatus = 5\n";
  EXPECT_EQ(InvokeText(kOrvState), orvText);

  // A bad parameter sends nothing; a refused reply keeps the previous result.
  char buffer[256];
  const uint8_t id[16] = {};
  const size_t before = Requests(test::kXoltGuidText).size();
  // The identifier must be 16 bytes. With 15 the call stops before the exchange, which the
  // unchanged request count shows.
  EXPECT_EQ(VeskCommandInvokeParam(kOrvState, buffer, sizeof(buffer), id, 15), 36u);
  EXPECT_EQ(Requests(test::kXoltGuidText).size(), before);
  // This call reaches the device and gets the inconsistent second reply. It returns 30, and the
  // stored 37 bytes still come from the earlier good reply.
  EXPECT_EQ(VeskCommandInvokeParam(kOrvState, buffer, sizeof(buffer), id, 16), 30u);
  EXPECT_EQ(VeskCommandGetResponseBufferSize(kOrvState), 37u);
  // A parameter for a command without one changes nothing.
  EXPECT_EQ(VeskCommandInvokeParam(kInterfaceVersion, buffer, sizeof(buffer), id, 3), 0u);
  EXPECT_STREQ(buffer, "Status = 7\n");
}

TEST_F(Api, InvokeBufferPassesMessagesThrough) {
  test::ServedDevice device(
      Firmware6({{RequestPrefix(kInterfaceVersion), ReplyBuilder(kInterfaceVersion, 16)}}));
  ASSERT_EQ(VeskCommandInit(), 0u);
  uint8_t request[12] = {1, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0};
  uint8_t reply[32];
  std::memset(reply, 0xEE, sizeof(reply));
  uint32_t received = 0;
  ASSERT_EQ(VeskCommandInvokeBuffer(request, 12, reply, sizeof(reply), &received), 0u);
  EXPECT_EQ(received, 16u);
  EXPECT_EQ(reply[6], 0x80);
  EXPECT_EQ(Bytes(reply + 16, reply + 32), Bytes(16, 0));
  // Entry 0's own result is not touched.
  EXPECT_EQ(VeskCommandGetResponseBufferSize(kAccount), 0u);
  EXPECT_EQ(VeskCommandInvokeBuffer(request, 12, reply, 8, &received), 2068u);
  EXPECT_EQ(VeskCommandInvokeBuffer(nullptr, 12, reply, 8, &received), 36u);
  EXPECT_EQ(VeskCommandInvokeBuffer(request, 12, reply, 8, nullptr), 36u);

  // A message of no bytes asks nothing: the connection closes at once, the read after it
  // fails on the closed device (its -1 as the count), and so does the next raw exchange,
  // which never reconnects.
  ASSERT_EQ(VeskCommandInvokeBuffer(request, 12, reply, sizeof(reply), &received), 0u);
  const uint64_t before = sim::SimClock().NowMs();
  EXPECT_EQ(VeskCommandInvokeBuffer(request, 0, reply, sizeof(reply), &received), 2068u);
  EXPECT_EQ(received, 0xFFFFFFFFu);
  EXPECT_EQ(sim::SimClock().NowMs(), before);
  EXPECT_EQ(VeskCommandInvokeBuffer(request, 12, reply, sizeof(reply), &received), 2068u);
  EXPECT_EQ(InvokeText(kInterfaceVersion), "Status = 0\nVersion = 1.1\n") << "an Invoke reconnects";
}

TEST_F(Api, SecondInitStartsAfresh) {
  test::ServedDevice device(
      Firmware6({{RequestPrefix(kInterfaceVersion), ReplyBuilder(kInterfaceVersion, 16)}}));
  ASSERT_EQ(VeskCommandInit(), 0u);
  ASSERT_EQ(InvokeText(kInterfaceVersion), "Status = 0\nVersion = 1.1\n");
  // There is no deinit before this second init. The command count is unchanged but the stored
  // 16-byte reply is gone, so results must not be expected to outlive an init.
  ASSERT_EQ(VeskCommandInit(), 0u);
  EXPECT_EQ(VeskCommandGetNumOfSupportedCommands(), kCatalogueSize);
  EXPECT_EQ(VeskCommandGetResponseBufferSize(kInterfaceVersion), 0u);
  EXPECT_EQ(VeskCommandDeInit(), 0u);
  EXPECT_EQ(VeskCommandDeInit(), 0u);
}

TEST_F(Api, SingleCallExports) {
  ReplyBuilder account(kAccount, 84);
  account.Text(16, "admin").Text(49, "pw");
  // The firmware-update client answers in one of three layouts. The export has to bring each into
  // the 52-byte one, so that callers find the version numbers at fixed offsets.
  const Bytes fwu52 = test::FwuVersionReply(6, 0, 3, 1120);
  Bytes fwu48(48, 0);
  // The 48-byte form lacks bytes 16 to 19 of the long form, so everything behind them moves down
  // by four: the version at 32 is found at 28.
  for (size_t i = 0; i < 48; ++i) fwu48[i] = fwu52[i < 16 ? i : i + 4];
  Bytes fwu47(47, 0);
  fwu47[0] = 1;
  // In the 47-byte form the 18 bytes from offset 32 of the long form start at 21.
  std::copy(fwu52.begin() + 32, fwu52.begin() + 50, fwu47.begin() + 21);
  for (const Bytes& fwuReply : {fwu52, fwu48, fwu47}) {
    SCOPED_TRACE(fwuReply.size());
    test::ServedDevice device(DeviceJson(
        {ClientJson(test::kXoltGuidText,
                    {{RequestPrefix(kAccount), account},
                     {RequestPrefix(kCodeVersions), test::CodeVersionsReply({{"ORV", "6.0.3"}})},
                     {RequestPrefix(kInterfaceVersion), ReplyBuilder(kInterfaceVersion, 16)}}),
         ClientJson(test::kFwuGuidText, {{"", fwuReply}})}));
    ASSERT_EQ(VeskCommandInit(), 0u);
    // This invoke leaves a stored 16-byte reply, which the checks at the end use to see whether
    // the single-call exports disturb it.
    ASSERT_EQ(InvokeText(kInterfaceVersion).substr(0, 10), "Status = 0");

    Bytes buffer(52, 0xEE);
    EXPECT_EQ(FwuGetVersionC(buffer.data()), 0u);
    EXPECT_EQ(buffer[0], 1);
    // Whatever layout was sent, 6 must be at offset 32 and 1120 at offset 38.
    EXPECT_EQ(LoadU16(&buffer[32]), 6);
    EXPECT_EQ(LoadU16(&buffer[38]), 1120);
    Bytes iv(16, 0xEE);
    EXPECT_EQ(GetInterfaceVersionC(iv.data()), 0u);
    EXPECT_EQ(iv, Bytes(ReplyBuilder(kInterfaceVersion, 16)));
    Bytes acct(84, 0xEE);
    EXPECT_EQ(GetLocalSystemAccountC(acct.data()), 0u);
    // The single-call export hands out the password as it is; only the text form masks it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&acct[49])), "pw");
    // Two different fillers and equal results prove that each of the 525 bytes was written,
    // including those behind the entries the device sent.
    Bytes cv1(525, 0xEE), cv2(525, 0x11);
    EXPECT_EQ(GetCodeVersionsC(cv1.data()), 0u);
    EXPECT_EQ(GetCodeVersionsC(cv2.data()), 0u);
    EXPECT_EQ(cv1, cv2);
    EXPECT_EQ(cv1[525 - 1], 0);
    // The registry is untouched.
    EXPECT_EQ(VeskCommandGetNumOfSupportedCommands(), kCatalogueSize);
    EXPECT_EQ(VeskCommandGetResponseBufferSize(kInterfaceVersion), 16u);
    // GetLocalSystemAccountC did run the exchange, yet the registered command of the same kind
    // still has no result.
    EXPECT_EQ(VeskCommandGetResponseBufferSize(kAccount), 0u);
  }
}

}  // namespace
}  // namespace vesk
