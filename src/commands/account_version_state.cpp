// Identity and version queries: the local system account, the code versions, the
// host-interface version and the ORV state data.
#include <string_view>

#include "commands/host_commands.h"
#include "commands/reply_layouts.h"
#include "framework/query_shapes.h"
#include "framework/value_text.h"
#include "protocol/status.h"

namespace vesk {
namespace {

// A reply counts as sound only when both text fields end in a zero byte inside their own width, so
// a text that fills all kFieldSize bytes is refused. Formatting shows the user name, but of the
// password only whether one is set.
class GetLocalSystemAccount : public ORVHICommand {
 public:
  static constexpr uint32_t kUserOffset = layout::account::kUserOffset;
  static constexpr uint32_t kPasswordOffset = layout::account::kPasswordOffset;
  static constexpr uint32_t kFieldSize = layout::account::kFieldSize;

  explicit GetLocalSystemAccount(VESK* t) : ORVHICommand(t, Row::GetLocalSystemAccount) {}

  uint32_t Execute(const uint8_t*, uint32_t) override {
    const uint8_t body[40] = {};
    return RunRequest(body);
  }

  uint32_t CheckResponse(uint8_t* response, uint32_t capacity, uint32_t* received) override {
    const uint32_t status = CheckFixedSize(response, capacity, received);
    if (status != kStatusSuccess) return status;
    WireReader r(response, capacity);
    // A firmware refusal is a valid reply, so it is accepted here without looking at the text
    // fields.
    if (r.U32(kStatusOffset) != 0) return kStatusSuccess;
    const uint8_t* user = r.Span(kUserOffset, kFieldSize);
    const uint8_t* password = r.Span(kPasswordOffset, kFieldSize);
    // Must come before the HasNul calls, which read kFieldSize bytes through both pointers.
    if (!r.ok()) return kStatusMalformed;
    if (!HasNul(reinterpret_cast<const char*>(user), kFieldSize) ||
        !HasNul(reinterpret_cast<const char*>(password), kFieldSize)) {
      return kStatusMalformed;
    }
    return kStatusSuccess;
  }

  uint32_t FormatResponse() override {
    // On a firmware error there are no account fields to add, and the formatting itself has
    // worked, hence success.
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    StoredFields f = Stored();
    const uint8_t* user = f.Span(kUserOffset, kFieldSize);
    // Tested in place, so that the password is never copied into a text.
    const uint8_t* password = f.Span(kPasswordOffset, kFieldSize);
    if (!f.ok()) return kStatusFailure;
    AppendFixedFieldText(result.AddLeaf("Username"), user, kFieldSize);
    // The first byte alone decides. An empty password gives an empty leaf and any other the same
    // mask, so the output does not show its length.
    result.AddLeaf("Password", password[0] != 0 ? kMaskedSecretText : "");
    return kStatusSuccess;
  }
};

// The record is packed: the BIOS text takes bytes 16 to 79, its terminator byte 80, the count
// bytes 81 to 84, and the entries start at 85. Each entry is two short strings, a name and then a
// version.
class GetCodeVersions : public TailQuery {
 public:
  static constexpr uint32_t kBiosOffset = 16;
  static constexpr uint32_t kBiosTerminator = 80;
  static constexpr uint32_t kCountOffset = 81;
  static constexpr uint32_t kEntriesOffset = 85;
  static constexpr uint32_t kEntrySize = 2 * ShortString::kWireSize;
  static constexpr uint32_t kMaxEntries = 10;

  // More entries than the record holds is a refusal of its own (1), not a malformed frame.
  explicit GetCodeVersions(VESK* t)
      : TailQuery(t, Row::GetCodeVersions,
                  {kCountOffset, 4, kMaxEntries, kEntrySize, kStatusFailure}) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    // The firmware does not always terminate the BIOS text; the stored copy keeps the cut.
    uint8_t* stored = MutableStoredResponse();
    // Byte 80 is about to be written, so the stored response must hold at least 81 bytes.
    if (stored == nullptr || rawResponseLength <= kBiosTerminator) return kStatusFailure;
    stored[kBiosTerminator] = 0;
    StoredFields f = Stored();
    f.Text(result.AddLeaf("BiosVersion"), kBiosOffset, kBiosTerminator - kBiosOffset);
    const uint32_t count = f.U32(kCountOffset);
    FieldString& versions = result.AddNode("Versions");
    for (uint32_t i = 0; i < count && i < kMaxEntries; ++i) {
      const uint8_t* entry = f.Span(kEntriesOffset + i * kEntrySize, kEntrySize);
      // Entries already added stay and the result is still a success; only the rest of the list is
      // dropped.
      if (entry == nullptr) break;
      // The entry's first string becomes the name of the leaf, and the second, kWireSize bytes
      // further on, its text.
      TextBuffer& version = versions.AddLeafNamed(
          [&](TextBuffer& name) { AppendShortString(name, ShortString::Read(entry)); });
      AppendShortString(version, ShortString::Read(entry + ShortString::kWireSize));
    }
    return kStatusSuccess;
  }
};

class GetInterfaceVersion : public FixedSizeQuery {
 public:
  explicit GetInterfaceVersion(VESK* t) : FixedSizeQuery(t, Row::GetInterfaceVersion) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    uint8_t major = 0;
    uint8_t minor = 0;
    const uint32_t status = GetResponseVersion(&major, &minor);
    // Tested before the leaf is added, so a version that cannot be had leaves no empty Version
    // behind.
    if (status != kStatusSuccess) return status;
    TextBuffer& version = result.AddLeaf("Version");
    AppendUInt(version, major);
    version.push_back('.');
    AppendUInt(version, minor);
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
    return RunWithParameter(parameter, parameterSize, identifier, kIdentifierSize);
  }

  uint32_t CheckResponse(uint8_t* response, uint32_t capacity, uint32_t* received) override {
    return CheckVariableSize(response, capacity, received,
                             TailRule{kCountOffset, 4, kMaxItems, 1, kStatusMalformed});
  }

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    static constexpr std::string_view kItems[kMaxItems] = {
        "LinkStatus", "HwSku", "CryptoFuse", "FlashProtaction", "LastVRELResetReason"};
    StoredFields f = Stored();
    const uint8_t* identifier = f.Span(kIdentifierOffset, kIdentifierSize);
    const uint32_t count = f.U32(kCountOffset);
    if (!f.ok()) return kStatusFailure;
    AppendGuid(result.AddLeaf("StateDataIdentifier"), identifier);
    FieldString& data = result.AddNode("StateData");
    // Item i takes its name from kItems[i], so that table must keep the wire order; a count of 2
    // gives LinkStatus and HwSku only.
    for (uint32_t i = 0; i < count && i < kMaxItems; ++i) {
      AppendUInt(data.AddLeaf(kItems[i]), f.U8(kDataOffset + i));
    }
    return kStatusSuccess;
  }
};

const CommandMaker kMakers[] = {
    {Row::GetLocalSystemAccount, Make<GetLocalSystemAccount>},
    {Row::GetCodeVersions, Make<GetCodeVersions>},
    {Row::GetInterfaceVersion, Make<GetInterfaceVersion>},
    {Row::GetOrvState, Make<GetOrvState>},
};

}  // namespace

const CommandFamily kAccountVersionStateCommands = Family(kMakers);

}  // namespace vesk
