// The Win32 seam: the device client over a simulated machine of its own, with a fake device
// served as the process device and the failing seam in front of the stand-in, installed
// while it lives.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/win32_api.h"
#include "sim/profile/process_device.h"
#include "sim/win32/stand_in.h"
#include "tests/support/failing_win32.h"
#include "tests/support/fake_device.h"

namespace vesk::test {

struct Machine {
  Machine() : Machine(std::make_shared<FakeDevice>()) {}
  explicit Machine(std::shared_ptr<FakeDevice> fake)
      : device(std::move(fake)), served(device), seam(standIn), use(seam) {}

  // Nothing may be left behind on the machine but the open devices: no other handle, no
  // allocation, no operation running, abandoned or waited for without end.
  void ExpectSettled(size_t openDevices) const;

  std::shared_ptr<FakeDevice> device;
  sim::ScopedDevice served;
  win32::SimWin32 standIn;
  FailingWin32 seam;
  win32::ScopedApiOverride use;
};

}  // namespace vesk::test
