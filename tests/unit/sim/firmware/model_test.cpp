// The firmware model's replies, read back against the wire layouts of each command.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "protocol/wire.h"
#include "sim/text/hex.h"
#include "tests/support/sim_support.h"

namespace vesk::test {
namespace {

using sim::Exchange;
using sim::MessageEnd;

// Reads a little-endian number; a width other than 1 or 2 is read as four bytes. A field past the
// end gives 0xDEADBEEF instead of an access out of bounds, so a reply that is too short fails as a
// plain mismatch.
uint32_t Field(const Bytes& b, uint32_t offset, uint32_t width) {
  if (offset + width > b.size()) return 0xDEADBEEF;
  if (width == 1) return b[offset];
  if (width == 2) return LoadU16(b.data() + offset);
  return LoadU32(b.data() + offset);
}

// Takes length bytes as they are, without looking for a terminator, so it serves padded fields as
// well as texts that run to the end of the reply.
std::string TextAt(const Bytes& b, uint32_t offset, size_t length) {
  if (offset + length > b.size()) return "<past the end>";
  return std::string(reinterpret_cast<const char*>(b.data()) + offset, length);
}

// How a reply's total length follows from its layout.
enum class Size { kCapacity, kTail, kTotal };

struct Value {
  uint32_t offset;
  uint32_t width;
  uint32_t value;
};
struct Text {
  uint32_t offset;
  const char* text;
};

// One command, its request body and what the reply must hold. The size rule decides which numbers
// count: kCapacity uses none of them, kTotal just fixedPart, kTail all four.
struct Case {
  const char* name;
  Row row;
  Bytes body;
  Size size;
  // kTail: fixed part + count × element, the count at countOffset (countWidth bytes);
  // kTotal: fixedPart is the whole length.
  uint32_t fixedPart;
  // Where the reply itself says how many elements follow. For code versions the four bytes at 81
  // hold 6, an element takes 44 bytes, and 85 + 6 × 44 makes 349.
  uint32_t countOffset;
  uint32_t countWidth;
  uint32_t elementSize;
  std::vector<Value> values;
  std::vector<Text> texts;
};

const char kFqdn[] = "provisioning.corp.example.com";

// The default firmware's reply to every host-interface command, field by field.
TEST(SimModel, DefaultFirmwareRepliesFollowTheWireLayouts) {
  // Header (12 bytes) and status (4) come first, so a command's own fields start at 16; the
  // interface version is read from header bytes 0 and 1 instead. Addresses are numbers with the
  // first part on top: 0xC0A80014 is 192.168.0.20.
  const Case kCases[] = {
      {"account",
       Row::GetLocalSystemAccount,
       {},
       Size::kCapacity,
       0,
       0,
       0,
       0,
       {{26, 1, 0}, {61, 1, 0}},
       {{16, "vesk-local"}, {49, "Vk7#pQ2!mZ9x"}}},
      {"code versions",
       Row::GetCodeVersions,
       {},
       Size::kTail,
       85,
       81,
       4,
       44,
       {{81, 4, 6}, {85, 2, 3}, {107, 2, 10}, {129, 2, 7}},
       {{16, "VSKB.1.02.0047.2009.0317"}, {87, "ORV"}, {109, "6.0.3.1120"}, {131, "ORVApps"}}},
      {"interface version",
       Row::GetInterfaceVersion,
       {},
       Size::kCapacity,
       0,
       0,
       0,
       0,
       {{0, 1, 1}, {1, 1, 1}},
       {}},
      {"state data",
       Row::GetOrvState,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
       Size::kTail,
       36,
       32,
       4,
       1,
       {{16, 4, 0}, {31, 1, 1}, {32, 4, 5}, {36, 1, 1}, {37, 1, 3}, {40, 1, 0}},
       {}},
      {"provisioning mode",
       Row::GetProvisioningMode,
       {},
       Size::kCapacity,
       0,
       0,
       0,
       0,
       {{16, 4, 1}, {20, 4, 0}},
       {}},
      {"tcpip",
       Row::GetTcpipParameters,
       {},
       Size::kTail,
       42,
       40,
       2,
       1,
       {{16, 4, 2},
        {20, 4, 0xC0A80014},
        {24, 4, 0xFFFFFF00},
        {28, 4, 0xC0A80001},
        {32, 4, 0xC0A80002},
        {36, 4, 0xC0A80003}},
       {{42, "corp.example.com"}}},
      {"config server",
       Row::GetConfigServerInfo,
       {},
       Size::kCapacity,
       0,
       0,
       0,
       0,
       {{16, 4, 0xC0A8000A}, {20, 2, 8443}},
       {}},
      {"provisioning state",
       Row::GetProvisioningState,
       {},
       Size::kCapacity,
       0,
       0,
       0,
       0,
       {{16, 4, 2}},
       {}},
      {"network state", Row::GetNetworkState, {}, Size::kCapacity, 0, 0, 0, 0, {{16, 4, 1}}, {}},
      {"sol ider",
       Row::GetSolIderState,
       {},
       Size::kCapacity,
       0,
       0,
       0,
       0,
       {{16, 4, 1}, {20, 4, 1}},
       {}},
      {"end of post", Row::GetEndOfPostState, {}, Size::kCapacity, 0, 0, 0, 0, {{16, 1, 2}}, {}},
      {"audit record",
       Row::GetAuditRecord,
       {},
       Size::kTail,
       173,
       171,
       2,
       1,
       {{16, 1, 0},
        {17, 4, 1},
        {21, 4, 0},
        {25, 4, 2},
        {29, 1, 0x7c},
        {60, 1, 0x42},
        {61, 1, 0},
        {93, 1, 0x0a},
        {149, 4, 1},
        {153, 4, 0xC0A8000A},
        {157, 2, 2009},
        {159, 2, 3},
        {161, 2, 2},
        {163, 2, 17},
        {165, 2, 9},
        {167, 2, 5},
        {169, 2, 7}},
       {{173, kFqdn}}},
      {"tls mode", Row::GetProvTlsMode, {}, Size::kCapacity, 0, 0, 0, 0, {{16, 4, 2}}, {}},
      {"ztc", Row::GetZtcEnabledStatus, {}, Size::kCapacity, 0, 0, 0, 0, {{16, 4, 1}}, {}},
      {"server fqdn", Row::GetConfServerFqdn, {}, Size::kTail, 18, 16, 2, 1, {}, {{18, kFqdn}}},
      {"pki suffix",
       Row::GetPkiFqdnSuffix,
       {},
       Size::kTail,
       18,
       16,
       2,
       1,
       {},
       {{18, "corp.example.com"}}},
      {"pid", Row::GetPid, {}, Size::kCapacity, 0, 0, 0, 0, {}, {{16, "ABCD1234"}}},
      {"remote access",
       Row::GetRemoteAccessConnectionStatus,
       {},
       Size::kTail,
       30,
       28,
       2,
       1,
       {{16, 4, 0}, {20, 4, 2}, {24, 4, 2}},
       {{30, "mps.corp.example.com"}}},
      {"config server data",
       Row::GetConfigServerData,
       {},
       Size::kTail,
       66,
       64,
       2,
       1,
       {{16, 2, 8443}, {30, 1, 0}},
       {{18, "192.168.0.10"}, {66, kFqdn}}},
      {"vrel audit record",
       Row::GetVrelAuditRecord,
       {},
       Size::kTail,
       215,
       213,
       2,
       1,
       {{16, 1, 0}, {25, 4, 2}, {165, 1, 0}, {199, 2, 2009}, {211, 2, 7}},
       {{153, "192.168.0.10"}, {215, kFqdn}}},
      {"hash handles",
       Row::EnumerateHashHandles,
       {},
       Size::kTail,
       20,
       16,
       4,
       4,
       {{16, 4, 3}, {20, 4, 1}, {24, 4, 2}, {28, 4, 5}},
       {}},
      {"hash entry 2",
       Row::GetCertificateHashEntry,
       {2, 0, 0, 0},
       Size::kTail,
       91,
       89,
       2,
       1,
       {{16, 4, 1}, {20, 4, 1}, {24, 1, 0xa4}, {55, 1, 0xb4}, {56, 1, 0}, {88, 1, 2}},
       {{91, "Example Global Root G2"}}},
      {"network check", Row::CheckNetworkStatus, {}, Size::kCapacity, 0, 0, 0, 0, {}, {}},
      // The connectivity replies' wire walk is checked on its own below.
      {"connectivity",
       Row::GetDataForConnectivityService,
       {},
       Size::kTotal,
       283,
       0,
       0,
       0,
       {{16, 1, 0x5a}, {32, 2, 22}},
       {{34, "Remote service enabler"}}},
      {"connectivity v2",
       Row::GetDataForConnectivityServiceV2,
       {},
       Size::kTotal,
       275,
       0,
       0,
       0,
       {{16, 1, 0x5a}, {32, 2, 22}},
       {{34, "Remote service enabler"}}},
      {"service provider",
       Row::GetCurrentSelectedServiceProvider,
       {},
       Size::kTotal,
       96,
       0,
       0,
       0,
       {{16, 4, 2}, {20, 1, 0x0d}, {36, 2, 24}},
       {{38, "Example Service Provider"}}},
      {"start configuration", Row::StartConfiguration, {}, Size::kCapacity, 0, 0, 0, 0, {}, {}},
      {"unprovision", Row::Unprovision, {0, 0, 0, 0}, Size::kCapacity, 0, 0, 0, 0, {}, {}},
      {"partial unprovision", Row::PartialUnprovision, {}, Size::kCapacity, 0, 0, 0, 0, {}, {}},
  };
  // Ties the table to the catalogue: a host-interface row added there without a case here fails at
  // this count.
  ASSERT_EQ(sizeof kCases / sizeof kCases[0], kHostInterfaceRows);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const CatalogueEntry& e = CatalogueRow(c.row);
    // Three commands left the firmware after 5.x; the v5 firmware answers those.
    auto device = MustLoadBuiltin((e.versionMask & (1u << 25)) != 0 ? "default" : "v5");
    ASSERT_NE(device, nullptr);
    const Bytes reply = ReplyOf(ToXolt(*device, HostRequest(c.row, c.body)));
    // Needed before the length checks, since total - 12 would wrap around for a reply shorter than
    // its header.
    ASSERT_GE(reply.size(), 16u);
    const uint32_t total = static_cast<uint32_t>(reply.size());
    EXPECT_EQ(Field(reply, 2, 2), 0u);
    // A reply repeats the request's code with one more bit set: 0x0400001A comes back as
    // 0x0480001A.
    EXPECT_EQ(Field(reply, 4, 4), e.code | 0x00800000u);
    // The length field leaves out the twelve header bytes but counts the status, so a reply of 349
    // bytes announces 337.
    EXPECT_EQ(Field(reply, 8, 4), total - 12);
    EXPECT_EQ(Field(reply, 12, 4), 0u) << "status";
    EXPECT_LE(total, e.capacity);
    switch (c.size) {
      case Size::kCapacity:
        EXPECT_EQ(total, e.capacity);
        break;
      case Size::kTail:
        // The count is taken from the reply, so this checks that the reply agrees with itself; its
        // value is pinned only where the case lists it. For TCP/IP it is 42 + 16 × 1 = 58.
        EXPECT_EQ(total, c.fixedPart + Field(reply, c.countOffset, c.countWidth) * c.elementSize);
        break;
      case Size::kTotal:
        EXPECT_EQ(total, c.fixedPart);
        break;
    }
    for (const Value& v : c.values) {
      EXPECT_EQ(Field(reply, v.offset, v.width), v.value) << "at offset " << v.offset;
    }
    for (const Text& t : c.texts) {
      EXPECT_EQ(TextAt(reply, t.offset, std::strlen(t.text)), t.text) << "at offset " << t.offset;
    }
  }
}

// Reads a variable reply front to back, as the firmware wrote it.
class Walk {
 public:
  // Keeps a reference, not a copy: the reply must outlive the walk, so callers hold it in a
  // variable.
  explicit Walk(const Bytes& b) : b_(b) {}
  // Take moves the position first, hence the read from four bytes back. A failed read gives 0,
  // which can also be a real value; ok() tells them apart.
  uint32_t U32() { return Take(4) ? LoadU32(b_.data() + at_ - 4) : 0; }
  // A text is a two-byte length and that many characters with no terminator, so "Active" takes 8
  // bytes. A length of 0 and a failed read both give an empty string.
  std::string Text() {
    if (!Take(2)) return "";
    const uint16_t n = LoadU16(b_.data() + at_ - 2);
    if (!Take(n)) return "";
    return std::string(reinterpret_cast<const char*>(b_.data()) + at_ - n, n);
  }
  std::string Hex(uint32_t n) { return Take(n) ? HexAt(at_ - n, n) : ""; }
  size_t at() const { return at_; }
  bool ok() const { return ok_; }

