// The certificate hash table: the list of entry handles and one entry read by its handle.
#include <string>

#include "commands/host_commands.h"
#include "commands/reply_layouts.h"
#include "framework/query_shapes.h"
#include "framework/value_text.h"
#include "protocol/status.h"

namespace vesk {
namespace {

// The reply is a 4-byte count and that many 4-byte handles, all shown in one leaf; with no handles
// the leaf is there but empty.
class EnumerateHashHandles : public TailQuery {
 public:
  static constexpr uint32_t kCountOffset = layout::hash_handles::kCountOffset;
  static constexpr uint32_t kHandlesOffset = layout::hash_handles::kHandlesOffset;
  static constexpr uint32_t kMaxHandles = layout::hash_handles::kMaxHandles;

  explicit EnumerateHashHandles(VESK* t)
      : TailQuery(t, Row::EnumerateHashHandles,
                  {kCountOffset, 4, kMaxHandles, 4, kStatusMalformed}) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    StoredFields f = Stored();
    const uint32_t count = f.U32(kCountOffset);
    if (!f.ok()) return kStatusFailure;
    TextBuffer& handles = result.AddLeaf("Handles");
    for (uint32_t i = 0; i < count && i < kMaxHandles; ++i) {
      const uint32_t handle = f.U32(kHandlesOffset + 4 * i);
      // Checked for each handle, so that a list cut short fails instead of passing for a complete
      // one.
      if (!f.ok()) return kStatusFailure;
      // Separates from the second handle on: 3 and 7 give "3 , 7".
      if (i != 0) handles.append(" , ");
      AppendUInt(handles, handle);
    }
    return kStatusSuccess;
  }
};

class GetCertificateHashEntry : public TailQuery {
 public:
  static constexpr uint32_t kDefaultOffset = 16;
  static constexpr uint32_t kActiveOffset = 20;
  static constexpr uint32_t kHashOffset = 24;  // a field of 64 bytes
  static constexpr uint32_t kAlgorithmOffset = 88;
  static constexpr uint32_t kNameLengthOffset = 89;  // the name's characters follow it
  static constexpr uint32_t kMaxName = kMaxTextLength;

  explicit GetCertificateHashEntry(VESK* t)
      : TailQuery(t, Row::GetCertificateHashEntry,
                  {kNameLengthOffset, 2, kMaxName, 1, kStatusMalformed}) {}

  uint32_t Execute(const uint8_t* parameter, uint32_t parameterSize) override {
    uint8_t handle[4] = {};
    return RunWithParameter(parameter, parameterSize, handle, sizeof(handle));
  }

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    StoredFields f = Stored();
    // Every field is read before the first leaf is added, so a reply that is too short adds none
    // of them.
    const uint32_t isDefault = f.U32(kDefaultOffset);
    const uint32_t isActive = f.U32(kActiveOffset);
    const uint8_t algorithm = f.U8(kAlgorithmOffset);
    // The digest fills the start of its field, as much of it as the algorithm makes.
    const uint32_t hashLength = HashDataLength(algorithm);
    const uint8_t* hash = f.Span(kHashOffset, hashLength);
    uint32_t nameLength = f.U16(kNameLengthOffset);
    // Caps the span at what the record holds, should the stored length be larger.
    if (nameLength > kMaxName) nameLength = kMaxName;
    const uint8_t* name = f.Span(kNameLengthOffset + 2, nameLength);
    // One test covers all the reads above; hash and name may be used only after it.
    if (!f.ok()) return kStatusFailure;
    AppendBool(result.AddLeaf("IsDefault"), isDefault);
    AppendBool(result.AddLeaf("IsActive"), isActive);
    AppendHex(result.AddLeaf("CertificateHash"), hash, hashLength);
    AppendHashAlgorithm(result.AddLeaf("HashAlgorithm"), algorithm);
    AppendPrefixedText(result.AddLeaf("Name"), name, nameLength);
    return kStatusSuccess;
  }
};

const CommandMaker kMakers[] = {
    {Row::EnumerateHashHandles, Make<EnumerateHashHandles>},
    {Row::GetCertificateHashEntry, Make<GetCertificateHashEntry>},
};

}  // namespace

const CommandFamily kCertificateHashCommands = Family(kMakers);

}  // namespace vesk
