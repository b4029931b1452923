#include "transport/transport.h"

#include <cstdio>

#include "platform/win32_api.h"

namespace vesk {

VESK::VESK(const ClientGuid& guid, bool isVerbose) : clientGuid(guid), verbose(isVerbose) {}

VESK::~VESK() = default;

bool VESK::Init() {
  if (connected_) Deinit();
  uint32_t maxLength = 0;
  if (!Connect(&maxLength)) return false;
  connected_ = true;
  maxMessageLength_ = maxLength;
  return true;
}

void VESK::Deinit() {
  Disconnect();
  connected_ = false;
  maxMessageLength_ = 0;
}

int32_t VESK::ReceiveMessage(uint8_t* buffer, uint32_t capacity, uint32_t timeout) {
  if (!connected_) return -1;
  const int32_t result = Read(buffer, capacity, timeout);
  if (result <= 0 || static_cast<uint32_t>(result) > maxMessageLength_) Deinit();
  return result;
}

int32_t VESK::SendMessage(const uint8_t* buffer, uint32_t length, uint32_t timeout) {
  if (!connected_) return -1;
  bool refused = false;
  const int32_t result = Write(buffer, length, timeout, &refused);
  if ((result < 0 || static_cast<uint32_t>(result) != length) && !refused) Deinit();
  return result;
}

void VESK::ReportError(const char* message, int32_t code) {
  if (!verbose) return;
  if (code != 0) {
    std::printf("VESK Error: %s (%d): %s\n", message, static_cast<int>(code),
                win32::SystemErrorText(code));
  } else {
    std::printf("VESK Error: %s\n", message);
  }
  std::fflush(stdout);
}

}  // namespace vesk
