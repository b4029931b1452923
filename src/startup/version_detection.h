// Finding the firmware's version once per process, and the one-bit masks that gate commands.
#pragma once

#include <cstdint>
#include <string>

namespace vesk {

class VESK;

// The detected version as "major.minor.hotfix"; empty while none is known.
extern std::string detectedVersionText;

// Asks the firmware-update client, then the host-interface client, for the version and sets
// detectedVersionMask and detectedVersionText; leaves 0xFFFFFFFF and "" when neither answers.
void DetectFirmwareVersion();
// Status of the firmware-update version query; *mask 0 when it named no usable version.
uint32_t ReadVersionFromFwuVersion(VESK* transport, uint32_t* mask, std::string* text);
// Status of the code-versions query, or 1 when its text names no version.
uint32_t ReadVersionFromCodeVersions(VESK* transport, uint32_t* mask, std::string* text);
// One bit per major.minor version (modulo 32); 0 for an unknown major version.
uint32_t VersionToMask(uint8_t major, uint8_t minor);

uint32_t GetFirmwareVersionMask();
std::string GetFirmwareVersionString();

}  // namespace vesk
