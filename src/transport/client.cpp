/*
 * Ends or renews a connection, calling Deinit first in both cases; a null transport counts as
 * already destroyed but cannot be reconnected.
 */
#include "transport/client.h"

#include "protocol/status.h"

namespace vesk {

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
  // After a failed Init the transport still exists and the caller must still destroy it.
  return transport->Init() ? kStatusSuccess : kStatusNotConnected;
}

}  // namespace vesk
