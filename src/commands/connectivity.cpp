// The remote connectivity service queries. The three data queries get replies of variable
// length (texts as a 16-bit length and characters, lists as a 32-bit count and entries);
// a reply with status 0 is unpacked into a fixed record, and the record is what the command
// stores, formats and hands out.
#include <string>

#include "commands/host_commands.h"
#include "commands/reply_layouts.h"
#include "framework/query_shapes.h"
#include "framework/secure_buffer.h"
#include "framework/value_text.h"
#include "protocol/status.h"

namespace vesk {
namespace {

namespace connectivity = layout::connectivity;
constexpr uint32_t kSlotSize = connectivity::kSlotSize;
constexpr uint32_t kSlotCharacters = kMaxTextLength;
constexpr uint32_t kIdentifierSize = connectivity::kIdentifierSize;

// Walks a reply in wire order and fills a zeroed record. Only the bytes that arrived are
// read. The walk stops for good when a fixed-size field no longer fits (the data ran out)
// or when a count or text length exceeds what the record holds (refused): cutting such a
// reply to the record would show a partial list as if it were whole.
class RecordUnpacker {
 public:
  RecordUnpacker(const uint8_t* reply, uint32_t end, uint8_t* record, uint32_t recordSize)
      : in_(reply, end), record_(record, recordSize), recordBytes_(record, recordSize) {}

  // Copies width bytes into the record when all of them arrived.
  bool Fixed(uint32_t recordOffset, uint32_t width) {
    if (!reading()) return false;
    const uint8_t* field = in_.Span(width);
    if (!in_.ok()) {
      ranOut_ = true;
      return false;
    }
    record_.Bytes(recordOffset, field, width);
    return reading();
  }

  // A 4-byte count, copied into the record; above max the reply is refused. *count is 0
  // unless the count was taken.
  bool Count(uint32_t recordOffset, uint32_t max, uint32_t* count) {
    *count = 0;
    if (!Fixed(recordOffset, 4)) return false;
    const uint32_t value = RecordU32(recordOffset);
    if (value > max) {
      refused_ = true;
      return false;
    }
    *count = value;
    return reading();
  }

  // A wire text into its slot. A text that runs past the end keeps the characters that
  // arrived; the next fixed-size field then finds the data run out.
  void ReadStringSlot(uint32_t slotOffset) {
    if (!reading()) return;
    // Length bytes that did not arrive read as zero.
    const uint32_t length = in_.remaining() == 1 ? in_.U8() : in_.U16();
    if (length > kSlotCharacters) {
      refused_ = true;
      return;
    }
    record_.U16(slotOffset, static_cast<uint16_t>(length));
    const uint32_t available = in_.ok() ? in_.remaining() : 0;
    const uint32_t taken = length < available ? length : available;
    record_.Bytes(slotOffset + 2, in_.Span(taken), taken);
    in_.Skip(length - taken);
  }

  // A 12-byte policy head (type, idle time-out, data length) and its extended data, each
  // taken like a fixed-size field: a head that arrived stays even when its data was cut.
  bool Policy(uint32_t recordOffset, uint32_t maxData) {
    static constexpr uint32_t kHead = 12;
    if (!Fixed(recordOffset, kHead)) return false;
    const uint32_t length = RecordU32(recordOffset + 8);
    if (length > maxData) {
      refused_ = true;
      return false;
    }
    return Fixed(recordOffset + kHead, length);
  }

  uint32_t RecordU32(uint32_t offset) { return recordBytes_.U32(offset); }

  bool reading() const { return !ranOut_ && !refused_ && record_.ok() && recordBytes_.ok(); }
  // Refused for a count or length above capacity, or for a walk that left its record.
  bool refused() const { return refused_ || !record_.ok() || !recordBytes_.ok(); }

