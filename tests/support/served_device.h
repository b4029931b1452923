// The device seam: the library's whole device path on a simulated device, through the
// exports. The device is served as the process device by a stand-in machine of this
// fixture's own, behind the device's fault script (its "win32_faults"), as the platform's
// own instance serves it. The process state is reset when the fixture is made and when it
// goes, so that each use starts as a fresh process does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32_api.h"
#include "sim/device.h"
#include "sim/profile/process_device.h"
#include "sim/win32/scripted_faults.h"
#include "sim/win32/stand_in.h"

namespace vesk::test {

class ServedDevice {
 public:
  explicit ServedDevice(std::shared_ptr<sim::Device> device);
  // A profile's JSON text, or "builtin:NAME"; the test fails when it does not load.
  explicit ServedDevice(const std::string& profile);
  ~ServedDevice();
  ServedDevice(const ServedDevice&) = delete;
  ServedDevice& operator=(const ServedDevice&) = delete;

  // The device of a profile's JSON text or "builtin:NAME"; null (and a test failure) when
  // it does not load.
  static std::shared_ptr<sim::Device> Load(const std::string& profile);

  sim::Device* device() const { return device_.get(); }
  const win32::SimWin32& machine() const { return machine_; }
  // The device's fault script; the test fails without one.
  win32::Win32FaultScript& script() const;
  // Nothing is left on the machine (no handle, allocation or operation, none abandoned
  // or waited for without end) and no operation's memory was parked since the fixture
  // was made.
  void ExpectNothingHeld() const;

 private:
  // Runs first: what earlier uses left is released on their own seam.
  struct ResetFirst {
    ResetFirst();
  };

  ResetFirst reset_;
  std::shared_ptr<sim::Device> device_;
  sim::ScopedDevice served_;
  win32::SimWin32 machine_;
  win32::ScriptedFaultsWin32 faults_;
  win32::ScopedApiOverride use_;
  uint32_t parkedBefore_;
};

// The text VeskCommandInvoke gives for the code, or "status N" when it fails.
std::string InvokeText(uint32_t code, uint32_t size = 4096);

}  // namespace vesk::test
