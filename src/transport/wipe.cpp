#include "transport/wipe.h"

#include <cstddef>
#include <cstring>

namespace vesk {
namespace {
// Called through a volatile pointer, the optimiser cannot prove the wipe dead and drop it.
void* (*volatile wipe)(void*, int, size_t) = std::memset;
}  // namespace

void WipeBytes(void* data, uint32_t size) {
  if (data != nullptr && size != 0) wipe(data, 0, size);
}

}  // namespace vesk
