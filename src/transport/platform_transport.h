// The platform's transport, and the system's texts for its errors, both through the Win32
// seam.
#pragma once

#include <cstdint>

#include "transport/transport.h"

namespace vesk {

// The platform's transport for the GUID, created closed; null when it cannot be allocated.
VESK* NewPlatformTransport(const ClientGuid& guid, bool verbose);

// The system's description of an error code, as the platform words it (usually ending in a
// line break); empty when it has none.
const char* SystemErrorText(int32_t code);

}  // namespace vesk
