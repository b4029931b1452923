#include <new>

#include "commands/host_commands.h"
#include "framework/query_shapes.h"

namespace vesk {
namespace {

class GetProvisioningMode : public FixedSizeQuery {
 public:
  explicit GetProvisioningMode(VESK* t) : FixedSizeQuery(t, Row::GetProvisioningMode) {}

  uint32_t FormatResponse() override {
    if (!FormatStatus()) return 0;
    static const char* const kModes[] = {"Enterprise", "Small Business",
                                         "Remote Connectivity Service"};
    WireReader r = Stored();
    result.AddField("ProvisioningMode", EnumTextFrom(r.U32(16), 1, kModes));
    result.AddField("LegacyMode", BoolToText(r.U32(20)));
    return 0;
  }
};

class GetTcpipParameters : public PrefixedTextQuery {
 public:
  explicit GetTcpipParameters(VESK* t) : PrefixedTextQuery(t, Row::GetTcpipParameters, 40) {}

  uint32_t FormatResponse() override {
    if (!FormatStatus()) return 0;
    static const char* const kDhcpModes[] = {"Disabled", "Enabled"};
    static const char* const kStaticFields[] = {"LocalAddress", "SubnetMask",
                                                "DefaultGatewayAddress"};
    WireReader r = Stored();
    const uint32_t dhcpMode = r.U32(16);
    result.AddField("DhcpMode", EnumTextFrom(dhcpMode, 1, kDhcpModes));
    // Only a statically configured firmware reports addresses of its own that mean anything.
    const bool isStatic = dhcpMode == 1;
    for (uint32_t i = 0; i < 3; ++i) {
      result.AddField(kStaticFields[i], isStatic ? IPv4ToText(r.U32(20 + 4 * i)) : "N/A");
    }
    result.AddField("PrimaryDnsAddress", IPv4ToText(r.U32(32)));
    result.AddField("SecondaryDnsAddress", IPv4ToText(r.U32(36)));
    result.AddField("DomainName", StoredText());
    return 0;
  }
};

class GetConfigServerInfo : public FixedSizeQuery {
 public:
  explicit GetConfigServerInfo(VESK* t) : FixedSizeQuery(t, Row::GetConfigServerInfo) {}

  uint32_t FormatResponse() override {
    if (!FormatStatus()) return 0;
    WireReader r = Stored();
    result.AddField("ServerAddr", IPv4ToText(r.U32(16)));
    result.AddField("Port", UIntToText(r.U16(20)));
    return 0;
  }
};

class GetProvisioningState : public FixedSizeQuery {
 public:
  explicit GetProvisioningState(VESK* t) : FixedSizeQuery(t, Row::GetProvisioningState) {}

  uint32_t FormatResponse() override {
    if (!FormatStatus()) return 0;
    static const char* const kStates[] = {"Pre", "In", "Post"};
    result.AddField("ProvisioningState", EnumText(Stored().U32(16), kStates));
    return 0;
  }
};

class GetNetworkState : public FixedSizeQuery {
 public:
  explicit GetNetworkState(VESK* t) : FixedSizeQuery(t, Row::GetNetworkState) {}

  uint32_t FormatResponse() override {
    if (!FormatStatus()) return 0;
    static const char* const kStates[] = {"Disabled", "Enabled"};
    result.AddField("NetworkState", EnumText(Stored().U32(16), kStates));
    return 0;
  }
};

class GetSolIderState : public FixedSizeQuery {
 public:
  explicit GetSolIderState(VESK* t) : FixedSizeQuery(t, Row::GetSolIderState) {}

  uint32_t FormatResponse() override {
    if (!FormatStatus()) return 0;
    WireReader r = Stored();
    result.AddField("SolEnabled", BoolToText(r.U32(16)));
    result.AddField("IderEnabled", BoolToText(r.U32(20)));
    return 0;
  }
};

class GetEndOfPostState : public FixedSizeQuery {
 public:
  explicit GetEndOfPostState(VESK* t) : FixedSizeQuery(t, Row::GetEndOfPostState) {}

  uint32_t FormatResponse() override {
    if (!FormatStatus()) return 0;
    static const char* const kStages[] = {"Pre Boot", "In Boot", "Post Boot"};
    result.AddField("BiosMode", EnumText(Stored().U8(16), kStages));
    return 0;
  }
};

}  // namespace

VESKCommand* CreateProvisioningNetworkCommand(Row row, VESK* transport) {
  switch (row) {
    case Row::GetProvisioningMode:
      return new (std::nothrow) GetProvisioningMode(transport);
    case Row::GetTcpipParameters:
      return new (std::nothrow) GetTcpipParameters(transport);
    case Row::GetConfigServerInfo:
      return new (std::nothrow) GetConfigServerInfo(transport);
    case Row::GetProvisioningState:
      return new (std::nothrow) GetProvisioningState(transport);
    case Row::GetNetworkState:
      return new (std::nothrow) GetNetworkState(transport);
    case Row::GetSolIderState:
      return new (std::nothrow) GetSolIderState(transport);
    case Row::GetEndOfPostState:
      return new (std::nothrow) GetEndOfPostState(transport);
    default:
      return nullptr;
  }
}

}  // namespace vesk
