// The invoke pipeline and the host-interface framing, through a scripted transport.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/query_shapes.h"
#include "framework/vesk_command.h"
#include "protocol/status.h"
#include "tests/harness/process_state.h"
#include "tests/support/scripted_transport.h"

namespace vesk {
namespace {

using test::Bytes;
using test::ReplyBuilder;
using test::ScriptedTransport;

constexpr uint32_t kInterfaceVersion = 0x04000000;  // rule F, capacity 16
constexpr uint32_t kCodeVersions = 0x0400001A;      // rule V, capacity 525

using test::MakeCommand;

// Sets the detected version by hand, which the end of the test forgets again.
class HandSetVersion : public ::testing::Test {
 protected:
  void TearDown() override { test::ResetProcessState(); }
};

TEST(Pipeline, SuccessfulExchange) {
  test::CommandFixture f(Row::GetInterfaceVersion);
  f.transport.QueueReply(ReplyBuilder(kInterfaceVersion, 16).U8(1, 0));
  ASSERT_EQ(f.command->Execute(nullptr, 0), kStatusSuccess);
  EXPECT_EQ(f.command->GetResponseText(), "Status = 0\nVersion = 1.0\n");
  ASSERT_EQ(f.transport.requests().size(), 1u);
  EXPECT_EQ(f.transport.requests()[0], test::FromHex("01 01 00 00 00 00 00 04 00 00 00 00"));
  EXPECT_EQ(f.transport.lastSendTimeout(), 2000u);
  EXPECT_EQ(f.transport.lastReceiveTimeout(), 2000u);
  EXPECT_EQ(f.command->GetResponseLength(), 16u);
  EXPECT_TRUE(f.command->HasResponse());
}

TEST(Pipeline, WithoutTransport) {
  auto c = MakeCommand(Row::GetInterfaceVersion, nullptr);
  uint8_t request[12] = {};
  uint8_t response[16] = {};
  uint32_t received = 7;
  EXPECT_EQ(c->Run(request, 12, response, 16), kStatusNotConnected);
  EXPECT_EQ(c->Transact(request, 12, response, 16, &received), kStatusNothing);
  EXPECT_EQ(received, 7u);
  EXPECT_FALSE(c->HasTransport());
  EXPECT_FALSE(c->HasResponse());
}

TEST(Pipeline, ReconnectsAClosedTransportOnce) {
  test::CommandFixture f(Row::GetInterfaceVersion);
  f.transport.Deinit();
  f.transport.QueueReply(ReplyBuilder(kInterfaceVersion, 16));
  EXPECT_EQ(f.command->Execute(nullptr, 0), kStatusSuccess);
  EXPECT_EQ(f.transport.initCalls(), 1);
  EXPECT_EQ(f.transport.deinitCalls(), 2);  // the test's, then ReconnectClient's

  f.transport.Deinit();
  f.transport.FailInit(true);
  EXPECT_EQ(f.command->Execute(nullptr, 0), kStatusNotConnected);
  EXPECT_EQ(f.transport.initCalls(), 2);
  EXPECT_EQ(f.transport.requests().size(), 1u);  // nothing sent the second time
}

TEST_F(HandSetVersion, UnsupportedCommandSendsNothing) {
  ScriptedTransport t;
  auto account = MakeCommand(Row::GetLocalSystemAccount, &t);  // 6.0 and later only
  detectedVersion.mask = 0x00000001u;                          // 2.0
  EXPECT_EQ(account->Execute(nullptr, 0), kStatusNotSupported);
  EXPECT_TRUE(t.requests().empty());
  detectedVersion.mask = 0x02000000u;  // 6.0
  auto versions = MakeCommand(Row::GetCodeVersions, &t);
  t.QueueReply(ReplyBuilder(kCodeVersions, 85));
  EXPECT_EQ(versions->Execute(nullptr, 0), kStatusSuccess);
}

TEST(Pipeline, FailedExchangesGive2068AndKeepThePreviousResult) {
  struct Case {
    const char* name;
    std::vector<int32_t> sends;  // queued send results
    bool useRead;
    int32_t readResult;
    Bytes reply;
  };
  const Bytes tooLong = ReplyBuilder(kInterfaceVersion, 17);
  const std::vector<Case> cases = {
      {"short write", {11}, false, 0, {}},
      {"write timed out", {0}, false, 0, {}},
      {"write error", {-1}, false, 0, {}},
      {"empty read", {}, true, 0, {}},
      {"read error", {}, true, -1, {}},
      {"count beyond the read buffer", {}, true, 5000, {}},
      {"reply above capacity", {}, false, 0, tooLong},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    test::CommandFixture f(Row::GetInterfaceVersion);
    f.transport.QueueReply(ReplyBuilder(kInterfaceVersion, 16, 5));
    ASSERT_EQ(f.command->Execute(nullptr, 0), kStatusSuccess);
    const Bytes before = f.Raw();
    for (int32_t s : k.sends) f.transport.QueueSendResult(s);
    if (k.useRead) {
      f.transport.QueueReadResult(k.readResult);
    } else if (!k.reply.empty()) {
      f.transport.QueueReply(k.reply);
    }
    EXPECT_EQ(f.command->Execute(nullptr, 0), kStatusExchangeFailed);
    EXPECT_EQ(f.Raw(), before);
    EXPECT_EQ(f.command->GetResponseText(), "Status = 5\n");
  }
}

TEST(Pipeline, OnlyASendThatReachedNothingKeepsTheConnection) {
  struct Case {
    const char* name;
    int32_t result;
    bool refused;
    bool open;
  };
  const Case kCases[] = {
      {"refused before anything was sent", -1, true, true},
      {"failed after it started", -1, false, false},
      {"cut short", 11, false, false},
      {"timed out", 0, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::CommandFixture f(Row::GetInterfaceVersion);
    f.transport.QueueSendResult(c.result, c.refused);
    EXPECT_EQ(f.command->Execute(nullptr, 0), kStatusExchangeFailed);
    EXPECT_EQ(f.transport.IsInitialized(), c.open);
    EXPECT_EQ(f.transport.deinitCalls(), c.open ? 0 : 1);
  }
}

TEST(Pipeline, TransactZeroFillsTheResponseBuffer) {
  test::CommandFixture f(Row::GetInterfaceVersion);
  f.transport.QueueReply(test::FromHex("aa bb cc"));
  uint8_t response[8];
  std::fill(response, response + 8, 0xEE);
  uint32_t received = 0;
  const uint8_t request[4] = {1, 2, 3, 4};
  ASSERT_EQ(f.command->Transact(request, 4, response, 8, &received), kStatusSuccess);
  EXPECT_EQ(received, 3u);
  EXPECT_EQ(Bytes(response, response + 8), test::FromHex("aabbcc0000000000"));
}

TEST(Pipeline, ResponseBufferCopies) {
  test::CommandFixture f(Row::GetInterfaceVersion);
  f.transport.QueueReply(ReplyBuilder(kInterfaceVersion, 16, 0x01020304));
  ASSERT_EQ(f.command->Execute(nullptr, 0), kStatusSuccess);
  uint8_t small[13];
  f.command->GetResponseBuffer(small, sizeof(small));
  EXPECT_EQ(small[12], 0x04);
  uint8_t large[24];
  std::fill(large, large + 24, 0xEE);
  f.command->GetResponseBuffer(large, sizeof(large));
  EXPECT_EQ(large[15], 0x01);
  for (int i = 16; i < 24; ++i) EXPECT_EQ(large[i], 0) << i;
}

TEST(Pipeline, AllocationFailures) {
  test::CommandFixture f(Row::GetInterfaceVersion);
  // The first run makes the reply buffer; without it nothing is sent.
  testing::FailNthAllocation(1);
  EXPECT_EQ(f.command->Execute(nullptr, 0), kStatusFailure);
  testing::FailNthAllocation(0);
  EXPECT_TRUE(f.transport.requests().empty());
  EXPECT_FALSE(f.command->HasResponse());

  // Once it has stored the reply, the run makes the next run's reply buffer; without that
  // buffer it succeeds all the same, and the next run asks again and fails, losing nothing.
  f.transport.QueueReply(ReplyBuilder(kInterfaceVersion, 16, 9));
  testing::FailNthAllocation(2);
  EXPECT_EQ(f.command->Execute(nullptr, 0), kStatusSuccess);
  const Bytes stored = f.Raw();
  testing::FailNthAllocation(1);
  EXPECT_EQ(f.command->Execute(nullptr, 0), kStatusFailure);
  testing::FailNthAllocation(0);
  EXPECT_EQ(f.command->GetResponseText(), "Status = 9\n");
  EXPECT_EQ(f.Raw(), stored);

  // From then on a run allocates nothing: a failure armed for the next allocation never fires.
  f.transport.QueueReply(ReplyBuilder(kInterfaceVersion, 16, 1));
  ASSERT_EQ(f.command->Execute(nullptr, 0), kStatusSuccess);
  for (uint32_t status : {3u, 4u}) {
    f.transport.QueueReply(ReplyBuilder(kInterfaceVersion, 16, status));
    testing::FailNthAllocation(1);
    EXPECT_EQ(f.command->Execute(nullptr, 0), kStatusSuccess);
    testing::FailNthAllocation(0);
    EXPECT_EQ(f.command->GetResponseText(), "Status = " + std::to_string(status) + "\n");
  }
}

// A fixed-size query that shows the buffer its next run will receive into.
class PeekingQuery : public StatusOnlyCommand {
 public:
  explicit PeekingQuery(VESK* t) : StatusOnlyCommand(t, Row::GetProvisioningMode) {}
  Bytes NextReplyBuffer() {
    const uint8_t* p = ReplyBuffer(kCapacity);
    return p != nullptr ? Bytes(p, p + kCapacity) : Bytes();
  }
  static constexpr uint32_t kCapacity = 24;
};

TEST(Pipeline, NoReplyLingersInTheBufferOfTheNextRun) {
  ScriptedTransport t;
  PeekingQuery query(&t);
  const uint32_t code = CatalogueRow(Row::GetProvisioningMode).code;
  auto reply = [&](uint32_t total, uint8_t secret) {
    ReplyBuilder r(code, total);
    for (uint32_t i = 16; i < total; ++i) r.U8(i, secret);
    return Bytes(r);
  };
  const Bytes zero(PeekingQuery::kCapacity, 0);
  t.QueueReply(reply(24, 0xAB));
  ASSERT_EQ(query.Execute(nullptr, 0), kStatusSuccess);
  EXPECT_EQ(query.NextReplyBuffer(), zero);
  // The response the second reply replaces becomes the next buffer, wiped.
  t.QueueReply(reply(24, 0xCD));
  ASSERT_EQ(query.Execute(nullptr, 0), kStatusSuccess);
  EXPECT_EQ(query.NextReplyBuffer(), zero);
  // A refused reply is wiped too, and the stored one stays.
  t.QueueReply(reply(23, 0xEF));
  EXPECT_EQ(query.Execute(nullptr, 0), kStatusMalformed);
  EXPECT_EQ(query.NextReplyBuffer(), zero);
  std::vector<uint8_t> stored(PeekingQuery::kCapacity);
  query.GetResponseBuffer(stored.data(), PeekingQuery::kCapacity);
  EXPECT_EQ(stored, reply(24, 0xCD));
}

struct FramingCase {
  const char* name;
  Bytes reply;
  uint32_t status;
  const char* text;  // null: the previous text stays
};

void RunFramingCases(Row row, const std::vector<FramingCase>& cases) {
  const uint32_t code = CatalogueRow(row).code;
  for (const FramingCase& k : cases) {
    SCOPED_TRACE(k.name);
    test::CommandFixture f(row);
    // A full-size reply with an error status passes both size rules.
    f.transport.QueueReply(ReplyBuilder(code, CatalogueRow(row).capacity, 77));
    ASSERT_EQ(f.command->Execute(nullptr, 0), kStatusSuccess);
    f.transport.QueueReply(k.reply);
    EXPECT_EQ(f.command->Execute(nullptr, 0), k.status);
    EXPECT_EQ(f.command->GetResponseText(), k.text ? k.text : "Status = 77\n");
  }
}

TEST(Framing, HeaderChecks) {
  RunFramingCases(
      Row::GetInterfaceVersion,
      {
          {"bit 23 clear", ReplyBuilder(kInterfaceVersion, 16).Code(kInterfaceVersion), 30,
           nullptr},
          {"length field disagrees", ReplyBuilder(kInterfaceVersion, 16).Length(3), 30, nullptr},
          {"reserved word set", ReplyBuilder(kInterfaceVersion, 16).U16(2, 1), 30, nullptr},
          {"shorter than a header", Bytes{1, 1, 0, 0, 0, 0, 0x80, 4}, 30, nullptr},
          {"version bytes 2.0 accepted", ReplyBuilder(kInterfaceVersion, 16).U8(0, 2).U8(1, 0), 0,
           "Status = 0\nVersion = 2.0\n"},
      });
}

TEST(Framing, FixedSizeRule) {
  // Rule F refuses a short reply whatever its status.
  RunFramingCases(
      Row::GetLocalSystemAccount,
      {
          {"status only", ReplyBuilder(0x04000067, 16, 1), 30, nullptr},
          {"one byte short", ReplyBuilder(0x04000067, 83, 1), 30, nullptr},
          {"exact with error status", ReplyBuilder(0x04000067, 84, 1), 0, "Status = 1\n"},
      });
}

TEST(Framing, VariableTailRule) {
  auto withEntries = [](uint32_t n, uint32_t total) {
    return ReplyBuilder(kCodeVersions, total).U32(81, n);
  };
  RunFramingCases(
      Row::GetCodeVersions,
      {
          {"error status without tail", ReplyBuilder(kCodeVersions, 16, 3), 0, "Status = 3\n"},
          {"no entries", withEntries(0, 85), 0, "Status = 0\nBiosVersion = \nVersions = \n"},
          {"one byte long", withEntries(2, 85 + 88 + 1), 30, nullptr},
          {"one byte short", withEntries(2, 85 + 88 - 1), 30, nullptr},
          {"count above the maximum", withEntries(11, 525), 1, nullptr},
      });
}

TEST(Framing, ShortReplyShowsTheStatusItWasAcceptedFor) {
  // 13 bytes: the status word is cut, the rest of the buffer is zero, and the checks and the
  // formatter must agree on what it says.
  test::CommandFixture f(Row::GetCodeVersions);
  Bytes reply = ReplyBuilder(kCodeVersions, 13);
  reply[12] = 5;
  f.transport.QueueReply(reply);
  ASSERT_EQ(f.command->Execute(nullptr, 0), kStatusSuccess);
  EXPECT_EQ(f.command->GetResponseText(), "Status = 5\n");
  EXPECT_EQ(f.command->GetResponseLength(), 13u);
}

TEST(Framing, StatusRuleStopsAtAnErrorStatus) {
  test::CommandFixture f(Row::GetInterfaceVersion);
  f.transport.QueueReply(ReplyBuilder(kInterfaceVersion, 16, 0xFFFFFFFFu));
  ASSERT_EQ(f.command->Execute(nullptr, 0), kStatusSuccess);
  EXPECT_EQ(f.command->GetResponseText(), "Status = -1\n");
}

}  // namespace
}  // namespace vesk
