#include "sim/win32_faults.h"

namespace vesk::win32 {

bool Win32FaultScript::Trip(Call call, DWORD* error, bool* timeout) {
  const uint32_t n = ++calls_[static_cast<int>(call)];
  for (const Win32Fault& f : faults_) {
    if (f.call != call || n < f.nth) continue;
    // With nth 3 and times 2, calls 3 and 4 fail and call 5 passes.
    if (f.times != 0 && n - f.nth >= f.times) continue;
    *error = f.error;
    *timeout = f.timeout;
    fired_ = true;
    return true;
  }
  return false;
}

bool ScriptedFaultsWin32::Trip(Call call) {
  failedLast_ = false;
  timeoutLast_ = false;
  // GetLastError only reports; counting it would make a script depend on how often the
  // device client asks.
  if (call == Call::kGetLastError) return false;
  Win32FaultScript* script = source_ ? source_() : nullptr;
  if (script == nullptr) return false;
  failedLast_ = script->Trip(call, &error_, &timeoutLast_);
  return failedLast_;
}

}  // namespace vesk::win32
