/*
 * Holds the detected version's text and turns a major and minor number into a one-bit mask.
 */
#include "version_detection.h"

#include "vesk_command.h"

namespace vesk {

std::string detectedVersionText;

void DetectFirmwareVersion() {}

// Version 3.1 gives bit 10 + 1, so 0x800; an unlisted major gives 0, which matches no mask.
uint32_t VersionToMask(uint8_t major, uint8_t minor) {
  uint32_t base = 0;
  switch (major) {
    case 2: base = 0; break;
    case 3: base = 10; break;
    case 4: base = 15; break;
    case 5: base = 20; break;
    case 6: base = 25; break;
    case 7: base = 30; break;
    default: return 0;
  }
  return 1u << ((base + minor) % 32);
}

uint32_t GetFirmwareVersionMask() { return detectedVersionMask; }
std::string GetFirmwareVersionString() { return detectedVersionText; }

}  // namespace vesk
