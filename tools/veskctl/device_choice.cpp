#include "tools/veskctl/device_choice.h"

#include <cstdio>
#include <cstdlib>

#if defined(VESKCTL_SIMULATED_FIRMWARE)
#include "sim/profile/load.h"
#endif

namespace veskctl {

namespace {

const char kProfileVariable[] = "VESK_DEVICE_PROFILE";
const char kBuiltinPrefix[] = "builtin:";

[[maybe_unused]] void SetVariable(const char* name, const std::string& value) {
#if defined(_WIN32)
  _putenv_s(name, value.c_str());
#else
  // The last argument overwrites an existing value, without which an inherited variable would win
  // over the option.
  setenv(name, value.c_str(), 1);
#endif
}

[[maybe_unused]] std::string OneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

[[maybe_unused]] bool FileExists(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

}  // namespace

#if defined(VESKCTL_SIMULATED_FIRMWARE)

bool SimulatedFirmware() {
  return true;
}

std::string ProfileSource(const std::string& argument) {
  // sizeof counts the terminating null, so one is taken off to compare just the eight characters
  // of the prefix.
  if (argument.compare(0, sizeof kBuiltinPrefix - 1, kBuiltinPrefix) == 0) return argument;
  // A file wins over a built-in profile of the same name; writing the prefix out selects the
  // built-in one.
  if (FileExists(argument)) return argument;
  for (const std::string& name : vesk::sim::BuiltinProfileNames()) {
    if (name == argument) return kBuiltinPrefix + argument;
  }
  return argument;
}

bool ChooseDevice(const std::string& profileOption, std::string* error, std::string* note) {
  note->clear();
  std::string source;
  const char* variable = std::getenv(kProfileVariable);
  if (!profileOption.empty()) {
    source = ProfileSource(profileOption);
  } else if (variable != nullptr && variable[0] != '\0') {
    source = variable;
  } else {
    source = std::string(kBuiltinPrefix) + "default";
    *note = "no device profile given: the firmware is simulated (" + source + ")";
  }
  std::string reason;
  if (!vesk::sim::LoadProfile(source, &reason)) {
    if (reason.empty()) reason = source + ": cannot be loaded";
    *error = "cannot load device profile " + OneLine(reason);
    // A bare word that is no file was meant as a built-in name: say which there are.
    // ("builtin:NAME" says it itself.)
    if (source.compare(0, sizeof kBuiltinPrefix - 1, kBuiltinPrefix) != 0 &&
        source.find_first_of("./\\") == std::string::npos && !FileExists(source)) {
      std::string names;
      const std::vector<std::string> builtins = vesk::sim::BuiltinProfileNames();
      for (size_t i = 0; i < builtins.size(); ++i) {
        names += (i == 0 ? "" : i + 1 == builtins.size() ? " and " : ", ") + builtins[i];
      }
      *error += "; the built-in profiles are " + names;
    }
    return false;
  }
  SetVariable(kProfileVariable, source);
  return true;
}

#else

bool SimulatedFirmware() {
  return false;
}

std::string ProfileSource(const std::string& argument) {
  return argument;
}

bool ChooseDevice(const std::string&, std::string*, std::string* note) {
  note->clear();
  return true;
}

#endif

}  // namespace veskctl
