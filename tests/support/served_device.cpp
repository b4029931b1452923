/*
 * Serves a device loaded from a profile and lets a test reach its fault script, check that nothing
 * is held, and invoke commands through the public interface.
 */
#include "tests/support/served_device.h"

#include <gtest/gtest.h>

#include <VeskCommands.h>

#include <utility>

#include "sim/profile/load.h"

namespace vesk::test {

ServedDevice::ServedDevice(std::shared_ptr<sim::Device> device) : served_(std::move(device)) {}

ServedDevice::ServedDevice(const std::string& profile) : ServedDevice(Load(profile)) {}

std::shared_ptr<sim::Device> ServedDevice::Load(const std::string& profile) {
  static const std::string kBuiltin = "builtin:";
  std::string error;
  // The prefix decides: "builtin:" goes to the loader by name, and other strings are parsed as the
  // profile's own text.
  std::shared_ptr<sim::Device> device = profile.compare(0, kBuiltin.size(), kBuiltin) == 0
                                            ? sim::LoadProfile(profile, &error)
                                            : sim::LoadProfileText(profile, "test profile", &error);
  // The check does not end the test, so a null device is still passed on; script() allows for
  // that.
  EXPECT_NE(device, nullptr) << error;
  return device;
}

win32::Win32FaultScript& ServedDevice::script() const {
  win32::Win32FaultScript* script = device() != nullptr ? device()->Win32Faults() : nullptr;
  if (script == nullptr) {
    ADD_FAILURE() << "the served device has no fault script";
    // The caller needs a reference even after the failure. This script is static, so faults added
    // to it stay for later callers, but no device reads it.
    static win32::Win32FaultScript none;
    return none;
  }
  return *script;
}

void ServedDevice::ExpectNothingHeld() const {
  EXPECT_EQ(machine().OpenHandles(), 0u);
  EXPECT_EQ(machine().LiveAllocations(), 0u);
  EXPECT_EQ(machine().RunningOperations(), 0u);
  EXPECT_EQ(machine().AbandonedOperations(), 0u);
  EXPECT_EQ(machine().BlockingWaits(), 0u);
  EXPECT_EQ(served_.ParkedSinceMade(), 0u);
}

std::string InvokeText(uint32_t code, uint32_t size) {
  // The filler shows a missing terminator: in 8 bytes, "OK" with its zero returns "OK", without it
  // "OK" and six filler characters.
  std::string buffer(size, '\x7f');
  const uint32_t status = VeskCommandInvoke(code, &buffer[0], size);
  if (status != 0) return "status " + std::to_string(status);
  return std::string(buffer.c_str());
}

}  // namespace vesk::test