 private:
  // The one place where the position moves. The first request that does not fit clears ok_, leaves
  // the position alone and makes later ones fail too, so a wrong length cannot lead to a read past
  // the end.
  bool Take(size_t n) {
    if (!ok_ || at_ + n > b_.size()) return ok_ = false;
    at_ += n;
    return true;
  }
  std::string HexAt(size_t from, uint32_t n) const { return sim::FormatHex(b_.data() + from, n); }
  const Bytes& b_;
  // Behind the twelve-byte header and the four-byte status.
  size_t at_ = 16;
  bool ok_ = true;
};

// Everything up to the contract's alternate contact, common to both generations.
void ExpectCommonConnectivity(Walk& w) {
  // Each call consumes what it reads, so the order of these lines is the wire layout and none can
  // be moved or dropped. They lead from offset 16 to 251, where the two generations part.
  EXPECT_EQ(w.Hex(16), "5a3c9e1047b24d8e9f61c0d2b3a49587");
  EXPECT_EQ(w.Text(), "Remote service enabler");
  EXPECT_EQ(w.U32(), 1u);
  EXPECT_EQ(w.Text(), "Service desk");
  // A count, then that many pairs of number and text. A failed ASSERT leaves just this function;
  // the caller goes on from wherever the walk stands.
  ASSERT_EQ(w.U32(), 2u);
  EXPECT_EQ(w.U32(), 1u);
  EXPECT_EQ(w.Text(), "Basic support");
  EXPECT_EQ(w.U32(), 2u);
  EXPECT_EQ(w.Text(), "Proactive support");
  EXPECT_EQ(w.Hex(16), "c0ffee0012344a5b8c6d7e8f90a1b2c3");
  EXPECT_EQ(w.Text(), "A1B2-C3D4-E5F6");
  ASSERT_EQ(w.U32(), 1u);
  EXPECT_EQ(w.Text(), "CTR-2009-0001");
  // The contract's service type, the number listed above for "Proactive support". In the second
  // generation it decides whether a policy follows.
  EXPECT_EQ(w.U32(), 2u);
  EXPECT_EQ(w.Hex(16), "0d1e2f3a4b5c4d6e8f70a1b2c3d4e5f6");
  EXPECT_EQ(w.Text(), "Example Service Provider");
  EXPECT_EQ(w.Text(), "+1 555 0100");
  EXPECT_EQ(w.Text(), "support@example.com");
}

TEST(SimModel, ConnectivityDataTravelsInItsVariableWireForm) {
  {
    SCOPED_TRACE("first generation, with its policy list");
    auto device = MustLoadBuiltin("v5");
    const Bytes reply = ReplyOf(ToXolt(*device, HostRequest(Row::GetDataForConnectivityService)));
    Walk w(reply);
    ExpectCommonConnectivity(w);
    // Two policies of three numbers each, the third being the length of the data behind it: 0 for
    // the first, so the next one starts at once, and 4 for the second, whose data ends the reply
    // at 283.
    ASSERT_EQ(w.U32(), 2u);
    EXPECT_EQ(w.U32(), 0u);
    EXPECT_EQ(w.U32(), 300u);
    EXPECT_EQ(w.U32(), 0u);
    EXPECT_EQ(w.U32(), 2u);
    EXPECT_EQ(w.U32(), 600u);
    ASSERT_EQ(w.U32(), 4u);
    EXPECT_EQ(w.Hex(4), "01020304");
    EXPECT_TRUE(w.ok());
    EXPECT_EQ(w.at(), reply.size());
  }
  {
    SCOPED_TRACE("second generation, proactive contract");
    auto device = MustLoadBuiltin("default");
    const Bytes reply = ReplyOf(ToXolt(*device, HostRequest(Row::GetDataForConnectivityServiceV2)));
    Walk w(reply);
    ExpectCommonConnectivity(w);
    // A number, the status reason (2 + 6 bytes) and the policy's three numbers, hour of the day
    // first: 24 bytes, which take the walk from 251 to the end at 275.
    EXPECT_EQ(w.U32(), 1u);
    EXPECT_EQ(w.Text(), "Active");
    EXPECT_EQ(w.U32(), 9u);
    EXPECT_EQ(w.U32(), 30u);
    EXPECT_EQ(w.U32(), 60u);
    EXPECT_TRUE(w.ok());
    EXPECT_EQ(w.at(), reply.size());
  }
  {
    SCOPED_TRACE("second generation, a contract of another service type has no policy");
    // The profile gives a policy but service type 1, so the policy must not reach the wire.
    // Unchecked calls below still matter, as they carry the walk over fields of variable length.
    auto device = MustLoad(R"({"clients": {"12F80028-B4B7-4B2D-ACA8-46E0FF65814C": {"model":
        {"connectivity": {"service_types": [], "contracts": [{"service_type": 1,
         "status_reason": "Lapsed", "proactive_policy": {"hour_of_day": 5}}]}}}}})");
    const Bytes reply = ReplyOf(ToXolt(*device, HostRequest(Row::GetDataForConnectivityServiceV2)));
    Walk w(reply);
    w.Hex(16);
    w.Text();
    w.U32();
    w.Text();
    EXPECT_EQ(w.U32(), 0u) << "no service types";
    w.Hex(16);
    w.Text();
    ASSERT_EQ(w.U32(), 1u);
    EXPECT_EQ(w.Text(), "");
    EXPECT_EQ(w.U32(), 1u);
    w.Hex(16);
    w.Text();
    w.Text();
    w.Text();
    EXPECT_EQ(w.U32(), 0u);
    EXPECT_EQ(w.Text(), "Lapsed");
    EXPECT_TRUE(w.ok());
    // The reply ends right after the reason; a policy would leave twelve more bytes here.
    EXPECT_EQ(w.at(), reply.size());
  }
}

