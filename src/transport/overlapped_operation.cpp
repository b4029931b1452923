#include "transport/overlapped_operation.h"

#include <new>

#include "transport/wipe.h"

namespace vesk {

using namespace win32;

namespace {

// Blocks of operations that never reported their end: reachable, never freed.
OperationBlock* gParked = nullptr;
uint32_t gParkedCount = 0;

}  // namespace

OverlappedOperation::OverlappedOperation(Win32Api& api, HANDLE device, DeviceOwner& owner,
                                         std::unique_ptr<OperationBlock>* spare)
    : api_(api), device_(device), owner_(owner), spare_(spare), block_(std::move(*spare)) {}

OverlappedOperation::~OverlappedOperation() {
  if (!block_) return;
  if (parked_) {
    block_->nextParked = gParked;
    gParked = block_.release();
    ++gParkedCount;
    return;
  }
  if (block_->event != nullptr) api_.CloseHandle(block_->event);
  block_->event = nullptr;
  WipeBytes(block_->data.get(), block_->capacity);
  *spare_ = std::move(block_);
}

bool OverlappedOperation::Prepare(uint32_t size, DWORD* error) {
  if (!block_) {
    block_.reset(new (std::nothrow) OperationBlock);
    if (!block_) {
      *error = ERROR_NOT_ENOUGH_MEMORY;
      return false;
    }
  }
  if (block_->capacity < size || !block_->data) {
    block_->data.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
    block_->capacity = block_->data ? size : 0;
    if (!block_->data) {
      *error = ERROR_NOT_ENOUGH_MEMORY;
      return false;
    }
  }
  block_->record = OVERLAPPED{};
  block_->event = api_.CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (block_->event == nullptr) {
    *error = api_.GetLastError();
    return false;
  }
  block_->record.hEvent = block_->event;
  return true;
}

OverlappedOperation::Ending OverlappedOperation::Finish(BOOL startResult, DWORD waitMilliseconds) {
  Ending ending;
  if (!startResult) {
    const DWORD error = api_.GetLastError();
    if (error != ERROR_IO_PENDING) {
      // Never started: the record may read as pending, but nothing will complete it.
      ending.error = error;
      return ending;
    }
  }
  started_ = true;
  if (api_.WaitForSingleObject(block_->event, waitMilliseconds) == WAIT_TIMEOUT) {
    ending.end = End::kTimedOut;
    ending.stillRunning = !HasOverlappedIoCompleted(&block_->record);
  } else {
    // Signalled, or the wait itself failed: the record says how the operation stands.
    DWORD count = 0;
    if (api_.GetOverlappedResult(device_, &block_->record, &count, FALSE)) {
      ending.end = End::kCompleted;
      ending.count = count;
      return ending;
    }
    ending.end = End::kFailed;
    ending.error = api_.GetLastError();
    if (ending.error != ERROR_IO_INCOMPLETE) return ending;
  }
  parked_ = !Settle();
  return ending;
}

bool OverlappedOperation::Settle() {
  // Whatever CancelIoEx says, only the record tells whether the operation has ended.
  api_.CancelIoEx(device_, &block_->record);
  if (Ended(kSettleMilliseconds)) return true;
  // A driver that ignores the cancellation still ends its requests when the handle closes.
  owner_.CloseForUnsettled();
  device_ = INVALID_HANDLE_VALUE;
  return Ended(kSettleMilliseconds);
}

bool OverlappedOperation::Ended(DWORD waitMilliseconds) {
  if (HasOverlappedIoCompleted(&block_->record)) return true;
  api_.WaitForSingleObject(block_->event, waitMilliseconds);
  return HasOverlappedIoCompleted(&block_->record);
}

uint32_t OverlappedOperation::ParkedCount() {
  return gParkedCount;
}

}  // namespace vesk
