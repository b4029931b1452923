// The targets' device seam is the harness's: the library's whole device path on a device of
// the target's, the process state reset when the machine is made and when it goes, so that
// every input starts as a fresh process does.
#pragma once

#include "tests/harness/process_state.h"
#include "tests/harness/served_machine.h"

namespace vesk::fuzz {

using test::ResetProcessState;
using test::ServedMachine;

// Once the library has let go of everything (VeskCommandDeInit): no handle, allocation or
// operation is left on the machine, none was abandoned or waited for without end, and no
// operation's memory was parked.
void RequireNothingHeld(const ServedMachine& served);

}  // namespace vesk::fuzz
