#include "host_commands.h"

namespace vesk {

VESKCommand* CreateHostInterfaceCommand(Row row, VESK* transport) {
  using Factory = VESKCommand* (*)(Row, VESK*);
  static const Factory kFamilies[] = {
      CreateAccountVersionStateCommand, CreateProvisioningNetworkCommand,
      CreateAuditRecordCommand,         CreateProvisioningServerCommand,
      CreateRemoteAccessCommand,        CreateCertificateHashCommand,
      CreateConnectivityCommand,        CreateConfigurationActionCommand,
  };
  for (Factory f : kFamilies) {
    if (VESKCommand* c = f(row, transport)) return c;
  }
  return nullptr;
}

}  // namespace vesk
