
/*
 * Turns the firmware's setup audit record, in either of its two forms, into named result nodes. A
 * shared class does the formatting and reads the fields up to the server address at fixed offsets;
 * what follows is found through the layout its subclass passes in. The subclasses add only their
 * row and layout. The base query is given the offset of the closing text's length, so that text is
 * appended without naming an offset again.
 */
#include "commands/host_commands.h"
#include "framework/query_shapes.h"

namespace vesk {
namespace {

// Where the two forms of the record part ways: from the server address on.
struct AuditLayout {
  // The address is a 46-byte text rather than an IPv4 number.
  bool addressIsText;
  uint32_t timeOffset;
  uint32_t fqdnLengthOffset;
};

// The address at 153 takes 4 bytes in this form and 46 in the other, so the time starts at 157 or
// 199, and the length behind it moves by the same 42.
constexpr AuditLayout kOrvLayout = {false, 157, 171};
constexpr AuditLayout kVrelLayout = {true, 199, 213};
constexpr uint32_t kAddressOffset = 153;
constexpr uint32_t kAddressTextSize = 46;

// The two forms of the setup audit record: same request, checks and nodes.
class AuditRecordQuery : public PrefixedTextQuery {
 public:
  AuditRecordQuery(VESK* t, Row row, const AuditLayout& layout)
      : PrefixedTextQuery(t, row, layout.fqdnLengthOffset), layout_(layout) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    static const char* const kTlsModes[] = {"PKI", "PSK"};

    StoredFields f = Stored();
    AppendEnum(result.AddLeaf("ProvisioningTLSMode"), f.U8(16), kTlsModes);
    AppendBool(result.AddLeaf("SecureDNS"), f.U32(17));
    AppendBool(result.AddLeaf("HostInitiated"), f.U32(21));
    const uint32_t hashType = f.U32(25);
    AppendHashAlgorithm(result.AddLeaf("SelectedHashType"), hashType);
    // The number of digest bytes shown follows from the algorithm read above. The field itself
    // runs from 29 to 92, so the next one starts at 93 whatever the type.
    f.Hex(result.AddLeaf("SelectedHashData"), 29, HashDataLength(hashType));
    f.Hex(result.AddLeaf("CaCertificateSerials"), 93, 48);
    AppendBool(result.AddLeaf("AdditionalCaSerialNums"), f.U32(141));
    AppendBool(result.AddLeaf("IsOemDefault"), f.U32(145));
    AppendBool(result.AddLeaf("IsTimeValid"), f.U32(149));
    TextBuffer& address = result.AddLeaf("ProvServerIP");
    if (layout_.addressIsText) {
      f.Text(address, kAddressOffset, kAddressTextSize);
    } else {
      AppendIPv4(address, f.U32(kAddressOffset));
    }
    const uint8_t* time = f.Span(layout_.timeOffset, FirmwareTime::kWireSize);
    TextBuffer& start = result.AddLeaf("TlsStartTime");
    // A time that lies outside the stored reply leaves its leaf in place but empty.
    if (time != nullptr) AppendTime(start, FirmwareTime::Read(time));
    AppendStoredText(result.AddLeaf("ProvServerFQDN"));
    return kStatusSuccess;
  }

 private:
  const AuditLayout layout_;
};

class GetAuditRecord : public AuditRecordQuery {
 public:
  explicit GetAuditRecord(VESK* t) : AuditRecordQuery(t, Row::GetAuditRecord, kOrvLayout) {}
};

class GetVrelAuditRecord : public AuditRecordQuery {
 public:
  explicit GetVrelAuditRecord(VESK* t)
      : AuditRecordQuery(t, Row::GetVrelAuditRecord, kVrelLayout) {}
};

const CommandMaker kMakers[] = {
    {Row::GetAuditRecord, Make<GetAuditRecord>},
    {Row::GetVrelAuditRecord, Make<GetVrelAuditRecord>},
};

}  // namespace

const CommandFamily kAuditRecordCommands = Family(kMakers);

}  // namespace vesk
