// The library's whole device path on a device of the target's, as a host process meets it:
// the device is served as the process device by a stand-in machine of this object's own,
// behind the device's fault script. The process state (registry, clients, detected version)
// is reset when the machine is made and when it goes, so that every input starts as a
// fresh process does.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/win32_api.h"
#include "sim/device.h"
#include "sim/profile/process_device.h"
#include "sim/win32/scripted_faults.h"
#include "sim/win32/stand_in.h"

namespace vesk::fuzz {

// VeskCommandDeInit, and no firmware version known any more.
void ResetProcessState();

class ServedMachine {
 public:
  explicit ServedMachine(
      std::shared_ptr<sim::Device> device,
      win32::SimWin32::Completion completion = win32::SimWin32::Completion::kPending);
  ~ServedMachine();
  ServedMachine(const ServedMachine&) = delete;
  ServedMachine& operator=(const ServedMachine&) = delete;

  // Once the library has let go of everything (VeskCommandDeInit): no handle, allocation or
  // operation is left on the machine, none was abandoned or waited for without end, and no
  // operation's memory was parked.
  void RequireNothingHeld() const;

 private:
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

}  // namespace vesk::fuzz
