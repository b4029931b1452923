// The profiles compiled into the library, served as "builtin:NAME".
#pragma once

#include <string>
#include <vector>

namespace vesk::sim {

struct BuiltinProfile {
  const char* name;
  const char* text;  // the profile's JSON
};

const std::vector<BuiltinProfile>& BuiltinProfiles();

}  // namespace vesk::sim
