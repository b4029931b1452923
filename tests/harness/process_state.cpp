/*
 * Resets through the public DeInit export, ignoring its status, then clears the version.
 */
#include "tests/harness/process_state.h"

#include <VeskCommands.h>

#include "startup/version_detection.h"

namespace vesk::test {

void ResetProcessState() {
  VeskCommandDeInit();
  ForgetDetectedVersion();
}

}  // namespace vesk::test
