// The device this process sees, chosen once by VESK_DEVICE_PROFILE, and the scoped stand-in
// that tests and tools put in its place.
#pragma once

#include <memory>

#include "sim/device.h"

namespace vesk::sim {

// Loaded from VESK_DEVICE_PROFILE at the first call and kept for the life of the process.
// Null without the variable (no driver on this machine), or when the profile cannot be
// loaded, which is reported once on standard error.
std::shared_ptr<Device> ProcessDevice();

// Serves another device (or none) in place of the process device while the object lives.
class ScopedDevice {
 public:
  explicit ScopedDevice(std::shared_ptr<Device> device);
  ~ScopedDevice();
  ScopedDevice(const ScopedDevice&) = delete;
  ScopedDevice& operator=(const ScopedDevice&) = delete;

 private:
  std::shared_ptr<Device> previous_;
  bool hadPrevious_;
};

}  // namespace vesk::sim
