#include "framework/vesk_command.h"

#include <cstring>
#include <new>
#include <utility>

#include "framework/value_text.h"
#include "protocol/status.h"
#include "protocol/version_mask.h"
#include "transport/client.h"
#include "transport/transport.h"

namespace vesk {

DetectedVersion detectedVersion;
const uint32_t hostPlatformMask = 0xFFFFFFFFu;

namespace {
// Both transport calls get the same number; the transport gives it its unit (10 ms for a
// read, 1 ms for a write).
constexpr uint32_t kExchangeTimeout = 2000;
}  // namespace

VESKCommand::VESKCommand(VESK* t, const char* commandName, uint32_t code, uint32_t version,
                         uint32_t platform, uint32_t type)
    : transport(t),
      name(commandName),
      commandType(type),
      commandCode(code),
      versionMask(version),
      platformMask(platform) {}

VESKCommand::~VESKCommand() {
  Clear();
}

uint32_t VESKCommand::SetTransport(VESK* t) {
  transport = t;
  return kStatusSuccess;
}

void VESKCommand::GetResponseBuffer(uint8_t* buffer, uint32_t size) {
  if (buffer == nullptr) return;
  std::memset(buffer, 0, size);
  const uint32_t n = size < rawResponseLength ? size : rawResponseLength;
  if (n != 0) std::memcpy(buffer, rawResponse.data(), n);
}

std::string VESKCommand::GetResponseText() {
  return result.ToString(-1);
}

bool VESKCommand::WriteResponseText(char* buffer, uint32_t size) const {
  // Measured first, so that a text that does not fit leaves the buffer as it was, and only
  // the bytes after the text need zeroing.
  const size_t length = result.RenderedLength(-1);
  if (buffer == nullptr || length >= size) return false;
  result.Render(buffer, -1);
  std::memset(buffer + length, 0, size - length);
  return true;
}

std::string VESKCommand::GetName() {
  return name != nullptr ? name : "";
}

uint32_t VESKCommand::GetCommandType() {
  return commandType;
}

uint32_t VESKCommand::GetCommandCode() {
  return commandCode;
}

uint32_t VESKCommand::Transact(const uint8_t* request, uint32_t requestLength, uint8_t* response,
                               uint32_t capacity, uint32_t* received) {
  if (!HasTransport()) return kStatusNothing;
  const uint32_t size = transport->GetBufferSize();
  // The transport decides what a failure does to the connection (transport.h); here it only
  // fails the exchange.
  const int32_t sent = transport->SendMessage(request, requestLength, kExchangeTimeout);
  if (sent < 0 || static_cast<uint32_t>(sent) != requestLength) return kStatusExchangeFailed;
  // Read whole whatever its length, so that the connection stays in step; only a reply that
  // fits reaches the response buffer.
  const int32_t result = transport->ReceiveMessage(response, capacity, kExchangeTimeout);
  const uint32_t count = static_cast<uint32_t>(result);
  if (received != nullptr) *received = count;
  // Unsigned, so -1 fails too; a count beyond the client's maximum is a transport fault.
  if (result <= 0 || count > size) return kStatusExchangeFailed;
  if (count > capacity) return kStatusExchangeFailed;  // read whole: the connection is in step
  std::memset(response + count, 0, capacity - count);
  return kStatusSuccess;
}

uint32_t VESKCommand::CheckSupported() {
  if (!HasTransport()) return kStatusNotConnected;
  if ((versionMask & detectedVersion.mask) == 0 || (platformMask & hostPlatformMask) == 0) {
    return kStatusNotSupported;
  }
  return kStatusSuccess;
}

uint32_t VESKCommand::Run(const uint8_t* request, uint32_t requestLength, uint8_t* response,
                          uint32_t capacity) {
  uint32_t received = 0;
  uint32_t status = kStatusSuccess;
  if (transport != nullptr && !transport->IsInitialized()) {
    status = ReconnectClient(transport);
    if (status != kStatusSuccess) return status;
  }
  status = CheckSupported();
  if (status != kStatusSuccess) return status;
  status = Transact(request, requestLength, response, capacity, &received);
  if (status != kStatusSuccess) return status;
  const bool adopt = response == replyBuffer_.data() && capacity == replyBuffer_.size();
  status = CheckResponse(response, capacity, &received);
  // A check that let through more than the buffer holds would make the stored copy read
  // past it.
  if (status == kStatusSuccess && received > capacity) status = kStatusMalformed;
  if (status != kStatusSuccess) {
    // A refused reply may carry secrets too; the reply buffer must not keep it.
    if (adopt) WipeBytes(response, capacity);
    return status;
  }

  if (adopt) {
    // The stored copy is zero after the reply; a check may have shortened it.
    std::memset(response + received, 0, capacity - received);
    rawResponse.Swap(replyBuffer_);
    // The previous response is wiped and serves the next call. The first call makes that
    // buffer here, so that the calls after it allocate nothing; if it cannot be had, the
    // next call's ReplyBuffer asks again.
    if (replyBuffer_.size() == capacity) {
      WipeBytes(replyBuffer_.data(), capacity);
    } else {
      replyBuffer_.Allocate(capacity);
    }
  } else {
    // Allocated before the old response goes, so that running out of memory loses nothing.
    SecureBuffer copy;
    if (!copy.Allocate(capacity)) return kStatusFailure;
    std::memcpy(copy.data(), response, received);
    rawResponse = std::move(copy);
  }
  rawResponseLength = received;
  result.Recycle();
  try {
    return FormatResponse() == kStatusSuccess ? kStatusSuccess : kStatusFailure;
  } catch (...) {
    // Out of memory while building texts: the response is stored, the tree may be partial.
    return kStatusFailure;
  }
}

uint8_t* VESKCommand::ReplyBuffer(uint32_t capacity) {
  if (replyBuffer_.empty() || replyBuffer_.size() != capacity) {
    if (!replyBuffer_.Allocate(capacity)) return nullptr;
  }
  return replyBuffer_.data();
}

uint32_t VESKCommand::SetStatus(uint32_t status) {
  AppendSignedDecimal(result.AddLeaf("Status"), status);
  return status;
}

void VESKCommand::Clear() {
  rawResponse.Release();
  rawResponseLength = 0;
  result.Clear();
}

bool VESKCommand::HasResponse() {
  return HasTransport() && !rawResponse.empty();
}

bool VESKCommand::HasTransport() {
  return transport != nullptr;
}

}  // namespace vesk
