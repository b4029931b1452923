
#include "commands/host_commands.h"
#include "framework/query_shapes.h"

namespace vesk {
namespace {

class GetRemoteAccessConnectionStatus : public PrefixedTextQuery {
 public:
  explicit GetRemoteAccessConnectionStatus(VESK* t)
      : PrefixedTextQuery(t, Row::GetRemoteAccessConnectionStatus, 28) {}

  uint32_t FormatResponse() override {
    if (FormatStatus() != kStatusSuccess) return kStatusSuccess;
    static const char* const kNetworkStates[] = {"Direct", "Vpn", "Outside Enterprise"};
    static const char* const kConnectionStates[] = {"Not Connected", "Connecting", "Connected"};
    static const char* const kTriggers[] = {"User Initiated", "Alert", "Periodic", "Provisioning"};
    StoredFields f = Stored();
    result.AddField("NetworkConnectionStatus", EnumText(f.U32(16), kNetworkStates));
    result.AddField("RemoteAccessConnectionStatus", EnumText(f.U32(20), kConnectionStates));
    result.AddField("RemoteAccessConnectionTrigger", EnumText(f.U32(24), kTriggers));
    result.AddField("MpsHostname", StoredText());
    return kStatusSuccess;
  }
};

const CommandMaker kMakers[] = {
    {Row::GetRemoteAccessConnectionStatus, Make<GetRemoteAccessConnectionStatus>},
};

}  // namespace

const CommandFamily kRemoteAccessCommands = Family(kMakers);

}  // namespace vesk
