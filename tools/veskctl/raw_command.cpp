// veskctl raw: one whole message, the reply in hex.
#include <VeskCommands.h>

#include "protocol/host_interface.h"
#include "protocol/wire.h"
#include "sim/text/hex.h"
#include "tools/veskctl/raw_command.h"
#include "tools/veskctl/secrets.h"
#include "tools/veskctl/status_text.h"
#include "tools/veskctl/subcommand.h"

namespace veskctl {

namespace {

// Larger than any client's maximum message length, so a raw reply never fails for room.
constexpr uint32_t kRawReplyCapacity = 64 * 1024;

}  // namespace

CLI::App* DefineRaw(CLI::App& app, Options* options) {
  RawOptions* o = &options->raw;
  CLI::App* raw = app.add_subcommand("raw", "Send one raw message and print the reply in hex");
  raw->add_option("message", o->hex, "The whole message in hex, header included")
      ->required()
      ->type_name("HEX");
  raw->add_flag("--yes", o->yes, "Confirm a message that changes the firmware's configuration");
  raw->footer(SubcommandFooter("raw"));
  return raw;
}

int CheckRaw(Context& c) {
  std::string error;
  if (!vesk::sim::ParseHex(c.options.raw.hex, vesk::sim::HexSyntax::kCommandLine, &c.message,
                           &error)) {
    return c.Fail(kExitUsage, "bad message: " + error);
  }
  if (c.message.size() >= vesk::kCodeOffset + 4) {
    const vesk::CatalogueEntry* sent =
        vesk::FindCatalogueEntry(vesk::LoadU32(c.message.data() + vesk::kCodeOffset));
    if (sent != nullptr && (sent->type & VESK_TYPE_CHANGES_CONFIGURATION) && !c.options.raw.yes) {
      return c.Fail(kExitUsage, ActionRefusal(sent->name));
    }
  }
  return kExitSuccess;
}

int Raw(Context& c) {
  const Bytes& request = c.message;
  std::vector<uint8_t> reply(kRawReplyCapacity, 0);
  uint32_t received = 0;
  RawExchange raw;
  raw.request = request;
  raw.status = VeskCommandInvokeBuffer(request.data(), static_cast<uint32_t>(request.size()),
                                       reply.data(), kRawReplyCapacity, &received);
  const uint32_t shown =
      raw.status == VESK_STATUS_SUCCESS && received <= kRawReplyCapacity ? received : 0;
  raw.reply.assign(reply.begin(), reply.begin() + shown);

  if (!c.options.showSecrets) {
    for (const SecretSpan& span : SecretSpansInReply(raw.reply.data(), shown)) {
      raw.hidden.resize(shown, false);
      for (uint32_t i = 0; i < span.length; ++i) raw.hidden[span.offset + i] = true;
      raw.masked.push_back({span.offset, span.length});
      c.console.Message(std::string("the reply holds ") + span.what + ": bytes " +
                        std::to_string(span.offset) + " to " +
                        std::to_string(span.offset + span.length - 1) +
                        " are shown as ** (--show-secrets shows them)");
    }
  }
  if (shown >= vesk::kStatusOffset + 4 && request.size() >= vesk::kCodeOffset + 4 &&
      vesk::LoadU32(raw.reply.data() + vesk::kCodeOffset) ==
          (vesk::LoadU32(request.data() + vesk::kCodeOffset) | vesk::kResponseCodeBit)) {
    raw.hasFirmwareStatus = true;
    raw.firmwareStatus = vesk::LoadU32(raw.reply.data() + vesk::kStatusOffset);
  }
  c.out.Raw(raw);
  if (raw.status == VESK_STATUS_SUCCESS) return kExitSuccess;
  return c.Fail(kExitCommandFailed, "the raw exchange failed: " + StatusText(raw.status));
}

}  // namespace veskctl
