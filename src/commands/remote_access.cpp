
/*
 * Decodes the reply on the remote access connection into a status leaf, three enumeration leaves
 * and a closing host name. The base class sends the request and checks the reply's length, and the
 * one-line table makes the command reachable by its row.
 */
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
    // The words at 16, 20 and 24 end where the host name's length stands, at 28. Each is counted
    // from 0, so a trigger of 2 reads "Periodic".
    AppendEnum(result.AddLeaf("NetworkConnectionStatus"), f.U32(16), kNetworkStates);
    AppendEnum(result.AddLeaf("RemoteAccessConnectionStatus"), f.U32(20), kConnectionStates);
    AppendEnum(result.AddLeaf("RemoteAccessConnectionTrigger"), f.U32(24), kTriggers);
    AppendStoredText(result.AddLeaf("MpsHostname"));
    return kStatusSuccess;
  }
};

const CommandMaker kMakers[] = {
    {Row::GetRemoteAccessConnectionStatus, Make<GetRemoteAccessConnectionStatus>},
};

}  // namespace

const CommandFamily kRemoteAccessCommands = Family(kMakers);

}  // namespace vesk
