// Faults played at the Win32 seam: a script of "the n-th call of this function fails", and
// the decorator that plays it in front of another instance. A device profile carries one
// (its "win32_faults"), so that any fault of the device path can be reproduced without
// writing code.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "platform/win32_api.h"

namespace vesk::win32 {

struct Win32Fault {
  Call call = Call::kReadFile;
  uint32_t nth = 1;    // the first failing call, counted from 1 since the script began
  uint32_t times = 1;  // how many consecutive calls fail; 0: every call from then on
  DWORD error = 31;
  bool timeout = false;  // WaitForSingleObject only: WAIT_TIMEOUT rather than WAIT_FAILED
};

class Win32FaultScript {
 public:
  Win32FaultScript() = default;
  explicit Win32FaultScript(std::vector<Win32Fault> faults) : faults_(std::move(faults)) {}

  // Counts one call of the function. True when an entry fails it, with that entry's error
  // and kind.
  bool Trip(Call call, DWORD* error, bool* timeout);
  uint32_t Calls(Call call) const { return calls_[static_cast<int>(call)]; }
  bool Fired() const { return fired_; }
  bool empty() const { return faults_.empty(); }
  const std::vector<Win32Fault>& faults() const { return faults_; }

 private:
  std::vector<Win32Fault> faults_;
  uint32_t calls_[kCallCount] = {};
  bool fired_ = false;
};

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

#define VESK_SCRIPTED_CALL(Ret, Name, Params, Args, Failure)               \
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
