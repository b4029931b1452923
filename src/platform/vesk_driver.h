// What the VESK driver offers: its device interface class and its two control requests.
// The device client asks for them; the portable stand-in serves them.
#pragma once

#include <cstdint>

#include "platform/win32_types.h"

namespace vesk {

// {E2D1FF34-3458-49A9-88DA-8E6915CE9BE5}
constexpr win32::GUID kVeskInterfaceClassGuid = {
    0xE2D1FF34, 0x3458, 0x49A9, {0x88, 0xDA, 0x8E, 0x69, 0x15, 0xCE, 0x9B, 0xE5}};

// Device type 0x8000, functions 0x800 and 0x801, buffered, read and write access.
constexpr uint32_t kIoctlDriverVersion = 0x8000E000;
constexpr uint32_t kIoctlConnectClient = 0x8000E004;

// Both replies are 5 bytes. Driver version: three single-byte numbers and a 16-bit one.
// Connect (whose input is the client's 16 GUID bytes): the client's maximum message length
// as 32 bits, then a byte the host does not interpret.
constexpr uint32_t kControlReplyLength = 5;
constexpr uint32_t kClientGuidLength = 16;

// Every buffer of these requests and of the messages is bytes at fixed offsets, with no
// pointer-sized field: a 32-bit process (through WoW64) and a 64-bit one send and receive the
// same bytes, and a 64-bit driver needs no 32-bit variant of any of them.
static_assert(sizeof(win32::GUID) == kClientGuidLength, "the connect request's input");

}  // namespace vesk
