// The device seam without a test framework, for the tests and the fuzz targets alike: the
// library's whole device path on a simulated device, as a host process meets it. The device
// is served as the process device by a stand-in machine of this object's own, behind the
// device's fault script (its "win32_faults"), as the platform's own instance serves it. The
// process state is reset when the machine is made and when it goes, so that each use starts
// as a fresh process does.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/win32_api.h"
#include "sim/device.h"
#include "sim/fault_script/scripted_win32.h"
#include "sim/profile/process_device.h"
#include "sim/win32/stand_in.h"

namespace vesk::test {

class ServedMachine {
 public:
  explicit ServedMachine(
      std::shared_ptr<sim::Device> device,
      win32::SimWin32::Completion completion = win32::SimWin32::Completion::kPending);
  ~ServedMachine();
  ServedMachine(const ServedMachine&) = delete;
  ServedMachine& operator=(const ServedMachine&) = delete;

  sim::Device* device() const { return device_.get(); }
  const win32::SimWin32& machine() const { return machine_; }
  // Operations whose memory the library parked since the machine was made.
  uint32_t ParkedSinceMade() const;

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

}  // namespace vesk::test
