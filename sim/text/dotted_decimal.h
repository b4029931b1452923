// Dotted decimal numbers: addresses ("192.168.0.1") and versions ("6.0.3.1120").
#pragma once

#include <cstdint>
#include <string>

namespace vesk::sim {

// Exactly count numbers separated by single dots, each no larger than max and of at most as
// many digits as max has, into values. False for anything else; values are left alone then.
bool ParseDottedDecimal(const std::string& text, uint32_t count, uint32_t max, uint32_t* values);
// The values joined by dots.
std::string DottedDecimal(const uint32_t* values, uint32_t count);

// An IPv4 address as the firmware's 32-bit number, whose most significant byte is the first
// of the text.
bool ParseIPv4(const std::string& text, uint32_t* address);

}  // namespace vesk::sim
