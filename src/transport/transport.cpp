#include "transport/transport.h"

#include <cstdio>

#include "platform/win32_api.h"
#include "transport/unanswered.h"

namespace vesk {

VESK::VESK(const ClientGuid& guid, bool isVerbose) : clientGuid(guid), verbose(isVerbose) {}

VESK::~VESK() = default;

bool VESK::Init() {
  if (connected_) Deinit();
  // This call has waited for a connect in vain once; another would wait as long.
  if (ConnectUnanswered()) return false;
  uint32_t maxLength = 0;
  unanswered_ = false;
  const bool connected = Connect(&maxLength);
  if (unanswered_) NoteConnectUnanswered();
  if (!connected) return false;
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
  unanswered_ = false;
  const int32_t result = Read(buffer, capacity, timeout);
  if (unanswered_) NoteMessageUnanswered(clientGuid);
  if (result <= 0 || static_cast<uint32_t>(result) > maxMessageLength_) Deinit();
  return result;
}

int32_t VESK::SendMessage(const uint8_t* buffer, uint32_t length, uint32_t timeout) {
  if (!connected_) return -1;
  bool refused = false;
  unanswered_ = false;
  const int32_t result = Write(buffer, length, timeout, &refused);
  if (unanswered_) NoteMessageUnanswered(clientGuid);
  if ((result <= 0 || static_cast<uint32_t>(result) != length) && !refused) Deinit();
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
