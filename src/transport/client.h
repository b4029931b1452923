// Creating, releasing and reconnecting firmware clients.
#pragma once

#include <cstdint>

#include "transport/transport.h"

namespace vesk {

// A connected transport of the platform for the GUID, or null. While no firmware version is
// known, version detection runs first.
VESK* CreateClient(const ClientGuid& guid, bool verbose);
// Closes and destroys the transport; the pointer is null afterwards. Always 0.
uint32_t DestroyClient(VESK*& transport);
// 36 for no transport, 16 when Init fails, 0 when connected again.
uint32_t ReconnectClient(VESK* transport);

// The platform's transport for the GUID, created closed; null when it cannot be allocated.
VESK* NewPlatformTransport(const ClientGuid& guid, bool verbose);

}  // namespace vesk
