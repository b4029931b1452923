// The firmware-update client's commands. Its messages carry no host-interface header.
#pragma once

#include <cstdint>

#include "framework/vesk_command.h"
#include "protocol/catalogue.h"

namespace vesk {

class FWUCommand : public VESKCommand {
 public:
  // The code becomes an identifier in 0x10000000-0x1FFFFFFF, apart from every
  // host-interface code; it is never sent.
  FWUCommand(VESK* transport, const char* name, uint32_t code, uint32_t versionMask,
             uint32_t platformMask, uint32_t type);
};

// The firmware, code and component versions. Every reply layout is normalised into the
// 52-byte version record before it is stored.
class FwuGetVersion : public FWUCommand {
 public:
  static constexpr uint32_t kRecordSize = 52;

  explicit FwuGetVersion(VESK* transport);
  uint32_t Execute(const uint8_t* parameter, uint32_t parameterSize) override;
  uint32_t CheckResponse(uint8_t* response, uint32_t capacity, uint32_t* received) override;
  uint32_t FormatResponse() override;

 private:
  FwuGetVersion(VESK* transport, const CatalogueEntry& row);
};

// The firmware-update module's command list: one FwuGetVersion on the client. Null (and
// *count 0) when memory runs out.
VESKCommand** CreateFirmwareUpdateCommands(VESK* client, uint32_t* count);

}  // namespace vesk
