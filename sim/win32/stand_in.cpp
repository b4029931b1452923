#include "sim/win32/stand_in.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/vesk_driver.h"

namespace vesk::win32 {
namespace {

constexpr DWORD kShareBoth = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kAccessBoth = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kDiscoveryFlags = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;
constexpr DWORD kErrorSharingViolation = 32;
// The simulated machine's limit for one record; a larger request fails as out of memory
// instead of depending on the host.
constexpr SIZE_T kLargestAllocation = SIZE_T{64} << 20;
// The device path follows the fixed part of the detail record, its cbSize.
constexpr size_t kDevicePathOffset = sizeof(DWORD);

bool SameGuid(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

struct SystemText {
  DWORD code;
  const char* text;
};

// The system's wording for the errors that the simulated machine reports.
const SystemText kSystemTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    {ERROR_INVALID_FUNCTION, "Incorrect function.\r\n"},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
    {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY,
     "Not enough memory resources are available to process this "
     "command.\r\n"},
    {ERROR_INVALID_DATA, "The data is invalid.\r\n"},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning.\r\n"},
    {kErrorSharingViolation,
     "The process cannot access the file because it is being used by "
     "another process.\r\n"},
    {ERROR_NOT_SUPPORTED, "The request is not supported.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
    {ERROR_MORE_DATA, "More data is available.\r\n"},
    {ERROR_NO_MORE_ITEMS, "No more data is available.\r\n"},
    {ERROR_OPERATION_ABORTED,
     "The I/O operation has been aborted because of either a thread "
     "exit or an application request.\r\n"},
    {ERROR_IO_INCOMPLETE, "Overlapped I/O event is not in a signaled state.\r\n"},
    {ERROR_IO_PENDING, "Overlapped I/O operation is in progress.\r\n"},
    {ERROR_INVALID_FLAGS, "Invalid flags.\r\n"},
    {ERROR_POSSIBLE_DEADLOCK, "A potential deadlock condition has been detected.\r\n"},
    {ERROR_DEVICE_NOT_CONNECTED, "The device is not connected.\r\n"},
    {ERROR_NOT_FOUND, "Element not found.\r\n"},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired.\r\n"},
    {ERROR_INVALID_USER_BUFFER,
     "The supplied user buffer is not valid for the requested "
     "operation.\r\n"},
};

const char kDevicePathText[] = "\\\\?\\sim#vesk#0000#{e2d1ff34-3458-49a9-88da-8e6915ce9be5}";
constexpr DWORD kDevicePathLength = sizeof kDevicePathText - 1;

// Compares unit by unit and stops at the first difference, so an unterminated name is
// never read past its first wrong unit.
bool IsDevicePath(const WCHAR* name) {
  for (DWORD i = 0; i < kDevicePathLength; ++i) {
    if (name[i] != static_cast<WCHAR>(kDevicePathText[i])) return false;
  }
  return name[kDevicePathLength] == 0;
}

}  // namespace

const char* SimWin32::DevicePath() {
  return kDevicePathText;
}

SimWin32::SimWin32() : source_([] { return sim::ProcessDevice(); }) {}

SimWin32::SimWin32(DeviceSource source) : source_(std::move(source)) {}

SimWin32::~SimWin32() {
  for (void* memory : allocations_) std::free(memory);
}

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

SimWin32::Event* SimWin32::FindEvent(HANDLE handle) {
  const auto it = events_.find(Id(handle));
  return it == events_.end() ? nullptr : &it->second;
}

SimWin32::File* SimWin32::FindFile(HANDLE handle) {
  const auto it = files_.find(Id(handle));
  return it == files_.end() ? nullptr : &it->second;
}

HDEVINFO SimWin32::SetupDiGetClassDevsW(const GUID* classGuid, const WCHAR*, HWND, DWORD flags) {
  if (classGuid == nullptr) return FailHandle(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  if (flags != kDiscoveryFlags) return FailHandle(ERROR_INVALID_FLAGS, INVALID_HANDLE_VALUE);
  try {
    DeviceSet set{};
    if (SameGuid(*classGuid, kVeskInterfaceClassGuid)) {
      set.device = source_ ? source_() : nullptr;
      if (set.device != nullptr && set.device->Present()) {
        set.withoutDetail = set.device->InterfacesWithoutDetail();
        set.interfaces = set.withoutDetail + 1;
      }
    }
    HANDLE handle = NewHandle();
    sets_[Id(handle)] = std::move(set);
    return handle;
  } catch (...) {
    return FailHandle(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
  }
}

BOOL SimWin32::SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA*, const GUID* classGuid,
                                           DWORD index, SP_DEVICE_INTERFACE_DATA* data) {
  const auto it = sets_.find(Id(set));
  if (it == sets_.end()) return Fail(ERROR_INVALID_HANDLE);
  if (classGuid == nullptr || data == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (data->cbSize != kDeviceInterfaceDataSize) return Fail(ERROR_INVALID_USER_BUFFER);
  if (!SameGuid(*classGuid, kVeskInterfaceClassGuid) || index >= it->second.interfaces) {
    return Fail(ERROR_NO_MORE_ITEMS);
  }
  data->InterfaceClassGuid = kVeskInterfaceClassGuid;
  data->Flags = SPINT_ACTIVE;
  data->Reserved = static_cast<ULONG_PTR>(index) + 1;  // names the interface in its set
  return TRUE;
}

BOOL SimWin32::SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                                SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                                                DWORD detailSize, DWORD* requiredSize,
                                                SP_DEVINFO_DATA*) {
  const auto it = sets_.find(Id(set));
  if (it == sets_.end()) return Fail(ERROR_INVALID_HANDLE);
  if (data == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (data->cbSize != kDeviceInterfaceDataSize) return Fail(ERROR_INVALID_USER_BUFFER);
  if (data->Reserved == 0 || data->Reserved > it->second.interfaces) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (data->Reserved - 1 < it->second.withoutDetail) return Fail(ERROR_NOT_FOUND);

  const DWORD needed =
      static_cast<DWORD>(kDevicePathOffset + (kDevicePathLength + 1) * sizeof(WCHAR));
  if (requiredSize != nullptr) *requiredSize = needed;
  if (detail == nullptr) {
    return Fail(detailSize == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_USER_BUFFER);
  }
  // The record is host memory of detailSize bytes, not wire data: its fields are copied in
  // and out in the host's own representation.
  auto* record = reinterpret_cast<uint8_t*>(detail);
  DWORD recordSize = 0;
  if (detailSize < sizeof recordSize) return Fail(ERROR_INVALID_USER_BUFFER);
  std::memcpy(&recordSize, record, sizeof recordSize);
  if (recordSize != kDeviceInterfaceDetailDataSize) return Fail(ERROR_INVALID_USER_BUFFER);
  if (detailSize < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  for (DWORD i = 0; i <= kDevicePathLength; ++i) {
    const WCHAR unit = static_cast<WCHAR>(kDevicePathText[i]);
    std::memcpy(record + kDevicePathOffset + i * sizeof unit, &unit, sizeof unit);
  }
  discovered_ = it->second.device;
  return TRUE;
}

BOOL SimWin32::SetupDiDestroyDeviceInfoList(HDEVINFO set) {
  if (sets_.erase(Id(set)) == 0) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

HANDLE SimWin32::CreateFileW(const WCHAR* fileName, DWORD desiredAccess, DWORD shareMode,
                             SECURITY_ATTRIBUTES*, DWORD creationDisposition,
                             DWORD flagsAndAttributes, HANDLE templateFile) {
  if (fileName == nullptr) return FailHandle(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  if (!IsDevicePath(fileName) || discovered_ == nullptr) {
    return FailHandle(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  }
  // Only what a device client does: this stand-in has no synchronous handles.
  if (creationDisposition != OPEN_EXISTING || (flagsAndAttributes & FILE_FLAG_OVERLAPPED) == 0 ||
      templateFile != nullptr) {
    return FailHandle(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  }
  if ((desiredAccess & kAccessBoth) != kAccessBoth || discovered_->OpenFails()) {
    return FailHandle(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  }
  // Each firmware client has a handle of its own on the one device.
  for (const auto& entry : files_) {
    if (entry.second.device == discovered_ &&
        ((shareMode & kShareBoth) != kShareBoth ||
         (entry.second.shareMode & kShareBoth) != kShareBoth)) {
      return FailHandle(kErrorSharingViolation, INVALID_HANDLE_VALUE);
    }
  }
  try {
    HANDLE handle = NewHandle();
    File& file = files_[Id(handle)];
    file.device = discovered_;
    file.shareMode = shareMode;
    file.connected = false;
    return handle;
  } catch (...) {
    return FailHandle(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
  }
}

bool SimWin32::Begin(OVERLAPPED* record) {
  if (record == nullptr) {
    lastError_ = ERROR_INVALID_PARAMETER;
    return false;
  }
  // As on Windows, from here on even a call that fails can leave the record looking
  // pending: only a start that succeeded or returned 997 makes the record meaningful.
  record->Internal = STATUS_PENDING;
  record->InternalHigh = 0;
  Event* event = FindEvent(record->hEvent);
  if (event == nullptr) {
    lastError_ = ERROR_INVALID_HANDLE;
    return false;
  }
  event->signalled = false;
  return true;
}

void SimWin32::Signal(HANDLE handle) {
  if (Event* event = FindEvent(handle)) event->signalled = true;
}

// The record's Internal carries the Win32 error of the completion (the system keeps an
// NTSTATUS there; only GetOverlappedResult reads it).
void SimWin32::Complete(OVERLAPPED* record, DWORD error, DWORD bytes) {
  record->Internal = error;
  record->InternalHigh = bytes;
  Signal(record->hEvent);
}

BOOL SimWin32::CompleteAtCall(OVERLAPPED* record, DWORD error, DWORD bytes, DWORD* transferred) {
  Complete(record, error, bytes);
  if (completion_ == Completion::kPending) return Fail(ERROR_IO_PENDING);
  if (transferred != nullptr) *transferred = bytes;
  return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

DWORD SimWin32::Deliver(Outcome& outcome, uint8_t* buffer, DWORD size, DWORD* bytes) {
  *bytes = 0;
  switch (outcome.read) {
    case sim::Exchange::Read::kReply: {
      const size_t count = std::min<size_t>(size, outcome.reply.size());
      if (count != 0) std::memcpy(buffer, outcome.reply.data(), count);
      *bytes = static_cast<DWORD>(count);
      return outcome.reply.size() > size ? ERROR_MORE_DATA : ERROR_SUCCESS;
    }
    case sim::Exchange::Read::kEmpty:
      return ERROR_SUCCESS;
    case sim::Exchange::Read::kError:
    case sim::Exchange::Read::kTimeout:
      break;
  }
  return ERROR_GEN_FAILURE;
}

void SimWin32::FailRead(File& file) {
  Outcome& front = file.outcomes.front();
  if (front.reply.empty()) {
    file.outcomes.pop_front();
  } else {
    front.read = sim::Exchange::Read::kReply;
  }
}

void SimWin32::ServeWaitingReads(uintptr_t fileId, File& file) {
  for (size_t i = 0; i < operations_.size() && !file.outcomes.empty();) {
    Operation& operation = operations_[i];
    if (operation.file != fileId || !operation.awaitsOutcome) {
      ++i;
      continue;
    }
    if (file.outcomes.front().read == sim::Exchange::Read::kError) {
      OVERLAPPED* record = operation.record;
      operations_.erase(operations_.begin() + static_cast<std::ptrdiff_t>(i));
      FailRead(file);
      Complete(record, ERROR_GEN_FAILURE, 0);
      continue;
    }
    Outcome outcome = std::move(file.outcomes.front());
    file.outcomes.pop_front();
    if (outcome.read == sim::Exchange::Read::kTimeout) {
      operation.awaitsOutcome = false;  // the device will never answer it
      ++i;
      continue;
    }
    DWORD bytes = 0;
    const DWORD error = Deliver(outcome, operation.buffer, operation.size, &bytes);
    OVERLAPPED* record = operation.record;
    operations_.erase(operations_.begin() + static_cast<std::ptrdiff_t>(i));
    Complete(record, error, bytes);
  }
}

BOOL SimWin32::DeviceIoControl(HANDLE device, DWORD controlCode, void* input, DWORD inputSize,
                               void* output, DWORD outputSize, DWORD* bytesReturned,
                               OVERLAPPED* overlapped) {
  if (!Begin(overlapped)) return FALSE;
  File* file = FindFile(device);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (output == nullptr && outputSize != 0) return Fail(ERROR_INVALID_PARAMETER);
  sim::Bytes reply;
  try {
    switch (controlCode) {
      case kIoctlDriverVersion:
        reply = file->device->DriverVersionReply();
        break;
      case kIoctlConnectClient:
        if (input == nullptr || inputSize != kClientGuidLength) {
          return Fail(ERROR_INVALID_PARAMETER);
        }
        reply = file->device->ConnectReply(static_cast<const uint8_t*>(input));
        if (!reply.empty()) {
          file->connected = true;
          std::memcpy(file->client, input, kClientGuidLength);
        }
        break;
      default:
        return Fail(ERROR_INVALID_FUNCTION);
    }
  } catch (...) {
    return Fail(ERROR_GEN_FAILURE);
  }
  const size_t count = std::min<size_t>(outputSize, reply.size());
  if (count != 0) std::memcpy(output, reply.data(), count);
  return CompleteAtCall(overlapped, reply.size() > outputSize ? ERROR_MORE_DATA : ERROR_SUCCESS,
                        static_cast<DWORD>(count), bytesReturned);
}

BOOL SimWin32::ReadFile(HANDLE handle, void* buffer, DWORD size, DWORD* bytesRead,
                        OVERLAPPED* overlapped) {
  if (!Begin(overlapped)) return FALSE;
  File* file = FindFile(handle);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (!file->connected) return Fail(ERROR_DEVICE_NOT_CONNECTED);
  if (buffer == nullptr && size != 0) return Fail(ERROR_INVALID_PARAMETER);
  auto* bytes = static_cast<uint8_t*>(buffer);
  try {
    if (file->outcomes.empty()) {
      operations_.push_back({Id(handle), overlapped, overlapped->hEvent, bytes, size, true});
      return Fail(ERROR_IO_PENDING);
    }
    if (file->outcomes.front().read == sim::Exchange::Read::kError) {
      FailRead(*file);
      return Fail(ERROR_GEN_FAILURE);
    }
    if (file->outcomes.front().read == sim::Exchange::Read::kTimeout) {
      operations_.push_back({Id(handle), overlapped, overlapped->hEvent, nullptr, 0, false});
      file->outcomes.pop_front();
      return Fail(ERROR_IO_PENDING);
    }
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  Outcome outcome = std::move(file->outcomes.front());
  file->outcomes.pop_front();
  DWORD count = 0;
  const DWORD error = Deliver(outcome, bytes, size, &count);
  return CompleteAtCall(overlapped, error, count, bytesRead);
}

BOOL SimWin32::WriteFile(HANDLE handle, const void* buffer, DWORD size, DWORD* bytesWritten,
                         OVERLAPPED* overlapped) {
  if (!Begin(overlapped)) return FALSE;
  File* file = FindFile(handle);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (!file->connected) return Fail(ERROR_DEVICE_NOT_CONNECTED);
  if (buffer == nullptr && size != 0) return Fail(ERROR_INVALID_PARAMETER);
  sim::Exchange exchange;
  try {
    exchange = file->device->Transfer(file->client, static_cast<const uint8_t*>(buffer), size);
    switch (exchange.write) {
      case sim::Exchange::Write::kError:
        return Fail(ERROR_GEN_FAILURE);
      case sim::Exchange::Write::kTimeout:
        operations_.push_back({Id(handle), overlapped, overlapped->hEvent, nullptr, 0, false});
        return Fail(ERROR_IO_PENDING);
      case sim::Exchange::Write::kComplete:
        file->outcomes.push_back({exchange.read, std::move(exchange.reply)});
        break;
      case sim::Exchange::Write::kShort:
        // The firmware never saw a whole message, so no answer is owed: a read now waits
        // in vain, and the next whole request is answered as usual.
        break;
    }
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  const DWORD written =
      exchange.write == sim::Exchange::Write::kShort && size != 0 ? size - 1 : size;
  const BOOL result = CompleteAtCall(overlapped, ERROR_SUCCESS, written, bytesWritten);
  ServeWaitingReads(Id(handle), *file);
  return result;
}

void SimWin32::CancelOperations(uintptr_t fileId, const OVERLAPPED* record, uint32_t* count) {
  for (size_t i = 0; i < operations_.size();) {
    const Operation operation = operations_[i];
    if (operation.file != fileId || (record != nullptr && operation.record != record)) {
      ++i;
      continue;
    }
    operations_.erase(operations_.begin() + static_cast<std::ptrdiff_t>(i));
    Complete(operation.record, ERROR_OPERATION_ABORTED, 0);
    ++cancelled_;
    ++*count;
  }
}

BOOL SimWin32::CancelIoEx(HANDLE handle, OVERLAPPED* overlapped) {
  if (FindFile(handle) == nullptr) return Fail(ERROR_INVALID_HANDLE);
  uint32_t count = 0;
  CancelOperations(Id(handle), overlapped, &count);
  return count != 0 ? TRUE : Fail(ERROR_NOT_FOUND);
}

BOOL SimWin32::GetOverlappedResult(HANDLE, OVERLAPPED* overlapped, DWORD* bytesTransferred,
                                   BOOL wait) {
  if (overlapped == nullptr || bytesTransferred == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if (overlapped->Internal == STATUS_PENDING) {
    if (!wait) return Fail(ERROR_IO_INCOMPLETE);
    // Nothing in a single-threaded simulation could complete it while the caller blocks.
    ++blockingWaits_;
    return Fail(ERROR_POSSIBLE_DEADLOCK);
  }
  *bytesTransferred = static_cast<DWORD>(overlapped->InternalHigh);
  if (overlapped->Internal != ERROR_SUCCESS) return Fail(static_cast<DWORD>(overlapped->Internal));
  return TRUE;
}

HANDLE SimWin32::CreateEventW(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState,
                              const WCHAR* name) {
  if (name != nullptr) return FailHandle(ERROR_NOT_SUPPORTED, nullptr);
  try {
    HANDLE handle = NewHandle();
    events_[Id(handle)] = Event{manualReset != FALSE, initialState != FALSE};
    return handle;
  } catch (...) {
    return FailHandle(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  }
}

DWORD SimWin32::WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  Event* event = FindEvent(handle);
  if (event == nullptr) {
    lastError_ = ERROR_INVALID_HANDLE;
    return WAIT_FAILED;
  }
  if (event->signalled) {
    if (!event->manualReset) event->signalled = false;
    return WAIT_OBJECT_0;
  }
  if (milliseconds == INFINITE) {
    ++blockingWaits_;
    lastError_ = ERROR_POSSIBLE_DEADLOCK;
    return WAIT_FAILED;
  }
  return WAIT_TIMEOUT;
}

BOOL SimWin32::CloseHandle(HANDLE handle) {
  const uintptr_t id = Id(handle);
  if (events_.count(id) != 0) {
    for (size_t i = 0; i < operations_.size();) {
      if (operations_[i].event == handle) {
        operations_.erase(operations_.begin() + static_cast<std::ptrdiff_t>(i));
        ++abandoned_;
      } else {
        ++i;
      }
    }
    events_.erase(id);
    return TRUE;
  }
  if (files_.count(id) != 0) {
    uint32_t count = 0;
    CancelOperations(id, nullptr, &count);
    files_.erase(id);
    return TRUE;
  }
  return Fail(ERROR_INVALID_HANDLE);
}

DWORD SimWin32::FormatMessageW(DWORD flags, const void*, DWORD messageId, DWORD, WCHAR* buffer,
                               DWORD size, va_list*) {
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0 ||
      buffer == nullptr) {
    lastError_ = ERROR_INVALID_PARAMETER;
    return 0;
  }
  for (const SystemText& entry : kSystemTexts) {
    if (entry.code != messageId) continue;
    const size_t length = std::strlen(entry.text);
    if (length >= size) {
      lastError_ = ERROR_INSUFFICIENT_BUFFER;
      return 0;
    }
    for (size_t i = 0; i < length; ++i) buffer[i] = static_cast<WCHAR>(entry.text[i]);
    buffer[length] = 0;
    return static_cast<DWORD>(length);
  }
  lastError_ = ERROR_MR_MID_NOT_FOUND;
  return 0;
}

HLOCAL SimWin32::LocalAlloc(UINT flags, SIZE_T bytes) {
  if ((flags & ~LMEM_ZEROINIT) != LMEM_FIXED) return FailHandle(ERROR_INVALID_PARAMETER, nullptr);
  if (bytes > kLargestAllocation) return FailHandle(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  void* memory = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (memory == nullptr) return FailHandle(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  try {
    allocations_.insert(memory);
  } catch (...) {
    std::free(memory);
    return FailHandle(ERROR_NOT_ENOUGH_MEMORY, nullptr);
  }
  return memory;
}

HLOCAL SimWin32::LocalFree(HLOCAL memory) {
  if (memory == nullptr) return nullptr;
  if (allocations_.erase(memory) == 0) return FailHandle(ERROR_INVALID_HANDLE, memory);
  std::free(memory);
  return nullptr;
}

}  // namespace vesk::win32
