#include "commands/host_commands.h"

#include "framework/vesk_command.h"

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

VESKCommand** CreateHostInterfaceCommands(VESK* client, uint32_t* count) {
  *count = 0;
  VESKCommand** list = new (std::nothrow) VESKCommand*[kHostInterfaceRows];
  if (list == nullptr) return nullptr;
  for (uint32_t i = 0; i < kHostInterfaceRows; ++i) {
    VESKCommand* command = CreateHostInterfaceCommand(static_cast<Row>(i), client);
    if (command == nullptr) {
      // A module registers all its commands or none: a registry missing one row would
      // look like a firmware that lacks it.
      for (uint32_t j = 0; j < i; ++j) delete list[j];
      delete[] list;
      return nullptr;
    }
    list[i] = command;
  }
  *count = kHostInterfaceRows;
  return list;
}

}  // namespace vesk
