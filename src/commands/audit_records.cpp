#include <new>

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
    if (!FormatStatus()) return 0;
    static const char* const kTlsModes[] = {"PKI", "PSK"};

    WireReader r = Stored();
    result.AddField("ProvisioningTLSMode", EnumText(r.U8(16), kTlsModes));
    result.AddField("SecureDNS", BoolToText(r.U32(17)));
    result.AddField("HostInitiated", BoolToText(r.U32(21)));
    const uint32_t hashType = r.U32(25);
    result.AddField("SelectedHashType", HashAlgorithmText(hashType));
    result.AddField("SelectedHashData", HexField(r, 29, HashDataLength(hashType)));
    result.AddField("CaCertificateSerials", HexField(r, 93, 48));
    result.AddField("AdditionalCaSerialNums", BoolToText(r.U32(141)));
    result.AddField("IsOemDefault", BoolToText(r.U32(145)));
    result.AddField("IsTimeValid", BoolToText(r.U32(149)));
    result.AddField("ProvServerIP", layout_.addressIsText
                                        ? StoredFieldText(r, kAddressOffset, kAddressTextSize)
                                        : IPv4ToText(r.U32(kAddressOffset)));
    const uint8_t* time = r.Span(layout_.timeOffset, FirmwareTime::kWireSize);
    result.AddField("TlsStartTime",
                    time != nullptr ? TimeToText(FirmwareTime::Read(time)) : std::string());
    result.AddField("ProvServerFQDN", StoredText());
    return 0;
  }

 private:
  static std::string HexField(WireReader& r, uint32_t offset, uint32_t count) {
    const uint8_t* bytes = r.Span(offset, count);
    return bytes != nullptr ? BytesToHex(bytes, count) : std::string();
  }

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

}  // namespace

VESKCommand* CreateAuditRecordCommand(Row row, VESK* transport) {
  switch (row) {
    case Row::GetAuditRecord:
      return new (std::nothrow) GetAuditRecord(transport);
    case Row::GetVrelAuditRecord:
      return new (std::nothrow) GetVrelAuditRecord(transport);
    default:
      return nullptr;
  }
}

}  // namespace vesk
