#include <new>

#include "commands/host_commands.h"
#include "framework/query_shapes.h"

namespace vesk {
namespace {

class GetRemoteAccessConnectionStatus : public PrefixedTextQuery {
 public:
  explicit GetRemoteAccessConnectionStatus(VESK* t)
      : PrefixedTextQuery(t, Row::GetRemoteAccessConnectionStatus, 28) {}

  uint32_t FormatResponse() override {
    if (!FormatStatus()) return 0;
    static const char* const kNetworkStates[] = {"Direct", "Vpn", "Outside Enterprise"};
    static const char* const kConnectionStates[] = {"Not Connected", "Connecting", "Connected"};
    static const char* const kTriggers[] = {"User Initiated", "Alert", "Periodic", "Provisioning"};
    WireReader r = Stored();
    result.AddField("NetworkConnectionStatus", EnumText(r.U32(16), kNetworkStates));
    result.AddField("RemoteAccessConnectionStatus", EnumText(r.U32(20), kConnectionStates));
    result.AddField("RemoteAccessConnectionTrigger", EnumText(r.U32(24), kTriggers));
    result.AddField("MpsHostname", StoredText());
    return 0;
  }
};

}  // namespace

VESKCommand* CreateRemoteAccessCommand(Row row, VESK* transport) {
  if (row != Row::GetRemoteAccessConnectionStatus) return nullptr;
  return new (std::nothrow) GetRemoteAccessConnectionStatus(transport);
}

}  // namespace vesk
