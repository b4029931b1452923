#include "protocol/version_mask.h"

namespace vesk {

uint32_t VersionToMask(uint8_t major, uint8_t minor) {
  // The first bit of each major version; the minor versions count on from there.
  static const struct {
    uint8_t major;
    uint32_t base;
  } kMajors[] = {{2, 0}, {3, 10}, {4, 15}, {5, 20}, {6, 25}, {7, 30}};
  for (const auto& m : kMajors) {
    if (m.major == major) return 1u << ((m.base + minor) % 32);
  }
  return 0;
}

}  // namespace vesk
