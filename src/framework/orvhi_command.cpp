#include "framework/orvhi_command.h"

#include <cstring>

#include "protocol/status.h"

namespace vesk {

ORVHICommand::ORVHICommand(VESK* t, Row row) : ORVHICommand(t, CatalogueRow(row)) {}

ORVHICommand::ORVHICommand(VESK* t, const CatalogueEntry& row)
    : VESKCommand(t, row.name, row.code, row.versionMask, row.platformMask, row.type),
      entry_(row) {}

uint32_t ORVHICommand::GetResponseVersion(uint8_t* major, uint8_t* minor) {
  if (StoredResponse() == nullptr || rawResponseLength < 2) return kStatusNothing;
  if (major != nullptr) *major = StoredResponse()[0];
  if (minor != nullptr) *minor = StoredResponse()[1];
  return kStatusSuccess;
}

uint32_t ORVHICommand::CheckResponseHeader(uint32_t expectedCode, const uint8_t* response,
                                           uint32_t capacity, uint32_t* received) {
  WireReader r(response, capacity);
  const uint32_t kept = *received;
  const uint16_t reserved = r.U16(kReservedOffset);
  const uint32_t code = r.U32(kCodeOffset);
  const uint32_t length = r.U32(kLengthOffset);
  if (!r.ok()) return kStatusMalformed;
  *received = length + kHeaderSize;
  if (kept != *received) return kStatusMalformed;
  if (code != expectedCode) return kStatusMalformed;
  if (reserved != 0) return kStatusMalformed;
  return kStatusSuccess;
}

uint32_t ORVHICommand::RunRequest(const uint8_t* body) {
  uint8_t request[64] = {};
  const uint32_t length = entry_.requestLength;
  // The request must hold at least the header and fit the 64-byte buffer; this also keeps the
  // subtraction below from wrapping. A null body goes with a requestLength of 12, which leaves no
  // body bytes to copy.
  if (length < kHeaderSize || length > sizeof(request)) return kStatusFailure;
  const uint32_t bodyLength = length - kHeaderSize;
  WriteRequestHeader(request, commandCode, bodyLength);
  WireWriter(request, length).Bytes(kHeaderSize, body, bodyLength);

  uint8_t* response = ReplyBuffer(entry_.capacity);
  if (response == nullptr) return kStatusFailure;
  return Run(request, length, response, entry_.capacity);
}

uint32_t ORVHICommand::RunWithParameter(const uint8_t* parameter, uint32_t parameterSize,
                                        uint8_t* body, uint32_t bodySize) {
  if (parameter != nullptr) {
    if (parameterSize != bodySize) return kStatusBadArgument;
    std::memcpy(body, parameter, bodySize);
  }
  return RunRequest(body);
}

uint32_t ORVHICommand::CheckFixedSize(const uint8_t* response, uint32_t capacity,
                                      uint32_t* received) {
  const uint32_t status = CheckResponseHeader(ResponseCode(), response, capacity, received);
  if (status != kStatusSuccess) return status;
  return *received == capacity ? kStatusSuccess : kStatusMalformed;
}

uint32_t ORVHICommand::CheckVariableSize(const uint8_t* response, uint32_t capacity,
                                         uint32_t* received, const TailRule& rule) {
  const uint32_t status = CheckResponseHeader(ResponseCode(), response, capacity, received);
  if (status != kStatusSuccess) return status;
  // Must precede the last line's capacity - *received, which would wrap for a longer reply.
  if (*received > capacity) return kStatusMalformed;
  WireReader r(response, capacity);
  if (r.U32(kStatusOffset) != 0) return kStatusSuccess;
  const uint32_t count = rule.countWidth == 2 ? r.U16(rule.countOffset) : r.U32(rule.countOffset);
  if (!r.ok()) return kStatusMalformed;
  // Likewise keeps maxCount - count from wrapping.
  if (count > rule.maxCount) return rule.overCountStatus;
  // The capacity is the size with the tail at its maximum: exactly the announced tail must
  // have arrived.
  const uint64_t missing = static_cast<uint64_t>(rule.maxCount - count) * rule.elementSize;
  // For a text with its length at 40 the capacity is 298: a count of 10 leaves 246 bytes missing,
  // so exactly 52 must have arrived.
  return static_cast<uint64_t>(capacity - *received) == missing ? kStatusSuccess : kStatusMalformed;
}

uint32_t ORVHICommand::FormatStatus() {
  // The stored copy is capacity bytes, zero past the reply: the checks read the status the
  // same way, so a reply of 13 to 15 bytes shows the status they accepted it for.
  WireReader whole(StoredResponse(), rawResponse.size());
  // Stored() would not do, as it is bounded by rawResponseLength, and a 13-byte reply ends inside
  // the status word.
  return SetStatus(whole.U32(kStatusOffset));
}

}  // namespace vesk
