// The certificate hash table: the list of entry handles and one entry read by its handle.
#include <new>
#include <string>

#include "commands/host_commands.h"
#include "framework/orvhi_command.h"
#include "framework/value_text.h"
#include "protocol/status.h"

namespace vesk {
namespace {

class EnumerateHashHandles : public ORVHICommand {
 public:
  static constexpr uint32_t kCountOffset = 16;
  static constexpr uint32_t kHandlesOffset = 20;
  static constexpr uint32_t kMaxHandles = 32;

  explicit EnumerateHashHandles(VESK* t) : ORVHICommand(t, Row::EnumerateHashHandles) {}

  uint32_t Execute(const uint8_t*, uint32_t) override { return RunRequest(nullptr); }

  uint32_t CheckResponse(uint8_t* response, uint32_t capacity, uint32_t* received) override {
    static const TailRule kRule{kCountOffset, 4, kMaxHandles, 4, kStatusMalformed};
    return CheckVariableSize(response, capacity, received, kRule);
  }

  uint32_t FormatResponse() override {
    if (!FormatStatus()) return kStatusSuccess;
    WireReader r = Stored();
    const uint32_t count = r.U32(kCountOffset);
    if (!r.ok()) return kStatusFailure;
    std::string handles;
    for (uint32_t i = 0; i < count && i < kMaxHandles; ++i) {
      const uint32_t handle = r.U32(kHandlesOffset + 4 * i);
      if (!r.ok()) return kStatusFailure;
      if (i != 0) handles += " , ";
      handles += UIntToText(handle);
    }
    result.AddField("Handles", handles);
    return kStatusSuccess;
  }
};

class GetCertificateHashEntry : public ORVHICommand {
 public:
  static constexpr uint32_t kDefaultOffset = 16;
  static constexpr uint32_t kActiveOffset = 20;
  static constexpr uint32_t kHashOffset = 24;
  static constexpr uint32_t kHashSize = 64;
  static constexpr uint32_t kAlgorithmOffset = 88;
  static constexpr uint32_t kNameLengthOffset = 89;
  static constexpr uint32_t kNameOffset = 91;
  static constexpr uint32_t kMaxName = kMaxTextLength;

  explicit GetCertificateHashEntry(VESK* t) : ORVHICommand(t, Row::GetCertificateHashEntry) {}

  uint32_t Execute(const uint8_t* parameter, uint32_t parameterSize) override {
    uint8_t handle[4] = {};
    if (parameter != nullptr) {
      if (parameterSize != sizeof(handle)) return kStatusBadArgument;
      WireWriter(handle, sizeof(handle)).Bytes(0, parameter, sizeof(handle));
    }
    return RunRequest(handle);
  }

  uint32_t CheckResponse(uint8_t* response, uint32_t capacity, uint32_t* received) override {
    static const TailRule kRule{kNameLengthOffset, 2, kMaxName, 1, kStatusMalformed};
    return CheckVariableSize(response, capacity, received, kRule);
  }

  uint32_t FormatResponse() override {
    if (!FormatStatus()) return kStatusSuccess;
    WireReader r = Stored();
    const uint32_t isDefault = r.U32(kDefaultOffset);
    const uint32_t isActive = r.U32(kActiveOffset);
    const uint8_t* hash = r.Span(kHashOffset, kHashSize);
    const uint8_t algorithm = r.U8(kAlgorithmOffset);
    const uint16_t nameLength = r.U16(kNameLengthOffset);
    const uint32_t shown = nameLength < kMaxName ? nameLength : kMaxName;
    const uint8_t* name = r.Span(kNameOffset, shown);
    if (!r.ok()) return kStatusFailure;
    result.AddField("IsDefault", BoolToText(isDefault));
    result.AddField("IsActive", BoolToText(isActive));
    result.AddField("CertificateHash", BytesToHex(hash, HashDataLength(algorithm)));
    result.AddField("HashAlgorithm", HashAlgorithmText(algorithm));
    result.AddField("Name", PrefixedText(name, shown));
    return kStatusSuccess;
  }
};

}  // namespace

VESKCommand* CreateCertificateHashCommand(Row row, VESK* transport) {
  switch (row) {
    case Row::EnumerateHashHandles:
      return new (std::nothrow) EnumerateHashHandles(transport);
    case Row::GetCertificateHashEntry:
      return new (std::nothrow) GetCertificateHashEntry(transport);
    default:
      return nullptr;
  }
}

}  // namespace vesk
