// A Win32 seam for tests that fails the N-th call of a chosen function, once or from then
// on, and otherwise forwards to another instance (normally the stand-in). It also keeps a
// trace of the calls, so that a test can check their order. Both come from the call list:
// the fault script's decorator (sim/fault_script/scripted_win32.h) fails the calls, and a watcher
// (platform/watched_win32.h) in front of it writes the trace.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/watched_win32.h"
#include "sim/fault_script/scripted_win32.h"

namespace vesk::test {

class FailingWin32 : public win32::ForwardingWin32 {
 public:
  enum class Mode { kOnce, kFromThenOn };

  explicit FailingWin32(win32::Win32Api& inner);

  // The at-th call of the function from now on (counting from 1) and, with kFromThenOn,
  // every later one returns the call's failure result without reaching the inner instance
  // (a release still releases); GetLastError then reports error. A failed wait returns
  // WAIT_FAILED.
  void FailAt(win32::Call call, uint32_t at, Mode mode, win32::DWORD error = 31);
  // The at-th wait from now on returns WAIT_TIMEOUT without waiting, as if the time had run
  // out.
  void TimeOutWaitAt(uint32_t at);

  bool Fired() const { return script_.Fired(); }
  uint32_t Calls(win32::Call call) const { return script_.Calls(call); }
  // The calls so far, separated by blanks: the function's name, the argument that tells
  // calls apart in parentheses (enumeration index, control code, wait time, wait flag, what
  // a handle being closed is), and "!" when this seam failed it. GetLastError is left out.
  std::string Trace() const;
  void ClearTrace() { tracer_.entries.clear(); }

 private:
  // Watches every call but GetLastError, which only reports.
  struct Tracer {
    static constexpr uint32_t kWatchedBefore =
        ~win32::CallBit(win32::Call::kGetLastError) & ((1u << win32::kCallCount) - 1);
    static constexpr uint32_t kWatchedAfter = kWatchedBefore;

    // What a call shows in the trace besides its name: nothing, unless one of the
    // overloads below takes it.
    template <win32::Call C, typename... A>
    void Before(win32::CallTag<C>, A&&...) {
      Begin(C, "");
    }
    void Before(win32::CallTag<win32::Call::kSetupDiEnumDeviceInterfaces>, win32::HDEVINFO,
                win32::SP_DEVINFO_DATA*, const win32::GUID*, win32::DWORD index,
                win32::SP_DEVICE_INTERFACE_DATA*);
    void Before(win32::CallTag<win32::Call::kSetupDiGetDeviceInterfaceDetailW>, win32::HDEVINFO,
                win32::SP_DEVICE_INTERFACE_DATA*, win32::SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                win32::DWORD, win32::DWORD*, win32::SP_DEVINFO_DATA*);
    void Before(win32::CallTag<win32::Call::kDeviceIoControl>, win32::HANDLE,
                win32::DWORD controlCode, void*, win32::DWORD, void*, win32::DWORD, win32::DWORD*,
                win32::OVERLAPPED*);
    void Before(win32::CallTag<win32::Call::kGetOverlappedResult>, win32::HANDLE,
                win32::OVERLAPPED*, win32::DWORD*, win32::BOOL wait);
    void Before(win32::CallTag<win32::Call::kWaitForSingleObject>, win32::HANDLE,
                win32::DWORD milliseconds);
    void Before(win32::CallTag<win32::Call::kCloseHandle>, win32::HANDLE handle);

    // Marks a failed call, and learns which handles are events and which are devices.
    template <win32::Call C, typename R, typename... A>
    void After(win32::CallTag<C>, R result, A&&...) {
      End(C, HandleOf(result));
    }

    void Begin(win32::Call call, const std::string& argument);
    void End(win32::Call call, win32::HANDLE made);
    template <typename R>
    static win32::HANDLE HandleOf(R result) {
      if constexpr (std::is_same_v<R, win32::HANDLE>) {
        return result;
      } else {
        return nullptr;
      }
    }

    const win32::ScriptedFaultsWin32* faults = nullptr;
    std::vector<std::string> entries;
    std::set<win32::HANDLE> events;
    std::set<win32::HANDLE> devices;
  };

  win32::Win32FaultScript script_;
  win32::ScriptedFaultsWin32 faults_;
  Tracer tracer_;
  win32::WatchedWin32<Tracer> traced_;
};

}  // namespace vesk::test
