// What VeskCommandInit and the single-call exports do before they build commands: find the
// firmware's version once, then connect a client.
#pragma once

#include "protocol/client_guids.h"
#include "transport/transport.h"

namespace vesk {

// A connected transport of the platform for the GUID, or null. While no firmware version is
// known, version detection runs first.
VESK* CreateClient(const ClientGuid& guid, bool verbose);

}  // namespace vesk
