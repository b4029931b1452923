// The configuration actions: start configuration, unprovision, partial unprovision. Their
// replies carry the firmware's status and nothing else.
#include <new>

#include "commands/host_commands.h"
#include "framework/orvhi_command.h"
#include "protocol/status.h"

namespace vesk {
namespace {

class ConfigurationAction : public ORVHICommand {
 public:
  ConfigurationAction(VESK* t, Row row) : ORVHICommand(t, row) {}

  uint32_t Execute(const uint8_t*, uint32_t) override { return RunRequest(nullptr); }

  uint32_t CheckResponse(uint8_t* response, uint32_t capacity, uint32_t* received) override {
    return CheckFixedSize(response, capacity, received);
  }

  uint32_t FormatResponse() override {
    FormatStatus();
    return kStatusSuccess;
  }
};

class StartConfiguration : public ConfigurationAction {
 public:
  explicit StartConfiguration(VESK* t) : ConfigurationAction(t, Row::StartConfiguration) {}
};

class Unprovision : public ConfigurationAction {
 public:
  explicit Unprovision(VESK* t) : ConfigurationAction(t, Row::Unprovision) {}

  uint32_t Execute(const uint8_t* parameter, uint32_t parameterSize) override {
    uint8_t value[4] = {};
    if (parameter != nullptr) {
      if (parameterSize != sizeof(value)) return kStatusBadArgument;
      WireWriter(value, sizeof(value)).Bytes(0, parameter, sizeof(value));
    }
    return RunRequest(value);
  }
};

class PartialUnprovision : public ConfigurationAction {
 public:
  explicit PartialUnprovision(VESK* t) : ConfigurationAction(t, Row::PartialUnprovision) {}
};

}  // namespace

VESKCommand* CreateConfigurationActionCommand(Row row, VESK* transport) {
  switch (row) {
    case Row::StartConfiguration:
      return new (std::nothrow) StartConfiguration(transport);
    case Row::Unprovision:
      return new (std::nothrow) Unprovision(transport);
    case Row::PartialUnprovision:
      return new (std::nothrow) PartialUnprovision(transport);
    default:
      return nullptr;
  }
}

}  // namespace vesk
