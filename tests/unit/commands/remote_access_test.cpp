#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "commands/host_commands.h"
#include "framework/vesk_command.h"
#include "protocol/catalogue.h"
#include "protocol/status.h"
#include "tests/support/scripted_transport.h"

namespace vesk {
namespace {

using test::Bytes;
using test::ReplyBuilder;
using test::ScriptedTransport;

constexpr Row kRow = Row::GetRemoteAccessConnectionStatus;

ReplyBuilder Reply(uint32_t total, uint32_t status = 0) {
  return ReplyBuilder(CatalogueRow(kRow).code, total, status);
}

Bytes Status(uint32_t network, uint32_t connection, uint32_t trigger,
             const std::string& host = "mps.example") {
  const uint32_t n = static_cast<uint32_t>(host.size());
  return Reply(30 + n)
      .U32(16, network)
      .U32(20, connection)
      .U32(24, trigger)
      .U16(28, static_cast<uint16_t>(n))
      .Raw(30, Bytes(host.begin(), host.end()));
}

std::string Text(const char* network, const char* connection, const char* trigger,
                 const std::string& host = "mps.example") {
  return std::string("Status = 0\nNetworkConnectionStatus = ") + network +
         "\nRemoteAccessConnectionStatus = " + connection +
         "\nRemoteAccessConnectionTrigger = " + trigger + "\nMpsHostname = " + host + "\n";
}

using test::Outcome;

Outcome Invoke(const Bytes& reply) {
  return test::RunOnce(kRow, reply);
}

TEST(RemoteAccessCommand, FormatsEveryValue) {
  const std::string longHost(256, 'h');
  const struct {
    const char* name;
    Bytes reply;
    std::string text;
  } kCases[] = {
      {"vpn, connected, user initiated", Status(1, 2, 0),
       Text("Vpn", "Connected", "User Initiated")},
      {"direct, not connected, alert", Status(0, 0, 1), Text("Direct", "Not Connected", "Alert")},
      {"outside, connecting, periodic", Status(2, 1, 2),
       Text("Outside Enterprise", "Connecting", "Periodic")},
      {"the last named values", Status(3, 3, 3),
       Text("Undefined Value (3)", "Undefined Value (3)", "Provisioning")},
      {"first unnamed trigger", Status(0, 0, 4),
       Text("Direct", "Not Connected", "Undefined Value (4)")},
      {"no host name", Status(0, 0, 0, ""), Text("Direct", "Not Connected", "User Initiated", "")},
      {"host name of 256 bytes", Status(0, 0, 0, longHost),
       Text("Direct", "Not Connected", "User Initiated", longHost)},
      {"host name starting with a zero byte", Status(0, 0, 0, std::string("\0abc", 4)),
       Text("Direct", "Not Connected", "User Initiated", "")},
      {"error status without body", Reply(16, 4), "Status = 4\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome out = Invoke(c.reply);
    EXPECT_EQ(out.status, kStatusSuccess);
    EXPECT_EQ(out.text, c.text);
  }
}

TEST(RemoteAccessCommand, SuccessfulReplyHoldsExactlyTheAnnouncedHostName) {
  auto named = [](uint16_t n, uint32_t total) { return Reply(total).U16(28, n); };
  const struct {
    const char* name;
    Bytes reply;
    uint32_t status;
  } kCases[] = {
      {"no host name", named(0, 30), kStatusSuccess},
      {"256 bytes fill the capacity", named(256, 286), kStatusSuccess},
      {"one byte long", named(0, 31), kStatusMalformed},
      {"one byte short", named(10, 39), kStatusMalformed},
      {"length 257 within the capacity", named(257, 286), kStatusMalformed},
      {"length 257 with its bytes", named(257, 287), kStatusExchangeFailed},
      {"success status without body", Reply(16), kStatusMalformed},
      {"header length one short of the bytes", named(0, 30).Length(17), kStatusMalformed},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Invoke(c.reply).status, c.status);
  }
}

TEST(RemoteAccessCommand, SendsTheBareHeaderWhateverTheParameter) {
  test::CommandFixture f(kRow);
  ASSERT_TRUE(f.command);
  EXPECT_EQ(f.command->GetName(), "CFG_GetRemoteAccessConnectionStatus ");
  const uint8_t parameter[3] = {7, 7, 7};
  f.transport.QueueReply(Status(0, 0, 0));
  EXPECT_EQ(f.command->Execute(parameter, sizeof(parameter)), kStatusSuccess);
  ASSERT_EQ(f.transport.requests().size(), 1u);
  EXPECT_EQ(f.transport.requests()[0], Bytes({1, 1, 0, 0, 0x46, 0, 0, 0x04, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace vesk
