#include "startup/create_client.h"

#include "framework/vesk_command.h"
#include "startup/version_detection.h"
#include "transport/vesk_win.h"

namespace vesk {

VESK* CreateClient(const ClientGuid& guid, bool verbose) {
  if (detectedVersion.mask == kAnyVersionMask) DetectFirmwareVersion();
  VESK* transport = NewPlatformTransport(guid, verbose);
  if (transport == nullptr) return nullptr;
  if (transport->Init()) return transport;
  transport->Deinit();
  delete transport;
  return nullptr;
}

}  // namespace vesk
