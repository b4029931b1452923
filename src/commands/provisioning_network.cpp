/*
 * Turns stored firmware replies about provisioning and network setup into named leaves of a result
 * tree. Each class hands its catalogue row to a base that sends a header-only request and checks
 * the reply's size, so only the decoding is written here. A formatter calls FormatStatus first and
 * goes on only for status 0; the fields then start at offset 16, after the 12-byte header and the
 * 4-byte status. The table at the end ties each class to its row for the factory.
 */
#include <string_view>

#include "commands/host_commands.h"
#include "framework/query_shapes.h"

namespace vesk {
namespace {

class GetProvisioningMode : public FixedSizeQuery {
 public:
  explicit GetProvisioningMode(VESK* t) : FixedSizeQuery(t, Row::GetProvisioningMode) {}

  uint32_t FormatResponse() override {
    // An error status from the firmware is still a result to show: the tree then gets the status
    // leaf alone, and formatting itself counts as a success.
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    static const char* const kModes[] = {"Enterprise", "Small Business",
                                         "Remote Connectivity Service"};
    StoredFields f = Stored();
    // The names start at 1: 1 gives "Enterprise" and 3 the last name, while 0 or 4 falls to the
    // undefined-value text.
    AppendEnumFrom(result.AddLeaf("ProvisioningMode"), f.U32(16), 1, kModes);
    AppendBool(result.AddLeaf("LegacyMode"), f.U32(20));
    return kStatusSuccess;
  }
};

// Six 32-bit fields fill offsets 16 to 39. The 40 handed to the base is where the domain name's
// 16-bit length stands, so its characters start at 42.
class GetTcpipParameters : public PrefixedTextQuery {
 public:
  explicit GetTcpipParameters(VESK* t) : PrefixedTextQuery(t, Row::GetTcpipParameters, 40) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    static const char* const kDhcpModes[] = {"Disabled", "Enabled"};
    static constexpr std::string_view kStaticFields[] = {"LocalAddress", "SubnetMask",
                                                         "DefaultGatewayAddress"};
    StoredFields f = Stored();
    const uint32_t dhcpMode = f.U32(16);
    AppendEnumFrom(result.AddLeaf("DhcpMode"), dhcpMode, 1, kDhcpModes);
    // Only a statically configured firmware reports addresses of its own that mean anything.
    const bool isStatic = dhcpMode == 1;
    // The addresses lie at 20, 24 and 28, in the order of kStaticFields. An undefined mode such as
    // 0 gets "N/A" too, since only 1 counts as static.
    for (uint32_t i = 0; i < 3; ++i) {
      TextBuffer& address = result.AddLeaf(kStaticFields[i]);
      if (isStatic) {
        AppendIPv4(address, f.U32(20 + 4 * i));
      } else {
        address.append("N/A");
      }
    }
    // The DNS servers are shown whatever the DHCP mode.
    AppendIPv4(result.AddLeaf("PrimaryDnsAddress"), f.U32(32));
    AppendIPv4(result.AddLeaf("SecondaryDnsAddress"), f.U32(36));
    AppendStoredText(result.AddLeaf("DomainName"));
    return kStatusSuccess;
  }
};

class GetConfigServerInfo : public FixedSizeQuery {
 public:
  explicit GetConfigServerInfo(VESK* t) : FixedSizeQuery(t, Row::GetConfigServerInfo) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    StoredFields f = Stored();
    AppendIPv4(result.AddLeaf("ServerAddr"), f.U32(16));
    AppendUInt(result.AddLeaf("Port"), f.U16(20));
    return kStatusSuccess;
  }
};

class GetProvisioningState : public FixedSizeQuery {
 public:
  explicit GetProvisioningState(VESK* t) : FixedSizeQuery(t, Row::GetProvisioningState) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    static const char* const kStates[] = {"Pre", "In", "Post"};
    // Counted from 0, unlike the provisioning mode: 2 gives "Post".
    AppendEnum(result.AddLeaf("ProvisioningState"), Stored().U32(16), kStates);
    return kStatusSuccess;
  }
};

class GetNetworkState : public FixedSizeQuery {
 public:
  explicit GetNetworkState(VESK* t) : FixedSizeQuery(t, Row::GetNetworkState) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    static const char* const kStates[] = {"Disabled", "Enabled"};
    AppendEnum(result.AddLeaf("NetworkState"), Stored().U32(16), kStates);
    return kStatusSuccess;
  }
};

class GetSolIderState : public FixedSizeQuery {
 public:
  explicit GetSolIderState(VESK* t) : FixedSizeQuery(t, Row::GetSolIderState) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    StoredFields f = Stored();
    AppendBool(result.AddLeaf("SolEnabled"), f.U32(16));
    AppendBool(result.AddLeaf("IderEnabled"), f.U32(20));
    return kStatusSuccess;
  }
};

class GetEndOfPostState : public FixedSizeQuery {
 public:
  explicit GetEndOfPostState(VESK* t) : FixedSizeQuery(t, Row::GetEndOfPostState) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    static const char* const kStages[] = {"Pre Boot", "In Boot", "Post Boot"};
    // This state is a single byte, not a 32-bit word like the others.
    AppendEnum(result.AddLeaf("BiosMode"), Stored().U8(16), kStages);
    return kStatusSuccess;
  }
};

// A line's row must be the one its class passes to its base: the factory picks the maker by this
// row, but the request is built from the class's own.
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
