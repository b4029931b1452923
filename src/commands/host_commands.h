// Factories of the host-interface command families. Each builds the command of a catalogue
// row that belongs to its family, on the given transport; null for any other row, or when
// memory runs out.
#pragma once

#include "protocol/catalogue.h"

namespace vesk {

class VESK;
class VESKCommand;

VESKCommand* CreateAccountVersionStateCommand(Row row, VESK* transport);
VESKCommand* CreateProvisioningNetworkCommand(Row row, VESK* transport);
VESKCommand* CreateAuditRecordCommand(Row row, VESK* transport);
VESKCommand* CreateProvisioningServerCommand(Row row, VESK* transport);
VESKCommand* CreateRemoteAccessCommand(Row row, VESK* transport);
VESKCommand* CreateCertificateHashCommand(Row row, VESK* transport);
VESKCommand* CreateConnectivityCommand(Row row, VESK* transport);
VESKCommand* CreateConfigurationActionCommand(Row row, VESK* transport);

// The command of any host-interface row: asks each family in turn.
VESKCommand* CreateHostInterfaceCommand(Row row, VESK* transport);

}  // namespace vesk
