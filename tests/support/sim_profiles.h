// Profiles for end-to-end tests: devices whose clients answer from raw reply rules only, so
// that a test states every byte the firmware sends. ServedDevice (served_device.h) serves
// them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/scripted_transport.h"

namespace vesk::test {

constexpr const char* kXoltGuidText = "12F80028-B4B7-4B2D-ACA8-46E0FF65814C";
constexpr const char* kFwuGuidText = "309DCDE8-CCB1-4062-8F78-600115A34327";

struct Rule {
  std::string requestPrefix;  // hex
  Bytes reply;
  int times = 0;  // 0: unlimited
  int delayMs = 0;
};

// The hex of a host-interface request's first eight bytes: version, reserved, code.
std::string RequestPrefix(uint32_t code);

std::string ClientJson(const char* guid, const std::vector<Rule>& rules,
                       uint32_t maxMessageLength = 4096);
// A present device with the given clients (comma-joined ClientJson texts).
std::string DeviceJson(const std::vector<std::string>& clients);

// A firmware of version 6.0.3 whose host-interface client answers the given rules.
std::string Firmware6(const std::vector<Rule>& xolt);

// A firmware-update reply naming this code version, in the 52-byte layout.
Bytes FwuVersionReply(uint16_t major, uint16_t minor, uint16_t hotfix, uint16_t build);
// A code-versions reply with these (name, version) entries.
Bytes CodeVersionsReply(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace vesk::test
