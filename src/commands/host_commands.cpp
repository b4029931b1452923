#include "commands/host_commands.h"

namespace vesk {

VESKCommand* CreateHostInterfaceCommand(Row row, VESK* transport) {
  using Factory = VESKCommand* (*)(Row, VESK*);
  static const Factory kFamilies[] = {
      CreateAccountVersionStateCommand, CreateProvisioningNetworkCommand,
      CreateAuditRecordCommand,         CreateProvisioningServerCommand,
      CreateRemoteAccessCommand,        CreateCertificateHashCommand,
      CreateConnectivityCommand,        CreateConfigurationActionCommand,
  };
  // A constructor that runs out of memory copying its name throws past the nothrow new.
  try {
    for (Factory f : kFamilies) {
      if (VESKCommand* c = f(row, transport)) return c;
    }
  } catch (...) {
  }
  return nullptr;
}

}  // namespace vesk
