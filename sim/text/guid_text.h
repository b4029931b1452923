// GUID texts: the canonical upper-case form 8-4-4-4-12, without braces, of a GUID in the
// platform's layout (three little-endian fields, then 8 bytes).
#pragma once

#include <cstdint>
#include <string>

namespace vesk::sim {

std::string GuidText(const uint8_t* guid);
// Reads that form in either case, with or without braces, into the platform's layout.
bool ParseGuid(const std::string& text, uint8_t* guid);

}  // namespace vesk::sim
