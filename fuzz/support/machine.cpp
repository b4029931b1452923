#include "fuzz/support/machine.h"

#include <VeskCommands.h>

#include <string>

#include "fuzz/support/check.h"
#include "startup/version_detection.h"
#include "transport/overlapped_operation.h"

namespace vesk::fuzz {

void ResetProcessState() {
  VeskCommandDeInit();
  ForgetDetectedVersion();
}

ServedMachine::ResetFirst::ResetFirst() {
  ResetProcessState();
}

ServedMachine::ServedMachine(std::shared_ptr<sim::Device> device,
                             win32::SimWin32::Completion completion)
    : device_(std::move(device)),
      served_(device_),
      faults_(machine_, [this] { return device_ != nullptr ? device_->Win32Faults() : nullptr; }),
      use_(faults_),
      parkedBefore_(OverlappedOperation::ParkedCount()) {
  machine_.SetCompletion(completion);
}

ServedMachine::~ServedMachine() {
  // The clients are closed on this machine while it still serves them.
  ResetProcessState();
}

void ServedMachine::RequireNothingHeld() const {
  VESK_FUZZ_REQUIRE(machine_.OpenHandles() == 0,
                    std::to_string(machine_.OpenHandles()) + " handles left open");
  VESK_FUZZ_REQUIRE(machine_.LiveAllocations() == 0,
                    std::to_string(machine_.LiveAllocations()) + " system allocations left");
  VESK_FUZZ_REQUIRE(machine_.RunningOperations() == 0,
                    std::to_string(machine_.RunningOperations()) + " operations still running");
  VESK_FUZZ_REQUIRE(machine_.AbandonedOperations() == 0, "an operation was abandoned");
  VESK_FUZZ_REQUIRE(machine_.BlockingWaits() == 0, "a wait would have blocked for ever");
  VESK_FUZZ_REQUIRE(OverlappedOperation::ParkedCount() == parkedBefore_,
                    "an operation's memory was parked");
}

}  // namespace vesk::fuzz
