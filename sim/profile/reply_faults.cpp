#include "sim/profile/reply_faults.h"

namespace vesk::sim {

namespace {

const struct {
  Outcome outcome;
  const char* name;
} kFaults[] = {
    {Outcome::kReadTimeout, "timeout"},    {Outcome::kReadEmpty, "empty_read"},
    {Outcome::kReadError, "read_error"},   {Outcome::kWriteTimeout, "write_timeout"},
    {Outcome::kWriteError, "write_error"}, {Outcome::kWriteShort, "short_write"},
};

}  // namespace

const char* FaultName(Outcome outcome) {
  for (const auto& f : kFaults) {
    if (f.outcome == outcome) return f.name;
  }
  return "";
}

bool FaultFromName(const std::string& name, Outcome* outcome) {
  for (const auto& f : kFaults) {
    if (name == f.name) {
      *outcome = f.outcome;
      return true;
    }
  }
  return false;
}

std::string FaultNames() {
  std::string names;
  for (const auto& f : kFaults) {
    if (!names.empty()) names += ", ";
    names += f.name;
  }
  return names;
}

}  // namespace vesk::sim
