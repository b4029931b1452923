/*
 * Picks the device the process sees: an override if one is in force, else the profile from the
 * environment, attempted once. Overrides nest because each ScopedDevice holds the state it
 * replaced.
 */
#include "sim/profile/process_device.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/profile/load.h"

namespace vesk::sim {

namespace {

// The process device and the stack of ScopedDevice overrides over it.
struct ProcessState {
  bool loaded = false;
  std::shared_ptr<Device> fromEnvironment;
  // Separate from the pointer because a null override is valid and means no device.
  bool overridden = false;
  std::shared_ptr<Device> override;
};

ProcessState& State() {
  // Never destroyed: the exports may still run from a host's atexit handler.
  static ProcessState& state = *new ProcessState;
  return state;
}

}  // namespace

std::shared_ptr<Device> ProcessDevice() {
  ProcessState& s = State();
  if (s.overridden) return s.override;
  if (s.loaded) return s.fromEnvironment;
  // Set before the attempt, so a missing variable or failed load stays null without a retry.
  s.loaded = true;
  const char* name = std::getenv("VESK_DEVICE_PROFILE");
  if (name == nullptr || *name == '\0') return nullptr;
  try {
    std::string error;
    s.fromEnvironment = LoadProfile(name, &error);
    if (s.fromEnvironment == nullptr) {
      std::fprintf(stderr, "VESK_DEVICE_PROFILE: %s\n", error.c_str());
      std::fflush(stderr);
    }
  } catch (...) {
    std::fprintf(stderr, "VESK_DEVICE_PROFILE: %s: out of memory\n", name);
  }
  return s.fromEnvironment;
}

ScopedDevice::ScopedDevice(std::shared_ptr<Device> device)
    : previous_(State().override), hadPrevious_(State().overridden) {
  State().override = std::move(device);
  State().overridden = true;
}

ScopedDevice::~ScopedDevice() {
  // Scopes must end in reverse order: with A then B, B's end brings back A's device.
  State().override = std::move(previous_);
  State().overridden = hadPrevious_;
}

}  // namespace vesk::sim