 private:
  WireCursor in_;
  WireWriter record_;
  WireReader recordBytes_;
  bool ranOut_ = false;
  bool refused_ = false;
};

// A record slot's characters up to the first zero byte; its length is not used for display.
void Slot(TextBuffer& out, StoredFields& f, uint32_t offset) {
  f.Text(out, offset + 2, kSlotCharacters);
}

void AddProviderInfo(FieldString& parent, StoredFields& f, uint32_t identifier,
                     uint32_t displayName, uint32_t phone, uint32_t alternate) {
  FieldString& provider = parent.AddNode("ServiceProviderInfo");
  f.Guid(provider.AddLeaf("ServiceProviderIdentifier"), identifier);
  Slot(provider.AddLeaf("DisplayName"), f, displayName);
  Slot(provider.AddLeaf("PhoneNumber"), f, phone);
  Slot(provider.AddLeaf("AlternateContact"), f, alternate);
}

class CheckNetworkStatus : public StatusOnlyCommand {
 public:
  explicit CheckNetworkStatus(VESK* t) : StatusOnlyCommand(t, Row::CheckNetworkStatus) {}
};

// The reply rule shared by the three data queries: an error status is stored as received,
// a success is unpacked into the command's record, whose size is the command's capacity.
class ConnectivityQuery : public ORVHICommand {
 public:
  ConnectivityQuery(VESK* t, Row row) : ORVHICommand(t, row) {}

  uint32_t Execute(const uint8_t*, uint32_t) override { return RunRequest(nullptr); }

  uint32_t CheckResponse(uint8_t* response, uint32_t capacity, uint32_t* received) override {
    const uint32_t status = CheckResponseHeader(ResponseCode(), response, capacity, received);
    if (status != kStatusSuccess) return status;
    if (*received > capacity || capacity != RecordSize()) return kStatusMalformed;
    if (WireReader(response, capacity).U32(kStatusOffset) != 0) return kStatusSuccess;
    return UnpackResponse(response, received);
  }

  // Rewrites the reply of *received bytes into the record; 1 when it ran out too early or
  // exceeds the record. On 1 neither the buffer nor *received changes.
  uint32_t UnpackResponse(uint8_t* response, uint32_t* received) {
    // Kept from call to call, and all zero between calls: the record carries the
    // authorisation code.
    if (record_.size() != RecordSize() && !record_.Allocate(RecordSize())) return kStatusFailure;
    const bool whole = NormaliseReply(response, record_.data(), RecordSize(), [&](uint8_t* out) {
      RecordUnpacker unpacker(response, *received, out, RecordSize());
      return Walk(unpacker) && !unpacker.refused();
    });
    if (!whole) return kStatusFailure;
    *received = RecordSize();
    return kStatusSuccess;
  }

 protected:
  uint32_t RecordSize() const { return entry().capacity; }
  // Fills the record; false when the data ran out before the point the record needs.
  virtual bool Walk(RecordUnpacker& u) = 0;
  // Whether the stored response has the record's size, as every unpacked reply has.
  bool StoredIsRecord() const { return rawResponseLength == RecordSize(); }

 private:
  SecureBuffer record_;
};

// The part of the two data records up to and including the contract list's head, and the
// contract fields both versions share.
class ConnectivityDataQuery : public ConnectivityQuery {
 public:
  static constexpr uint32_t kHeadSize = connectivity::kHeadSize;
  static constexpr uint32_t kEnablerIdentifier = connectivity::kEnablerIdentifier;
  static constexpr uint32_t kEnablerDescription = kHeadSize;
  static constexpr uint32_t kSupportChannelIdentifier = 290;
  static constexpr uint32_t kSupportChannelDescription = 294;
  static constexpr uint32_t kServiceTypeCount = 552;
  static constexpr uint32_t kServiceTypes = 556;
  static constexpr uint32_t kServiceTypeSize = 262;
  static constexpr uint32_t kMaxServiceTypes = 3;
  static constexpr uint32_t kHostIdentifier = 1342;
  static constexpr uint32_t kAuthCode = connectivity::kAuthCode;
  static constexpr uint32_t kContractCount = 1616;
  static constexpr uint32_t kMaxContracts = 1;
  // Offsets inside the contract entry, which starts at kContract.
  static constexpr uint32_t kContract = 1620;
  static constexpr uint32_t kContractId = 0;
  static constexpr uint32_t kContractServiceType = 258;
  static constexpr uint32_t kProviderIdentifier = 262;
  static constexpr uint32_t kDisplayName = 278;
  static constexpr uint32_t kPhoneNumber = 536;
  static constexpr uint32_t kAlternateContact = 794;
  static constexpr uint32_t kContractTail = 1052;

