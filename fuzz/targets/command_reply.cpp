// The reply of every command: the first bytes choose the command, its parameter and the
// caller's buffer, the rest are the replies its messages get through the Win32 seam (the
// firmware answers everything else). Whatever the reply, the status is documented, a
// refusal leaves the caller's buffer and the stored response and text as they were, the text
// is its tree line for line, and veskctl reveals a secret into the secret's leaf alone.
#include <VeskCommands.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/support/check.h"
#include "fuzz/support/inputs.h"
#include "fuzz/support/invoke.h"
#include "fuzz/support/machine.h"
#include "fuzz/support/scripted_device.h"
#include "protocol/catalogue.h"
#include "protocol/client_guids.h"
#include "protocol/host_interface.h"
#include "protocol/wire.h"
#include "tools/veskctl/result_tree.h"
#include "tools/veskctl/secrets.h"
#include "tools/veskctl/wire_numbers.h"

namespace vesk::fuzz {
namespace {

// veskctl's JSON of the text is made, and the reveal changes the secret's leaf and nothing
// else; the text keeps its lines.
void RequireRevealInPlace(uint32_t code, const std::string& text) {
  std::vector<veskctl::ResultNode> tree = veskctl::ParseResultText(text);
  const std::vector<veskctl::ResultNode> before = tree;
  // veskctl's JSON of the same tree.
  veskctl::ResultToJsonWithNumbers(code, tree)
      .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  const Stored stored = StoredOf(code);
  if (!veskctl::RevealSecretInResult(code, stored.raw.data(),
                                     static_cast<uint32_t>(stored.raw.size()), &tree)) {
    return;
  }
  VESK_FUZZ_REQUIRE(tree.size() == before.size(), "the reveal changed the tree's shape");
  size_t changed = 0;
  for (size_t i = 0; i < tree.size(); ++i) {
    if (tree[i].value == before[i].value) continue;
    ++changed;
    VESK_FUZZ_REQUIRE(tree[i].name == veskctl::SecretLeafName(code) && tree[i].children.empty(),
                      "the reveal wrote into " + tree[i].name);
  }
  VESK_FUZZ_REQUIRE(changed <= 1, "the reveal changed several leaves");
  const std::string shown = veskctl::RenderResultText(tree);
  size_t lines = 0;
  for (const char c : shown) lines += c == '\n' ? 1 : 0;
  size_t linesBefore = 0;
  for (const char c : text) linesBefore += c == '\n' ? 1 : 0;
  VESK_FUZZ_REQUIRE(lines == linesBefore && shown.find('\r') == std::string::npos,
                    "the revealed secret broke a line: " + shown);
}

bool IsMessageOf(const CatalogueEntry& row, const uint8_t* guid, const uint8_t* request,
                 uint32_t length) {
  if (row.code == CatalogueRow(Row::FwuGetVersion).code) {
    return std::memcmp(guid, kFirmwareUpdateClientGuid.bytes, 16) == 0;
  }
  return std::memcmp(guid, kXoltClientGuid.bytes, 16) == 0 && length >= kHeaderSize &&
         LoadU32(request + kCodeOffset) == row.code;
}

}  // namespace
}  // namespace vesk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesk;
  using namespace vesk::fuzz;
  InputReader in(data, size);
  const CommandReplyInput input = CommandReplyInput::Read(in);
  const CatalogueEntry& row = kCatalogue[input.row % kCatalogueSize];
  const bool second = (input.flags & CommandReplyInput::kSecondReply) != 0;

  // No bytes make an empty read.
  const auto answer = [](const Bytes& reply) {
    return sim::Exchange{reply.empty() ? sim::MessageEnd::kReadEmpty : sim::MessageEnd::kReply,
                         reply};
  };
  DeviceScript script;
  script.answers.push_back(answer(input.reply));
  if (second) script.answers.push_back(answer(input.second));
  auto device = std::make_shared<ScriptedDevice>(std::move(script));
  bool armed = false;
  device->SetPicker([&](const uint8_t* guid, const uint8_t* request, uint32_t length) {
    return armed && IsMessageOf(row, guid, request, length);
  });
  ServedMachine machine(device);
  VESK_FUZZ_REQUIRE(VeskCommandInit() == VESK_STATUS_SUCCESS, "the default firmware initialises");
  armed = true;

  const bool withParameter = (input.flags & CommandReplyInput::kWithParameter) != 0;
  const uint32_t textSize =
      (input.flags & CommandReplyInput::kSmallBuffer) != 0 ? input.textSize + 1u : kLargeText;
  const Invoked first = Invoke(row.code, textSize, withParameter, input.parameter);
  if (first.status == VESK_STATUS_SUCCESS) RequireRevealInPlace(row.code, first.text);

  if (second) {
    // A large buffer: a 1 is then the command's own refusal, never a text that does not fit.
    const Stored before = StoredOf(row.code);
    const Invoked again = Invoke(row.code, kLargeText, withParameter, input.parameter);
    if (again.status != VESK_STATUS_SUCCESS) {
      VESK_FUZZ_REQUIRE(StoredOf(row.code) == before,
                        "refusal " + std::to_string(again.status) + " changed the stored response");
    } else {
      RequireRevealInPlace(row.code, again.text);
    }
  }
  const uint32_t stored = VeskCommandGetResponseBufferSize(row.code);
  VESK_FUZZ_REQUIRE(stored <= row.capacity, "more than the capacity was stored");
  ResetProcessState();
  RequireNothingHeld(machine);
  return 0;
}
