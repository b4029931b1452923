#include "tests/support/machine.h"

#include <gtest/gtest.h>

namespace vesk::test {

void Machine::ExpectSettled(size_t openDevices) const {
  EXPECT_EQ(standIn.OpenHandles(), openDevices);
  EXPECT_EQ(standIn.LiveAllocations(), 0u);
  EXPECT_EQ(standIn.RunningOperations(), 0u);
  EXPECT_EQ(standIn.AbandonedOperations(), 0u);
  EXPECT_EQ(standIn.BlockingWaits(), 0u);
}

}  // namespace vesk::test
