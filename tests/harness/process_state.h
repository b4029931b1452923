// What a test process shares between tests, as a host process does: the library's registry
// and clients, and the firmware version detected once. ctest runs every test in a process
// of its own; within one test, each case that goes through the exports starts from this.
#pragma once

namespace vesk::test {

// Releases the registry and both clients, and forgets the detected version.
void ResetProcessState();

}  // namespace vesk::test
