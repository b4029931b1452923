#include "sim/fault_script/scripted_win32.h"

namespace vesk::win32 {

bool ScriptedFaultsWin32::Trip(Call call) {
  failedLast_ = false;
  timeoutLast_ = false;
  if (!Scriptable(call)) return false;
  Win32FaultScript* script = source_ ? source_() : nullptr;
  if (script == nullptr) return false;
  failedLast_ = script->Trip(call, &error_, &timeoutLast_);
  return failedLast_;
}

}  // namespace vesk::win32
