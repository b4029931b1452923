// The firmware-update client's version reply, in each of its three layouts (52, 48 and 47
// bytes): the whole input is the reply, given to version detection at Init, to
// FWU_GetVersion and to FwuGetVersionC. A reply is accepted exactly when it has one of the
// three lengths and its leading value is 1; each field then lands where its layout says,
// the detected version is the one it names, and a refusal leaves every buffer as it was.
#include <VeskCommands.h>

#include <cstring>
#include <memory>
#include <string>

#include "fuzz/support/check.h"
#include "fuzz/support/input.h"
#include "fuzz/support/invoke.h"
#include "fuzz/support/machine.h"
#include "fuzz/support/result_checks.h"
#include "fuzz/support/scripted_device.h"
#include "protocol/catalogue.h"
#include "protocol/client_guids.h"
#include "protocol/wire.h"
#include "startup/version_detection.h"

namespace vesk::fuzz {
namespace {

constexpr uint32_t kRecordSize = 52;

// Where a layout keeps the status, the code version and the update result; written here
// from the firmware's layouts, not taken from the library.
struct Layout {
  uint32_t size;
  uint32_t leadWidth;
  uint32_t status;
  uint32_t codeVersion;
  uint32_t lastUpdate;
};
const Layout kLayouts[] = {{52, 4, 4, 32, 24}, {48, 4, 4, 28, 20}, {47, 1, 1, 21, 39}};

const Layout* LayoutOf(const Bytes& reply) {
  for (const Layout& l : kLayouts) {
    if (reply.size() != l.size) continue;
    const uint32_t lead = l.leadWidth == 1 ? reply[0] : LoadU32(reply.data());
    return lead == 1 ? &l : nullptr;
  }
  return nullptr;
}

std::string Dotted(const uint8_t* p, uint32_t parts) {
  std::string text;
  for (uint32_t i = 0; i < parts; ++i) {
    if (i != 0) text += ".";
    text += std::to_string(LoadU16(p + 2 * i));
  }
  return text;
}

}  // namespace
}  // namespace vesk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesk;
  using namespace vesk::fuzz;
  const Bytes reply(data, data + size);
  const Layout* layout = LayoutOf(reply);
  const uint32_t code = CatalogueRow(Row::FwuGetVersion).code;

  DeviceScript script;
  // Detection at Init, the command, the single-command export.
  const sim::MessageEnd outcome =
      reply.empty() ? sim::MessageEnd::kReadEmpty : sim::MessageEnd::kReply;
  for (int i = 0; i < 3; ++i) script.answers.push_back(sim::Exchange{outcome, reply});
  auto device = std::make_shared<ScriptedDevice>(std::move(script));
  device->SetPicker([](const uint8_t* guid, const uint8_t*, uint32_t) {
    return std::memcmp(guid, kFirmwareUpdateClientGuid.bytes, 16) == 0;
  });
  ServedMachine machine(device);
  VESK_FUZZ_REQUIRE(VeskCommandInit() == VESK_STATUS_SUCCESS, "Init");

  // Detection takes the version this reply names, or else the code versions' (6.0.3 on the
  // default firmware).
  // Detection reads the 15 characters after "CodeVersion = ".
  std::string named;
  if (layout != nullptr && LoadU32(reply.data() + layout->status) == 0) {
    uint32_t mask = 0;
    ParseVersionText(Dotted(reply.data() + layout->codeVersion, 4).substr(0, 15), &mask, &named);
    if (mask == 0) named.clear();
  }
  const std::string detected = GetFirmwareVersionString();
  VESK_FUZZ_REQUIRE(detected == (named.empty() ? "6.0.3" : named),
                    "detected " + detected + " where the reply names " + named);

  const Invoked invoked = Invoke(code, kLargeText, false, {});
  VESK_FUZZ_REQUIRE((invoked.status == VESK_STATUS_SUCCESS) == (layout != nullptr),
                    "status " + std::to_string(invoked.status) + " for a reply of " +
                        std::to_string(size) + " bytes");
  if (layout != nullptr) {
    const Stored stored = StoredOf(code);
    VESK_FUZZ_REQUIRE(stored.raw.size() == kRecordSize, "the record is not 52 bytes");
    const uint32_t status = LoadU32(reply.data() + layout->status);
    VESK_FUZZ_REQUIRE(LoadU32(stored.raw.data() + 4) == status, "the status moved wrongly");
    VESK_FUZZ_REQUIRE(
        std::memcmp(stored.raw.data() + 32, reply.data() + layout->codeVersion, 16) == 0,
        "the versions moved wrongly");
    VESK_FUZZ_REQUIRE(
        std::memcmp(stored.raw.data() + 24, reply.data() + layout->lastUpdate, 4) == 0,
        "the update result moved wrongly");
    const std::string line =
        "\nCodeVersion = " + Dotted(reply.data() + layout->codeVersion, 4) + "\n";
    VESK_FUZZ_REQUIRE(status != 0 || invoked.text.find(line) != std::string::npos,
                      "no" + line + "in " + invoked.text);
    VESK_FUZZ_REQUIRE(
        status == 0 ||
            invoked.text == "Status = " + std::to_string(static_cast<int32_t>(status)) + "\n",
        "an error status shows more: " + invoked.text);
  }

  uint8_t record[kRecordSize];
  std::memset(record, 0x5A, sizeof record);
  const uint32_t single = FwuGetVersionC(record);
  VESK_FUZZ_REQUIRE(single == (layout != nullptr ? 0u : 1u),
                    "FwuGetVersionC gave " + std::to_string(single));
  VESK_FUZZ_REQUIRE(layout != nullptr || AllBytesAre(record, sizeof record, 0),
                    "a failed FwuGetVersionC left bytes in its buffer");
  ResetProcessState();
  RequireNothingHeld(machine);
  return 0;
}
