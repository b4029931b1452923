#include <new>

#include "commands/host_commands.h"
#include "framework/query_shapes.h"

namespace vesk {
namespace {

class GetProvTlsMode : public FixedSizeQuery {
 public:
  explicit GetProvTlsMode(VESK* t) : FixedSizeQuery(t, Row::GetProvTlsMode) {}

  uint32_t FormatResponse() override {
    if (!FormatStatus()) return 0;
    // Not the encoding of the setup audit record's TLS mode.
    static const char* const kModes[] = {"Unknown", "PSK", "PKI"};
    result.AddField("ProvTLSMode", EnumText(Stored().U32(16), kModes));
    return 0;
  }
};

class GetZtcEnabledStatus : public FixedSizeQuery {
 public:
  explicit GetZtcEnabledStatus(VESK* t) : FixedSizeQuery(t, Row::GetZtcEnabledStatus) {}

  uint32_t FormatResponse() override {
    if (!FormatStatus()) return 0;
    result.AddField("Enabled", BoolToText(Stored().U32(16)));
    return 0;
  }
};

class GetPid : public FixedSizeQuery {
 public:
  explicit GetPid(VESK* t) : FixedSizeQuery(t, Row::GetPid) {}

  uint32_t FormatResponse() override {
    if (!FormatStatus()) return 0;
    WireReader r = Stored();
    // Both groups end where the PID text ends: a zero byte in the value would cut the
    // caller's C string, and a PID of four characters or fewer has no second group.
    const std::string pid = StoredFieldText(r, 16, 8);
    const std::string second = pid.size() > 4 ? pid.substr(4) : std::string();
    result.AddField("PID", pid.substr(0, 4) + "-" + second);
    return 0;
  }
};

// The configuration server's FQDN and the PKI FQDN suffix come in the same reply.
class FqdnQuery : public PrefixedTextQuery {
 public:
  FqdnQuery(VESK* t, Row row, const char* nodeName)
      : PrefixedTextQuery(t, row, 16), nodeName_(nodeName) {}

  uint32_t FormatResponse() override {
    if (!FormatStatus()) return 0;
    result.AddField(nodeName_, StoredText());
    return 0;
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
    if (!FormatStatus()) return 0;
    WireReader r = Stored();
    result.AddField("ServerPort", UIntToText(r.U16(16)));
    result.AddField("ServerAddr", StoredFieldText(r, 18, 46));
    result.AddField("FQDN", StoredText());
    return 0;
  }
};

}  // namespace

VESKCommand* CreateProvisioningServerCommand(Row row, VESK* transport) {
  switch (row) {
    case Row::GetProvTlsMode:
      return new (std::nothrow) GetProvTlsMode(transport);
    case Row::GetZtcEnabledStatus:
      return new (std::nothrow) GetZtcEnabledStatus(transport);
    case Row::GetPid:
      return new (std::nothrow) GetPid(transport);
    case Row::GetConfServerFqdn:
      return new (std::nothrow) GetConfServerFqdn(transport);
    case Row::GetPkiFqdnSuffix:
      return new (std::nothrow) GetPkiFqdnSuffix(transport);
    case Row::GetConfigServerData:
      return new (std::nothrow) GetConfigServerData(transport);
    default:
      return nullptr;
  }
}

}  // namespace vesk
