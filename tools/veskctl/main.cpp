// veskctl: the diagnostic tool over the library's exported functions.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <VeskCommands.h>

#include "protocol/catalogue.h"
#include "protocol/host_interface.h"
#include "protocol/wire.h"
#include "tools/veskctl/capture.h"
#include "tools/veskctl/device_choice.h"
#include "tools/veskctl/hex.h"
#include "tools/veskctl/result_tree.h"
#include "tools/veskctl/secrets.h"

namespace veskctl {
namespace {

using json = nlohmann::ordered_json;

constexpr int kExitSuccess = 0;
constexpr int kExitCommandFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoDevice = 3;

constexpr int kFormatVersion = 1;
// Result texts hold a few dozen lines at most; this leaves room for any of them.
constexpr uint32_t kTextBufferSize = 256 * 1024;
// Larger than any client's maximum message length, so a raw reply never fails for room.
constexpr uint32_t kRawReplyCapacity = 64 * 1024;
// Where the host-interface header carries the command code.
constexpr size_t kRawCodeOffset = vesk::kCodeOffset;

struct Options {
  std::string output = "normal";
  bool showSecrets = false;
  std::string capture;
  std::string profile;
  // run
  std::string target;
  std::string param;
  bool paramGiven = false;
  bool yes = false;
  // raw
  std::string rawHex;
};

bool Json(const Options& o) {
  return o.output == "json";
}

void Message(const std::string& text) {
  std::fprintf(stderr, "veskctl: %s\n", text.c_str());
}

void PrintJson(const json& document) {
  const std::string text = document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void PrintText(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string StatusName(uint32_t status) {
  switch (status) {
    case VESK_STATUS_SUCCESS:
      return "success";
    case VESK_STATUS_FAILURE:
      return "failure";
    case VESK_STATUS_NOTHING:
      return "nothing to work on";
    case VESK_STATUS_NOT_CONNECTED:
      return "not connected";
    case VESK_STATUS_MALFORMED:
      return "malformed response";
    case VESK_STATUS_BAD_ARGUMENT:
      return "unknown command code or bad argument";
    case VESK_STATUS_NOT_SUPPORTED:
      return "not supported by this firmware version";
    case VESK_STATUS_EXCHANGE_FAILED:
      return "the exchange with the firmware failed";
    default:
      return "unknown status";
  }
}

std::string StatusText(uint32_t status) {
  return "status " + std::to_string(status) + " (" + StatusName(status) + ")";
}

std::string TypeText(uint32_t type) {
  std::string text = (type & VESK_TYPE_CHANGES_CONFIGURATION) ? "action" : "query";
  if (type & VESK_TYPE_TAKES_PARAMETER) text += ", takes a parameter";
  return text;
}

std::string TrimTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Folded(const std::string& text) {
  std::string out = TrimTrailingBlanks(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A command by its name (any case, trailing blank optional) or its code.
const vesk::CatalogueEntry* ResolveCommand(const std::string& target) {
  uint32_t code = 0;
  if (ParseCode(target, &code)) return vesk::FindCatalogueEntry(code);
  const std::string wanted = Folded(target);
  for (const vesk::CatalogueEntry& entry : vesk::kCatalogue) {
    if (Folded(entry.name) == wanted) return &entry;
  }
  return nullptr;
}

std::string ActionRefusal(const std::string& name) {
  return TrimTrailingBlanks(name) +
         " changes the firmware's configuration; nothing was sent. Add --yes to run it.";
}

// One command as run: its status and, when it ran, its result tree.
struct Outcome {
  std::string name;
  uint32_t code = 0;
  uint32_t status = 0;
  std::vector<ResultNode> result;
  std::string text;  // the text as printed
};

std::string RegisteredName(uint32_t code) {
  char name[256] = {};
  if (VeskCommandGetCommandName(code, name, sizeof name) != VESK_STATUS_SUCCESS) return "";
  return name;
}

// Puts the clear secret in place of the library's mask, decoded from the raw record.
void RevealSecretInResult(uint32_t code, std::vector<ResultNode>* result) {
  const char* leafName = SecretLeafName(code);
  if (leafName == nullptr) return;
  ResultNode* leaf = FindTopLevelLeaf(*result, leafName);
  if (leaf == nullptr || leaf->value != kMaskedSecretText) return;
  const uint32_t size = VeskCommandGetResponseBufferSize(code);
  std::vector<uint8_t> raw(size == 0 ? 1 : size);
  if (VeskCommandGetResponseBuffer(code, raw.data(), size) != VESK_STATUS_SUCCESS) return;
  std::string secret;
  if (RevealSecret(code, raw.data(), size, &secret)) leaf->value = secret;
}

Outcome Invoke(uint32_t code, const std::vector<uint8_t>* parameter, bool showSecrets) {
  Outcome out;
  out.code = code;
  out.name = RegisteredName(code);
  std::vector<char> buffer(kTextBufferSize, '\0');
  out.status = parameter == nullptr
                   ? VeskCommandInvoke(code, buffer.data(), kTextBufferSize)
                   : VeskCommandInvokeParam(code, buffer.data(), kTextBufferSize, parameter->data(),
                                            static_cast<uint32_t>(parameter->size()));
  if (out.status != VESK_STATUS_SUCCESS) return out;
  const std::string text(buffer.data());
  out.result = ParseResultText(text);
  // Print the library's text unchanged unless the tree says exactly the same thing.
  const bool exact = RenderResultText(out.result) == text;
  if (showSecrets && exact) RevealSecretInResult(code, &out.result);
  out.text = exact ? RenderResultText(out.result) : text;
  return out;
}

json OutcomeJson(const Outcome& o) {
  return {{"command", o.name},
          {"code", CodeText(o.code)},
          {"status", o.status},
          {"status_name", StatusName(o.status)},
          {"result", o.status == VESK_STATUS_SUCCESS ? ResultToJson(o.result) : json(nullptr)}};
}

int ListCommands(const Options& o) {
  const uint32_t count = VeskCommandGetNumOfSupportedCommands();
  std::vector<uint32_t> codes(count), types(count);
  if (count != 0) VeskCommandGetAllCommands(codes.data(), types.data(), count);
  json rows = json::array();
  std::string text = "CODE        TYPE                       NAME\n";
  for (uint32_t i = 0; i < count; ++i) {
    const std::string name = RegisteredName(codes[i]);
    rows.push_back({{"command", name},
                    {"code", CodeText(codes[i])},
                    {"type", types[i]},
                    {"type_name", TypeText(types[i])}});
    std::string type = TypeText(types[i]);
    type.resize(26, ' ');
    text += CodeText(codes[i]) + "  " + type + " " + name + "\n";
  }
  if (Json(o)) {
    PrintJson({{"format_version", kFormatVersion}, {"commands", rows}});
  } else {
    PrintText(text);
  }
  return kExitSuccess;
}

int RunCommand(const Options& o, const vesk::CatalogueEntry& entry,
               const std::vector<uint8_t>* parameter) {
  if (RegisteredName(entry.code).empty()) {
    Message(TrimTrailingBlanks(entry.name) + " is not available: its firmware client is missing");
    return kExitNoDevice;
  }
  const Outcome out = Invoke(entry.code, parameter, o.showSecrets);
  if (Json(o)) {
    json document = {{"format_version", kFormatVersion}};
    document.update(OutcomeJson(out));
    PrintJson(document);
  } else if (out.status == VESK_STATUS_SUCCESS) {
    PrintText(out.text);
  }
  if (out.status == VESK_STATUS_SUCCESS) return kExitSuccess;
  std::string why = StatusText(out.status);
  if (out.status == VESK_STATUS_BAD_ARGUMENT && parameter != nullptr) {
    why += ": the parameter has the wrong size for this command";
  }
  Message(TrimTrailingBlanks(out.name) + " failed: " + why);
  return kExitCommandFailed;
}

int Report(const Options& o) {
  const uint32_t count = VeskCommandGetNumOfSupportedCommands();
  std::vector<uint32_t> codes(count), types(count);
  if (count != 0) VeskCommandGetAllCommands(codes.data(), types.data(), count);
  int exitCode = kExitSuccess;
  json commands = json::array();
  std::string text;
  for (uint32_t i = 0; i < count; ++i) {
    if (types[i] & VESK_TYPE_CHANGES_CONFIGURATION) continue;
    const Outcome out = Invoke(codes[i], nullptr, o.showSecrets);
    commands.push_back(OutcomeJson(out));
    if (!text.empty()) text += "\n";
    text += "=== " + TrimTrailingBlanks(out.name) + " (" + CodeText(out.code) + ") ===\n";
    if (out.status == VESK_STATUS_SUCCESS) {
      text += out.text;
    } else if (out.status == VESK_STATUS_NOT_SUPPORTED) {
      text += StatusName(out.status) + "\n";
    } else {
      text += "failed: " + StatusText(out.status) + "\n";
      exitCode = kExitCommandFailed;
    }
  }
  if (Json(o)) {
    PrintJson({{"format_version", kFormatVersion}, {"commands", commands}});
  } else {
    PrintText(text);
  }
  if (exitCode != kExitSuccess) Message("some commands failed; see the report");
  return exitCode;
}

int Raw(const Options& o, const std::vector<uint8_t>& request) {
  std::vector<uint8_t> reply(kRawReplyCapacity, 0);
  uint32_t received = 0;
  const uint32_t status =
      VeskCommandInvokeBuffer(request.data(), static_cast<uint32_t>(request.size()), reply.data(),
                              kRawReplyCapacity, &received);
  const uint32_t shown =
      status == VESK_STATUS_SUCCESS && received <= kRawReplyCapacity ? received : 0;
  if (Json(o)) {
    PrintJson({{"format_version", kFormatVersion},
               {"command", "raw"},
               {"request", FormatHex(request.data(), request.size(), "")},
               {"status", status},
               {"status_name", StatusName(status)},
               {"received", shown},
               {"reply", FormatHex(reply.data(), shown, "")}});
  } else if (status == VESK_STATUS_SUCCESS) {
    PrintText(FormatHex(reply.data(), shown, " ", 16) + "\n");
  }
  if (status == VESK_STATUS_SUCCESS) return kExitSuccess;
  Message("the raw exchange failed: " + StatusText(status));
  return kExitCommandFailed;
}

const char kFooter[] = R"(Global options may also follow the subcommand.

Device:
  On a build with the VESK driver the tool talks to the firmware. On a simulated build the
  device is the profile given by --profile (a file, or the name of a built-in profile), else
  the one VESK_DEVICE_PROFILE names, else the built-in "default" simulated firmware;
  --profile wins over VESK_DEVICE_PROFILE.

Exit codes:
  0  success
  1  a command failed (its library status is printed, and is in the JSON)
  2  usage error (bad arguments, unknown command, bad hex, an action without --yes)
  3  no device or no firmware client (also: a device profile that cannot be loaded)
)";

class Tool {
 public:
  int Main(int argc, char** argv) {
    CLI::App app{"veskctl: diagnostics of the management firmware behind the VESK driver"};
    app.name("veskctl");
    app.footer(kFooter);
    app.fallthrough();
    app.add_option("-o,--output", o_.output, "Output format: normal or json")
        ->check(CLI::IsMember({"normal", "json"}))
        ->capture_default_str();
    app.add_flag("--show-secrets", o_.showSecrets,
                 "Show the password and the authorisation code in the clear");
    app.add_option("--capture", o_.capture, "Record the run as a replayable device profile")
        ->type_name("FILE");
    if (SimulatedFirmware()) {
      app.add_option("--profile", o_.profile, "Simulated device: a profile file or built-in name")
          ->type_name("PATH|NAME");
    }

    CLI::App* list = app.add_subcommand("list", "The registered commands: code, type, name");
    CLI::App* run = app.add_subcommand("run", "Run one command and print its result");
    run->add_option("command", o_.target, "Command name (any case) or code (0x... or decimal)")
        ->required();
    CLI::Option* param =
        run->add_option("--param", o_.param, "Parameter bytes in hex, for commands that take one")
            ->type_name("HEX");
    run->add_flag("--yes", o_.yes, "Confirm a command that changes the firmware's configuration");
    CLI::App* report =
        app.add_subcommand("report", "Run every query and print a diagnostic report");
    CLI::App* raw = app.add_subcommand("raw", "Send one raw message and print the reply in hex");
    raw->add_option("message", o_.rawHex, "The whole message in hex, header included")->required();
    raw->add_flag("--yes", o_.yes, "Confirm a message that changes the firmware's configuration");
    app.require_subcommand(1);

    try {
      app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
      return app.exit(e) == 0 ? kExitSuccess : kExitUsage;
    }
    o_.paramGiven = param->count() > 0;

    // Everything that can be refused without the device is refused before it is touched.
    const vesk::CatalogueEntry* entry = nullptr;
    std::vector<uint8_t> parameter;
    std::vector<uint8_t> message;
    std::string error;
    if (run->parsed()) {
      entry = ResolveCommand(o_.target);
      if (entry == nullptr) {
        Message("unknown command '" + o_.target + "' (see 'veskctl list')");
        return kExitUsage;
      }
      if (o_.paramGiven) {
        if (!(entry->type & VESK_TYPE_TAKES_PARAMETER)) {
          Message(TrimTrailingBlanks(entry->name) + " takes no parameter");
          return kExitUsage;
        }
        if (!ParseHex(o_.param, &parameter, &error)) {
          Message("bad --param: " + error);
          return kExitUsage;
        }
      }
      if ((entry->type & VESK_TYPE_CHANGES_CONFIGURATION) && !o_.yes) {
        Message(ActionRefusal(entry->name));
        return kExitUsage;
      }
    }
    if (raw->parsed()) {
      if (!ParseHex(o_.rawHex, &message, &error)) {
        Message("bad message: " + error);
        return kExitUsage;
      }
      if (message.size() >= kRawCodeOffset + 4) {
        const vesk::CatalogueEntry* sent =
            vesk::FindCatalogueEntry(vesk::LoadU32(message.data() + kRawCodeOffset));
        if (sent != nullptr && (sent->type & VESK_TYPE_CHANGES_CONFIGURATION) && !o_.yes) {
          Message(ActionRefusal(sent->name));
          return kExitUsage;
        }
      }
    }

    std::string note;
    if (!ChooseDevice(o_.profile, &error, &note)) {
      Message(error);
      return kExitNoDevice;
    }
    if (!note.empty()) Message(note);
    if (o_.showSecrets) {
      Message(
          "warning: --show-secrets prints the account password and the authorisation code "
          "in the clear" +
          std::string(o_.capture.empty() ? "" : ", and the capture keeps them"));
    }

    std::unique_ptr<CaptureSession> capture;
    if (!o_.capture.empty()) capture = std::make_unique<CaptureSession>(o_.showSecrets);

    int exitCode = kExitSuccess;
    if (VeskCommandInit() != VESK_STATUS_SUCCESS) {
      Message(SimulatedFirmware()
                  ? "no VESK device or firmware client: the simulated device does not answer"
                  : "no VESK device or firmware client: is the VESK driver installed?");
      exitCode = kExitNoDevice;
    } else {
      if (list->parsed()) {
        exitCode = ListCommands(o_);
      } else if (run->parsed()) {
        exitCode = RunCommand(o_, *entry, o_.paramGiven ? &parameter : nullptr);
      } else if (report->parsed()) {
        exitCode = Report(o_);
      } else if (raw->parsed()) {
        exitCode = Raw(o_, message);
      }
      VeskCommandDeInit();
    }

    if (capture && exitCode == kExitNoDevice) {
      Message("nothing to capture: no device answered; " + o_.capture + " was not written");
    } else if (capture) {
      if (!capture->Write(o_.capture, &error)) {
        Message("cannot write the capture: " + error);
        if (exitCode == kExitSuccess) exitCode = kExitCommandFailed;
      } else {
        Message("capture written to " + o_.capture +
                (capture->log().maskedReplies() != 0 ? " (secrets masked)" : ""));
      }
    }
    return exitCode;
  }

 private:
  Options o_;
};

}  // namespace
}  // namespace veskctl

int main(int argc, char** argv) {
  try {
    veskctl::Tool tool;
    return tool.Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veskctl: internal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "veskctl: internal error\n");
  }
  return veskctl::kExitCommandFailed;
}
