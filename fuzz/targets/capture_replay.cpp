// veskctl's capture and its replay: a session runs on a scripted device (replies and faults
// of the input, the firmware's own answers elsewhere) while the capture records it, with or
// without its secrets; the profile the capture writes must load, and the same session run on
// it must give every status and every text that the original gave (and, when the capture
// kept the secrets, every stored response).
#include <VeskCommands.h>

#include <memory>
#include <string>
#include <vector>

#include "fuzz/support/check.h"
#include "fuzz/support/inputs.h"
#include "fuzz/support/invoke.h"
#include "fuzz/support/machine.h"
#include "fuzz/support/scripted_device.h"
#include "protocol/catalogue.h"
#include "protocol/wire.h"
#include "sim/profile/load.h"
#include "sim/text/hex.h"
#include "tools/veskctl/capture.h"
#include "tools/veskctl/secrets.h"

namespace vesk::fuzz {
namespace {

struct Result {
  uint32_t status;
  std::string text;
  Bytes raw;  // the stored response, when the capture keeps secrets
};

// veskctl raw: the reply as it dumps it, its secrets shown as "**" (the capture masked them).
Result RawExchange(const Bytes& request) {
  Bytes reply(64 * 1024, 0);
  uint32_t received = 0;
  const uint8_t none = 0;
  const uint32_t status = VeskCommandInvokeBuffer(
      request.empty() ? &none : request.data(), static_cast<uint32_t>(request.size()), reply.data(),
      static_cast<uint32_t>(reply.size()), &received);
  if (status != VESK_STATUS_SUCCESS) return {status, "", {}};
  std::vector<bool> hidden(received, false);
  for (const veskctl::SecretSpan& span : veskctl::SecretSpansInReply(reply.data(), received)) {
    for (uint32_t i = 0; i < span.length; ++i) hidden[span.offset + i] = true;
  }
  return {status, sim::FormatHex(reply.data(), received, " ", 16, hidden), {}};
}

std::vector<Result> RunSession(const CaptureInput& input, bool keepSecrets) {
  std::vector<Result> results;
  results.push_back({VeskCommandInit(), "", {}});
  for (const CaptureInput::Command& c : input.commands) {
    if (c.row >= CaptureInput::kRaw) {
      results.push_back(RawExchange(c.parameter));
      continue;
    }
    const CatalogueEntry& row = kCatalogue[c.row % kCatalogueSize];
    const Invoked invoked = Invoke(row.code, kLargeText, c.withParameter, c.parameter);
    results.push_back(
        {invoked.status, invoked.text, keepSecrets ? StoredOf(row.code).raw : Bytes()});
  }
  VeskCommandDeInit();
  return results;
}

std::string Describe(const std::vector<Result>& results) {
  std::string s;
  for (const Result& r : results) {
    s += "[" + std::to_string(r.status) + "] " + r.text + "\n";
    if (!r.raw.empty()) s += "stored " + sim::FormatHex(r.raw, " ") + "\n";
  }
  return s;
}

}  // namespace
}  // namespace vesk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesk;
  using namespace vesk::fuzz;
  InputReader in(data, size);
  const CaptureInput input = CaptureInput::Read(in);
  const bool keepSecrets = (input.flags & CaptureInput::kKeepSecrets) != 0;

  DeviceScript script;
  for (int client = 0; client < 2; ++client) {
    if (input.claim[client] == 0) continue;
    script.connectGiven[client] = true;
    script.connect[client] = Bytes(5, 0);
    StoreU32(script.connect[client].data(), input.claim[client]);
  }
  for (const ScriptedAnswer& a : input.answers) script.answers.push_back(a.ToExchange());

  std::vector<Result> original;
  std::string profile;
  {
    ServedMachine machine(std::make_shared<ScriptedDevice>(std::move(script)));
    veskctl::CaptureSession capture(keepSecrets);
    original = RunSession(input, keepSecrets);
    // veskctl writes no capture it could not record whole.
    if (capture.log().incomplete()) return 0;
    profile = capture.ProfileText();
  }

  std::string error;
  std::shared_ptr<sim::Device> replayed = sim::LoadProfileText(profile, "capture", &error);
  VESK_FUZZ_REQUIRE(replayed != nullptr, "the capture does not load: " + error + "\n" + profile);
  ServedMachine machine(replayed);
  const std::vector<Result> replay = RunSession(input, keepSecrets);
  const std::string was = Describe(original);
  const std::string is = Describe(replay);
  VESK_FUZZ_REQUIRE(was == is, "the replay differs.\noriginal:\n" + was + "replay:\n" + is +
                                   "capture:\n" + profile);
  ResetProcessState();
  RequireNothingHeld(machine);
  return 0;
}
