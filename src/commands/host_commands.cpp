#include "commands/host_commands.h"

namespace vesk {

namespace {

using Maker = VESKCommand* (*)(VESK* transport);

// Each row's maker, looked up once: the registry asks for every row in turn.
struct MakersByRow {
  Maker byRow[kHostInterfaceRows] = {};

  MakersByRow() {
    static const CommandFamily* const kFamilies[] = {
        &kAccountVersionStateCommands, &kProvisioningNetworkCommands, &kAuditRecordCommands,
        &kProvisioningServerCommands,  &kRemoteAccessCommands,        &kCertificateHashCommands,
        &kConnectivityCommands,        &kConfigurationActionCommands,
    };
    for (const CommandFamily* family : kFamilies) {
      for (uint32_t i = 0; i < family->count; ++i) {
        const uint32_t row = static_cast<uint32_t>(family->makers[i].row);
        if (row < kHostInterfaceRows) byRow[row] = family->makers[i].make;
      }
    }
  }
};

}  // namespace

VESKCommand* CreateHostInterfaceCommand(Row row, VESK* transport) {
  static const MakersByRow kMakers;
  const uint32_t index = static_cast<uint32_t>(row);
  if (index >= kHostInterfaceRows || kMakers.byRow[index] == nullptr) return nullptr;
  // No command's constructor allocates; should one ever throw, it must not pass the nothrow
  // new and Init's contract.
  try {
    return kMakers.byRow[index](transport);
  } catch (...) {
  }
  return nullptr;
}

}  // namespace vesk
