// Placeholder until the device client lands: no platform transport, no system texts.
#include "client.h"

namespace vesk {
VESK* NewPlatformTransport(const ClientGuid&, bool) {
  return nullptr;
}
const char* SystemErrorText(int32_t) {
  return "";
}
}  // namespace vesk
