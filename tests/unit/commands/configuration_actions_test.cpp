// The configuration actions through the pipeline: their requests, the 16-byte reply rule and
// the Unprovision parameter.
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

using Fixture = test::CommandFixture;

struct Action {
  const char* name;
  Row row;
  const char* request;
};

const Action kActions[] = {
    {"StartConfiguration", Row::StartConfiguration, "0101 0000 29000004 00000000"},
    {"Unprovision", Row::Unprovision, "0101 0000 10000004 04000000 00000000"},
    {"PartialUnprovision", Row::PartialUnprovision, "0101 0000 24000004 00000000"},
};

TEST(ConfigurationActions, RequestAndStatusOnlyText) {
  for (const Action& a : kActions) {
    SCOPED_TRACE(a.name);
    Fixture f(a.row);
    ASSERT_NE(f.command, nullptr);
    const uint32_t code = f.command->GetCommandCode();
    ASSERT_EQ(f.Run(ReplyBuilder(code, 16)), kStatusSuccess);
    EXPECT_EQ(f.command->GetResponseText(), "Status = 0\n");
    EXPECT_EQ(f.transport.requests().at(0), test::FromHex(a.request));

    // Whatever the firmware status, the text is the status line alone.
    ASSERT_EQ(f.Run(ReplyBuilder(code, 16, 0x812)), kStatusSuccess);
    EXPECT_EQ(f.command->GetResponseText(), "Status = 2066\n");

    // A 12-byte reply passes the header check but not the size rule; a longer one never
    // reaches the check; bit 23 clear is not a reply. The last accepted result stays.
    EXPECT_EQ(f.Run(ReplyBuilder(code, 12)), kStatusMalformed);
    EXPECT_EQ(f.Run(ReplyBuilder(code, 17)), kStatusExchangeFailed);
    EXPECT_EQ(f.Run(ReplyBuilder(code, 16).Code(code)), kStatusMalformed);
    EXPECT_EQ(f.command->GetResponseText(), "Status = 2066\n");
    EXPECT_EQ(f.command->GetResponseLength(), 16u);
  }
}

TEST(ConfigurationActions, UnprovisionParameter) {
  Fixture f(Row::Unprovision);
  const Bytes ok = ReplyBuilder(0x04000010, 16);
  const uint8_t allOnes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  const uint8_t mixed[4] = {0x01, 0x02, 0x03, 0x04};

  ASSERT_EQ(f.Run(ok, allOnes, 4), kStatusSuccess);
  ASSERT_EQ(f.Run(ok, mixed, 4), kStatusSuccess);
  // No pointer sends 0, whatever the size says.
  ASSERT_EQ(f.Run(ok, nullptr, 7), kStatusSuccess);
  ASSERT_EQ(f.transport.requests().size(), 3u);
  EXPECT_EQ(Bytes(f.transport.requests()[0].begin() + 12, f.transport.requests()[0].end()),
            Bytes(allOnes, allOnes + 4));
  EXPECT_EQ(Bytes(f.transport.requests()[1].begin() + 12, f.transport.requests()[1].end()),
            Bytes(mixed, mixed + 4));
  EXPECT_EQ(Bytes(f.transport.requests()[2].begin() + 12, f.transport.requests()[2].end()),
            Bytes(4, 0));

  ASSERT_EQ(f.Run(ReplyBuilder(0x04000010, 16, 3)), kStatusSuccess);
  for (const uint32_t size : {0u, 3u, 5u, 8u}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(f.command->Execute(allOnes, size), kStatusBadArgument);
  }
  EXPECT_EQ(f.transport.requests().size(), 4u);
  EXPECT_EQ(f.command->GetResponseText(), "Status = 3\n");
}

}  // namespace
}  // namespace vesk