TEST(SimModel, FirmwareUpdateReplyTakesTheModelsLayout) {
  // Where a layout keeps its versions: four two-byte parts of the code version at codeVersionAt,
  // and the firmware version in the same form 8 bytes later.
  struct Layout {
    const char* profile;
    uint32_t length;
    uint32_t codeVersionAt;
    uint16_t code[4];
  };
  const Layout kLayouts[] = {
      {"default", 52, 32, {6, 0, 3, 1120}},
      {"v5", 48, 28, {5, 2, 0, 1020}},
      {"v2", 47, 21, {2, 5, 1, 1045}},
  };
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(l.profile);
    auto device = MustLoadBuiltin(l.profile);
    const Bytes reply = ReplyOf(ToFwu(*device, FwuRequest()));
    ASSERT_EQ(reply.size(), l.length);
    // This layout opens with one byte where the others have four, so its status sits at offset 1
    // instead of 4.
    if (l.length == 47) {
      EXPECT_EQ(reply[0], 1u);
      EXPECT_EQ(Field(reply, 1, 4), 0u) << "status";
    } else {
      EXPECT_EQ(Field(reply, 0, 4), 1u);
      EXPECT_EQ(Field(reply, 4, 4), 0u) << "status";
    }
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(Field(reply, l.codeVersionAt + 2 * i, 2), l.code[i]) << "code version part " << i;
      EXPECT_EQ(Field(reply, l.codeVersionAt + 8 + 2 * i, 2), l.code[i]) << "fw version part " << i;
    }
  }
  // 258 is 0x0102, two different bytes, so a field read in the wrong order or cut to one byte
  // would not give 258. The two versions fill offsets 21 to 36, and the fields after them start at
  // 37.
  auto device = MustLoad(R"({"clients": {"309DCDE8-CCB1-4062-8F78-600115A34327": {"model":
      {"fwu": {"layout": 47, "last_update_status": 258, "enabled_update_interfaces": 5,
               "nbx_version": 9}}}}})");
  const Bytes old = ReplyOf(ToFwu(*device, FwuRequest()));
  ASSERT_EQ(old.size(), 47u);
  EXPECT_EQ(Field(old, 13, 4), 9u) << "NBX version";
  EXPECT_EQ(Field(old, 37, 2), 5u) << "enabled update interfaces";
  EXPECT_EQ(Field(old, 39, 4), 258u) << "last update result after the versions";
}

