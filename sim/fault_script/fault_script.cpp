#include "sim/fault_script/fault_script.h"

namespace vesk::win32 {

bool Win32FaultScript::Trip(Call call, DWORD* error, bool* timeout) {
  const uint32_t n = ++calls_[static_cast<int>(call)];
  for (const Win32Fault& f : faults_) {
    if (f.call != call || n < f.nth) continue;
    if (f.times != 0 && n - f.nth >= f.times) continue;
    *error = f.error;
    *timeout = f.timeout;
    fired_ = true;
    return true;
  }
  return false;
}

}  // namespace vesk::win32
