// Loading a device from a profile: its JSON text, a file, or one of the built-in profiles.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/device.h"

namespace vesk::sim {

// Parses a profile. On failure: null, and *error holds "<source>:<line>:<column>: <reason>"
// (or "<source>: <reason>" when there is no position).
std::shared_ptr<Device> LoadProfileText(const std::string& text, const std::string& source,
                                        std::string* error);
// A profile from a file path, or "builtin:NAME" for one compiled into the library.
std::shared_ptr<Device> LoadProfile(const std::string& pathOrBuiltin, std::string* error);
// The names of the built-in profiles ("default" among them).
std::vector<std::string> BuiltinProfileNames();

}  // namespace vesk::sim