// Asks the device anew each time, so it sees the state that earlier actions left behind.
uint32_t ProvisioningState(sim::Device& device) {
  const Bytes reply = ReplyOf(ToXolt(device, HostRequest(Row::GetProvisioningState)));
  return Field(reply, 16, 4);
}

TEST(SimModel, ActionsChangeTheProvisioningState) {
  // One device serves the whole test, because the state lives in it from one exchange to the next.
  auto device = MustLoadBuiltin("default");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(ProvisioningState(*device), 2u) << "Post";
  ReplyOf(ToXolt(*device, HostRequest(Row::StartConfiguration)));
  EXPECT_EQ(ProvisioningState(*device), 1u) << "In";
  ReplyOf(ToXolt(*device, HostRequest(Row::Unprovision, {1, 0, 0, 0})));
  EXPECT_EQ(ProvisioningState(*device), 0u) << "Pre";
  // Back to 1 first: the state is already 0 here, and a partial unprovision that did nothing would
  // otherwise pass.
  ReplyOf(ToXolt(*device, HostRequest(Row::StartConfiguration)));
  ReplyOf(ToXolt(*device, HostRequest(Row::PartialUnprovision)));
  EXPECT_EQ(ProvisioningState(*device), 0u) << "Pre";
}

TEST(SimModel, FirmwareStatusSetPerCommand) {
  // Statuses are keyed by command code, each under the client that serves the command; the
  // firmware-update code would be refused under the first client.
  auto device = MustLoad(R"({"clients": {
      "12F80028-B4B7-4B2D-ACA8-46E0FF65814C": {"model": {"statuses":
          {"0x04000011": 5, "0x04000006": 7, "0x0400001a": 0, "0x04000029": 3}}},
      "309DCDE8-CCB1-4062-8F78-600115A34327": {"model": {"statuses": {"0x10000000": 9}}}}})");
  ASSERT_NE(device, nullptr);
  struct Case {
    const char* name;
    Row row;
    uint32_t status;
    uint32_t length;
  };
  // Lengths are those of whole replies: 20 is 16 plus the state, 349 is the normal 85 + 6 × 44,
  // and 16 is header and status alone.
  const Case kCases[] = {
      // A fixed-size reply keeps its size; a variable one shrinks to header and status.
      {"fixed size", Row::GetProvisioningState, 5, 20},
      {"variable size", Row::GetTcpipParameters, 7, 16},
      {"status 0 given", Row::GetCodeVersions, 0, 349},
      {"failed action", Row::StartConfiguration, 3, 16},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes reply = ReplyOf(ToXolt(*device, HostRequest(c.row)));
    ASSERT_EQ(reply.size(), c.length);
    EXPECT_EQ(Field(reply, 8, 4), c.length - 12);
    EXPECT_EQ(Field(reply, 12, 4), c.status);
  }
  const Bytes fixed = ReplyOf(ToXolt(*device, HostRequest(Row::GetProvisioningState)));
  EXPECT_EQ(Field(fixed, 16, 4), 0u) << "an error reply carries no state";

  // A new device, because on the one above reading the state is itself set to fail with 5. Here
  // just the action is refused, and the state can be read to show that it stayed 2.
  device = MustLoad(R"({"clients": {"12F80028-B4B7-4B2D-ACA8-46E0FF65814C": {"model":
      {"statuses": {"0x04000029": 3}}}}})");
  ReplyOf(ToXolt(*device, HostRequest(Row::StartConfiguration)));
  EXPECT_EQ(ProvisioningState(*device), 2u) << "a refused action changes nothing";

  // A firmware-update error also keeps the full 52 bytes, with zeros where the version would start
  // with 6.
  device = MustLoad(R"({"clients": {"309DCDE8-CCB1-4062-8F78-600115A34327": {"model":
      {"statuses": {"0x10000000": 9}}}}})");
  const Bytes fwu = ReplyOf(ToFwu(*device, FwuRequest()));
  ASSERT_EQ(fwu.size(), 52u);
  EXPECT_EQ(Field(fwu, 0, 4), 1u);
  EXPECT_EQ(Field(fwu, 4, 4), 9u);
  EXPECT_EQ(Field(fwu, 32, 2), 0u);
}