  ConnectivityDataQuery(VESK* t, Row row) : ConnectivityQuery(t, row) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    if (!StoredIsRecord()) return kStatusFailure;
    StoredFields f = Stored();
    f.Guid(result.AddLeaf("EnablerIdentifier"), kEnablerIdentifier);
    Slot(result.AddLeaf("EnablerDescription"), f, kEnablerDescription);
    f.Number(result.AddLeaf("SupportChannelIdentifier"), kSupportChannelIdentifier);
    Slot(result.AddLeaf("SupportChannelDescription"), f, kSupportChannelDescription);
    const uint32_t types = f.U32(kServiceTypeCount);
    for (uint32_t i = 0; i < types && i < kMaxServiceTypes; ++i) {
      const uint32_t at = kServiceTypes + i * kServiceTypeSize;
      FieldString& type = result.AddNode("ServiceTypeInfo");
      f.Number(type.AddLeaf("ServiceTypeIdentifier"), at);
      Slot(type.AddLeaf("ServiceTypeDescription"), f, at + 4);
    }
    f.Guid(result.AddLeaf("HostIdentifierIB"), kHostIdentifier);
    // Tested in place, so that the code is never copied into a text.
    const uint8_t* authCode = f.Span(kAuthCode + 2, 1);
    result.AddLeaf("AuthCodeIB", authCode == nullptr || authCode[0] == 0 ? "" : kMaskedSecretText);
    const uint32_t contracts = f.U32(kContractCount);
    // The record holds one contract, and the unpacking refused more.
    if (contracts != 0) {
      FieldString& contract = result.AddNode("ServiceContractInfo");
      Slot(contract.AddLeaf("ContractId"), f, kContract + kContractId);
      f.Number(contract.AddLeaf("ServiceTypeIdentifier"), kContract + kContractServiceType);
      AddProviderInfo(contract, f, kContract + kProviderIdentifier, kContract + kDisplayName,
                      kContract + kPhoneNumber, kContract + kAlternateContact);
      AddContractTail(f, contract);
    }
    return f.ok() ? kStatusSuccess : kStatusFailure;
  }

 protected:
  // Once the walk has stopped, every further step does nothing, so the steps need no checks
  // of their own.
  bool Walk(RecordUnpacker& u) override {
    uint32_t types = 0;
    uint32_t contracts = 0;
    u.Fixed(0, kHeadSize);
    u.ReadStringSlot(kEnablerDescription);
    u.Fixed(kSupportChannelIdentifier, 4);
    u.ReadStringSlot(kSupportChannelDescription);
    u.Count(kServiceTypeCount, kMaxServiceTypes, &types);
    for (uint32_t i = 0; i < types; ++i) {
      const uint32_t at = kServiceTypes + i * kServiceTypeSize;
      u.Fixed(at, 4);
      u.ReadStringSlot(at + 4);
    }
    u.Fixed(kHostIdentifier, kIdentifierSize);
    u.ReadStringSlot(kAuthCode);
    u.Count(kContractCount, kMaxContracts, &contracts);
    if (!u.reading()) return false;
    // From here on, running out only leaves the rest of the record zero.
    if (contracts == 0) return true;
    u.ReadStringSlot(kContract + kContractId);
    u.Fixed(kContract + kContractServiceType, 4);
    u.Fixed(kContract + kProviderIdentifier, kIdentifierSize);
    u.ReadStringSlot(kContract + kDisplayName);
    u.ReadStringSlot(kContract + kPhoneNumber);
    u.ReadStringSlot(kContract + kAlternateContact);
    WalkContractTail(u);
    return true;
  }

  // What follows the alternate contact in the contract.
  virtual void WalkContractTail(RecordUnpacker& u) = 0;
  virtual void AddContractTail(StoredFields& f, FieldString& contract) = 0;
};

class GetDataForConnectivityService : public ConnectivityDataQuery {
 public:
  static constexpr uint32_t kPolicyCount = kContract + kContractTail;
  static constexpr uint32_t kPolicies = kPolicyCount + 4;
  static constexpr uint32_t kPolicySize = 44;
  static constexpr uint32_t kMaxPolicies = 3;
  static constexpr uint32_t kMaxExtendedData = 32;

  explicit GetDataForConnectivityService(VESK* t)
      : ConnectivityDataQuery(t, Row::GetDataForConnectivityService) {}

 protected:
  void WalkContractTail(RecordUnpacker& u) override {
    uint32_t policies = 0;
    u.Count(kPolicyCount, kMaxPolicies, &policies);
    for (uint32_t i = 0; i < policies; ++i) u.Policy(kPolicies + i * kPolicySize, kMaxExtendedData);
  }

