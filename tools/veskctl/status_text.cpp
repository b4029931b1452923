#include "tools/veskctl/status_text.h"

#include <VeskCommands.h>

namespace veskctl {

std::string StatusName(uint32_t status) {
  switch (status) {
#define VESKCTL_STATUS_CASE(Name, Words) \
  case VESK_STATUS_##Name:               \
    return Words;
    VESKCTL_STATUS_WORDS(VESKCTL_STATUS_CASE)
#undef VESKCTL_STATUS_CASE
    default:
      return "unknown status";
  }
}

std::string StatusText(uint32_t status) {
  return "status " + std::to_string(status) + " (" + StatusName(status) + ")";
}

std::string TypeText(uint32_t type) {
  std::string text = (type & VESK_TYPE_CHANGES_CONFIGURATION) ? "action" : "query";
  if (type & VESK_TYPE_TAKES_PARAMETER) text += ", takes a parameter";
  return text;
}

}  // namespace veskctl
