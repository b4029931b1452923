// Releasing and reconnecting firmware clients.
#pragma once

#include <cstdint>

#include "transport/transport.h"

namespace vesk {

// Closes and destroys the transport; the pointer is null afterwards. Always 0.
uint32_t DestroyClient(VESK*& transport);
// 36 for no transport, 16 when Init fails, 0 when connected again.
uint32_t ReconnectClient(VESK* transport);

}  // namespace vesk
