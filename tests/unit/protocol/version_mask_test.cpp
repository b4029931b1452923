/*
 * Checks which bit each firmware version gets: 2.0 has bit 0, 5.0 has bit 20, and 7.2, one past
 * bit 31, comes round to bit 0 again.
 */
#include <gtest/gtest.h>

#include "protocol/version_mask.h"

namespace vesk {
namespace {

TEST(VersionMask, BitAssignment) {
  struct Case {
    uint8_t major, minor;
    uint32_t mask;
  };
  const Case cases[] = {{2, 0, 1u},        {2, 9, 1u << 9},  {3, 0, 1u << 10}, {4, 4, 1u << 19},
                        {5, 0, 1u << 20},  {6, 0, 1u << 25}, {7, 1, 1u << 31}, {7, 2, 1u},
                        {2, 10, 1u << 10}, {8, 0, 0},        {1, 0, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(VersionToMask(k.major, k.minor), k.mask) << int(k.major) << "." << int(k.minor);
  }
}

}  // namespace
}  // namespace vesk
