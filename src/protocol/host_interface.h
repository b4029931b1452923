// The host-interface (XOLT) message header, as the library writes it and the firmware
// answers it: version 1.1, a reserved word 0, the command code, the length of what follows.
// A reply carries its request's code with kResponseCodeBit set, and its status word right
// after the header.
#pragma once

#include <cstdint>

#include "protocol/wire.h"

namespace vesk {

constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kVersionMajorOffset = 0;
constexpr uint32_t kVersionMinorOffset = 1;
constexpr uint32_t kReservedOffset = 2;
constexpr uint32_t kCodeOffset = 4;
constexpr uint32_t kLengthOffset = 8;
constexpr uint32_t kStatusOffset = 12;
constexpr uint32_t kResponseCodeBit = 0x00800000;

// Writes the request header into the 12 bytes at out: version 1.1, reserved 0, the code,
// the body length.
inline void WriteRequestHeader(uint8_t* out, uint32_t code, uint32_t bodyLength) {
  WireWriter w(out, kHeaderSize);
  w.U8(kVersionMajorOffset, 1);
  w.U8(kVersionMinorOffset, 1);
  w.U16(kReservedOffset, 0);
  w.U32(kCodeOffset, code);
  w.U32(kLengthOffset, bodyLength);
}

}  // namespace vesk
