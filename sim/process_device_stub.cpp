// Stand-in for the simulator's process device until the profile loader lands: no device
// unless a test or tool serves one through ScopedDevice.
#include <utility>

#include "sim_device.h"

namespace vesk::sim {
namespace {

std::shared_ptr<Device>& Served() {
  static std::shared_ptr<Device> device;
  return device;
}

}  // namespace

std::shared_ptr<Device> ProcessDevice() {
  return Served();
}

ScopedDevice::ScopedDevice(std::shared_ptr<Device> device)
    : previous_(std::exchange(Served(), std::move(device))), hadPrevious_(previous_ != nullptr) {}

ScopedDevice::~ScopedDevice() {
  Served() = hadPrevious_ ? std::move(previous_) : nullptr;
}

}  // namespace vesk::sim