  void AddContractTail(StoredFields& f, FieldString& contract) override {
    static const char* const kPolicyTypes[] = {"User Initiated", "Event Initiated", "Periodic"};
    const uint32_t policies = f.U32(kPolicyCount);
    for (uint32_t i = 0; i < policies && i < kMaxPolicies; ++i) {
      const uint32_t at = kPolicies + i * kPolicySize;
      const uint32_t length = f.U32(at + 8);
      const uint32_t shown = length < kMaxExtendedData ? length : kMaxExtendedData;
      FieldString& policy = contract.AddNode("Policy");
      AppendEnum(policy.AddLeaf("PolicyType"), f.U32(at), kPolicyTypes);
      f.Number(policy.AddLeaf("SessionIdleTimeout"), at + 4);
      f.Hex(policy.AddLeaf("ExtendedData"), at + 12, shown);
    }
  }
};

class GetDataForConnectivityServiceV2 : public ConnectivityDataQuery {
 public:
  static constexpr uint32_t kContractStatus = kContract + kContractTail;
  static constexpr uint32_t kStatusReason = kContractStatus + 4;
  static constexpr uint32_t kProactivePolicy = kStatusReason + kSlotSize;
  static constexpr uint32_t kProactivePolicySize = 12;
  // Only contracts for this service type carry a proactive policy.
  static constexpr uint32_t kProactiveServiceType = 2;

  explicit GetDataForConnectivityServiceV2(VESK* t)
      : ConnectivityDataQuery(t, Row::GetDataForConnectivityServiceV2) {}

 protected:
  void WalkContractTail(RecordUnpacker& u) override {
    if (!u.Fixed(kContractStatus, 4)) return;
    u.ReadStringSlot(kStatusReason);
    if (u.RecordU32(kContract + kContractServiceType) == kProactiveServiceType) {
      u.Fixed(kProactivePolicy, kProactivePolicySize);
    }
  }

  void AddContractTail(StoredFields& f, FieldString& contract) override {
    f.Number(contract.AddLeaf("ContractStatus"), kContractStatus);
    Slot(contract.AddLeaf("StatusReason"), f, kStatusReason);
    if (f.U32(kContract + kContractServiceType) != kProactiveServiceType) return;
    FieldString& policy = contract.AddNode("ProactivePolicy");
    f.Number(policy.AddLeaf("HourOfDay"), kProactivePolicy);
    f.Number(policy.AddLeaf("MinuteOfHour"), kProactivePolicy + 4);
    f.Number(policy.AddLeaf("PeriodicSessionDurationLimit"), kProactivePolicy + 8);
  }
};

class GetCurrentSelectedServiceProvider : public ConnectivityQuery {
 public:
  static constexpr uint32_t kHeadSize = 20;  // header, status, service type
  static constexpr uint32_t kServiceType = 16;
  static constexpr uint32_t kProviderIdentifier = 20;
  static constexpr uint32_t kDisplayName = 36;
  static constexpr uint32_t kPhoneNumber = 294;
  static constexpr uint32_t kAlternateContact = 552;

  explicit GetCurrentSelectedServiceProvider(VESK* t)
      : ConnectivityQuery(t, Row::GetCurrentSelectedServiceProvider) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    if (!StoredIsRecord()) return kStatusFailure;
    StoredFields f = Stored();
    f.Number(result.AddLeaf("ServiceType"), kServiceType);
    AddProviderInfo(result, f, kProviderIdentifier, kDisplayName, kPhoneNumber, kAlternateContact);
    return f.ok() ? kStatusSuccess : kStatusFailure;
  }

 protected:
  bool Walk(RecordUnpacker& u) override {
    if (!u.Fixed(0, kHeadSize) || !u.Fixed(kProviderIdentifier, kIdentifierSize)) return false;
    // Texts that did not arrive stay empty.
    u.ReadStringSlot(kDisplayName);
    u.ReadStringSlot(kPhoneNumber);
    u.ReadStringSlot(kAlternateContact);
    return true;
  }
};

const CommandMaker kMakers[] = {
    {Row::CheckNetworkStatus, Make<CheckNetworkStatus>},
    {Row::GetDataForConnectivityService, Make<GetDataForConnectivityService>},
    {Row::GetDataForConnectivityServiceV2, Make<GetDataForConnectivityServiceV2>},
    {Row::GetCurrentSelectedServiceProvider, Make<GetCurrentSelectedServiceProvider>},
};

}  // namespace

const CommandFamily kConnectivityCommands = Family(kMakers);

}  // namespace vesk
