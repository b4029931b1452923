// The faults a reply rule can play instead of answering.
#pragma once

#include <string>

namespace vesk::sim {

enum class Fault {
  kNone,
  kTimeout,       // the read never completes
  kEmptyRead,     // the read completes with 0 bytes
  kReadError,     // the read cannot be started
  kWriteTimeout,  // the write never completes
  kWriteError,    // the write cannot be started
  kShortWrite,    // one byte fewer is written
};

// The profile's name of a fault ("timeout", "empty_read", ...); "" for kNone.
const char* FaultName(Fault fault);
// False for a name that is no fault.
bool FaultFromName(const std::string& name, Fault* fault);

}  // namespace vesk::sim
