#include "fuzz/support/scripted_device.h"

#include <cstring>
#include <string>

#include "fuzz/support/check.h"
#include "protocol/client_guids.h"
#include "protocol/wire.h"
#include "sim/profile/builtin_profiles.h"
#include "sim/profile/profile_device.h"

namespace vesk::fuzz {

namespace {

// 0 for the host-interface client, 1 for the firmware-update client, -1 for any other.
int ClientIndex(const uint8_t* guid) {
  if (guid == nullptr) return -1;
  if (std::memcmp(guid, kXoltClientGuid.bytes, 16) == 0) return 0;
  if (std::memcmp(guid, kFirmwareUpdateClientGuid.bytes, 16) == 0) return 1;
  return -1;
}

sim::Profile ParseDefault() {
  for (const sim::BuiltinProfile& p : sim::BuiltinProfiles()) {
    if (std::strcmp(p.name, "default") != 0) continue;
    sim::Profile profile;
    std::string error;
    VESK_FUZZ_REQUIRE(sim::ParseProfile(p.text, "builtin:default", &profile, &error), error);
    return profile;
  }
  Violated(__FILE__, __LINE__, "no built-in default profile");
}

}  // namespace

const sim::Profile& DefaultProfile() {
  // Built on the first call and deliberately not deleted, so the reference stays valid even while
  // other statics are destroyed at exit.
  static const sim::Profile& profile = *new sim::Profile(ParseDefault());
  return profile;
}

// The faults are read from script_, not from the moved-from parameter; this relies on script_
// being declared before faults_.
ScriptedDevice::ScriptedDevice(DeviceScript script)
    : script_(std::move(script)),
      firmware_(std::make_shared<sim::ProfileDevice>(DefaultProfile())),
      faults_(script_.faults) {}

sim::Bytes ScriptedDevice::DriverVersionReply() const {
  return script_.driverVersionGiven ? script_.driverVersion : firmware_->DriverVersionReply();
}

sim::Bytes ScriptedDevice::ConnectReply(const uint8_t* guid) {
  const int client = ClientIndex(guid);
  sim::Bytes reply = client >= 0 && script_.connectGiven[client] ? script_.connect[client]
                                                                 : firmware_->ConnectReply(guid);
  // A reply under four bytes has no whole length to load, so an earlier claim stays in force.
  if (client >= 0 && reply.size() >= 4) {
    claimed_[client] = true;
    claim_[client] = LoadU32(reply.data());
  }
  return reply;
}

sim::Exchange ScriptedDevice::Transfer(const uint8_t* guid, const uint8_t* request,
                                       uint32_t length) {
  const int client = ClientIndex(guid);
  if (client >= 0 && claimed_[client] && length > claim_[client]) {
    return sim::Exchange{sim::MessageEnd::kWriteError, {}};
  }
  if (script_.answers.empty() || (picker_ && !picker_(guid, request, length))) {
    return firmware_->Transfer(guid, request, length);
  }
  sim::Exchange answer = std::move(script_.answers.front());
  script_.answers.pop_front();
  if (answer.outcome == sim::MessageEnd::kReply && answer.reply.empty()) {
    return firmware_->Transfer(guid, request, length);
  }
  return answer;
}

}  // namespace vesk::fuzz
