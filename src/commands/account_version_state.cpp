// Identity and version queries: the local system account, the code versions, the
// host-interface version and the ORV state data.
#include <cstring>
#include <new>
#include <utility>

#include "commands/host_commands.h"
#include "framework/orvhi_command.h"
#include "framework/value_text.h"
#include "protocol/status.h"

namespace vesk {
namespace {

class GetLocalSystemAccount : public ORVHICommand {
 public:
  static constexpr uint32_t kUserOffset = 16;
  static constexpr uint32_t kPasswordOffset = 49;
  static constexpr uint32_t kFieldSize = 33;

  explicit GetLocalSystemAccount(VESK* t) : ORVHICommand(t, Row::GetLocalSystemAccount) {}

  uint32_t Execute(const uint8_t*, uint32_t) override {
    const uint8_t body[40] = {};
    return RunRequest(body);
  }

  uint32_t CheckResponse(uint8_t* response, uint32_t capacity, uint32_t* received) override {
    const uint32_t status = CheckFixedSize(response, capacity, received);
    if (status != kStatusSuccess) return status;
    WireReader r(response, capacity);
    if (r.U32(kStatusOffset) != 0) return kStatusSuccess;
    const uint8_t* user = r.Span(kUserOffset, kFieldSize);
    const uint8_t* password = r.Span(kPasswordOffset, kFieldSize);
    if (!r.ok()) return kStatusMalformed;
    if (!HasNul(reinterpret_cast<const char*>(user), kFieldSize) ||
        !HasNul(reinterpret_cast<const char*>(password), kFieldSize)) {
      return kStatusMalformed;
    }
    return kStatusSuccess;
  }

  uint32_t FormatResponse() override {
    if (!FormatStatus()) return kStatusSuccess;
    WireReader r = Stored();
    const uint8_t* user = r.Span(kUserOffset, kFieldSize);
    const uint8_t* password = r.Span(kPasswordOffset, kFieldSize);
    if (!r.ok()) return kStatusFailure;
    result.AddField("Username", FixedFieldText(user, kFieldSize));
    result.AddField("Password", password[0] != 0 ? kMaskedSecretText : "");
    return kStatusSuccess;
  }
};

class GetCodeVersions : public ORVHICommand {
 public:
  static constexpr uint32_t kBiosOffset = 16;
  static constexpr uint32_t kBiosTerminator = 80;
  static constexpr uint32_t kCountOffset = 81;
  static constexpr uint32_t kEntriesOffset = 85;
  static constexpr uint32_t kEntrySize = 2 * ShortString::kWireSize;
  static constexpr uint32_t kMaxEntries = 10;

  explicit GetCodeVersions(VESK* t) : ORVHICommand(t, Row::GetCodeVersions) {}

  uint32_t Execute(const uint8_t*, uint32_t) override { return RunRequest(nullptr); }

  uint32_t CheckResponse(uint8_t* response, uint32_t capacity, uint32_t* received) override {
    // More entries than the record holds is a refusal of its own (1), not a malformed frame.
    static const TailRule kRule{kCountOffset, 4, kMaxEntries, kEntrySize, kStatusFailure};
    return CheckVariableSize(response, capacity, received, kRule);
  }

  uint32_t FormatResponse() override {
    if (!FormatStatus()) return kStatusSuccess;
    // The firmware does not always terminate the BIOS text; the stored copy keeps the cut.
    uint8_t* stored = MutableStoredResponse();
    if (stored == nullptr || rawResponseLength <= kBiosTerminator) return kStatusFailure;
    stored[kBiosTerminator] = 0;
    WireReader r = Stored();
    result.AddField("BiosVersion",
                    FixedFieldText(r.Span(kBiosOffset, kBiosTerminator - kBiosOffset),
                                   kBiosTerminator - kBiosOffset));
    const uint32_t count = r.U32(kCountOffset);
    FieldString versions("Versions", "");
    for (uint32_t i = 0; i < count && i < kMaxEntries; ++i) {
      const uint8_t* entry = r.Span(kEntriesOffset + i * kEntrySize, kEntrySize);
      if (entry == nullptr) break;
      versions.AddField(ShortStringToText(ShortString::Read(entry)),
                        ShortStringToText(ShortString::Read(entry + ShortString::kWireSize)));
    }
    result.AddField(std::move(versions));
    return kStatusSuccess;
  }
};

class GetInterfaceVersion : public ORVHICommand {
 public:
  explicit GetInterfaceVersion(VESK* t) : ORVHICommand(t, Row::GetInterfaceVersion) {}

