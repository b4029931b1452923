// The library's statuses and command types in words, as every output form shows them.
#pragma once

#include <cstdint>
#include <string>

namespace veskctl {

std::string StatusName(uint32_t status);
// "status 2068 (the exchange with the firmware failed)".
std::string StatusText(uint32_t status);
// "query", "action", with ", takes a parameter" when it does.
std::string TypeText(uint32_t type);

}  // namespace veskctl
