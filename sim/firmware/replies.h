// The replies the firmware builds from its model: the host-interface (XOLT) client's and
// the firmware-update client's. The encoders follow the firmware's wire layouts field by
// field; they share nothing with the library's decoders, so each side checks the other.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "sim/device.h"
#include "sim/firmware/model.h"

namespace vesk::sim {

// What the firmware does with one request.
struct ModelAnswer {
  bool answered = false;  // false: the firmware stays silent and the read never completes
  Bytes reply;
  std::string reason;  // why it stayed silent, for the request log

  static ModelAnswer Silent(std::string why) { return ModelAnswer{false, {}, std::move(why)}; }
  static ModelAnswer With(Bytes bytes) { return ModelAnswer{true, std::move(bytes), {}}; }
};

// The status the model sets for a request it understands but cannot serve: an unknown
// certificate hash handle or state data identifier.
constexpr uint32_t kInvalidParameterStatus = 12;

// Answers one request to the host-interface client. Actions change the model.
ModelAnswer AnswerHostInterface(FirmwareModel& model, const uint8_t* request, uint32_t length);
// Answers one request to the firmware-update client.
ModelAnswer AnswerFirmwareUpdate(const FirmwareModel& model, const uint8_t* request,
                                 uint32_t length);

}  // namespace vesk::sim
