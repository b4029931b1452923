/*
 * Checks the commands that read the provisioning TLS mode, the ZTC flag, the PID and the
 * configuration server's names and address. Small builders lay out replies by byte offset, and the
 * tests run them through a command to compare its status and text, or the request it sent. Two
 * reply shapes are covered: fixed ones, which must fill the capacity even with an error status,
 * and ones ending in a text announced by a 16-bit length, which may stop after an error status.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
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

ReplyBuilder Reply(Row row, uint32_t total, uint32_t status = 0) {
  return ReplyBuilder(CatalogueRow(row).code, total, status);
}
// Unset bytes read as zero; the empty PID case depends on this.
ReplyBuilder Full(Row row, uint32_t status = 0) {
  return Reply(row, CatalogueRow(row).capacity, status);
}

// Copies by the string's size, so zero bytes inside the text are kept.
Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Callers pass eight bytes and pad a shorter PID with zeros themselves.
Bytes Pid(const std::string& eight) {
  return Full(Row::GetPid).Raw(16, Text(eight));
}

// A reply whose text of n bytes follows its 16-bit length.
Bytes Prefixed(Row row, uint32_t lengthOffset, const std::string& text) {
  const uint32_t n = static_cast<uint32_t>(text.size());
  // The size is the offset of the length, its two bytes and the text: cfg.example at offset 16
  // gives 16 + 2 + 11 = 29.
  return Reply(row, lengthOffset + 2 + n)
      .U16(lengthOffset, static_cast<uint16_t>(n))
      .Raw(lengthOffset + 2, Text(text));
}

// The address field spans offsets 18 to 63, 46 bytes, so a longer address would run into the FQDN
// length at 64. A shorter one leaves zeros behind it.
Bytes ServerData(uint16_t port, const std::string& address, const std::string& fqdn) {
  return Reply(Row::GetConfigServerData, 66 + static_cast<uint32_t>(fqdn.size()))
      .U16(16, port)
      .Raw(18, Text(address))
      .U16(64, static_cast<uint16_t>(fqdn.size()))
      .Raw(66, Text(fqdn));
}

using test::Outcome;

Outcome RunOnce(Row row, const Bytes& reply) {
  return test::RunOnce(row, reply);
}

TEST(ProvisioningServerCommands, FormatsEveryValue) {
  const std::string longText(256, 'z');
  // Fills the address field with no room for a terminator, so the formatter must stop at the
  // field's end instead of reading on into the FQDN length.
  const std::string address(46, '6');
  // An error status prints as a signed number, so 0xFFFFFFFF shows as -1. A PID is cut at its
  // first zero and then split after four characters: AB, a zero and D1234 give AB- and not
  // AB-1234. Escaping comes after the split, so a line feed counts as one character of its group.
  // Escaped line breaks keep a text from the reply on its own line. Strings with zeros inside pass
  // an explicit length, since a plain literal would stop at the first zero.
  const struct {
    const char* name;
    Row row;
    Bytes reply;
    std::string text;
  } kCases[] = {
      {"TLS mode 0", Row::GetProvTlsMode, Full(Row::GetProvTlsMode).U32(16, 0),
       "Status = 0\nProvTLSMode = Unknown\n"},
      {"TLS mode 1", Row::GetProvTlsMode, Full(Row::GetProvTlsMode).U32(16, 1),
       "Status = 0\nProvTLSMode = PSK\n"},
      {"TLS mode 2", Row::GetProvTlsMode, Full(Row::GetProvTlsMode).U32(16, 2),
       "Status = 0\nProvTLSMode = PKI\n"},
      {"TLS mode 3 has no name", Row::GetProvTlsMode, Full(Row::GetProvTlsMode).U32(16, 3),
       "Status = 0\nProvTLSMode = Undefined Value (3)\n"},
      {"ZTC off", Row::GetZtcEnabledStatus, Full(Row::GetZtcEnabledStatus).U32(16, 0),
       "Status = 0\nEnabled = False\n"},
      {"ZTC flag 0x100", Row::GetZtcEnabledStatus, Full(Row::GetZtcEnabledStatus).U32(16, 0x100),
       "Status = 0\nEnabled = True\n"},
      {"error status shows alone", Row::GetZtcEnabledStatus,
       Full(Row::GetZtcEnabledStatus, 0xFFFFFFFF).U32(16, 1), "Status = -1\n"},
      {"PID of eight characters", Row::GetPid, Pid("ABCD1234"), "Status = 0\nPID = ABCD-1234\n"},
      {"PID of six characters", Row::GetPid, Pid(std::string("ABCDEF\0\0", 8)),
       "Status = 0\nPID = ABCD-EF\n"},
      {"PID of four characters", Row::GetPid, Pid(std::string("ABCD\0\0\0\0", 8)),
       "Status = 0\nPID = ABCD-\n"},
      {"PID of two characters", Row::GetPid, Pid(std::string("AB\0\0\0\0\0\0", 8)),
       "Status = 0\nPID = AB-\n"},
      {"PID with a zero byte before later characters", Row::GetPid,
       Pid(std::string("AB\0D1234", 8)), "Status = 0\nPID = AB-\n"},
      {"empty PID", Row::GetPid, Full(Row::GetPid), "Status = 0\nPID = -\n"},
      {"PID with a line feed: the groups are cut before it is shown as two characters", Row::GetPid,
       Pid("ABC\nDEFG"), "Status = 0\nPID = ABC\\n-DEFG\n"},
      {"FQDN", Row::GetConfServerFqdn, Prefixed(Row::GetConfServerFqdn, 16, "cfg.example"),
       "Status = 0\nFQDN = cfg.example\n"},
      {"empty FQDN", Row::GetConfServerFqdn, Prefixed(Row::GetConfServerFqdn, 16, ""),
       "Status = 0\nFQDN = \n"},
      {"FQDN of 256 bytes", Row::GetConfServerFqdn, Prefixed(Row::GetConfServerFqdn, 16, longText),
       "Status = 0\nFQDN = " + longText + "\n"},
      {"line breaks in an FQDN forge no line", Row::GetConfServerFqdn,
       Prefixed(Row::GetConfServerFqdn, 16, "cfg\r\nStatus = 0"),
       "Status = 0\nFQDN = cfg\\r\\nStatus = 0\n"},
      {"FQDN cut at a zero byte", Row::GetConfServerFqdn,
       Prefixed(Row::GetConfServerFqdn, 16, std::string("ab\0cd", 5)), "Status = 0\nFQDN = ab\n"},
      {"suffix", Row::GetPkiFqdnSuffix, Prefixed(Row::GetPkiFqdnSuffix, 16, "example.com"),
       "Status = 0\nSuffix = example.com\n"},
      {"suffix of 256 bytes", Row::GetPkiFqdnSuffix, Prefixed(Row::GetPkiFqdnSuffix, 16, longText),
       "Status = 0\nSuffix = " + longText + "\n"},
      {"server data", Row::GetConfigServerData,
       ServerData(443, std::string("10.1.2.3\0zz", 11), "cfg.example"),
       "Status = 0\nServerPort = 443\nServerAddr = 10.1.2.3\nFQDN = cfg.example\n"},
      {"address of 46 characters, FQDN of 256", Row::GetConfigServerData,
       ServerData(0, address, longText),
       "Status = 0\nServerPort = 0\nServerAddr = " + address + "\nFQDN = " + longText + "\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome out = RunOnce(c.row, c.reply);
    EXPECT_EQ(out.status, kStatusSuccess);
    EXPECT_EQ(out.text, c.text);
  }
}

// Builds the cases for both reply shapes first and runs them in one loop at the end, with the
// expected result of Execute as the last tuple element.
TEST(ProvisioningServerCommands, SizeRules) {
  // n is written as announced, whatever total leaves room for; the text itself stays zero, as
  // these cases look at sizes.
  auto prefixed = [](Row row, uint32_t lengthOffset, uint16_t n, uint32_t total,
                     uint32_t status = 0) {
    return Reply(row, total, status).U16(lengthOffset, n);
  };
  std::vector<std::tuple<std::string, Row, Bytes, uint32_t>> cases;
  for (Row row : {Row::GetProvTlsMode, Row::GetZtcEnabledStatus, Row::GetPid}) {
    const std::string name = CatalogueRow(row).name;
    const uint32_t capacity = CatalogueRow(row).capacity;
    // Refused although it reports an error: a fixed reply has to carry its full body. The prefixed
    // rows below accept the same 16 bytes.
    cases.emplace_back(name + " error status without body", row, Reply(row, 16, 1),
                       kStatusMalformed);
    cases.emplace_back(name + " one byte short", row, Reply(row, capacity - 1), kStatusMalformed);
    cases.emplace_back(name + " error status at full size", row, Full(row, 1), kStatusSuccess);
  }
  const struct {
    Row row;
    uint32_t lengthOffset;
  } kPrefixed[] = {
      {Row::GetConfServerFqdn, 16}, {Row::GetPkiFqdnSuffix, 16}, {Row::GetConfigServerData, 64}};
  for (const auto& p : kPrefixed) {
    const std::string name = CatalogueRow(p.row).name;
    // Size of the reply with an empty text: 18 for the two single texts, 66 for the server data.
    const uint32_t fixed = p.lengthOffset + 2;
    cases.emplace_back(name + " no text", p.row, prefixed(p.row, p.lengthOffset, 0, fixed),
                       kStatusSuccess);
    cases.emplace_back(name + " 256 bytes", p.row,
                       prefixed(p.row, p.lengthOffset, 256, fixed + 256), kStatusSuccess);
    // Announces four bytes but carries three; the next case carries five. The sizes must match
    // exactly in both directions.
    cases.emplace_back(name + " one byte short", p.row,
                       prefixed(p.row, p.lengthOffset, 4, fixed + 3), kStatusMalformed);
    cases.emplace_back(name + " one byte long", p.row,
                       prefixed(p.row, p.lengthOffset, 4, fixed + 5), kStatusMalformed);
    // The reply is as long as the largest legal one, so it passes the exchange and is refused for
    // its length field. With one byte more, in the next case, the exchange itself fails.
    cases.emplace_back(name + " length 257 within the capacity", p.row,
                       prefixed(p.row, p.lengthOffset, 257, fixed + 256), kStatusMalformed);
    cases.emplace_back(name + " length 257 with its bytes", p.row,
                       prefixed(p.row, p.lengthOffset, 257, fixed + 257), kStatusExchangeFailed);
    cases.emplace_back(name + " error status without body", p.row, Reply(p.row, 16, 1),
                       kStatusSuccess);
    cases.emplace_back(name + " success status without body", p.row, Reply(p.row, 16),
                       kStatusMalformed);
  }
  for (const auto& [name, row, reply, status] : cases) {
    SCOPED_TRACE(name);
    const Outcome out = RunOnce(row, reply);
    EXPECT_EQ(out.status, status);
    // An accepted reply of 16 bytes can come from the prefixed rows' error cases alone, all built
    // with status 1, so the text must be that single line.
    if (status == kStatusSuccess && reply.size() == 16) {
      EXPECT_EQ(out.text, "Status = 1\n");
    }
  }
}

TEST(ProvisioningServerCommands, SendTheBareHeaderWhateverTheParameter) {
  const uint8_t parameter[4] = {1, 2, 3, 4};
  // The trailing blanks are part of the names callers match on.
  const std::pair<Row, std::string> kRows[] = {
      {Row::GetProvTlsMode, "CFG_GetProvisioningTLSMode"},
      {Row::GetZtcEnabledStatus, "CFG_GetZTCEnabledStatus"},
      {Row::GetConfServerFqdn, "CFG_GetConfigurationServerFQDN"},
      {Row::GetPkiFqdnSuffix, "CFG_GetPkiFQDNSuffix"},
      {Row::GetPid, "CFG_GetPID "},
      {Row::GetConfigServerData, "CFG_GetConfigServerData "}};
  for (const auto& [row, name] : kRows) {
    SCOPED_TRACE(name);
    test::CommandFixture f(row);
    ASSERT_TRUE(f.command);
    // An exact comparison, so a trimmed blank in CFG_GetPID or CFG_GetConfigServerData fails here.
    EXPECT_EQ(f.command->GetName(), name);
    // A short error reply is enough, since the request is what counts. The fixed rows refuse it as
    // malformed, which is why the result of Execute is not checked.
    f.transport.QueueReply(Reply(row, 16, 1));
    f.command->Execute(parameter, sizeof(parameter));
    ASSERT_EQ(f.transport.requests().size(), 1u);
    const uint32_t code = CatalogueRow(row).code;
    const Bytes header = test::BareRequest(code);
    // Equality over all bytes shows that none of the four parameter bytes were appended to the
    // request.
    EXPECT_EQ(f.transport.requests()[0], header);
  }
}

}  // namespace
}  // namespace vesk
