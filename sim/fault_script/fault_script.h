// Faults to play at the Win32 seam: a script of "the n-th call of this function fails". A
// device profile carries one (its "win32_faults"), so that any fault of the device path can
// be reproduced without writing code; sim/fault_script/scripted_win32.h plays it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32_calls.h"

namespace vesk::win32 {

// Whether a script may fail the call: every one but GetLastError, which only reports, so
// that counting it would make a script depend on how often the device client asks.
constexpr bool Scriptable(Call call) {
  return call != Call::kGetLastError;
}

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
  // One more entry, counted like the others from the script's start.
  void Add(const Win32Fault& fault) { faults_.push_back(fault); }
  uint32_t Calls(Call call) const { return calls_[static_cast<int>(call)]; }
  bool Fired() const { return fired_; }
  bool empty() const { return faults_.empty(); }
  const std::vector<Win32Fault>& faults() const { return faults_; }

 private:
  std::vector<Win32Fault> faults_;
  uint32_t calls_[kCallCount] = {};
  bool fired_ = false;
};

}  // namespace vesk::win32
