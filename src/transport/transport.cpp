/*
 * Gives transports a shared receive that reads a whole message into a temporary buffer and hands
 * it on only when it fits, plus error printing that stays silent unless verbose.
 */
#include "transport/transport.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "transport/platform_transport.h"

namespace vesk {

VESK::VESK(const ClientGuid& guid, bool isVerbose) : clientGuid(guid), verbose(isVerbose) {}

VESK::~VESK() = default;

namespace {
// Replies carry credentials; through a volatile pointer the wipe cannot be optimised away.
void* (*volatile wipe)(void*, int, size_t) = std::memset;
}  // namespace

int32_t VESK::ReceiveMessageWithin(uint8_t* buffer, uint32_t capacity, uint32_t timeout) {
  const uint32_t size = GetBufferSize();
  // A size of 0 still allocates one byte, and nothrow turns exhausted memory into -1 instead of an
  // exception.
  std::unique_ptr<uint8_t[]> whole(new (std::nothrow) uint8_t[size == 0 ? 1 : size]());
  if (!whole) return -1;
  const int32_t result = ReceiveMessage(whole.get(), size, timeout);
  const uint32_t count = static_cast<uint32_t>(result);
  // With capacity 64, a 100-byte message leaves buffer untouched, yet 100 is still returned.
  if (result > 0 && count <= size && count <= capacity) std::memcpy(buffer, whole.get(), count);
  wipe(whole.get(), 0, size);
  return result;
}

void VESK::ReportError(const char* message, int32_t code) {
  if (!verbose) return;
  if (code != 0) {
    std::printf("VESK Error: %s (%d): %s\n", message, static_cast<int>(code),
                SystemErrorText(code));
  } else {
    std::printf("VESK Error: %s\n", message);
  }
  std::fflush(stdout);
}

}  // namespace vesk
