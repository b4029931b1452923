// The library's statuses and command types in words, as every output form shows them.
#pragma once

#include <cstdint>
#include <string>

namespace veskctl {

// The statuses the library returns, each in words: X(name after VESK_STATUS_, words). The
// Python package's Status and its words are generated from this list.
// clang-format off
#define VESKCTL_STATUS_WORDS(X)                                  \
  X(SUCCESS, "success")                                          \
  X(FAILURE, "failure")                                          \
  X(NOTHING, "nothing to work on")                               \
  X(NOT_CONNECTED, "not connected")                              \
  X(MALFORMED, "malformed response")                             \
  X(BAD_ARGUMENT, "unknown command code or bad argument")        \
  X(NOT_SUPPORTED, "not supported by this firmware version")     \
  X(EXCHANGE_FAILED, "the exchange with the firmware failed")
// clang-format on

// "unknown status" for a value the library never returns.

std::string StatusName(uint32_t status);
// "status 2068 (the exchange with the firmware failed)".
std::string StatusText(uint32_t status);
// "query", "action", with ", takes a parameter" when it does.
std::string TypeText(uint32_t type);

}  // namespace veskctl
