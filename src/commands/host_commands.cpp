#include "commands/host_commands.h"

namespace vesk {

VESKCommand* CreateHostInterfaceCommand(Row row, VESK* transport) {
  static const CommandFamily* const kFamilies[] = {
      &kAccountVersionStateCommands, &kProvisioningNetworkCommands, &kAuditRecordCommands,
      &kProvisioningServerCommands,  &kRemoteAccessCommands,        &kCertificateHashCommands,
      &kConnectivityCommands,        &kConfigurationActionCommands,
  };
  // A constructor that runs out of memory copying its name throws past the nothrow new.
  try {
    for (const CommandFamily* family : kFamilies) {
      for (uint32_t i = 0; i < family->count; ++i) {
        if (family->makers[i].row == row) return family->makers[i].make(transport);
      }
    }
  } catch (...) {
  }
  return nullptr;
}

}  // namespace vesk
