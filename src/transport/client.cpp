#include "transport/client.h"

#include "framework/vesk_command.h"
#include "protocol/status.h"
#include "startup/version_detection.h"

namespace vesk {

VESK* CreateClient(const ClientGuid& guid, bool verbose) {
  if (detectedVersionMask == 0xFFFFFFFFu) DetectFirmwareVersion();
  VESK* transport = NewPlatformTransport(guid, verbose);
  if (transport == nullptr) return nullptr;
  if (transport->Init()) return transport;
  transport->Deinit();
  delete transport;
  return nullptr;
}

uint32_t DestroyClient(VESK*& transport) {
  if (transport == nullptr) return kStatusSuccess;
  transport->Deinit();
  delete transport;
  transport = nullptr;
  return kStatusSuccess;
}

uint32_t ReconnectClient(VESK* transport) {
  if (transport == nullptr) return kStatusBadArgument;
  transport->Deinit();
  return transport->Init() ? kStatusSuccess : kStatusNotConnected;
}

}  // namespace vesk
