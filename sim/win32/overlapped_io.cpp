// The stand-in's overlapped I/O: events, the driver's control requests, reads and writes of
// messages, and how running operations end.
#include "sim/win32/stand_in.h"

#include <algorithm>
#include <cstring>

#include "platform/vesk_driver.h"
#include "sim/clock.h"

namespace vesk::win32 {

// Common start of control requests, reads and writes. It sets lastError_ itself when it fails, so
// callers return at once.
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
  // Cleared before the operation runs, so a wait cannot see the signal of an earlier completion
  // and a completion during the call is kept.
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

// Finishes an operation whose outcome is known during the call. The record is completed in either
// mode; with kPending the caller is still told ERROR_IO_PENDING and collects the outcome through
// GetOverlappedResult.
BOOL SimWin32::CompleteAtCall(OVERLAPPED* record, DWORD error, DWORD bytes, DWORD* transferred) {
  Complete(record, error, bytes);
  if (completion_ == Completion::kPending) return Fail(ERROR_IO_PENDING);
  if (transferred != nullptr) *transferred = bytes;
  return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

DWORD SimWin32::Deliver(const sim::Exchange& answer, uint8_t* buffer, DWORD size, DWORD* bytes) {
  *bytes = 0;
  switch (answer.outcome) {
    case sim::MessageEnd::kReply: {
      const size_t count = std::min<size_t>(size, answer.reply.size());
      if (count != 0) std::memcpy(buffer, answer.reply.data(), count);
      *bytes = static_cast<DWORD>(count);
      return answer.reply.size() > size ? ERROR_MORE_DATA : ERROR_SUCCESS;
    }
    case sim::MessageEnd::kReadEmpty:
      return ERROR_SUCCESS;
    // Played before a read gets here: the read fails at its start, or never completes, or
    // has no answer waiting since the write failed.
    case sim::MessageEnd::kReadError:
    case sim::MessageEnd::kReadTimeout:
    case sim::MessageEnd::kWriteTimeout:
    case sim::MessageEnd::kWriteError:
    case sim::MessageEnd::kWriteShort:
      return ERROR_GEN_FAILURE;
  }
  return ERROR_GEN_FAILURE;
}

void SimWin32::FailRead(File& file) {
  sim::Exchange& front = file.answers.front();
  if (front.reply.empty()) {
    file.answers.pop_front();
  } else {
    front.outcome = sim::MessageEnd::kReply;
  }
}

void SimWin32::ServeWaitingReads(uintptr_t fileId, File& file) {
  for (size_t i = 0; i < operations_.size() && !file.answers.empty();) {
    Operation& operation = operations_[i];
    if (operation.file != fileId || !operation.awaitsOutcome) {
      ++i;
      continue;
    }
    if (file.answers.front().outcome == sim::MessageEnd::kReadError) {
      OVERLAPPED* record = operation.record;
      operations_.erase(operations_.begin() + static_cast<std::ptrdiff_t>(i));
      FailRead(file);
      Complete(record, ERROR_GEN_FAILURE, 0);
      continue;
    }
    sim::Exchange answer = std::move(file.answers.front());
    file.answers.pop_front();
    if (answer.outcome == sim::MessageEnd::kReadTimeout) {
      operation.awaitsOutcome = false;  // the device will never answer it
      ++i;
      continue;
    }
    if (answer.delayMs != 0) {
      Delay(operation, std::move(answer));
      ++i;
      continue;
    }
    DWORD bytes = 0;
    const DWORD error = Deliver(answer, operation.buffer, operation.size, &bytes);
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
        if (file->device->Stopped()) {
          // A firmware that stopped answering leaves the connect running for good.
          Operation connect{Id(device), overlapped, overlapped->hEvent, nullptr, 0, false};
          connect.connecting = true;
          std::memcpy(connect.client, input, kClientGuidLength);
          operations_.push_back(connect);
          return Fail(ERROR_IO_PENDING);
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

// Shared checks of ReadFile and WriteFile: the file must be open and connected, and a null buffer
// is accepted only with size 0. On failure the error is set and the result is null.
SimWin32::File* SimWin32::BeginMessage(HANDLE handle, OVERLAPPED* overlapped, const void* buffer,
                                       DWORD size) {
  if (!Begin(overlapped)) return nullptr;
  File* file = FindFile(handle);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE), nullptr;
  if (!file->connected) return Fail(ERROR_DEVICE_NOT_CONNECTED), nullptr;
  if (buffer == nullptr && size != 0) return Fail(ERROR_INVALID_PARAMETER), nullptr;
  return file;
}

BOOL SimWin32::ReadFile(HANDLE handle, void* buffer, DWORD size, DWORD* bytesRead,
                        OVERLAPPED* overlapped) {
  File* file = BeginMessage(handle, overlapped, buffer, size);
  if (file == nullptr) return FALSE;
  auto* bytes = static_cast<uint8_t*>(buffer);
  try {
    if (file->answers.empty()) {
      operations_.push_back({Id(handle), overlapped, overlapped->hEvent, bytes, size, true});
      return Fail(ERROR_IO_PENDING);
    }
    if (file->answers.front().outcome == sim::MessageEnd::kReadError) {
      FailRead(*file);
      return Fail(ERROR_GEN_FAILURE);
    }
    if (file->answers.front().outcome == sim::MessageEnd::kReadTimeout) {
      operations_.push_back({Id(handle), overlapped, overlapped->hEvent, nullptr, 0, false});
      file->answers.pop_front();
      return Fail(ERROR_IO_PENDING);
    }
    if (file->answers.front().delayMs != 0) {
      Operation read{Id(handle), overlapped, overlapped->hEvent, bytes, size, false};
      Delay(read, std::move(file->answers.front()));
      file->answers.pop_front();
      operations_.push_back(std::move(read));
      return Fail(ERROR_IO_PENDING);
    }
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  const sim::Exchange answer = std::move(file->answers.front());
  file->answers.pop_front();
  DWORD count = 0;
  const DWORD error = Deliver(answer, bytes, size, &count);
  return CompleteAtCall(overlapped, error, count, bytesRead);
}

BOOL SimWin32::WriteFile(HANDLE handle, const void* buffer, DWORD size, DWORD* bytesWritten,
                         OVERLAPPED* overlapped) {
  File* file = BeginMessage(handle, overlapped, buffer, size);
  if (file == nullptr) return FALSE;
  bool shortWrite = false;
  try {
    sim::Exchange exchange =
        file->device->Transfer(file->client, static_cast<const uint8_t*>(buffer), size);
    shortWrite = exchange.outcome == sim::MessageEnd::kWriteShort;
    switch (exchange.outcome) {
      case sim::MessageEnd::kWriteError:
        return Fail(ERROR_GEN_FAILURE);
      case sim::MessageEnd::kWriteTimeout:
        operations_.push_back({Id(handle), overlapped, overlapped->hEvent, nullptr, 0, false});
        return Fail(ERROR_IO_PENDING);
      case sim::MessageEnd::kWriteShort:
        // The firmware never saw a whole message, so no answer is owed: a read now waits
        // in vain, and the next whole request is answered as usual.
        break;
      // The write went through; the read after it meets the end.
      case sim::MessageEnd::kReply:
      case sim::MessageEnd::kReadTimeout:
      case sim::MessageEnd::kReadEmpty:
      case sim::MessageEnd::kReadError:
        file->answers.push_back(std::move(exchange));
        break;
    }
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  const DWORD written = shortWrite && size != 0 ? size - 1 : size;
  const BOOL result = CompleteAtCall(overlapped, ERROR_SUCCESS, written, bytesWritten);
  ServeWaitingReads(Id(handle), *file);
  return result;
}

// Aborts the file's operations that use the given record, or all of them when record is null, and
// adds their number to *count. Each is copied first, because its record is still needed after the
// erase.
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
  // An operation that has already completed is no longer listed, so cancelling it gives
  // ERROR_NOT_FOUND.
  return count != 0 ? TRUE : Fail(ERROR_NOT_FOUND);
}

// Works from the record alone and ignores the handle.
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
  // The byte count is stored before this check, so a read that ended with ERROR_MORE_DATA still
  // tells how much arrived.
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
  for (size_t i = 0; i < operations_.size(); ++i) {
    Operation& operation = operations_[i];
    if (operation.event != handle) continue;
    if (operation.delayed && operation.delayMs <= milliseconds) {
      sim::SimClock().Pass(operation.delayMs);
      const Operation done = std::move(operation);
      operations_.erase(operations_.begin() + static_cast<std::ptrdiff_t>(i));
      DWORD bytes = 0;
      const DWORD error = Deliver(done.answer, done.buffer, done.size, &bytes);
      Complete(done.record, error, bytes);
      event->signalled = event->manualReset;
      return WAIT_OBJECT_0;
    }
    if (operation.delayed) operation.delayMs -= milliseconds;
    sim::SimClock().Pass(milliseconds);
    RanOut(operation, milliseconds);
    return WAIT_TIMEOUT;
  }
  sim::SimClock().Pass(milliseconds);
  return WAIT_TIMEOUT;
}

void SimWin32::Delay(Operation& operation, sim::Exchange answer) {
  operation.awaitsOutcome = false;
  operation.delayed = true;
  operation.delayMs = answer.delayMs;
  operation.answer = std::move(answer);
}

void SimWin32::RanOut(const Operation& operation, uint32_t milliseconds) {
  auto file = files_.find(operation.file);
  if (file == files_.end()) return;
  if (operation.connecting) {
    file->second.device->WaitRanOut(operation.client, milliseconds);
  } else if (file->second.connected) {
    file->second.device->WaitRanOut(file->second.client, milliseconds);
  }
}

// Accepts an event or a file, and the operations that depend on it end first.
BOOL SimWin32::CloseHandle(HANDLE handle) {
  const uintptr_t id = Id(handle);
  if (events_.count(id) != 0) {
    for (size_t i = 0; i < operations_.size();) {
      // Operations on a closed event are dropped without completion, so their records keep looking
      // pending; abandoned_ counts them.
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
    // Closing a file completes its operations as aborted and signals their events.
    CancelOperations(id, nullptr, &count);
    files_.erase(id);
    return TRUE;
  }
  return Fail(ERROR_INVALID_HANDLE);
}

}  // namespace vesk::win32
