#include "sim/profile/reply_faults.h"

namespace vesk::sim {

namespace {

const struct {
  MessageEnd end;
  const char* name;
} kMessageEnds[] = {
#define VESK_MESSAGE_END_ROW(Name, FaultName, WrittenWhole, CarriesAnswer) \
  {MessageEnd::Name, FaultName},
    VESK_MESSAGE_ENDS(VESK_MESSAGE_END_ROW)
#undef VESK_MESSAGE_END_ROW
};

}  // namespace

const char* FaultName(MessageEnd end) {
  for (const auto& f : kMessageEnds) {
    if (f.end == end) return f.name;
  }
  return "";
}

bool FaultFromName(const std::string& name, MessageEnd* end) {
  if (name.empty()) return false;  // a reply is no fault
  for (const auto& f : kMessageEnds) {
    if (name == f.name) {
      *end = f.end;
      return true;
    }
  }
  return false;
}

std::string FaultNames(bool carryingAnswerOnly) {
  std::string names;
  for (const auto& f : kMessageEnds) {
    if (f.name[0] == '\0' || (carryingAnswerOnly && !CarriesAnswer(f.end))) continue;
    if (!names.empty()) names += ", ";
    names += f.name;
  }
  return names;
}

}  // namespace vesk::sim
