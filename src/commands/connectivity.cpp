#include "host_commands.h"

namespace vesk {

// Placeholder: this family's commands are still to come.
VESKCommand* CreateConnectivityCommand(Row, VESK*) {
  return nullptr;
}

}  // namespace vesk
