// The connectivity service queries through the pipeline: variable replies unpacked into
// fixed records, cut at every boundary that matters, and refused beyond the records'
// capacity.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "commands/host_commands.h"
#include "framework/value_text.h"
#include "framework/vesk_command.h"
#include "protocol/catalogue.h"
#include "protocol/status.h"
#include "protocol/wire.h"
#include "tests/support/scripted_transport.h"

namespace vesk {
namespace {

using test::Bytes;
using test::ReplyBuilder;
using test::ScriptedTransport;

// Checks how variable-length connectivity replies are unpacked into fixed-size records and shown
// as text. Wire writes a body in wire order, DataReply() and ProviderReply() fill it, and
// Wire::Reply() cuts it at a chosen byte under a header whose length agrees with the cut. The
// offsets in Marks let the tests aim those cuts at particular fields. Slot(), Le() and IdBytes()
// build the bytes expected in the record, which ExpectSpots() compares at their fixed offsets.
// Refusal tests store a good reply first and then check that it survives.
constexpr uint32_t kData = 0x09000002;
constexpr uint32_t kDataV2 = 0x0900000D;
constexpr uint32_t kProvider = 0x0900000A;
// The V1 record: contract at 1620, policy count at 2672, then three policies of 12 + 32 = 44 bytes
// from 2676, which ends at 2808.
constexpr uint32_t kRecordV1 = 2808;
// Shares the V1 layout up to 2672. From there a 4-byte status, a 258-byte reason slot and three
// 4-byte words give 2672 + 4 + 258 + 12 = 2946.
constexpr uint32_t kRecordV2 = 2946;
// 16 bytes of header and status, a 4-byte type, a 16-byte identifier and three 258-byte text
// slots: 36 + 774 = 810.
constexpr uint32_t kProviderRecord = 810;
// Larger than the size of any reply built here, so the clamp in Reply() turns it into the full
// length.
constexpr uint32_t kWhole = 0xFFFFFFFF;

using Fixture = test::CommandFixture;

// The body of a variable reply, from offset 16, in wire order: texts as a 16-bit length and
// the characters, lists as a 32-bit count and the entries.
class Wire {
 public:
  Wire& U32(uint32_t v) {
    for (uint32_t i = 0; i < 4; ++i) body_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  // 16 bytes counting up from first.
  Wire& Id(uint8_t first) {
    for (uint8_t i = 0; i < 16; ++i) body_.push_back(static_cast<uint8_t>(first + i));
    return *this;
  }
  Wire& Text(const std::string& t) { return TextAs(static_cast<uint16_t>(t.size()), t); }
  // A length field that need not match the characters.
  Wire& TextAs(uint16_t length, const std::string& characters) {
    // The length goes out low byte first and is taken as given, so it can disagree with the
    // characters that follow.
    body_.push_back(static_cast<uint8_t>(length));
    body_.push_back(static_cast<uint8_t>(length >> 8));
    body_.insert(body_.end(), characters.begin(), characters.end());
    return *this;
  }
  Wire& Raw(const Bytes& b) {
    body_.insert(body_.end(), b.begin(), b.end());
    return *this;
  }
  // Offset in the reply of the next byte.
  uint32_t at() const { return 16 + static_cast<uint32_t>(body_.size()); }
  // The first total bytes of the reply (all of it by default), its length field agreeing.
  Bytes Reply(uint32_t code, uint32_t total = kWhole) const {
    // A cut past the end is clamped to the whole reply. Because the builder gets the cut size, the
    // header length stays right and a cut reply reaches the unpacking instead of failing the
    // header check.
    const uint32_t n = total < at() ? total : at();
    ReplyBuilder b(code, n);
    // Body bytes start at 16. Without the guard a total below 16 would wrap the unsigned n - 16
    // and put the end iterator far outside the body.
    if (n > 16) b.Raw(16, Bytes(body_.begin(), body_.begin() + (n - 16)));
    return b;
  }

 private:
  Bytes body_;
};

Bytes Counting(uint32_t n) {
  Bytes b;
  for (uint32_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(i));
  return b;
}

// What a data reply carries; the defaults fill every part once.
struct Shape {
  // At most 4: DataReply() indexes kTypeNames and Marks::serviceType with it, and both have four
  // entries.
  uint32_t serviceTypes = 2;
  uint32_t contracts = 1;
  uint32_t contractServiceType = 2;
  // At most 4, the size of Marks::policy.
  uint32_t policies = 3;
  uint32_t lastPolicyData = 32;
  std::string enabler = "Enabler";
  std::string alternate = "help desk";
};

// Where the parts of a data reply begin.
struct Marks {
  // Offsets count from the start of the reply, header included, so they can go straight to Reply()
  // as a cut. A part that was not written keeps 0, such as policyCount in a V2 reply or proactive
  // in a V1 reply. With several contracts the marks describe the last one.
  uint32_t supportChannel = 0;
  uint32_t serviceType[4] = {};
  uint32_t hostId = 0;
  uint32_t contractCount = 0;
  uint32_t contract = 0;
  uint32_t contractServiceType = 0;
  uint32_t policyCount = 0;
  uint32_t policy[4] = {};
  uint32_t proactive = 0;
};

// Writes a V1 or V2 reply. The two share everything up to the alternate contact; after it V1 has a
// policy list, V2 a status, a reason and perhaps a proactive policy. With the default shape the
// support channel starts at 16 + 16 + 2 + 7 = 41, the contract count at 130, and the V1 reply ends
// at 264.
Wire DataReply(bool v2, const Shape& s = Shape(), Marks* marks = nullptr) {
  static const char* const kTypeNames[] = {"Remote assistance", "Periodic check", "Third",
                                           "Fourth"};
  Marks m;
  Wire w;
  w.Id(0x10).Text(s.enabler);
  m.supportChannel = w.at();
  w.U32(7).Text("Support desk").U32(s.serviceTypes);
  for (uint32_t i = 0; i < s.serviceTypes; ++i) {
    m.serviceType[i] = w.at();
    w.U32(1 + i).Text(kTypeNames[i]);
  }
  m.hostId = w.at();
  w.Id(0x20).Text("s3cret");
  m.contractCount = w.at();
  w.U32(s.contracts);
  for (uint32_t c = 0; c < s.contracts; ++c) {
    m.contract = w.at();
    w.Text("C-1");
    m.contractServiceType = w.at();
    w.U32(s.contractServiceType).Id(0x30).Text("Provider").Text("555-0100").Text(s.alternate);
    if (v2) {
      w.U32(4).Text("Renewal due");
      m.proactive = w.at();
      // The proactive policy is on the wire only for service type 2. The mark is set either way,
      // so for other types it is just the end of the contract.
      if (s.contractServiceType == 2) w.U32(22).U32(30).U32(90);
      continue;
    }
    m.policyCount = w.at();
    w.U32(s.policies);
    for (uint32_t p = 0; p < s.policies; ++p) {
      m.policy[p] = w.at();
      // Each policy is a 12-byte head (type, idle timeout, data length) followed by that many
      // bytes of data. The three kinds cover short data, no data and, by default, a full 32 bytes.
      if (p == 0) w.U32(1).U32(30).U32(2).Raw({0xAB, 0xCD});
      if (p == 1) w.U32(2).U32(60).U32(0);
      if (p >= 2) w.U32(7).U32(0).U32(s.lastPolicyData).Raw(Counting(s.lastPolicyData));
    }
  }
  if (marks != nullptr) *marks = m;
  return w;
}

// The text up to the contract, shared by V1 and V2. Only the two service types that arrived are
// listed, although the record has room for three, and the authorisation code is masked.
const char kHeadText[] =
    "Status = 0\n"
    "EnablerIdentifier = 10111213-1415-1617-1819-1a1b1c1d1e1f\n"
    "EnablerDescription = Enabler\n"
    "SupportChannelIdentifier = 7\n"
    "SupportChannelDescription = Support desk\n"
    "ServiceTypeInfo:\n"
    "\tServiceTypeIdentifier = 1\n"
    "\tServiceTypeDescription = Remote assistance\n"
    "ServiceTypeInfo:\n"
    "\tServiceTypeIdentifier = 2\n"
    "\tServiceTypeDescription = Periodic check\n"
    "HostIdentifierIB = 20212223-2425-2627-2829-2a2b2c2d2e2f\n"
    "AuthCodeIB = ********\n";

const char kProviderId[] = "30313233-3435-3637-3839-3a3b3c3d3e3f";
const char kZeroId[] = "00000000-0000-0000-0000-000000000000";

std::string ContractText(const std::string& id, uint32_t type, const std::string& provider,
                         const std::string& name, const std::string& phone,
                         const std::string& alternate) {
  return "ServiceContractInfo:\n\tContractId = " + id +
         "\n\tServiceTypeIdentifier = " + std::to_string(type) +
         "\n\tServiceProviderInfo:\n\t\tServiceProviderIdentifier = " + provider +
         "\n\t\tDisplayName = " + name + "\n\t\tPhoneNumber = " + phone +
         "\n\t\tAlternateContact = " + alternate + "\n";
}

const std::string kFullContract =
    ContractText("C-1", 2, kProviderId, "Provider", "555-0100", "help desk");
// What a contract looks like when its count arrived but none of its fields did: empty texts, zero
// numbers and a zero identifier.
const std::string kEmptyContract = ContractText("", 0, kZeroId, "", "", "");

std::string PolicyText(const std::string& type, uint32_t timeout, const std::string& data) {
  return "\tPolicy:\n\t\tPolicyType = " + type +
         "\n\t\tSessionIdleTimeout = " + std::to_string(timeout) + "\n\t\tExtendedData = " + data +
         "\n";
}

const std::string kPolicy0 = PolicyText("Event Initiated", 30, "ab cd");
const std::string kPolicy1 = PolicyText("Periodic", 60, "");
const std::string kPolicy2 = PolicyText(
    "Undefined Value (7)", 0,
    "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d "
    "1e 1f");
// Type 0 has a name of its own, so a policy whose head was cut off reads as "User Initiated" and
// not as an undefined value.
const std::string kZeroPolicy = PolicyText("User Initiated", 0, "");

// The record's bytes at offset, checked against the wire form they came from.
struct Spot {
  uint32_t offset;
  Bytes bytes;
};

// The record's form of a text: a 16-bit length, then 256 bytes padded with zeros. The text may
// have at most 256 characters, or the copy would run past the 258 bytes.
Bytes Slot(const std::string& text) {
  Bytes b(258, 0);
  b[0] = static_cast<uint8_t>(text.size());
  b[1] = static_cast<uint8_t>(text.size() >> 8);
  std::copy(text.begin(), text.end(), b.begin() + 2);
  return b;
}

Bytes IdBytes(uint8_t first) {
  Bytes b;
  for (uint8_t i = 0; i < 16; ++i) b.push_back(static_cast<uint8_t>(first + i));
  return b;
}

Bytes Le(std::initializer_list<uint32_t> words) {
  Bytes b;
  for (const uint32_t w : words) {
    for (uint32_t i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
  }
  return b;
}

void ExpectSpots(const Bytes& raw, std::initializer_list<Spot> spots) {
  for (const Spot& s : spots) {
    SCOPED_TRACE(s.offset);
    // Stops this helper before the iterators below could pass the end of the record. It returns
    // from the helper only, so the calling test carries on.
    ASSERT_LE(s.offset + s.bytes.size(), raw.size());
    EXPECT_EQ(Bytes(raw.begin() + s.offset, raw.begin() + s.offset + s.bytes.size()), s.bytes);
  }
}

TEST(GetDataForConnectivityService, WholeReplyBecomesTheRecord) {
  Fixture f(Row::GetDataForConnectivityService);
  const Bytes reply = DataReply(false).Reply(kData);
  ASSERT_EQ(f.Run(reply), kStatusSuccess);
  EXPECT_EQ(f.transport.requests().at(0), test::FromHex("0101 0000 02000009 00000000"));
  EXPECT_EQ(f.Text(), kHeadText + kFullContract + kPolicy0 + kPolicy1 + kPolicy2);

  const Bytes raw = f.Raw();
  ASSERT_EQ(raw.size(), kRecordV1);
  // The third policy as stored: a 12-byte head and 32 bytes of data, 44 in all, which fills the
  // record from 2764 to its end at 2808.
  Bytes policy2 = Le({7, 0, 32});
  const Bytes data = Counting(32);
  policy2.insert(policy2.end(), data.begin(), data.end());
  // In the record each part has a fixed place, whatever the length of the texts before it. A
  // service type takes 4 + 258 = 262 bytes, so the three entries start at 556, 818 and 1080, and
  // the unused third one must be zero. Policies are 44 bytes apart, at 2676, 2720 and 2764; the
  // first keeps its two data bytes followed by zeros.
  ExpectSpots(raw, {
                       // The header still gives the length of the reply as received.
                       {0, Bytes(reply.begin(), reply.begin() + 32)},
                       {32, Slot("Enabler")},
                       {290, Le({7})},
                       {294, Slot("Support desk")},
                       {552, Le({2, 1})},
                       {560, Slot("Remote assistance")},
                       {818, Le({2})},
                       {822, Slot("Periodic check")},
                       {1080, Bytes(262, 0)},
                       {1342, IdBytes(0x20)},
                       // The raw record keeps the authorisation code the text masks.
                       {1358, Slot("s3cret")},
                       {1616, Le({1})},
                       {1620, Slot("C-1")},
                       {1878, Le({2})},
                       {1882, IdBytes(0x30)},
                       {1898, Slot("Provider")},
                       {2156, Slot("555-0100")},
                       {2414, Slot("help desk")},
                       {2672, Le({3, 1, 30, 2})},
                       {2688, Bytes{0xAB, 0xCD, 0, 0}},
                       {2720, Le({2, 60, 0})},
                       {2764, policy2},
                   });
}

TEST(GetDataForConnectivityService, CutReplies) {
  Marks m;
  const Wire whole = DataReply(false, Shape(), &m);
  struct Case {
    const char* name;
    uint32_t cut;
    uint32_t status;
    std::string contract;  // the text after the authorisation code, when accepted
  };
  // The end of the contract count, offset 134, divides the outcomes: a shorter reply fails, while
  // from there on a cut is accepted and missing fields read as empty or zero. A cut text keeps the
  // characters that came: at contract + 4 = 138 the length says 3 but only "C-" is there. A number
  // or policy head that is cut reads as zero. Once the policy count has arrived, all three
  // policies are shown, even when none of them did.
  const Case kCases[] = {
      {"header and status only", 16, kStatusFailure, ""},
      {"inside the enabler identifier", 31, kStatusFailure, ""},
      {"enabler text running past the end", m.supportChannel - 2, kStatusFailure, ""},
      {"inside the support channel identifier", m.supportChannel + 2, kStatusFailure, ""},
      {"inside a service type identifier", m.serviceType[1] + 1, kStatusFailure, ""},
      {"service type text running past the end", m.hostId - 3, kStatusFailure, ""},
      {"inside the host identifier", m.hostId + 8, kStatusFailure, ""},
      {"before the contract count", m.contractCount, kStatusFailure, ""},
      {"inside the contract count", m.contractCount + 3, kStatusFailure, ""},
      {"right after the contract count", m.contract, kStatusSuccess, kEmptyContract},
      {"contract identifier running past the end", m.contract + 4, kStatusSuccess,
       ContractText("C-", 0, kZeroId, "", "", "")},
      {"inside the contract's service type", m.contractServiceType + 2, kStatusSuccess,
       ContractText("C-1", 0, kZeroId, "", "", "")},
      {"alternate contact running past the end", m.policyCount - 3, kStatusSuccess,
       ContractText("C-1", 2, kProviderId, "Provider", "555-0100", "help d")},
      {"inside the policy count", m.policyCount + 2, kStatusSuccess, kFullContract},
      {"right after the policy count", m.policy[0], kStatusSuccess,
       kFullContract + kZeroPolicy + kZeroPolicy + kZeroPolicy},
      // A head that arrived stays; its cut data reads as zeros.
      {"inside the first policy's extended data", m.policy[0] + 13, kStatusSuccess,
       kFullContract + PolicyText("Event Initiated", 30, "00 00") + kZeroPolicy + kZeroPolicy},
      {"inside the second policy's head", m.policy[1] + 6, kStatusSuccess,
       kFullContract + kPolicy0 + kZeroPolicy + kZeroPolicy},
      {"one byte short of the last policy", whole.at() - 1, kStatusSuccess,
       kFullContract + kPolicy0 + kPolicy1 +
           PolicyText("Undefined Value (7)", 0, BytesToHex(Bytes(32, 0).data(), 32))},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture f(Row::GetDataForConnectivityService);
    // The whole reply goes in first, so a refused cut has both a text and a raw record to leave
    // untouched.
    ASSERT_EQ(f.Run(whole.Reply(kData)), kStatusSuccess);
    const std::string before = f.Text();
    const Bytes beforeRaw = f.Raw();
    EXPECT_EQ(f.Run(whole.Reply(kData, c.cut)), c.status);
    if (c.status == kStatusSuccess) {
      EXPECT_EQ(f.Text(), kHeadText + c.contract);
      // An accepted cut still yields a record of full size, because the missing parts are zeros in
      // place and not left out.
      EXPECT_EQ(f.command->GetResponseLength(), kRecordV1);
    } else {
      EXPECT_EQ(f.Text(), before);
      EXPECT_EQ(f.Raw(), beforeRaw);
    }
  }
}

TEST(GetDataForConnectivityService, Capacity) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing. Each one
    // changes a single limit of the default shape.
    void (*shape)(Shape&);
    uint32_t status;
    std::string shows;  // a line of the text when accepted
  };
  // The limits are three service types, one contract, three policies, 32 bytes of extended data
  // and 256 characters in a text. Each is tried one above its limit, and the last case shows that
  // the leniency towards cuts after the contract count does not extend to oversized fields there.
  const Case kCases[] = {
      {"three service types", [](Shape& s) { s.serviceTypes = 3; }, kStatusSuccess,
       "\tServiceTypeDescription = Third\n"},
      {"four service types", [](Shape& s) { s.serviceTypes = 4; }, kStatusFailure, ""},
      {"two contracts", [](Shape& s) { s.contracts = 2; }, kStatusFailure, ""},
      {"four policies", [](Shape& s) { s.policies = 4; }, kStatusFailure, ""},
      {"33 bytes of extended data", [](Shape& s) { s.lastPolicyData = 33; }, kStatusFailure, ""},
      {"a text of 256 characters", [](Shape& s) { s.enabler.assign(256, 'e'); }, kStatusSuccess,
       "\nEnablerDescription = " + std::string(256, 'e') + "\n"},
      {"a text of 257 characters", [](Shape& s) { s.enabler.assign(257, 'e'); }, kStatusFailure,
       ""},
      {"a text of 257 characters after the contract count",
       [](Shape& s) { s.alternate.assign(257, 'a'); }, kStatusFailure, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Shape shape;
    c.shape(shape);
    Fixture f(Row::GetDataForConnectivityService);
    ASSERT_EQ(f.Run(DataReply(false).Reply(kData)), kStatusSuccess);
    const std::string before = f.Text();
    EXPECT_EQ(f.Run(DataReply(false, shape).Reply(kData)), c.status);
    // Holds for refusals too, since the record stored before has the same size.
    EXPECT_EQ(f.command->GetResponseLength(), kRecordV1);
    if (c.status == kStatusSuccess) {
      EXPECT_NE(f.Text().find(c.shows), std::string::npos);
    } else {
      EXPECT_EQ(f.Text(), before);
    }
  }
}

TEST(GetDataForConnectivityService, EmptyTextsAndLists) {
  Wire w;
  // The explicit size 5 keeps the characters after the zero byte, which a string made from the
  // bare literal would lose. Both counts are 0, so the text has neither a service type group nor a
  // contract group.
  w.Id(0x10).Text("").U32(0).TextAs(5, std::string("ab\0cd", 5)).U32(0).Id(0x20).Text("").U32(0);
  Fixture f(Row::GetDataForConnectivityService);
  ASSERT_EQ(f.Run(w.Reply(kData)), kStatusSuccess);
  EXPECT_EQ(f.Text(),
            "Status = 0\n"
            "EnablerIdentifier = 10111213-1415-1617-1819-1a1b1c1d1e1f\n"
            "EnablerDescription = \n"
            "SupportChannelIdentifier = 0\n"
            "SupportChannelDescription = ab\n"
            "HostIdentifierIB = 20212223-2425-2627-2829-2a2b2c2d2e2f\n"
            "AuthCodeIB = \n");
  const Bytes raw = f.Raw();
  ASSERT_EQ(raw.size(), kRecordV1);
  // The slot keeps what arrived, past the zero byte too.
  ExpectSpots(raw, {{294, Slot(std::string("ab\0cd", 5))}, {1616, Le({0})}});
}

const std::string kV2Tail = "\tContractStatus = 4\n\tStatusReason = Renewal due\n";

TEST(GetDataForConnectivityServiceV2, ProactivePolicyOnlyForServiceType2) {
  Fixture f(Row::GetDataForConnectivityServiceV2);
  Marks m;
  const Wire periodic = DataReply(true, Shape(), &m);
  ASSERT_EQ(f.Run(periodic.Reply(kDataV2)), kStatusSuccess);
  EXPECT_EQ(f.transport.requests().at(0), test::FromHex("0101 0000 0d000009 00000000"));
  EXPECT_EQ(f.Text(), kHeadText + kFullContract + kV2Tail +
                          "\tProactivePolicy:\n\t\tHourOfDay = 22\n\t\tMinuteOfHour = 30\n"
                          "\t\tPeriodicSessionDurationLimit = 90\n");
  const Bytes raw = f.Raw();
  ASSERT_EQ(raw.size(), kRecordV2);
  ExpectSpots(raw, {{2414, Slot("help desk")},
                    {2672, Le({4})},
                    {2676, Slot("Renewal due")},
                    {2934, Le({22, 30, 90})}});

  // A cut proactive policy still shows its group, with zeros.
  ASSERT_EQ(f.Run(periodic.Reply(kDataV2, m.proactive + 6)), kStatusSuccess);
  EXPECT_EQ(f.Text(), kHeadText + kFullContract + kV2Tail +
                          "\tProactivePolicy:\n\t\tHourOfDay = 0\n\t\tMinuteOfHour = 0\n"
                          "\t\tPeriodicSessionDurationLimit = 0\n");

  Shape other;
  // DataReply() writes no proactive policy for type 1, so the words appended below are the only
  // bytes after the status reason. The reply is accepted, the text has no group for them and the
  // record holds zeros at 2934.
  other.contractServiceType = 1;
  // Bytes after the status reason of such a contract are not a proactive policy.
  Wire remote = DataReply(true, other);
  remote.U32(22).U32(30).U32(90);
  ASSERT_EQ(f.Run(remote.Reply(kDataV2)), kStatusSuccess);
  EXPECT_EQ(f.Text(), kHeadText +
                          ContractText("C-1", 1, kProviderId, "Provider", "555-0100", "help desk") +
                          kV2Tail);
  EXPECT_EQ(f.command->GetResponseLength(), kRecordV2);
  ExpectSpots(f.Raw(), {{2934, Bytes(12, 0)}});
}

TEST(GetDataForConnectivityServiceV2, SharesTheHeadRules) {
  Marks m;
  const Wire whole = DataReply(true, Shape(), &m);
  Shape twoContracts;
  twoContracts.contracts = 2;
  // One reply ends just before the contract count and one has two contracts; V2 must refuse both,
  // as V1 does.
  const Bytes refused[] = {whole.Reply(kDataV2, m.contractCount),
                           DataReply(true, twoContracts).Reply(kDataV2)};
  Fixture f(Row::GetDataForConnectivityServiceV2);
  // Cut right after the contract count, the contract has service type 0, so no proactive policy
  // group appears, unlike in the cut made inside such a policy.
  ASSERT_EQ(f.Run(whole.Reply(kDataV2, m.contract)), kStatusSuccess);
  EXPECT_EQ(f.Text(), kHeadText + kEmptyContract + "\tContractStatus = 0\n\tStatusReason = \n");
  for (const Bytes& reply : refused) {
    EXPECT_EQ(f.Run(reply), kStatusFailure);
    EXPECT_EQ(f.Text(), kHeadText + kEmptyContract + "\tContractStatus = 0\n\tStatusReason = \n");
  }
}

// The parts start at 16 (type), 20 (identifier), 36 (display name), 46 (phone number) and 56
// (alternate contact), and the default reply is 67 bytes long. The cuts in the Replies test are
// counted from these offsets.
Wire ProviderReply(const std::string& alternate = "help desk") {
  Wire w;
  w.U32(3).Id(0x40).Text("Provider").Text("555-0100").Text(alternate);
  return w;
}

std::string ProviderText(const std::string& name, const std::string& phone,
                         const std::string& alternate) {
  return "Status = 0\nServiceType = 3\nServiceProviderInfo:\n"
         "\tServiceProviderIdentifier = 40414243-4445-4647-4849-4a4b4c4d4e4f\n"
         "\tDisplayName = " +
         name + "\n\tPhoneNumber = " + phone + "\n\tAlternateContact = " + alternate + "\n";
}

TEST(GetCurrentSelectedServiceProvider, Replies) {
  const Wire whole = ProviderReply();
  struct Case {
    const char* name;
    Bytes reply;
    uint32_t status;
    std::string text;
  };
  // The identifier ends at 36, and that is the shortest accepted reply: 35 bytes fail. At 41 the
  // name has its length and three characters, so "Pro" is shown. At 47 only one byte of the phone
  // number's length is there, which reads as an empty text.
  const Case kCases[] = {
      {"whole", whole.Reply(kProvider), kStatusSuccess,
       ProviderText("Provider", "555-0100", "help desk")},
      {"right after the identifier", whole.Reply(kProvider, 36), kStatusSuccess,
       ProviderText("", "", "")},
      {"display name running past the end", whole.Reply(kProvider, 41), kStatusSuccess,
       ProviderText("Pro", "", "")},
      {"inside the phone number's length", whole.Reply(kProvider, 47), kStatusSuccess,
       ProviderText("Provider", "", "")},
      {"header and status only", whole.Reply(kProvider, 16), kStatusFailure, ""},
      {"inside the service type", whole.Reply(kProvider, 19), kStatusFailure, ""},
      {"inside the identifier", whole.Reply(kProvider, 35), kStatusFailure, ""},
      {"a text of 257 characters", ProviderReply(std::string(257, 'a')).Reply(kProvider),
       kStatusFailure, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture f(Row::GetCurrentSelectedServiceProvider);
    // A stored error status, 16 bytes long, differs from every result below in text and length, so
    // a refusal that overwrote it would show.
    ASSERT_EQ(f.Run(ReplyBuilder(kProvider, 16, 6)), kStatusSuccess);
    EXPECT_EQ(f.Run(c.reply), c.status);
    if (c.status == kStatusSuccess) {
      EXPECT_EQ(f.Text(), c.text);
      const Bytes raw = f.Raw();
      ASSERT_EQ(raw.size(), kProviderRecord);
      // The header keeps the length received, not that of the 810-byte record: the reply cut at 36
      // bytes leaves 24 here.
      EXPECT_EQ(LoadU32(&raw[8]), c.reply.size() - 12);
    } else {
      EXPECT_EQ(f.Text(), "Status = 6\n");
      EXPECT_EQ(f.command->GetResponseLength(), 16u);
    }
  }
  Fixture f(Row::GetCurrentSelectedServiceProvider);
  ASSERT_EQ(f.Run(whole.Reply(kProvider)), kStatusSuccess);
  ExpectSpots(f.Raw(), {{16, Le({3})},
                        {20, IdBytes(0x40)},
                        {36, Slot("Provider")},
                        {294, Slot("555-0100")},
                        {552, Slot("help desk")}});
}

// Replies every connectivity query shares the handling of: error statuses are stored as
// received, framing faults are refused.
TEST(Connectivity, StatusAndFraming) {
  struct Case {
    const char* name;
    Row row;
    uint32_t total;
    uint32_t status;  // in the reply
    uint32_t result;
    const char* text;  // null: nothing stored
  };
  // An error status skips the unpacking, so the reply is stored at the length it came with: 40
  // bytes stay 40 and do not grow to the record size. With status 0, a 12-byte reply is malformed
  // for the network check but a plain failure for the data query, whose unpacking refuses it. A
  // reply one byte above the record size fails in the exchange, even with an error status. The
  // status is shown as a signed number, so 0xFFFFFFFF reads as -1.
  const Case kCases[] = {
      {"network check", Row::CheckNetworkStatus, 16, 0, kStatusSuccess, "Status = 0\n"},
      {"network check, error status", Row::CheckNetworkStatus, 16, 7, kStatusSuccess,
       "Status = 7\n"},
      {"network check, 12 bytes", Row::CheckNetworkStatus, 12, 0, kStatusMalformed, nullptr},
      {"network check, 17 bytes", Row::CheckNetworkStatus, 17, 0, kStatusExchangeFailed, nullptr},
      {"data, error status alone", Row::GetDataForConnectivityService, 16, 5, kStatusSuccess,
       "Status = 5\n"},
      {"data, error status with a body", Row::GetDataForConnectivityService, 40, 5, kStatusSuccess,
       "Status = 5\n"},
      {"data, 12 bytes", Row::GetDataForConnectivityService, 12, 0, kStatusFailure, nullptr},
      {"data, above capacity", Row::GetDataForConnectivityService, kRecordV1 + 1, 5,
       kStatusExchangeFailed, nullptr},
      {"V2, error status", Row::GetDataForConnectivityServiceV2, 16, 0xFFFFFFFF, kStatusSuccess,
       "Status = -1\n"},
      {"V2, 16 bytes", Row::GetDataForConnectivityServiceV2, 16, 0, kStatusFailure, nullptr},
      {"provider, error status", Row::GetCurrentSelectedServiceProvider, 30, 2, kStatusSuccess,
       "Status = 2\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.row);
    const uint32_t code = CatalogueRow(c.row).code;
    EXPECT_EQ(f.Run(ReplyBuilder(code, c.total, c.status)), c.result);
    Bytes request = test::FromHex("0101 0000 00000000 00000000");
    // The request is the same for every row but for the code in bytes 4 to 7, so the zeros there
    // are filled in from the catalogue.
    StoreU32(&request[4], code);
    EXPECT_EQ(f.transport.requests().at(0), request);
    EXPECT_EQ(f.Text(), c.text != nullptr ? c.text : "");
    // Each case has a fresh fixture, so after a refusal there is no earlier result: the text is
    // empty and the length 0.
    EXPECT_EQ(f.command->GetResponseLength(), c.text != nullptr ? c.total : 0u);
  }

  // Header faults, before any unpacking.
  Fixture f(Row::GetDataForConnectivityService);
  const Bytes whole = DataReply(false).Reply(kData);
  // Code() puts the plain request code back, without bit 23 that marks a reply.
  EXPECT_EQ(f.Run(ReplyBuilder(kData, 40).Code(kData)), kStatusMalformed);
  Bytes shortLength = whole;
  // The field should hold the size less 12, here 264 - 12 = 252; 251 must be refused although the
  // body is complete.
  StoreU32(&shortLength[8], static_cast<uint32_t>(whole.size()) - 13);
  EXPECT_EQ(f.Run(shortLength), kStatusMalformed);
  Bytes reserved = whole;
  reserved[2] = 1;
  EXPECT_EQ(f.Run(reserved), kStatusMalformed);
  // None of the three faults may store anything, and nothing was accepted before them in this
  // fixture.
  EXPECT_EQ(f.command->GetResponseLength(), 0u);
}

}  // namespace
}  // namespace vesk
