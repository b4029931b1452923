/*
 * Puts two layers in front of the inner instance: a watcher that writes the trace and, behind it,
 * the decorator that fails calls from the script. A watched call passes Before, which appends its
 * entry, then the decorator, then After, which ends in End and marks the entry if the script
 * failed the call. The script also supplies the call counts that turn a test's relative positions
 * into absolute ones.
 */
#include "tests/support/failing_win32.h"

#include <cstdio>

namespace vesk::test {

using namespace win32;

FailingWin32::FailingWin32(Win32Api& inner)
    : ForwardingWin32(static_cast<Win32Api&>(traced_)),
      faults_(inner, [this] { return &script_; }),
      traced_(faults_, tracer_) {
  // End reads this pointer after a watched call, so it must be set before the first call comes
  // through.
  tracer_.faults = &faults_;
}

void FailingWin32::FailAt(Call call, uint32_t at, Mode mode, DWORD error) {
  // The script counts from the start, the test from now: with three calls already made, at 1 names
  // the fourth. A count of 0 keeps the fault on from there.
  script_.Add({call, Calls(call) + at, mode == Mode::kOnce ? 1u : 0u, error, false});
}

void FailingWin32::TimeOutWaitAt(uint32_t at) {
  script_.Add({Call::kWaitForSingleObject, Calls(Call::kWaitForSingleObject) + at, 1, 0, true});
}

std::string FailingWin32::Trace() const {
  std::string text;
  for (const std::string& call : tracer_.entries) {
    if (!text.empty()) text += ' ';
    text += call;
  }
  return text;
}

void FailingWin32::Tracer::Before(CallTag<Call::kSetupDiEnumDeviceInterfaces>, HDEVINFO,
                                  SP_DEVINFO_DATA*, const GUID*, DWORD index,
                                  SP_DEVICE_INTERFACE_DATA*) {
  Begin(Call::kSetupDiEnumDeviceInterfaces, std::to_string(index));
}

void FailingWin32::Tracer::Before(CallTag<Call::kSetupDiGetDeviceInterfaceDetailW>, HDEVINFO,
                                  SP_DEVICE_INTERFACE_DATA*,
                                  SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD, DWORD*,
                                  SP_DEVINFO_DATA*) {
  Begin(Call::kSetupDiGetDeviceInterfaceDetailW, detail == nullptr ? "size" : "record");
}

void FailingWin32::Tracer::Before(CallTag<Call::kDeviceIoControl>, HANDLE, DWORD controlCode, void*,
                                  DWORD, void*, DWORD, DWORD*, OVERLAPPED*) {
  char code[16];
  std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(controlCode));
  Begin(Call::kDeviceIoControl, code);
}

void FailingWin32::Tracer::Before(CallTag<Call::kGetOverlappedResult>, HANDLE, OVERLAPPED*, DWORD*,
                                  BOOL wait) {
  Begin(Call::kGetOverlappedResult, wait ? "TRUE" : "FALSE");
}

void FailingWin32::Tracer::Before(CallTag<Call::kWaitForSingleObject>, HANDLE, DWORD milliseconds) {
  Begin(Call::kWaitForSingleObject,
        milliseconds == INFINITE ? "INFINITE" : std::to_string(milliseconds));
}

void FailingWin32::Tracer::Before(CallTag<Call::kCloseHandle>, HANDLE handle) {
  // Looks the kind up before forgetting the handle. Windows may hand out a closed value again, and
  // a stale entry would then name a new device an event.
  const char* what = events.count(handle) != 0    ? "event"
                     : devices.count(handle) != 0 ? "device"
                                                  : "unknown";
  events.erase(handle);
  devices.erase(handle);
  Begin(Call::kCloseHandle, what);
}

void FailingWin32::Tracer::Begin(Call call, const std::string& argument) {
  std::string entry = CallName(call);
  if (!argument.empty()) entry += "(" + argument + ")";
  entries.push_back(entry);
}

void FailingWin32::Tracer::End(Call call, HANDLE made) {
  // The last entry is the one Begin pushed for this same call, so watched calls must not nest or
  // overlap. A failed call made no handle to learn.
  if (faults->failedLast()) {
    entries.back() += "!";
    return;
  }
  // The two calls report failure differently: CreateEventW with null, CreateFileW with
  // INVALID_HANDLE_VALUE.
  if (call == Call::kCreateEventW && made != nullptr) events.insert(made);
  if (call == Call::kCreateFileW && made != INVALID_HANDLE_VALUE) devices.insert(made);
}

}  // namespace vesk::test
