// Plays a fault script (sim/fault_script/fault_script.h) at the Win32 seam, in front of another
// instance.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>

#include "platform/win32_api.h"
#include "sim/fault_script/fault_script.h"

namespace vesk::win32 {

// Plays the script that the source names at each call (none: every call passes). A failed
// call returns its failure result without reaching the inner instance, except that a
// release (CloseHandle, LocalFree, SetupDiDestroyDeviceInfoList) still releases: Windows
// fails those only for what was not open, and a caller can do nothing about it. GetLastError
// then reports the entry's error until the next call.
class ScriptedFaultsWin32 : public ForwardingWin32 {
 public:
  using ScriptSource = std::function<Win32FaultScript*()>;

  ScriptedFaultsWin32(Win32Api& inner, ScriptSource source)
      : ForwardingWin32(inner), source_(std::move(source)) {}

  // Whether the script failed the last call made.
  bool failedLast() const { return failedLast_; }

#define VESK_SCRIPTED_CALL(Ret, Name, Params, Args, Failure, Releases)     \
  Ret Name Params override {                                               \
    constexpr Call kCall = Call::k##Name;                                  \
    if (kCall == Call::kGetLastError && failedLast_) {                     \
      return AsResult<Ret>(error_, Failure);                               \
    }                                                                      \
    if (!Trip(kCall)) return inner().Name Args;                            \
    if (IsReleaseCall(kCall)) (void)inner().Name Args;                     \
    return timeoutLast_ ? AsResult<Ret>(kWaitTimedOut, Failure) : Failure; \
  }
  VESK_WIN32_CALLS(VESK_SCRIPTED_CALL)
#undef VESK_SCRIPTED_CALL

 private:
  // WAIT_TIMEOUT, which is a macro where the system headers are used.
  static constexpr DWORD kWaitTimedOut = 258;
  // A DWORD result where the call returns one; the call's own failure result otherwise.
  template <typename R>
  static R AsResult(DWORD value, R failure) {
    if constexpr (std::is_same_v<R, DWORD>) {
      return value;
    } else {
      return failure;
    }
  }
  bool Trip(Call call);

  ScriptSource source_;
  bool failedLast_ = false;
  bool timeoutLast_ = false;
  DWORD error_ = 0;
};

}  // namespace vesk::win32
