// The portable stand-in for the Win32 calls of the device client: it serves a simulated
// firmware device (sim::Device) at the VESK interface class, with the handle, event and
// overlapped semantics of Windows. Single-threaded, like its callers, and it never sleeps:
// an operation completes when its call is made or not at all, so a wait that nothing could
// end returns at once (WAIT_TIMEOUT for a finite wait).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/win32_api.h"
#include "sim/device.h"

namespace vesk::win32 {

class SimWin32 final : public Win32Api {
 public:
  using DeviceSource = std::function<std::shared_ptr<sim::Device>()>;

  // How an operation that can complete at once reports it: FALSE with ERROR_IO_PENDING and
  // the event already signalled, as the VESK driver does, or TRUE at once.
  enum class Completion { kPending, kImmediate };

  // Serves the process device (sim/profile/process_device.h), asked at each discovery.
  SimWin32();
  // Serves whatever the source returns at each discovery (null: no device).
  explicit SimWin32(DeviceSource source);
  ~SimWin32() override;
  SimWin32(const SimWin32&) = delete;
  SimWin32& operator=(const SimWin32&) = delete;

  void SetCompletion(Completion completion) { completion_ = completion; }

  // Discovery: one set per call; the device, when present, shows its interfaces whose detail
  // fails (ERROR_NOT_FOUND at the size query) first, then the one with its device path.
  // Unsupported flags or a null class fail with INVALID_HANDLE_VALUE.
  HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, const WCHAR* enumerator, HWND parent,
                                DWORD flags) override;
  // cbSize other than the 32-bit process's 28: ERROR_INVALID_USER_BUFFER.
  BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* deviceInfo, const GUID* classGuid,
                                   DWORD index, SP_DEVICE_INTERFACE_DATA* data) override;
  // The detail's cbSize must be the 32-bit process's 6; a record shorter than the path
  // needs gets ERROR_INSUFFICIENT_BUFFER with *requiredSize.
  BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                        SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD detailSize,
                                        DWORD* requiredSize, SP_DEVINFO_DATA* deviceInfo) override;
  BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) override;

  // Opens the device path of the last discovery: overlapped, read and write access, opening
  // an existing device, shared for reading and writing with any other open handle of it.
  // A device whose open fails gives ERROR_ACCESS_DENIED.
  HANDLE CreateFileW(const WCHAR* fileName, DWORD desiredAccess, DWORD shareMode,
                     SECURITY_ATTRIBUTES* security, DWORD creationDisposition,
                     DWORD flagsAndAttributes, HANDLE templateFile) override;
  // The driver-version and connect requests complete at once with the device's reply; a
  // reply longer than the output completes with what fits and ERROR_MORE_DATA. A connect
  // that the device answers with bytes connects the handle to that client.
  BOOL DeviceIoControl(HANDLE device, DWORD controlCode, void* input, DWORD inputSize, void* output,
                       DWORD outputSize, DWORD* bytesReturned, OVERLAPPED* overlapped) override;
  // Completes with the oldest reply that the device gave for a written request and no read
  // has taken yet, or stays pending until a later write brings one (or for ever, when the
  // device said so). Replies wait on their handle, as in a driver, until a read takes them or
  // the handle is closed.
  BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* bytesRead,
                OVERLAPPED* overlapped) override;
  // Hands the whole request to the device, which decides how the write ends and what the
  // next read gets. The request is copied at the call; the buffer is not used afterwards.
  BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* bytesWritten,
                 OVERLAPPED* overlapped) override;
  // Completes the operation as aborted at once; its buffer is never touched again.
  BOOL CancelIoEx(HANDLE file, OVERLAPPED* overlapped) override;
  // An operation still running with wait TRUE would block for ever: FALSE with
  // ERROR_POSSIBLE_DEADLOCK, counted in BlockingWaits().
  BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* bytesTransferred,
                           BOOL wait) override;
  // Unnamed events only.
  HANDLE CreateEventW(SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState,
                      const WCHAR* name) override;
  // An unsignalled event: a finite wait lets its time pass on the simulated clock
  // (sim/clock.h) and gives WAIT_TIMEOUT, unless a delayed answer arrives within it;
  // WAIT_FAILED with ERROR_POSSIBLE_DEADLOCK (counted) for INFINITE.
  DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) override;
  // Closing a device completes its running operations as aborted. Closing an event while an
  // operation that signals it still runs abandons that operation: it is counted in
  // AbandonedOperations() and its record and buffer are never touched again.
  BOOL CloseHandle(HANDLE handle) override;
  DWORD GetLastError() override { return lastError_; }
  // FORMAT_MESSAGE_FROM_SYSTEM texts for the error codes this stand-in produces, ending in
  // "\r\n" as the system's do; other codes have none (0, ERROR_MR_MID_NOT_FOUND).
  DWORD FormatMessageW(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                       WCHAR* buffer, DWORD size, va_list* arguments) override;
  // Fixed memory only; more than 64 MiB at once fails with ERROR_NOT_ENOUGH_MEMORY.
  HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) override;
  HLOCAL LocalFree(HLOCAL memory) override;

  // What the simulated machine is left with, for tests.
  size_t OpenHandles() const { return events_.size() + files_.size() + sets_.size(); }
  size_t LiveAllocations() const { return allocations_.size(); }
  size_t RunningOperations() const { return operations_.size(); }
  uint32_t CancelledOperations() const { return cancelled_; }
  uint32_t AbandonedOperations() const { return abandoned_; }
  uint32_t BlockingWaits() const { return blockingWaits_; }

  // The device path that discovery reports, one character per WCHAR.
  static const char* DevicePath();

 private:
  struct Event {
    bool manualReset;
    bool signalled;
  };
  struct DeviceSet {
    std::shared_ptr<sim::Device> device;
    uint64_t interfaces;  // 0 without a device
    uint64_t withoutDetail;
  };
  struct File {
    std::shared_ptr<sim::Device> device;
    DWORD shareMode;
    bool connected;
    uint8_t client[16];
    // What the next reads get, as the device decided at the writes before them: a reply or
    // a read's fault, oldest first.
    std::deque<sim::Exchange> answers;
  };
  // A started operation that has not completed. Only a read keeps a buffer, and only a read
  // that waits for an outcome (not one the device will never answer) fills it later.
  struct Operation {
    uintptr_t file;
    OVERLAPPED* record;
    HANDLE event;
    uint8_t* buffer;
    DWORD size;
    bool awaitsOutcome;
    // An answer that arrives when delayMs more have passed on the clock.
    bool delayed = false;
    uint32_t delayMs = 0;
    sim::Exchange answer = {};
    // A connect that the device never answers, for the client it asked for.
    bool connecting = false;
    uint8_t client[16] = {};
  };

  // Not among the declared constants: only this stand-in reports it.
  static constexpr DWORD kErrorSharingViolation = 32;

  static uintptr_t Id(HANDLE handle) { return reinterpret_cast<uintptr_t>(handle); }
  HANDLE NewHandle();
  BOOL Fail(DWORD error);
  HANDLE FailHandle(DWORD error, HANDLE result);
  Event* FindEvent(HANDLE handle);
  File* FindFile(HANDLE handle);
  // Marks the record running and its event unsignalled; false (ERROR_INVALID_PARAMETER or
  // ERROR_INVALID_HANDLE) without a usable record.
  bool Begin(OVERLAPPED* record);
  // Begin, then the connection a read or write goes over, with room for size bytes; null,
  // with the error set, when any of them is missing.
  File* BeginMessage(HANDLE handle, OVERLAPPED* overlapped, const void* buffer, DWORD size);
  // Ends an operation that completes at its call.
  BOOL CompleteAtCall(OVERLAPPED* record, DWORD error, DWORD bytes, DWORD* transferred);
  void Complete(OVERLAPPED* record, DWORD error, DWORD bytes);
  void Signal(HANDLE event);
  // Serves reads that wait on this connection from the answers it has.
  void ServeWaitingReads(uintptr_t fileId, File& file);
  // A read fails on the first answer: its reply, if any, stays queued for the next read.
  static void FailRead(File& file);
  // Fills a read from an answer: the error, with the bytes delivered in *bytes.
  static DWORD Deliver(const sim::Exchange& answer, uint8_t* buffer, DWORD size, DWORD* bytes);
  void CancelOperations(uintptr_t fileId, const OVERLAPPED* record, uint32_t* count);
  // Holds a read's answer back until its delay has passed.
  static void Delay(Operation& operation, sim::Exchange answer);
  // A wait on the operation that ran out: the device hears of it.
  void RanOut(const Operation& operation, uint32_t milliseconds);

  DeviceSource source_;
  Completion completion_ = Completion::kPending;
  DWORD lastError_ = ERROR_SUCCESS;
  uintptr_t nextHandle_ = 0x100;
  std::map<uintptr_t, Event> events_;
  std::map<uintptr_t, DeviceSet> sets_;
  std::map<uintptr_t, File> files_;
  std::vector<Operation> operations_;
  std::set<void*> allocations_;
  // The device whose path the last detail record named: what CreateFileW opens.
  std::shared_ptr<sim::Device> discovered_;
  uint32_t cancelled_ = 0;
  uint32_t abandoned_ = 0;
  uint32_t blockingWaits_ = 0;
};

}  // namespace vesk::win32