  uint32_t Execute(const uint8_t*, uint32_t) override { return RunRequest(nullptr); }

  uint32_t CheckResponse(uint8_t* response, uint32_t capacity, uint32_t* received) override {
    return CheckFixedSize(response, capacity, received);
  }

  uint32_t FormatResponse() override {
    if (!FormatStatus()) return kStatusSuccess;
    uint8_t major = 0;
    uint8_t minor = 0;
    const uint32_t status = GetResponseVersion(&major, &minor);
    if (status != kStatusSuccess) return status;
    result.AddField("Version", UIntToText(major) + "." + UIntToText(minor));
    return kStatusSuccess;
  }
};

class GetOrvState : public ORVHICommand {
 public:
  static constexpr uint32_t kIdentifierSize = 16;
  static constexpr uint32_t kIdentifierOffset = 16;
  static constexpr uint32_t kCountOffset = 32;
  static constexpr uint32_t kDataOffset = 36;
  static constexpr uint32_t kMaxItems = 5;

  explicit GetOrvState(VESK* t) : ORVHICommand(t, Row::GetOrvState) {}

  uint32_t Execute(const uint8_t* parameter, uint32_t parameterSize) override {
    uint8_t identifier[kIdentifierSize] = {};
    identifier[kIdentifierSize - 1] = 0x01;
    if (parameter != nullptr) {
      if (parameterSize != kIdentifierSize) return kStatusBadArgument;
      std::memcpy(identifier, parameter, kIdentifierSize);
    }
    return RunRequest(identifier);
  }

  uint32_t CheckResponse(uint8_t* response, uint32_t capacity, uint32_t* received) override {
    const uint32_t status = CheckResponseHeader(ResponseCode(), response, capacity, received);
    if (status != kStatusSuccess) return status;
    WireReader r(response, capacity);
    if (r.U32(kStatusOffset) != 0) return kStatusSuccess;
    const uint32_t count = r.U32(kCountOffset);
    if (!r.ok() || *received > capacity || count > kMaxItems) return kStatusMalformed;
    return capacity - *received == kMaxItems - count ? kStatusSuccess : kStatusMalformed;
  }

  uint32_t FormatResponse() override {
    if (!FormatStatus()) return kStatusSuccess;
    static const char* const kItems[kMaxItems] = {"LinkStatus", "HwSku", "CryptoFuse",
                                                  "FlashProtaction", "LastVRELResetReason"};
    WireReader r = Stored();
    const uint8_t* identifier = r.Span(kIdentifierOffset, kIdentifierSize);
    const uint32_t count = r.U32(kCountOffset);
    if (!r.ok()) return kStatusFailure;
    result.AddField("StateDataIdentifier", GuidToText(identifier));
    FieldString data("StateData", "");
    for (uint32_t i = 0; i < count && i < kMaxItems; ++i) {
      data.AddField(kItems[i], UIntToText(r.U8(kDataOffset + i)));
    }
    result.AddField(std::move(data));
    return kStatusSuccess;
  }
};

}  // namespace

VESKCommand* CreateAccountVersionStateCommand(Row row, VESK* transport) {
  switch (row) {
    case Row::GetLocalSystemAccount:
      return new (std::nothrow) GetLocalSystemAccount(transport);
    case Row::GetCodeVersions:
      return new (std::nothrow) GetCodeVersions(transport);
    case Row::GetInterfaceVersion:
      return new (std::nothrow) GetInterfaceVersion(transport);
    case Row::GetOrvState:
      return new (std::nothrow) GetOrvState(transport);
    default:
      return nullptr;
  }
}

}  // namespace vesk
