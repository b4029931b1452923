// The profile parser (VESK_DEVICE_PROFILE), the whole input being the profile's text. A
// refusal is one line that starts with the source's name; an accepted profile keeps the
// limits the encoders rely on, and its device serves a session through the exports: every
// status documented, nothing left on the machine, and, for a profile that scripts no
// faults, no reply the simulated firmware encodes is refused by the library.
#include <VeskCommands.h>

#include <memory>
#include <string>

#include "fuzz/support/check.h"
#include "fuzz/support/invoke.h"
#include "fuzz/support/machine.h"
#include "protocol/catalogue.h"
#include "sim/profile/profile.h"
#include "sim/profile/profile_device.h"

namespace vesk::fuzz {
namespace {

constexpr char kSource[] = "fuzz.json";
constexpr uint32_t kMaxClaim = 1u << 20;
// Room for the longest reply of any command.
constexpr uint32_t kRoomForEveryReply = 4096;

// Nothing in the profile makes the device path fail on purpose.
bool ScriptsNoFault(const sim::Profile& p) {
  if (!p.device.present || p.device.openFails || !p.device.win32Faults.empty() ||
      p.device.driverVersionReplyLength != 5) {
    return false;
  }
  for (const sim::ClientSpec& c : p.clients) {
    if (!c.replies.empty() || c.connectReplyLength != 5 || c.maxMessageLength < kRoomForEveryReply)
      return false;
  }
  return true;
}

void RequireOneLine(const std::string& error) {
  VESK_FUZZ_REQUIRE(error.rfind(std::string(kSource) + ":", 0) == 0,
                    "the error does not name its source: " + error);
  for (const char c : error) {
    const auto byte = static_cast<unsigned char>(c);
    VESK_FUZZ_REQUIRE(byte >= 0x20 && byte != 0x7F, "a control character in the error: " + error);
  }
  // Nor U+0080 to U+009F, U+2028 or U+2029, where some readers end a line too.
  for (size_t i = 0; i + 1 < error.size(); ++i) {
    const auto a = static_cast<unsigned char>(error[i]);
    const auto b = static_cast<unsigned char>(error[i + 1]);
    const bool c1 = a == 0xC2 && b >= 0x80 && b <= 0x9F;
    const bool separator = a == 0xE2 && b == 0x80 && i + 2 < error.size() &&
                           (static_cast<unsigned char>(error[i + 2]) & 0xFE) == 0xA8;
    VESK_FUZZ_REQUIRE(!c1 && !separator, "a line separator in the error: " + error);
  }
}

}  // namespace
}  // namespace vesk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesk;
  using namespace vesk::fuzz;
  const std::string text(reinterpret_cast<const char*>(data), size);
  sim::Profile profile;
  std::string error;
  if (!sim::ParseProfile(text, kSource, &profile, &error)) {
    RequireOneLine(error);
    return 0;
  }
  for (const sim::ClientSpec& c : profile.clients) {
    VESK_FUZZ_REQUIRE(c.maxMessageLength <= kMaxClaim, "a claim above 1 MiB was accepted");
  }
  const bool clean = ScriptsNoFault(profile);
  ServedMachine machine(std::make_shared<sim::ProfileDevice>(std::move(profile)));
  const uint32_t init = VeskCommandInit();
  VESK_FUZZ_REQUIRE(init == VESK_STATUS_SUCCESS || init == VESK_STATUS_FAILURE, "Init");
  for (const CatalogueEntry& row : kCatalogue) {
    const Invoked invoked = Invoke(row.code, kLargeText, false, {});
    VESK_FUZZ_REQUIRE(!clean || (invoked.status != VESK_STATUS_FAILURE &&
                                 invoked.status != VESK_STATUS_MALFORMED),
                      std::string(row.name) + ": the library refused the firmware's reply (" +
                          std::to_string(invoked.status) + ")");
  }
  ResetProcessState();
  RequireNothingHeld(machine);
  return 0;
}
