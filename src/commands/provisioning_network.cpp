
#include "commands/host_commands.h"
#include "framework/query_shapes.h"

namespace vesk {
namespace {

class GetProvisioningMode : public FixedSizeQuery {
 public:
  explicit GetProvisioningMode(VESK* t) : FixedSizeQuery(t, Row::GetProvisioningMode) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    static const char* const kModes[] = {"Enterprise", "Small Business",
                                         "Remote Connectivity Service"};
    StoredFields f = Stored();
    result.AddField("ProvisioningMode", EnumTextFrom(f.U32(16), 1, kModes));
    result.AddField("LegacyMode", BoolToText(f.U32(20)));
    return kStatusSuccess;
  }
};

class GetTcpipParameters : public PrefixedTextQuery {
 public:
  explicit GetTcpipParameters(VESK* t) : PrefixedTextQuery(t, Row::GetTcpipParameters, 40) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    static const char* const kDhcpModes[] = {"Disabled", "Enabled"};
    static const char* const kStaticFields[] = {"LocalAddress", "SubnetMask",
                                                "DefaultGatewayAddress"};
    StoredFields f = Stored();
    const uint32_t dhcpMode = f.U32(16);
    result.AddField("DhcpMode", EnumTextFrom(dhcpMode, 1, kDhcpModes));
    // Only a statically configured firmware reports addresses of its own that mean anything.
    const bool isStatic = dhcpMode == 1;
    for (uint32_t i = 0; i < 3; ++i) {
      result.AddField(kStaticFields[i], isStatic ? IPv4ToText(f.U32(20 + 4 * i)) : "N/A");
    }
    result.AddField("PrimaryDnsAddress", IPv4ToText(f.U32(32)));
    result.AddField("SecondaryDnsAddress", IPv4ToText(f.U32(36)));
    result.AddField("DomainName", StoredText());
    return kStatusSuccess;
  }
};

class GetConfigServerInfo : public FixedSizeQuery {
 public:
  explicit GetConfigServerInfo(VESK* t) : FixedSizeQuery(t, Row::GetConfigServerInfo) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    StoredFields f = Stored();
    result.AddField("ServerAddr", IPv4ToText(f.U32(16)));
    result.AddField("Port", UIntToText(f.U16(20)));
    return kStatusSuccess;
  }
};

class GetProvisioningState : public FixedSizeQuery {
 public:
  explicit GetProvisioningState(VESK* t) : FixedSizeQuery(t, Row::GetProvisioningState) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    static const char* const kStates[] = {"Pre", "In", "Post"};
    result.AddField("ProvisioningState", EnumText(Stored().U32(16), kStates));
    return kStatusSuccess;
  }
};

class GetNetworkState : public FixedSizeQuery {
 public:
  explicit GetNetworkState(VESK* t) : FixedSizeQuery(t, Row::GetNetworkState) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    static const char* const kStates[] = {"Disabled", "Enabled"};
    result.AddField("NetworkState", EnumText(Stored().U32(16), kStates));
    return kStatusSuccess;
  }
};

class GetSolIderState : public FixedSizeQuery {
 public:
  explicit GetSolIderState(VESK* t) : FixedSizeQuery(t, Row::GetSolIderState) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    StoredFields f = Stored();
    result.AddField("SolEnabled", BoolToText(f.U32(16)));
    result.AddField("IderEnabled", BoolToText(f.U32(20)));
    return kStatusSuccess;
  }
};

class GetEndOfPostState : public FixedSizeQuery {
 public:
  explicit GetEndOfPostState(VESK* t) : FixedSizeQuery(t, Row::GetEndOfPostState) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    static const char* const kStages[] = {"Pre Boot", "In Boot", "Post Boot"};
    result.AddField("BiosMode", EnumText(Stored().U8(16), kStages));
    return kStatusSuccess;
  }
};

const CommandMaker kMakers[] = {
    {Row::GetProvisioningMode, Make<GetProvisioningMode>},
    {Row::GetTcpipParameters, Make<GetTcpipParameters>},
    {Row::GetConfigServerInfo, Make<GetConfigServerInfo>},
    {Row::GetProvisioningState, Make<GetProvisioningState>},
    {Row::GetNetworkState, Make<GetNetworkState>},
    {Row::GetSolIderState, Make<GetSolIderState>},
    {Row::GetEndOfPostState, Make<GetEndOfPostState>},
};

}  // namespace

const CommandFamily kProvisioningNetworkCommands = Family(kMakers);

}  // namespace vesk
