// What a user types into veskctl, and the texts it reads back: hex parameters (in the
// command line's syntax and the profile's), command codes, command names, raw requests (sent
// to the default firmware, and the reply dumped with its secrets masked), and result texts.
// A refusal leaves the output alone and says why in one line; what is accepted reads back to
// itself: hex to the same bytes, a code to the same number, a name to the same command, a
// rendered result to the same text.
#include <VeskCommands.h>

#include <memory>
#include <string>
#include <vector>

#include "fuzz/support/check.h"
#include "fuzz/support/inputs.h"
#include "fuzz/support/machine.h"
#include "fuzz/support/scripted_device.h"
#include "protocol/catalogue.h"
#include "sim/profile/profile_device.h"
#include "sim/text/hex.h"
#include "tests/support/statuses.h"
#include "tools/veskctl/cli.h"
#include "tools/veskctl/command_names.h"
#include "tools/veskctl/result_tree.h"
#include "tools/veskctl/secrets.h"

namespace vesk::fuzz {
namespace {

void RequireOneLine(const std::string& message) {
  VESK_FUZZ_REQUIRE(!message.empty(), "a refusal without a reason");
  for (const char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    VESK_FUZZ_REQUIRE(byte >= 0x20 && byte != 0x7F, "a control character in: " + message);
  }
}

void HexParameter(const std::string& text) {
  for (const sim::HexSyntax syntax : {sim::HexSyntax::kCommandLine, sim::HexSyntax::kProfile}) {
    const Bytes untouched = {0xEE};
    Bytes out = untouched;
    std::string error;
    if (!sim::ParseHex(text, syntax, &out, &error)) {
      VESK_FUZZ_REQUIRE(out == untouched, "a refused hex text changed the output");
      RequireOneLine(error);
      continue;
    }
    VESK_FUZZ_REQUIRE(syntax == sim::HexSyntax::kProfile || !out.empty(), "no bytes accepted");
    Bytes again;
    VESK_FUZZ_REQUIRE(
        sim::ParseHex(sim::FormatHex(out, " "), syntax, &again, &error) && again == out,
        "hex does not read back to its bytes: " + text);
  }
}

void Code(const std::string& text) {
  uint32_t code = 0;
  if (!sim::ParseCode(text, &code)) return;
  uint32_t again = ~code;
  VESK_FUZZ_REQUIRE(sim::ParseCode(sim::CodeText(code), &again) && again == code, "hex code");
  again = ~code;
  VESK_FUZZ_REQUIRE(sim::ParseCode(std::to_string(code), &again) && again == code, "decimal code");
}

void CommandName(const std::string& text) {
  const CatalogueEntry* entry = veskctl::ResolveCommand(text);
  if (entry == nullptr) return;
  VESK_FUZZ_REQUIRE(veskctl::ResolveCommand(entry->name) == entry, "its own name");
  VESK_FUZZ_REQUIRE(veskctl::ResolveCommand(veskctl::TrimTrailingBlanks(entry->name)) == entry,
                    "its name without trailing blanks");
  VESK_FUZZ_REQUIRE(veskctl::ResolveCommand(sim::CodeText(entry->code)) == entry, "its code");
  uint32_t code = 0;
  if (sim::ParseCode(text, &code)) {
    VESK_FUZZ_REQUIRE(code == entry->code, "a code resolves to another command");
    return;
  }
  // A name differs from the command's only in case and trailing blanks.
  const std::string a = veskctl::TrimTrailingBlanks(text);
  const std::string b = veskctl::TrimTrailingBlanks(entry->name);
  VESK_FUZZ_REQUIRE(a.size() == b.size(), "'" + text + "' resolves to " + entry->name);
  for (size_t i = 0; i < a.size(); ++i) {
    const bool same = a[i] == b[i] || (a[i] ^ 0x20) == b[i];
    VESK_FUZZ_REQUIRE(same, "'" + text + "' resolves to " + entry->name);
  }
}

// veskctl raw: the request as typed, sent to the default firmware; the dump hides exactly
// the secret spans, which lie inside the reply, and masking keeps the reply's length.
void RawRequest(const std::string& text) {
  Bytes request;
  std::string error;
  if (!sim::ParseHex(text, sim::HexSyntax::kCommandLine, &request, &error)) {
    RequireOneLine(error);
    return;
  }
  ServedMachine machine(std::make_shared<sim::ProfileDevice>(DefaultProfile()));
  VESK_FUZZ_REQUIRE(VeskCommandInit() == VESK_STATUS_SUCCESS, "Init");
  std::vector<uint8_t> reply(64 * 1024, 0);
  uint32_t received = 0;
  const uint32_t status =
      VeskCommandInvokeBuffer(request.data(), static_cast<uint32_t>(request.size()), reply.data(),
                              static_cast<uint32_t>(reply.size()), &received);
  VESK_FUZZ_REQUIRE(test::IsOneOf(status, {VESK_STATUS_SUCCESS, VESK_STATUS_BAD_ARGUMENT,
                                           VESK_STATUS_EXCHANGE_FAILED}),
                    "raw status " + std::to_string(status));
  if (status == VESK_STATUS_SUCCESS) {
    std::vector<bool> hidden(received, false);
    for (const veskctl::SecretSpan& span : veskctl::SecretSpansInReply(reply.data(), received)) {
      VESK_FUZZ_REQUIRE(span.length != 0 && span.offset + span.length <= received,
                        "a secret span outside the reply");
      for (uint32_t i = 0; i < span.length; ++i) hidden[span.offset + i] = true;
    }
    Bytes masked(reply.begin(), reply.begin() + received);
    veskctl::MaskSecretInReply(&masked);
    VESK_FUZZ_REQUIRE(masked.size() == received, "masking changed the reply's length");
    for (uint32_t i = 0; i < received; ++i) {
      VESK_FUZZ_REQUIRE(masked[i] == reply[i] || hidden[i], "masking changed a byte it shows");
    }
    const std::string dump = sim::FormatHex(reply.data(), received, " ", 16, hidden);
    size_t stars = 0;
    for (size_t at = dump.find("**"); at != std::string::npos; at = dump.find("**", at + 2))
      ++stars;
    size_t count = 0;
    for (const bool h : hidden) count += h ? 1 : 0;
    VESK_FUZZ_REQUIRE(stars == count, "the dump hides other bytes than the secrets");
  }
  ResetProcessState();
  RequireNothingHeld(machine);
}

// The lines a tree renders: one for each leaf and each named heading.
size_t LinesOf(const std::vector<veskctl::ResultNode>& nodes) {
  size_t n = 0;
  for (const veskctl::ResultNode& node : nodes) {
    n += node.children.empty() || !node.name.empty() ? 1 : 0;
    n += LinesOf(node.children);
  }
  return n;
}

// veskctl shows its own rendering (and JSON) only of a text it reads back exactly; such a
// text is one node per line.
void ResultText(const std::string& text) {
  const std::vector<veskctl::ResultNode> nodes = veskctl::ParseResultText(text);
  veskctl::ResultToJson(nodes).dump(-1, ' ', false,
                                    nlohmann::ordered_json::error_handler_t::replace);
  if (veskctl::RenderResultText(nodes) != text) return;
  size_t lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  VESK_FUZZ_REQUIRE(LinesOf(nodes) == lines, "lines and nodes differ: " + text);
}

}  // namespace
}  // namespace vesk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vesk::fuzz;
  InputReader in(data, size);
  const VeskctlTextInput input = VeskctlTextInput::Read(in);
  const std::string text(input.text.begin(), input.text.end());
  switch (input.kind % VeskctlTextInput::kKinds) {
    case VeskctlTextInput::kHexParameter:
      HexParameter(text);
      break;
    case VeskctlTextInput::kCode:
      Code(text);
      break;
    case VeskctlTextInput::kCommandName:
      CommandName(text);
      break;
    case VeskctlTextInput::kRawRequest:
      RawRequest(text);
      break;
    default:
      ResultText(text);
      break;
  }
  return 0;
}
