// Texts the simulator reads and writes: hex runs and client GUIDs.
#pragma once

#include <cstdint>
#include <string>

#include "sim/device.h"

namespace vesk::sim {

// Lower-case hex, two digits a byte, no blanks.
std::string ToHex(const uint8_t* bytes, uint32_t count);
inline std::string ToHex(const Bytes& bytes) {
  return ToHex(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Hex digits of either case; blanks (white space) anywhere between them are skipped. False,
// with *error saying why, for any other character or an odd number of digits.
bool ParseHex(const std::string& text, Bytes* out, std::string* error);

// The canonical upper-case form 8-4-4-4-12, without braces, of a GUID in the platform's
// layout (three little-endian fields, then 8 bytes).
std::string GuidToCanonical(const uint8_t* guid);

// Dotted IPv4 text ("192.168.0.1") as the firmware's 32-bit address, whose most significant
// byte is the first number.
bool ParseIPv4(const std::string& text, uint32_t* address);

// Reads that form in either case, with or without braces, into the platform's layout.
bool ParseGuid(const std::string& text, uint8_t* guid);

}  // namespace vesk::sim
