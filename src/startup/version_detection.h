// Finding the firmware's version once per process, and the one-bit masks that gate commands.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/version_mask.h"

namespace vesk {

class VESK;

// Asks the firmware-update client, then the host-interface client, for the version and sets
// detectedVersion (framework/vesk_command.h); leaves kAnyVersionMask and "" when neither
// answers.
void DetectFirmwareVersion();
// Back to no version known, as in a fresh process; the next client detects again.
void ForgetDetectedVersion();
// Reads "major.minor.hotfix" from the start of piece as a formatted stream would (white
// space skipped before each number and each separating character, a sign allowed, a number
// that does not fit 32 bits failing): the text is empty unless all three were read, the mask
// is that of the low bytes of major and minor as far as they were read (0 before).
void ParseVersionText(const std::string& piece, uint32_t* mask, std::string* text);
// Status of the firmware-update version query; *mask 0 when it named no usable version.
uint32_t ReadVersionFromFwuVersion(VESK* transport, uint32_t* mask, std::string* text);
// Status of the code-versions query, or 1 when its text names no version.
uint32_t ReadVersionFromCodeVersions(VESK* transport, uint32_t* mask, std::string* text);

uint32_t GetFirmwareVersionMask();
std::string GetFirmwareVersionString();

}  // namespace vesk