TEST(SimModel, RequestParametersSelectEntries) {
  auto device = MustLoadBuiltin("default");
  ASSERT_NE(device, nullptr);
  // The handle is a four-byte number, low byte first. Handle 5 is one of the three that the
  // firmware lists (1, 2 and 5); its name of 17 characters starts at 91.
  const Bytes legacy =
      ReplyOf(ToXolt(*device, HostRequest(Row::GetCertificateHashEntry, {5, 0, 0, 0})));
  ASSERT_EQ(legacy.size(), 91u + 17u);
  EXPECT_EQ(Field(legacy, 16, 4), 0u) << "not a default entry";
  EXPECT_EQ(Field(legacy, 88, 1), 0u) << "MD5";
  EXPECT_EQ(TextAt(legacy, 91, 17), "Example Legacy CA");

  // An unknown handle is answered, not met with silence: header and status alone, with the exact
  // status left open.
  const Bytes unknown =
      ReplyOf(ToXolt(*device, HostRequest(Row::GetCertificateHashEntry, {3, 0, 0, 0})));
  ASSERT_EQ(unknown.size(), 16u);
  EXPECT_NE(Field(unknown, 12, 4), 0u) << "handle 3 does not exist";

  // The parentheses matter: Bytes(16, 7) is sixteen bytes of 7, while braces would make the two
  // bytes 16 and 7.
  const Bytes block = ReplyOf(ToXolt(*device, HostRequest(Row::GetOrvState, Bytes(16, 7))));
  ASSERT_EQ(block.size(), 16u);
  EXPECT_NE(Field(block, 12, 4), 0u) << "no state block with that identifier";

  // The identifier's bytes are all equal, so the result does not depend on how the parts of a GUID
  // are ordered on the wire.
  device = MustLoad(R"({"clients": {"12F80028-B4B7-4B2D-ACA8-46E0FF65814C": {"model":
      {"orv_state": [{"identifier": "07070707-0707-0707-0707-070707070707", "data": [9, 8]}]}}}})");
  const Bytes custom = ReplyOf(ToXolt(*device, HostRequest(Row::GetOrvState, Bytes(16, 7))));
  ASSERT_EQ(custom.size(), 38u);
  EXPECT_EQ(Bytes(custom.begin() + 16, custom.begin() + 32), Bytes(16, 7));
  EXPECT_EQ(Field(custom, 32, 4), 2u);
  // Both data bytes in one check: 9 comes first, so as a little-endian number they read 0x0809.
  EXPECT_EQ(Field(custom, 36, 2), 0x0809u);
}

