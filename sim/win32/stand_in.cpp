/*
 * Keeps the bookkeeping under the simulated calls: minting handle values, finding the event or
 * file behind one, and storing the error that GetLastError reports.
 */
#include "sim/win32/stand_in.h"

#include <cstdlib>

#include "sim/profile/process_device.h"

namespace vesk::win32 {

SimWin32::SimWin32() : source_([] { return sim::ProcessDevice(); }) {}

SimWin32::SimWin32(DeviceSource source) : source_(std::move(source)) {}

SimWin32::~SimWin32() {
  for (void* memory : allocations_) std::free(memory);
}

// Values step by four from 0x100 (0x100, 0x104, ...), so none is null.
HANDLE SimWin32::NewHandle() {
  const uintptr_t id = nextHandle_;
  nextHandle_ += 4;
  return reinterpret_cast<HANDLE>(id);
}

BOOL SimWin32::Fail(DWORD error) {
  lastError_ = error;
  return FALSE;
}

HANDLE SimWin32::FailHandle(DWORD error, HANDLE result) {
  lastError_ = error;
  return result;
}

// The pointer stays valid until this event's entry is erased.
SimWin32::Event* SimWin32::FindEvent(HANDLE handle) {
  const auto it = events_.find(Id(handle));
  return it == events_.end() ? nullptr : &it->second;
}

SimWin32::File* SimWin32::FindFile(HANDLE handle) {
  const auto it = files_.find(Id(handle));
  return it == files_.end() ? nullptr : &it->second;
}

}  // namespace vesk::win32
