/*
 * Checks the commands that read provisioning mode and state, network, boot and TCP/IP settings
 * against scripted replies: which lengths they accept, what text they show and what request they
 * send. A case builds a reply at hand-written byte offsets, queues it on the fixture's transport,
 * runs Execute and compares the status with the stored bytes, the text or the request. Codes,
 * names and capacities come from the catalogue, so the size cases of the fixed replies follow a
 * changed capacity, while the TCP/IP sizes are literals. A reply has to be queued before the
 * Execute that consumes it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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

// Rows whose reply has a single legal length, the catalogue capacity. GetTcpipParameters is left
// out because its reply grows with the domain name; a row with a variable tail would fail the size
// cases built from this list.
const Row kFixedRows[] = {Row::GetProvisioningMode,  Row::GetConfigServerInfo,
                          Row::GetProvisioningState, Row::GetNetworkState,
                          Row::GetSolIderState,      Row::GetEndOfPostState};

// total counts the whole message, header and status included, so 16 means a reply without a body
// and the first field of a body lies at offset 16.
ReplyBuilder Reply(Row row, uint32_t total, uint32_t status = 0) {
  return ReplyBuilder(CatalogueRow(row).code, total, status);
}
// Fields that a case does not set read as zero, and the expected texts rely on it: the largest
// port case sets the port alone and expects ServerAddr 0.0.0.0.
ReplyBuilder Full(Row row, uint32_t status = 0) {
  return Reply(row, CatalogueRow(row).capacity, status);
}

// A TCP/IP reply with distinct bytes in every address, so that a swapped field or a
// reversed byte order shows.
Bytes Tcpip(uint32_t dhcpMode, const std::string& name) {
  // The fixed part ends after the 16-bit name length at offset 40, so the name starts at 42,
  // without a terminator: corp.example has 12 bytes and makes a reply of 54.
  ReplyBuilder r(CatalogueRow(Row::GetTcpipParameters).code,
                 42 + static_cast<uint32_t>(name.size()));
  // The top byte of an address is shown first: 0x0A000105 must come out as 10.0.1.5.
  r.U32(16, dhcpMode)
      .U32(20, 0x0A000105)
      .U32(24, 0xFFFFFF00)
      .U32(28, 0x0A000101)
      .U32(32, 0x08080808)
      .U32(36, 0x01020304)
      .U16(40, static_cast<uint16_t>(name.size()))
      .Raw(42, Bytes(name.begin(), name.end()));
  return r;
}

// The text expected for a Tcpip reply; its address literals must change together with the numbers
// there. addresses is true for DHCP mode 1 alone, and the two DNS lines do not depend on it. name
// is the name as displayed, which is shorter than the bytes sent when those hold a zero.
std::string TcpipText(const char* dhcp, bool addresses, const std::string& name) {
  const std::string local = addresses ? "10.0.1.5" : "N/A";
  const std::string mask = addresses ? "255.255.255.0" : "N/A";
  const std::string gateway = addresses ? "10.0.1.1" : "N/A";
  return std::string("Status = 0\nDhcpMode = ") + dhcp + "\nLocalAddress = " + local +
         "\nSubnetMask = " + mask + "\nDefaultGatewayAddress = " + gateway +
         "\nPrimaryDnsAddress = 8.8.8.8\nSecondaryDnsAddress = 1.2.3.4\nDomainName = " + name +
         "\n";
}

using test::BareRequest;

using test::Outcome;

Outcome RunOnce(Row row, const Bytes& reply) {
  return test::RunOnce(row, reply);
}

// text is compared as a whole, so an extra, missing or reordered line fails the case.
struct FormatCase {
  const char* name;
  Row row;
  Bytes reply;
  std::string text;
};

TEST(ProvisioningNetworkCommands, FormatsEveryValue) {
  // The longest name accepted, giving 42 + 256 = 298 bytes. It holds no zero byte, so the
  // formatter has to stop by the announced length.
  const std::string longName(256, 'd');
  // Flags of 2, 0x100 and 0x80000000 must read as True, which catches a test of the lowest bit or
  // a narrowing to one byte. Numbers next to the named range pin the Undefined Value text. The
  // name with a zero inside is built with its length 5, because a plain literal would end at ab
  // and the cut would go untested.
  const FormatCase kCases[] = {
      {"enterprise, legacy off", Row::GetProvisioningMode,
       Full(Row::GetProvisioningMode).U32(16, 1),
       "Status = 0\nProvisioningMode = Enterprise\nLegacyMode = False\n"},
      {"small business, legacy flag 2", Row::GetProvisioningMode,
       Full(Row::GetProvisioningMode).U32(16, 2).U32(20, 2),
       "Status = 0\nProvisioningMode = Small Business\nLegacyMode = True\n"},
      {"remote connectivity, legacy top bit", Row::GetProvisioningMode,
       Full(Row::GetProvisioningMode).U32(16, 3).U32(20, 0x80000000),
       "Status = 0\nProvisioningMode = Remote Connectivity Service\nLegacyMode = True\n"},
      {"provisioning mode 0 has no name", Row::GetProvisioningMode,
       Full(Row::GetProvisioningMode).U32(16, 0),
       "Status = 0\nProvisioningMode = Undefined Value (0)\nLegacyMode = False\n"},
      {"provisioning mode 4 has no name", Row::GetProvisioningMode,
       Full(Row::GetProvisioningMode).U32(16, 4),
       "Status = 0\nProvisioningMode = Undefined Value (4)\nLegacyMode = False\n"},
      {"error status shows alone", Row::GetProvisioningMode,
       Full(Row::GetProvisioningMode, 0x812).U32(16, 1), "Status = 2066\n"},
      {"server address most significant byte first, port 80", Row::GetConfigServerInfo,
       Full(Row::GetConfigServerInfo).Raw(16, {1, 0, 168, 192}).Raw(20, {0x50, 0x00}),
       "Status = 0\nServerAddr = 192.168.0.1\nPort = 80\n"},
      {"largest port", Row::GetConfigServerInfo, Full(Row::GetConfigServerInfo).U16(20, 0xFFFF),
       "Status = 0\nServerAddr = 0.0.0.0\nPort = 65535\n"},
      {"state pre", Row::GetProvisioningState, Full(Row::GetProvisioningState).U32(16, 0),
       "Status = 0\nProvisioningState = Pre\n"},
      {"state in", Row::GetProvisioningState, Full(Row::GetProvisioningState).U32(16, 1),
       "Status = 0\nProvisioningState = In\n"},
      {"state post", Row::GetProvisioningState, Full(Row::GetProvisioningState).U32(16, 2),
       "Status = 0\nProvisioningState = Post\n"},
      {"state 3 has no name", Row::GetProvisioningState, Full(Row::GetProvisioningState).U32(16, 3),
       "Status = 0\nProvisioningState = Undefined Value (3)\n"},
      {"network disabled", Row::GetNetworkState, Full(Row::GetNetworkState).U32(16, 0),
       "Status = 0\nNetworkState = Disabled\n"},
      {"network enabled", Row::GetNetworkState, Full(Row::GetNetworkState).U32(16, 1),
       "Status = 0\nNetworkState = Enabled\n"},
      {"network state with every bit set", Row::GetNetworkState,
       Full(Row::GetNetworkState).U32(16, 0xFFFFFFFF),
       "Status = 0\nNetworkState = Undefined Value (4294967295)\n"},
      {"SOL on, IDER off", Row::GetSolIderState, Full(Row::GetSolIderState).U32(16, 1),
       "Status = 0\nSolEnabled = True\nIderEnabled = False\n"},
      {"SOL off, IDER flag 0x100", Row::GetSolIderState, Full(Row::GetSolIderState).U32(20, 0x100),
       "Status = 0\nSolEnabled = False\nIderEnabled = True\n"},
      {"pre boot", Row::GetEndOfPostState, Full(Row::GetEndOfPostState).U8(16, 0),
       "Status = 0\nBiosMode = Pre Boot\n"},
      {"in boot", Row::GetEndOfPostState, Full(Row::GetEndOfPostState).U8(16, 1),
       "Status = 0\nBiosMode = In Boot\n"},
      {"post boot", Row::GetEndOfPostState, Full(Row::GetEndOfPostState).U8(16, 2),
       "Status = 0\nBiosMode = Post Boot\n"},
      {"boot stage 255 has no name", Row::GetEndOfPostState,
       Full(Row::GetEndOfPostState).U8(16, 255), "Status = 0\nBiosMode = Undefined Value (255)\n"},
      {"static addresses", Row::GetTcpipParameters, Tcpip(1, "corp.example"),
       TcpipText("Disabled", true, "corp.example")},
      {"DHCP hides the own addresses, not the DNS servers", Row::GetTcpipParameters,
       Tcpip(2, "corp.example"), TcpipText("Enabled", false, "corp.example")},
      {"DHCP mode 0 is undefined and hides the addresses", Row::GetTcpipParameters, Tcpip(0, ""),
       TcpipText("Undefined Value (0)", false, "")},
      {"DHCP mode 3 is undefined and hides the addresses", Row::GetTcpipParameters, Tcpip(3, "x"),
       TcpipText("Undefined Value (3)", false, "x")},
      {"domain name of 256 bytes without terminator", Row::GetTcpipParameters, Tcpip(1, longName),
       TcpipText("Disabled", true, longName)},
      {"domain name cut at a zero byte", Row::GetTcpipParameters,
       Tcpip(1, std::string("ab\0cd", 5)), TcpipText("Disabled", true, "ab")},
      {"error status with no body", Row::GetTcpipParameters, Reply(Row::GetTcpipParameters, 16, 1),
       "Status = 1\n"},
  };
  for (const FormatCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome out = RunOnce(c.row, c.reply);
    // This is the result of Execute, not the status inside the reply: a reply with status 0x812
    // still succeeds and shows Status = 2066.
    EXPECT_EQ(out.status, kStatusSuccess);
    EXPECT_EQ(out.text, c.text);
  }
}

// status is what Execute must return; the status field carried by reply is separate and may be an
// error in a case expected to succeed.
struct SizeCase {
  std::string name;
  Row row;
  Bytes reply;
  uint32_t status;
};

// Each case runs after an accepted reply: a refused one must leave that reply and its text
// in place, an accepted one must be stored whole.
void RunSizeCases(const std::vector<SizeCase>& cases) {
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::CommandFixture f(c.row);
    // A failed ASSERT returns from this function, so it has to stay void, and the remaining cases
    // are then skipped.
    ASSERT_TRUE(f.command);
    const uint32_t capacity = CatalogueRow(c.row).capacity;
    // Differs from the replies under test by byte 16 or by the name, so that a refused reply
    // stored by mistake shows up in the comparison.
    const Bytes previous =
        c.row == Row::GetTcpipParameters ? Tcpip(1, "before") : Full(c.row).U8(16, 1);
    f.transport.QueueReply(previous);
    ASSERT_EQ(f.command->Execute(nullptr, 0), kStatusSuccess);
    const std::string previousText = f.command->GetResponseText();

    f.transport.QueueReply(c.reply);
    EXPECT_EQ(f.command->Execute(nullptr, 0), c.status);
    const Bytes& expected = c.status == kStatusSuccess ? c.reply : previous;
    // The filler makes bytes that were not copied differ from the zeros of a reply. The comparison
    // covers expected.size() bytes, which stays inside the buffer because a reply over the
    // capacity is expected to be refused.
    Bytes stored(capacity + 1, 0xEE);
    f.command->GetResponseBuffer(stored.data(), capacity + 1);
    EXPECT_EQ(f.command->GetResponseLength(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), stored.begin()));
    if (c.status != kStatusSuccess) {
      EXPECT_EQ(f.command->GetResponseText(), previousText);
    }
  }
}

TEST(ProvisioningNetworkCommands, FixedRepliesMustFillTheCapacityWhateverTheStatus) {
  std::vector<SizeCase> cases;
  for (Row row : kFixedRows) {
    const uint32_t capacity = CatalogueRow(row).capacity;
    const std::string name = CatalogueRow(row).name;
    // An error status does not excuse a short reply here, unlike for the TCP/IP reply.
    for (uint32_t status : {0u, 7u}) {
      const std::string s = " status " + std::to_string(status);
      cases.push_back(
          {name + " one byte short" + s, row, Reply(row, capacity - 1, status), kStatusMalformed});
      cases.push_back(
          {name + " header and status only" + s, row, Reply(row, 16, status), kStatusMalformed});
    }
    cases.push_back({name + " error status at full size", row, Full(row, 7), kStatusSuccess});
    // Too long for the capacity is reported as a failed exchange, not as a malformed reply.
    cases.push_back({name + " one byte over the capacity", row, Reply(row, capacity + 1),
                     kStatusExchangeFailed});
  }
  RunSizeCases(cases);
}

TEST(ProvisioningNetworkCommands, TcpipReplyHoldsExactlyTheAnnouncedName) {
  constexpr Row row = Row::GetTcpipParameters;
  // n is the announced length and total the real size, set independently so that they can
  // disagree. The lambda needs no capture because row is a constant expression.
  auto named = [](uint16_t n, uint32_t total) { return Reply(row, total).U32(16, 1).U16(40, n); };
  // The accepted size is 42 plus the announced length, so 3 needs exactly 45. A length of 257 is
  // refused both ways: in 298 bytes it does not match the size, and with its bytes the reply
  // reaches 299 and fails the exchange. A reply of 16 bytes passes with an error status but not
  // with status 0, which promises a body.
  RunSizeCases({
      {"three bytes", row, named(3, 45), kStatusSuccess},
      {"one byte short", row, named(3, 44), kStatusMalformed},
      {"one byte long", row, named(3, 46), kStatusMalformed},
      {"no name", row, named(0, 42), kStatusSuccess},
      {"256 bytes", row, named(256, 298), kStatusSuccess},
      {"length 257 within the capacity", row, named(257, 298), kStatusMalformed},
      {"length 257 with its bytes", row, named(257, 299), kStatusExchangeFailed},
      {"error status without body", row, Reply(row, 16, 2), kStatusSuccess},
      {"success status without body", row, Reply(row, 16, 0), kStatusMalformed},
  });
}

TEST(ProvisioningNetworkCommands, SendTheBareHeaderWhateverTheParameter) {
  const uint8_t parameter[5] = {9, 9, 9, 9, 9};
  for (Row row : {Row::GetProvisioningMode, Row::GetTcpipParameters, Row::GetConfigServerInfo,
                  Row::GetProvisioningState, Row::GetNetworkState, Row::GetSolIderState,
                  Row::GetEndOfPostState}) {
    SCOPED_TRACE(CatalogueRow(row).name);
    test::CommandFixture f(row);
    ASSERT_TRUE(f.command);
    // Both branches must have one type, hence the explicit conversion of the builder to Bytes.
    f.transport.QueueReply(row == Row::GetTcpipParameters ? Tcpip(1, "") : Bytes(Full(row)));
    EXPECT_EQ(f.command->Execute(parameter, sizeof(parameter)), kStatusSuccess);
    // Stops before the index below if nothing was sent, and also catches a repeated request.
    ASSERT_EQ(f.transport.requests().size(), 1u);
    EXPECT_EQ(f.transport.requests()[0], BareRequest(CatalogueRow(row).code));
  }
}

}  // namespace
}  // namespace vesk
