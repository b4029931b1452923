/*
 * Ties a simulated Win32 machine serving one device to an object's lifetime, resetting process
 * state again on destruction.
 */
#include "tests/harness/served_machine.h"

#include <utility>

#include "tests/harness/process_state.h"
#include "transport/overlapped_operation.h"

namespace vesk::test {

ServedMachine::ResetFirst::ResetFirst() {
  ResetProcessState();
}

// Members initialise in declaration order, so device_ must precede served_; the parameter is
// already moved from.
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

// The count outlives this object, so the starting value is subtracted: 3 before and 5 now gives 2.
uint32_t ServedMachine::ParkedSinceMade() const {
  return OverlappedOperation::ParkedCount() - parkedBefore_;
}

}  // namespace vesk::test
