// The statuses the exports document (include/VeskCommands.h): a failure anywhere on the
// device path must end in one of them.
#pragma once

#include <VeskCommands.h>

#include <cstdint>
#include <initializer_list>

namespace vesk::test {

constexpr uint32_t kDocumentedStatuses[] = {
    VESK_STATUS_SUCCESS,       VESK_STATUS_FAILURE,         VESK_STATUS_NOTHING,
    VESK_STATUS_NOT_CONNECTED, VESK_STATUS_MALFORMED,       VESK_STATUS_BAD_ARGUMENT,
    VESK_STATUS_NOT_SUPPORTED, VESK_STATUS_EXCHANGE_FAILED,
};

// Whether status is one of these; an export that promises fewer names them.
inline bool IsOneOf(uint32_t status, std::initializer_list<uint32_t> statuses) {
  for (const uint32_t s : statuses) {
    if (status == s) return true;
  }
  return false;
}

inline bool IsDocumentedStatus(uint32_t status) {
  for (const uint32_t s : kDocumentedStatuses) {
    if (status == s) return true;
  }
  return false;
}

}  // namespace vesk::test
