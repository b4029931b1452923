/*
 * Compares the machine's counters with zero and aborts at the first that differs, so it belongs
 * after the library's shutdown.
 */
#include "fuzz/support/machine.h"

#include <string>

#include "fuzz/support/check.h"

namespace vesk::fuzz {

void RequireNothingHeld(const ServedMachine& served) {
  const win32::SimWin32& machine = served.machine();
  // The order decides what a run with several leftovers reports: with one open handle and one
  // running operation, only the handle is named.
  VESK_FUZZ_REQUIRE(machine.OpenHandles() == 0,
                    std::to_string(machine.OpenHandles()) + " handles left open");
  VESK_FUZZ_REQUIRE(machine.LiveAllocations() == 0,
                    std::to_string(machine.LiveAllocations()) + " system allocations left");
  VESK_FUZZ_REQUIRE(machine.RunningOperations() == 0,
                    std::to_string(machine.RunningOperations()) + " operations still running");
  VESK_FUZZ_REQUIRE(machine.AbandonedOperations() == 0, "an operation was abandoned");
  VESK_FUZZ_REQUIRE(machine.BlockingWaits() == 0, "a wait would have blocked for ever");
  VESK_FUZZ_REQUIRE(served.ParkedSinceMade() == 0, "an operation's memory was parked");
}

}  // namespace vesk::fuzz
