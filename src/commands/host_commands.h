// The host-interface commands, in families of one file each. A family lists the catalogue
// rows it builds in its table, so a new command is its catalogue row, and its class with a
// line of the table in its family's file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "protocol/catalogue.h"

namespace vesk {

class VESK;
class VESKCommand;

// One line of a family's table: the row, and how to build its command on a transport.
struct CommandMaker {
  Row row;
  VESKCommand* (*make)(VESK* transport);
};

// The command class C on the transport; null when memory runs out.
template <typename C>
VESKCommand* Make(VESK* transport) {
  return new (std::nothrow) C(transport);
}

struct CommandFamily {
  const CommandMaker* makers;
  uint32_t count;
};

template <size_t N>
constexpr CommandFamily Family(const CommandMaker (&makers)[N]) {
  return {makers, static_cast<uint32_t>(N)};
}

extern const CommandFamily kAccountVersionStateCommands;
extern const CommandFamily kProvisioningNetworkCommands;
extern const CommandFamily kAuditRecordCommands;
extern const CommandFamily kProvisioningServerCommands;
extern const CommandFamily kRemoteAccessCommands;
extern const CommandFamily kCertificateHashCommands;
extern const CommandFamily kConnectivityCommands;
extern const CommandFamily kConfigurationActionCommands;

// The command of a host-interface row on the transport; null for any other row, or when
// memory runs out.
VESKCommand* CreateHostInterfaceCommand(Row row, VESK* transport);

// The host-interface module's command list: its rows in catalogue order, each built on the
// client. Null and *count 0 when the array or any one command cannot be had: a module
// contributes all or nothing.
VESKCommand** CreateHostInterfaceCommands(VESK* client, uint32_t* count);

}  // namespace vesk
