
#include "commands/host_commands.h"
#include "framework/query_shapes.h"

namespace vesk {
namespace {

class GetProvTlsMode : public FixedSizeQuery {
 public:
  explicit GetProvTlsMode(VESK* t) : FixedSizeQuery(t, Row::GetProvTlsMode) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    // Not the encoding of the setup audit record's TLS mode.
    static const char* const kModes[] = {"Unknown", "PSK", "PKI"};
    AppendEnum(result.AddLeaf("ProvTLSMode"), Stored().U32(16), kModes);
    return kStatusSuccess;
  }
};

class GetZtcEnabledStatus : public FixedSizeQuery {
 public:
  explicit GetZtcEnabledStatus(VESK* t) : FixedSizeQuery(t, Row::GetZtcEnabledStatus) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    AppendBool(result.AddLeaf("Enabled"), Stored().U32(16));
    return kStatusSuccess;
  }
};

class GetPid : public FixedSizeQuery {
 public:
  explicit GetPid(VESK* t) : FixedSizeQuery(t, Row::GetPid) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    // Both groups end where the PID text ends: a zero byte in the value would cut the
    // caller's C string, and a PID of four characters or fewer has no second group. The
    // groups are cut from the bytes, before a character may be shown as two.
    StoredFields f = Stored();
    const uint8_t* pid = f.Span(16, 8);
    if (pid == nullptr) return kStatusFailure;
    TextBuffer& text = result.AddLeaf("PID");
    AppendFixedFieldText(text, pid, 4);
    text.append("-");
    if (!HasNul(reinterpret_cast<const char*>(pid), 4)) AppendFixedFieldText(text, pid + 4, 4);
    return kStatusSuccess;
  }
};

// The configuration server's FQDN and the PKI FQDN suffix come in the same reply.
class FqdnQuery : public PrefixedTextQuery {
 public:
  FqdnQuery(VESK* t, Row row, const char* nodeName)
      : PrefixedTextQuery(t, row, 16), nodeName_(nodeName) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    AppendStoredText(result.AddLeaf(nodeName_));
    return kStatusSuccess;
  }

 private:
  const char* nodeName_;
};

class GetConfServerFqdn : public FqdnQuery {
 public:
  explicit GetConfServerFqdn(VESK* t) : FqdnQuery(t, Row::GetConfServerFqdn, "FQDN") {}
};

class GetPkiFqdnSuffix : public FqdnQuery {
 public:
  explicit GetPkiFqdnSuffix(VESK* t) : FqdnQuery(t, Row::GetPkiFqdnSuffix, "Suffix") {}
};

class GetConfigServerData : public PrefixedTextQuery {
 public:
  explicit GetConfigServerData(VESK* t) : PrefixedTextQuery(t, Row::GetConfigServerData, 64) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    StoredFields f = Stored();
    AppendUInt(result.AddLeaf("ServerPort"), f.U16(16));
    f.Text(result.AddLeaf("ServerAddr"), 18, 46);
    AppendStoredText(result.AddLeaf("FQDN"));
    return kStatusSuccess;
  }
};

const CommandMaker kMakers[] = {
    {Row::GetProvTlsMode, Make<GetProvTlsMode>},
    {Row::GetZtcEnabledStatus, Make<GetZtcEnabledStatus>},
    {Row::GetPid, Make<GetPid>},
    {Row::GetConfServerFqdn, Make<GetConfServerFqdn>},
    {Row::GetPkiFqdnSuffix, Make<GetPkiFqdnSuffix>},
    {Row::GetConfigServerData, Make<GetConfigServerData>},
};

}  // namespace

const CommandFamily kProvisioningServerCommands = Family(kMakers);

}  // namespace vesk
