// One overlapped call of the device client, from its start to its confirmed end.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/win32_api.h"

namespace vesk {

// What an operation uses while the system may still touch it: its completion record and
// the bytes it reads or writes. A device client keeps one spare between operations, so
// that the steady path allocates nothing.
struct OperationBlock {
  win32::OVERLAPPED record{};
  std::unique_ptr<uint8_t[]> data;
  uint32_t capacity = 0;
  win32::HANDLE event = nullptr;
  OperationBlock* nextParked = nullptr;
};

// The owner of the device's connection. An operation that cancelling does not end asks it to
// close the device, which ends everything on it, so that the connection's state and the
// handle never disagree.
class DeviceOwner {
 public:
  // Closes the device now, through the connection's own table; the handle the operation was
  // given is closed afterwards.
  virtual void CloseForUnsettled() = 0;

 protected:
  ~DeviceOwner() = default;
};

// Owns the event, the record and the buffer of one operation, so that no path releases
// them while the operation may still write into them. An operation still running at its
// deadline, or after a failed wait, is cancelled and then waited for with a bound; if the
// driver does not end it, the owner closes the device (which cancels everything on it) and
// it is waited for once more; if even that cannot be confirmed, the block is parked for the
// life of the process instead of being freed. No wait is ever unbounded.
class OverlappedOperation {
 public:
  enum class End {
    kCompleted,   // count holds the bytes transferred
    kFailed,      // the wait or the result failed; error says why
    kTimedOut,    // still running at the deadline
    kNotStarted,  // the call did not start; error says why
  };
  struct Ending {
    End end = End::kNotStarted;
    win32::DWORD count = 0;
    win32::DWORD error = 0;
    // kTimedOut: the operation was still running at the deadline, not one that ended just
    // as the wait ran out. Only such a one was left unanswered.
    bool stillRunning = false;
  };

  // How long a cancelled operation gets to report its end, each time.
  static constexpr win32::DWORD kSettleMilliseconds = 1000;

  // Takes the spare block (or a new one); `device` is the handle the call is made on, which
  // only `owner` closes.
  OverlappedOperation(win32::Win32Api& api, win32::HANDLE device, DeviceOwner& owner,
                      std::unique_ptr<OperationBlock>* spare);
  ~OverlappedOperation();
  OverlappedOperation(const OverlappedOperation&) = delete;
  OverlappedOperation& operator=(const OverlappedOperation&) = delete;

  // A buffer of at least size bytes and a fresh event and record. False, with *error, when
  // memory or the event cannot be had; nothing was started then.
  bool Prepare(uint32_t size, win32::DWORD* error);
  uint8_t* data() { return block_->data.get(); }
  win32::OVERLAPPED* record() { return &block_->record; }

  // Judges the start call's result and waits up to waitMilliseconds for the end.
  Ending Finish(win32::BOOL started, win32::DWORD waitMilliseconds);

  // Blocks whose operation never reported its end, kept alive on purpose.
  static uint32_t ParkedCount();

 private:
  // Cancels, then has the owner close the device; true once the operation has ended.
  bool Settle();
  bool Ended(win32::DWORD waitMilliseconds);

  win32::Win32Api& api_;
  win32::HANDLE device_;
  DeviceOwner& owner_;
  std::unique_ptr<OperationBlock>* spare_;
  std::unique_ptr<OperationBlock> block_;
  bool started_ = false;
  bool parked_ = false;
};

}  // namespace vesk
