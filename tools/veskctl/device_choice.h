// Which firmware the tool talks to. On a build with the real driver there is nothing to
// choose; on a simulated build the device comes from --profile, VESK_DEVICE_PROFILE or the
// built-in default, in that order.
#pragma once

#include <string>

namespace veskctl {

// Whether this build serves simulated firmware instead of talking to the driver.
bool SimulatedFirmware();

// Picks the profile (the option wins over the variable), checks that it loads, and publishes
// it in VESK_DEVICE_PROFILE for the library's first device discovery. False with a one-line
// reason that names the profile when it cannot be loaded. *note receives a remark for the
// user (the default firmware is simulated), or stays empty.
bool ChooseDevice(const std::string& profileOption, std::string* error, std::string* note);

// The profile source for a --profile argument: "builtin:NAME" as given, an existing file as
// given, a built-in profile's bare name as "builtin:NAME", anything else as a path.
std::string ProfileSource(const std::string& argument);

}  // namespace veskctl
