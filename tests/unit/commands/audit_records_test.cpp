/*
 * Checks two commands that return a provisioning audit record in nearly the same layout. The forms
 * differ only from offset 153 on, where one holds a 4-byte address and the other a 46-byte address
 * text, so most tests run over both with the offsets taken from a table. Record builds a complete
 * valid reply, a test alters it, and Invoke runs it through a new command and copies the status,
 * text and result nodes out. Expected values depend on the bytes Record sets, so a change there
 * affects many tests.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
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

// Where the two record forms put the fields that differ.
struct Form {
  // The row picks the command, and the catalogue supplies its code and name.
  Row row;
  uint32_t timeOffset;
  uint32_t fqdnLengthOffset;
};
// The address starts at 153 in both forms. With 4 bytes the time follows at 157, with 46 bytes at
// 199; the time takes 14 bytes, which leads to 171 and 213 for the FQDN length.
const Form kOrv = {Row::GetAuditRecord, 157, 171};
const Form kVrel = {Row::GetVrelAuditRecord, 199, 213};
const Form kForms[] = {kOrv, kVrel};

uint32_t FixedPart(const Form& f) {
  // The two-byte FQDN length closes the fixed part, which makes 173 and 215 bytes. The name
  // follows directly.
  return f.fqdnLengthOffset + 2;
}

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// A record with every field set to something recognisable.
ReplyBuilder Record(const Form& f, const std::string& fqdn = "prov.example.com") {
  ReplyBuilder r(CatalogueRow(f.row).code, FixedPart(f) + static_cast<uint32_t>(fqdn.size()));
  // Both arrays count upwards from different starts, so a wrong offset or a wrong length shows in
  // the hex text.
  Bytes hash(64), serials(48);
  for (uint8_t i = 0; i < 64; ++i) hash[i] = static_cast<uint8_t>(0xA0 + i);
  for (uint8_t i = 0; i < 48; ++i) serials[i] = i;
  // Flags are set to 1, 2 and 0x01000000, and all three must read as True, so neither a comparison
  // with 1 nor a look at the low byte will do. The time is seven 16-bit values, low byte first:
  // year 0x07D9 (2009), month 3, weekday 2, day 17, hour 9, minute 5, second 7.
  r.U8(16, 1)
      .U32(17, 1)
      .U32(21, 0)
      .U32(25, 1)
      .Raw(29, hash)
      .Raw(93, serials)
      .U32(141, 0)
      .U32(145, 2)
      .U32(149, 0x01000000)
      .Raw(f.timeOffset, {0xD9, 0x07, 3, 0, 2, 0, 17, 0, 9, 0, 5, 0, 7, 0})
      .U16(f.fqdnLengthOffset, static_cast<uint16_t>(fqdn.size()))
      .Raw(FixedPart(f), Text(fqdn));
  return r;
}

// Gives the text expected for bytes that count up from the first one: Hex(0xA0, 3) is "a0 a1 a2".
// No blank leads or trails.
std::string Hex(uint8_t first, uint32_t count) {
  std::string out;
  char pair[4];
  for (uint32_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof(pair), i == 0 ? "%02x" : " %02x", (first + i) & 0xFF);
    out += pair;
  }
  return out;
}

// Holds copies, so it can outlive the command it was read from.
struct Outcome {
  uint32_t status;
  std::string text;
  std::vector<std::pair<std::string, std::string>> nodes;
};

Outcome Invoke(Row row, const Bytes& reply) {
  test::CommandFixture f(row);
  // A row without a command gives a status that matches none of the expected ones, so the caller's
  // check fails without a null access.
  if (!f.command) return {~0u, "no command", {}};
  f.transport.QueueReply(reply);
  // Braced initialisers are evaluated from left to right, so the command has run before its text
  // is read. As arguments in parentheses the two calls would have no such order.
  Outcome out{f.command->Execute(nullptr, 0), f.command->GetResponseText(), {}};
  // The reference points into the command's own result, so the nodes are copied while the fixture
  // is alive. Only the top level is taken.
  const FieldString& root = f.command->GetResult();
  for (int32_t i = 0; i < root.childCount(); ++i) {
    out.nodes.emplace_back(root.child(i).name(), root.child(i).value());
  }
  return out;
}

std::string Node(const Outcome& out, const std::string& name) {
  for (const auto& node : out.nodes) {
    if (node.first == name) return node.second;
  }
  // The marker makes a missing node differ from one that is present but empty, and names it in the
  // failure message.
  return "<missing " + name + ">";
}

TEST(AuditRecordCommands, FormatsTheWholeRecordInOrder) {
  // The hash field has 64 bytes, but SHA1 shows only the 20 that belong to it.
  const std::string common =
      "Status = 0\nProvisioningTLSMode = PSK\nSecureDNS = True\nHostInitiated = False\n"
      "SelectedHashType = SHA1\nSelectedHashData = " +
      Hex(0xA0, 20) + "\nCaCertificateSerials = " + Hex(0, 48) +
      "\nAdditionalCaSerialNums = False\nIsOemDefault = True\nIsTimeValid = True\n";
  const std::string tail =
      "TlsStartTime = 9:5:7 TUE 17.3.2009\nProvServerFQDN = prov.example.com\n";

  // The four address bytes are stored last part first: 01 00 A8 C0 reads as 192.168.0.1.
  const Outcome orv = Invoke(kOrv.row, Record(kOrv).Raw(153, {0x01, 0x00, 0xA8, 0xC0}));
  EXPECT_EQ(orv.status, kStatusSuccess);
  EXPECT_EQ(orv.text, common + "ProvServerIP = 192.168.0.1\n" + tail);

  const Outcome vrel = Invoke(kVrel.row, Record(kVrel).Text(153, "fe80::1"));
  EXPECT_EQ(vrel.status, kStatusSuccess);
  EXPECT_EQ(vrel.text, common + "ProvServerIP = fe80::1\n" + tail);
}

TEST(AuditRecordCommands, AddressTextWithoutTerminatorStopsAtItsField) {
  // 46 characters fill the field from 153 to 198 without a zero byte. Reading on would take in the
  // year at 199, so the time is checked as well.
  const std::string address(46, 'a');
  const Outcome out = Invoke(kVrel.row, Record(kVrel).Raw(153, Text(address)));
  EXPECT_EQ(Node(out, "ProvServerIP"), address);
  EXPECT_EQ(Node(out, "TlsStartTime"), "9:5:7 TUE 17.3.2009");
}

// Each case alters one thing in a valid record and lists just the nodes that this affects.
struct FieldCase {
  const char* name;
  std::function<void(ReplyBuilder&, const Form&)> change;
  std::string fqdn;
  std::vector<std::pair<std::string, std::string>> expected;
};

TEST(AuditRecordCommands, FieldValuesInBothForms) {
  const std::string longFqdn(256, 'q');
  // Hash type 0x80000002 must print as 2147483650, which a signed conversion would turn negative.
  // An unknown type has no known length, so its data is left empty. A weekday outside the table
  // gives an empty name between two separators, hence the two blanks. The FQDN with a zero byte
  // still announces all five bytes, but its text ends at the zero.
  const FieldCase kCases[] = {
      {"TLS mode 0",
       [](ReplyBuilder& r, const Form&) { r.U8(16, 0); },
       "f",
       {{"ProvisioningTLSMode", "PKI"}}},
      {"TLS mode 2 has no name",
       [](ReplyBuilder& r, const Form&) { r.U8(16, 2); },
       "f",
       {{"ProvisioningTLSMode", "Undefined Value (2)"}}},
      {"MD5 shows 16 bytes",
       [](ReplyBuilder& r, const Form&) { r.U32(25, 0); },
       "f",
       {{"SelectedHashType", "MD5"}, {"SelectedHashData", Hex(0xA0, 16)}}},
      {"SHA256 shows 32 bytes",
       [](ReplyBuilder& r, const Form&) { r.U32(25, 2); },
       "f",
       {{"SelectedHashType", "SHA256"}, {"SelectedHashData", Hex(0xA0, 32)}}},
      {"SHA512 shows the whole field",
       [](ReplyBuilder& r, const Form&) { r.U32(25, 3); },
       "f",
       {{"SelectedHashType", "SHA512"}, {"SelectedHashData", Hex(0xA0, 64)}}},
      {"unknown hash type shows no data, serials stay",
       [](ReplyBuilder& r, const Form&) { r.U32(25, 7); },
       "f",
       {{"SelectedHashType", "Undefined Value (7)"},
        {"SelectedHashData", ""},
        {"CaCertificateSerials", Hex(0, 48)}}},
      {"hash type with the top bit set",
       [](ReplyBuilder& r, const Form&) { r.U32(25, 0x80000002); },
       "f",
       {{"SelectedHashType", "Undefined Value (2147483650)"}, {"SelectedHashData", ""}}},
      {"day of week out of range leaves two blanks",
       [](ReplyBuilder& r, const Form& f) { r.U16(f.timeOffset + 4, 9); },
       "f",
       {{"TlsStartTime", "9:5:7  17.3.2009"}}},
      {"no FQDN", [](ReplyBuilder&, const Form&) {}, "", {{"ProvServerFQDN", ""}}},
      {"FQDN of 256 bytes",
       [](ReplyBuilder&, const Form&) {},
       longFqdn,
       {{"ProvServerFQDN", longFqdn}}},
      {"FQDN cut at its third byte",
       [](ReplyBuilder&, const Form&) {},
       std::string("ab\0cd", 5),
       {{"ProvServerFQDN", "ab"}}},
  };
  for (const Form& form : kForms) {
    for (const FieldCase& c : kCases) {
      SCOPED_TRACE(std::string(CatalogueRow(form.row).name) + ": " + c.name);
      // The FQDN goes in when the record is built, because it decides the reply's size; the other
      // changes overwrite bytes in place.
      ReplyBuilder reply = Record(form, c.fqdn);
      c.change(reply, form);
      const Outcome out = Invoke(form.row, reply);
      EXPECT_EQ(out.status, kStatusSuccess);
      for (const auto& node : c.expected)
        EXPECT_EQ(Node(out, node.first), node.second) << node.first;
    }
  }
}

TEST(AuditRecordCommands, SuccessfulReplyHoldsExactlyTheAnnouncedFqdn) {
  for (const Form& form : kForms) {
    const uint32_t fixed = FixedPart(form);
    const uint32_t code = CatalogueRow(form.row).code;
    // Announced length and total size are given separately, so that they can contradict each
    // other. The body is otherwise zero.
    auto reply = [&](uint16_t n, uint32_t total, uint32_t status = 0) {
      return ReplyBuilder(code, total, status).U16(form.fqdnLengthOffset, n);
    };
    // On success the total must be the fixed part plus the announced length. For the first form 5
    // needs 178 bytes, so 177 and 179 are malformed. The capacity is 173 + 256 = 429: a reply of
    // 430 fails in the exchange, whatever its status, before its length field counts. With an
    // error status the bare 16 bytes will do.
    const struct {
      const char* name;
      Bytes reply;
      uint32_t status;
    } kCases[] = {
        {"no FQDN", reply(0, fixed), kStatusSuccess},
        {"256 bytes fill the capacity", reply(256, fixed + 256), kStatusSuccess},
        {"one byte short", reply(5, fixed + 4), kStatusMalformed},
        {"one byte long", reply(5, fixed + 6), kStatusMalformed},
        {"length 257 within the capacity", reply(257, fixed + 256), kStatusMalformed},
        {"length 257 with its bytes", reply(257, fixed + 257), kStatusExchangeFailed},
        {"error status without body", reply(0, 16, 9), kStatusSuccess},
        {"success status without body", reply(0, 16), kStatusMalformed},
        {"error status, one byte over", reply(0, fixed + 257, 9), kStatusExchangeFailed},
    };
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(CatalogueRow(form.row).name) + ": " + c.name);
      const Outcome out = Invoke(form.row, c.reply);
      EXPECT_EQ(out.status, c.status);
      // Among the accepted replies only the one with status 9 has 16 bytes, so this picks out that
      // case.
      if (c.status == kStatusSuccess && c.reply.size() == 16) {
        EXPECT_EQ(out.text, "Status = 9\n");
      }
    }
  }
}

TEST(AuditRecordCommands, SendTheBareHeaderWhateverTheParameter) {
  // These commands take no parameter. One that is passed is ignored without an error, and none of
  // its bytes may appear in the request.
  const uint8_t parameter[4] = {1, 2, 3, 4};
  for (const Form& form : kForms) {
    test::CommandFixture f(form.row);
    ASSERT_TRUE(f.command);
    f.transport.QueueReply(Record(form));
    EXPECT_EQ(f.command->Execute(parameter, sizeof(parameter)), kStatusSuccess);
    ASSERT_EQ(f.transport.requests().size(), 1u);
    const uint32_t code = CatalogueRow(form.row).code;
    const Bytes header = test::BareRequest(code);
    // Comparing the whole request also rules out additional bytes behind the header.
    EXPECT_EQ(f.transport.requests()[0], header);
  }
}

}  // namespace
}  // namespace vesk
