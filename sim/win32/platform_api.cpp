// Off Windows the process instance is the stand-in, serving the process device, with the
// device's own fault script played in front of it.
#include "sim/fault_script/scripted_win32.h"
#include "sim/profile/process_device.h"
#include "sim/win32/stand_in.h"

namespace vesk::win32 {

Win32Api& PlatformApi() {
  // Never destroyed: a host may still call the exports from an atexit handler or a static
  // destructor, after function-local statics built later are gone.
  static SimWin32& machine = *new SimWin32;
  static ScriptedFaultsWin32& api = *new ScriptedFaultsWin32(machine, [] {
    const std::shared_ptr<sim::Device> device = sim::ProcessDevice();
    // The process state keeps the device, and with it its script, alive.
    return device != nullptr ? device->Win32Faults() : nullptr;
  });
  return api;
}

}  // namespace vesk::win32
