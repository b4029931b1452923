// The one wipe of bytes that held a reply: replies carry account credentials and
// authorisation codes. The device client's operation buffers are the first to hold them,
// so it lives on the transport floor; the framework's buffers use it too.
#pragma once

#include <cstdint>

namespace vesk {

// Overwrites memory with zeros in a way the optimiser may not drop. Null or 0 bytes: nothing.
void WipeBytes(void* data, uint32_t size);

}  // namespace vesk
