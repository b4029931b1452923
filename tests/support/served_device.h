// The device seam for GoogleTest: the harness's ServedMachine (the library's whole device
// path on a simulated device of the fixture's own, the process state reset when it is made
// and when it goes), with profiles loaded and what is left checked as test expectations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sim/device.h"
#include "sim/fault_script/fault_script.h"
#include "sim/win32/stand_in.h"
#include "tests/harness/served_machine.h"

namespace vesk::test {

class ServedDevice {
 public:
  explicit ServedDevice(std::shared_ptr<sim::Device> device);
  // A profile's JSON text, or "builtin:NAME"; the test fails when it does not load.
  explicit ServedDevice(const std::string& profile);
  ServedDevice(const ServedDevice&) = delete;
  ServedDevice& operator=(const ServedDevice&) = delete;

  // The device of a profile's JSON text or "builtin:NAME"; null (and a test failure) when
  // it does not load.
  static std::shared_ptr<sim::Device> Load(const std::string& profile);

  sim::Device* device() const { return served_.device(); }
  const win32::SimWin32& machine() const { return served_.machine(); }
  // The device's fault script; the test fails without one.
  win32::Win32FaultScript& script() const;
  // Nothing is left on the machine (no handle, allocation or operation, none abandoned
  // or waited for without end) and no operation's memory was parked since the fixture
  // was made.
  void ExpectNothingHeld() const;

 private:
  ServedMachine served_;
};

// The text VeskCommandInvoke gives for the code, or "status N" when it fails.
std::string InvokeText(uint32_t code, uint32_t size = 4096);

}  // namespace vesk::test