Bytes Raw(std::initializer_list<uint8_t> bytes) {
  return Bytes(bytes);
}

// The firmware stays silent (the read never completes) when it has nothing to say.
TEST(SimModel, SilentOnRequestsItCannotServe) {
  Bytes wrongLength = HostRequest(Row::GetCodeVersions);
  StoreU32(&wrongLength[8], 4);
  Bytes reserved = HostRequest(Row::GetCodeVersions);
  reserved[2] = 1;
  Bytes unknown = HostRequest(Row::GetCodeVersions);
  StoreU32(&unknown[4], 0x04000099);
  Bytes shortBody = HostRequest(Row::GetOrvState);
  shortBody.resize(12);
  StoreU32(&shortBody[8], 0);
  struct Case {
    const char* name;
    const char* profile;
    bool toFwu;
    Bytes request;
  };
  const Case kCases[] = {
      {"6.x only, on 2.5", "v2", false, HostRequest(Row::GetLocalSystemAccount)},
      {"second generation on 5.2", "v5", false, HostRequest(Row::GetDataForConnectivityServiceV2)},
      {"first generation on 6.0", "default", false,
       HostRequest(Row::GetDataForConnectivityService)},
      {"audit record on 2.5", "v2", false, HostRequest(Row::GetAuditRecord)},
      {"length field disagrees", "default", false, wrongLength},
      {"reserved field set", "default", false, reserved},
      {"unknown code", "default", false, unknown},
      {"body missing", "default", false, shortBody},
      {"shorter than a header", "default", false, Raw({1, 1, 0, 0, 0x1a, 0, 0, 4})},
      {"firmware-update word 1", "default", true, Raw({1, 0, 0, 0})},
      {"firmware-update 3 bytes", "default", true, Raw({0, 0, 0})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto device = MustLoadBuiltin(c.profile);
    ASSERT_NE(device, nullptr);
    const Exchange e = c.toFwu ? ToFwu(*device, c.request) : ToXolt(*device, c.request);
    EXPECT_EQ(e.outcome, MessageEnd::kReadTimeout);
  }
}

}  // namespace
}  // namespace vesk::test
