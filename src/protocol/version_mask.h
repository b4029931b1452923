// The one-bit masks that say which firmware versions offer a command.
#pragma once

#include <cstdint>

namespace vesk {

// Every bit: no version known, so no command is refused for its version.
constexpr uint32_t kAnyVersionMask = 0xFFFFFFFFu;

// One bit per major.minor version (modulo 32); 0 for an unknown major version.
uint32_t VersionToMask(uint8_t major, uint8_t minor);

}  // namespace vesk
