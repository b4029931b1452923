// The configuration actions: start configuration, unprovision, partial unprovision. Their
// replies carry the firmware's status and nothing else.

#include "commands/host_commands.h"
#include "framework/query_shapes.h"
#include "protocol/status.h"

namespace vesk {
namespace {

// Adds only its row; the request and the handling of the reply come from the base class.
class StartConfiguration : public StatusOnlyCommand {
 public:
  explicit StartConfiguration(VESK* t) : StatusOnlyCommand(t, Row::StartConfiguration) {}
};

class Unprovision : public StatusOnlyCommand {
 public:
  explicit Unprovision(VESK* t) : StatusOnlyCommand(t, Row::Unprovision) {}

  uint32_t Execute(const uint8_t* parameter, uint32_t parameterSize) override {
    uint8_t value[4] = {};
    return RunWithParameter(parameter, parameterSize, value, sizeof(value));
  }
};

class PartialUnprovision : public StatusOnlyCommand {
 public:
  explicit PartialUnprovision(VESK* t) : StatusOnlyCommand(t, Row::PartialUnprovision) {}
};

const CommandMaker kMakers[] = {
    {Row::StartConfiguration, Make<StartConfiguration>},
    {Row::Unprovision, Make<Unprovision>},
    {Row::PartialUnprovision, Make<PartialUnprovision>},
};

}  // namespace

// The classes and the table are private to this file; this object is what makes them reachable.
const CommandFamily kConfigurationActionCommands = Family(kMakers);

}  // namespace vesk
