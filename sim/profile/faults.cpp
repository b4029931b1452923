#include "sim/profile/faults.h"

namespace vesk::sim {

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kTimeout:
      return "timeout";
    case Fault::kEmptyRead:
      return "empty_read";
    case Fault::kReadError:
      return "read_error";
    case Fault::kWriteTimeout:
      return "write_timeout";
    case Fault::kWriteError:
      return "write_error";
    case Fault::kShortWrite:
      return "short_write";
    case Fault::kNone:
      break;
  }
  return "";
}

bool FaultFromName(const std::string& name, Fault* fault) {
  const Fault all[] = {Fault::kTimeout,      Fault::kEmptyRead,  Fault::kReadError,
                       Fault::kWriteTimeout, Fault::kWriteError, Fault::kShortWrite};
  for (Fault f : all) {
    if (name == FaultName(f)) {
      *fault = f;
      return true;
    }
  }
  return false;
}

}  // namespace vesk::sim
