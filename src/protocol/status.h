// Status codes returned by every command operation and export.
#pragma once

#include <cstdint>

#include <VeskCommands.h>

namespace vesk {

// Each value comes from the public header's macro, so the library and its callers share one
// definition.
constexpr uint32_t kStatusSuccess = VESK_STATUS_SUCCESS;
constexpr uint32_t kStatusFailure = VESK_STATUS_FAILURE;
constexpr uint32_t kStatusNothing = VESK_STATUS_NOTHING;
constexpr uint32_t kStatusNotConnected = VESK_STATUS_NOT_CONNECTED;
constexpr uint32_t kStatusMalformed = VESK_STATUS_MALFORMED;
constexpr uint32_t kStatusBadArgument = VESK_STATUS_BAD_ARGUMENT;
constexpr uint32_t kStatusNotSupported = VESK_STATUS_NOT_SUPPORTED;
constexpr uint32_t kStatusExchangeFailed = VESK_STATUS_EXCHANGE_FAILED;

// Bits of a catalogue entry's type, which can be combined: Unprovision has type 3, both at once,
// and its 16-byte request is 4 bytes longer than the bare header.
constexpr uint32_t kTypeChangesConfiguration = VESK_TYPE_CHANGES_CONFIGURATION;
constexpr uint32_t kTypeTakesParameter = VESK_TYPE_TAKES_PARAMETER;

}  // namespace vesk
