#include "transport/transport.h"

#include <cstdio>

#include "transport/platform_transport.h"

namespace vesk {

VESK::VESK(const ClientGuid& guid, bool isVerbose) : clientGuid(guid), verbose(isVerbose) {}

VESK::~VESK() = default;

void VESK::ReportError(const char* message, int32_t code) {
  if (!verbose) return;
  if (code != 0) {
    std::printf("VESK Error: %s (%d): %s\n", message, static_cast<int>(code),
                SystemErrorText(code));
  } else {
    std::printf("VESK Error: %s\n", message);
  }
  std::fflush(stdout);
}

}  // namespace vesk
