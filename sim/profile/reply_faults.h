// The profile's names of the faults a reply rule can play instead of answering: every
// outcome but a reply.
#pragma once

#include <string>

#include "sim/device.h"

namespace vesk::sim {

// "timeout", "empty_read", "read_error", "write_timeout", "write_error", "short_write";
// "" for a reply, which is no fault.
const char* FaultName(MessageEnd end);
// False for a name that is no fault.
bool FaultFromName(const std::string& name, MessageEnd* end);
// The names, comma-separated, for a message that lists them: all, or those of the faults
// that carry the firmware's answer.
std::string FaultNames(bool carryingAnswerOnly = false);

}  // namespace vesk::sim
