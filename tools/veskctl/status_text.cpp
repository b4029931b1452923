#include "tools/veskctl/status_text.h"

#include <VeskCommands.h>

namespace veskctl {

std::string StatusName(uint32_t status) {
  switch (status) {
    case VESK_STATUS_SUCCESS:
      return "success";
    case VESK_STATUS_FAILURE:
      return "failure";
    case VESK_STATUS_NOTHING:
      return "nothing to work on";
    case VESK_STATUS_NOT_CONNECTED:
      return "not connected";
    case VESK_STATUS_MALFORMED:
      return "malformed response";
    case VESK_STATUS_BAD_ARGUMENT:
      return "unknown command code or bad argument";
    case VESK_STATUS_NOT_SUPPORTED:
      return "not supported by this firmware version";
    case VESK_STATUS_EXCHANGE_FAILED:
      return "the exchange with the firmware failed";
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
