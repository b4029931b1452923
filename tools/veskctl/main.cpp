// veskctl: the diagnostic tool over the library's exported functions.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <VeskCommands.h>

#include "commands/reply_layouts.h"
#include "protocol/catalogue.h"
#include "protocol/host_interface.h"
#include "protocol/wire.h"
#include "tools/veskctl/capture.h"
#include "tools/veskctl/cli.h"
#include "tools/veskctl/command_names.h"
#include "tools/veskctl/console.h"
#include "tools/veskctl/device_choice.h"
#include "tools/veskctl/hex.h"
#include "tools/veskctl/pending_file.h"
#include "tools/veskctl/prometheus.h"
#include "tools/veskctl/result_tree.h"
#include "tools/veskctl/secrets.h"
#include "tools/veskctl/version.h"
#include "tools/veskctl/wire_numbers.h"

namespace veskctl {
namespace {

using json = nlohmann::ordered_json;

constexpr int kFormatVersion = 2;
// Result texts hold a few dozen lines at most; this leaves room for any of them.
constexpr uint32_t kTextBufferSize = 256 * 1024;
// Larger than any client's maximum message length, so a raw reply never fails for room.
constexpr uint32_t kRawReplyCapacity = 64 * 1024;
// The host-interface header: the command code, and the reply's status after it.
constexpr size_t kRawCodeOffset = vesk::kCodeOffset;
constexpr uint32_t kHostHeaderSize = vesk::kHeaderSize;
constexpr uint32_t kHostStatusOffset = vesk::kStatusOffset;
constexpr uint32_t kResponseBit = vesk::kResponseCodeBit;

// A query whose parameter is one of the items another query lists: the report runs the
// second once for every item the first one listed. The offsets are those of the list's reply.
struct EnumeratedQuery {
  vesk::Row list;
  vesk::Row entry;
  uint32_t countOffset;
  uint32_t itemsOffset;
  uint32_t maxItems;
  const char* item;  // what an item is called in headings and JSON
};
const EnumeratedQuery kEnumeratedQueries[] = {
    {vesk::Row::EnumerateHashHandles, vesk::Row::GetCertificateHashEntry,
     vesk::layout::hash_handles::kCountOffset, vesk::layout::hash_handles::kHandlesOffset,
     vesk::layout::hash_handles::kMaxHandles, "handle"},
};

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

// The bytes a command's parameter has: what its request carries after the header.
uint32_t ParameterSize(const vesk::CatalogueEntry& entry) {
  if (!(entry.type & VESK_TYPE_TAKES_PARAMETER) || entry.requestLength < kHostHeaderSize) return 0;
  return entry.requestLength - kHostHeaderSize;
}

std::string ActionRefusal(const std::string& name) {
  return TrimTrailingBlanks(name) +
         " changes the firmware's configuration; nothing was sent. Add --yes to run it.";
}

std::string RegisteredName(uint32_t code) {
  char name[256] = {};
  if (VeskCommandGetCommandName(code, name, sizeof name) != VESK_STATUS_SUCCESS) return "";
  return name;
}

// One command to run: its code and, when given, its parameter.
struct Invocation {
  uint32_t code = 0;
  bool hasParameter = false;
  Bytes parameter;
  const char* item = nullptr;  // an enumerated item's kind, with its value below
  uint32_t itemValue = 0;
};

// One command as run: its status and, when it ran, its result tree.
struct Outcome {
  Invocation what;
  std::string name;
  uint32_t status = 0;
  std::vector<ResultNode> result;
  std::string text;  // the text as printed
};

// Puts the clear secret in place of the library's mask, decoded from the raw record.
void RevealStoredSecret(uint32_t code, std::vector<ResultNode>* result) {
  if (SecretLeafName(code) == nullptr) return;
  const uint32_t size = VeskCommandGetResponseBufferSize(code);
  std::vector<uint8_t> raw(size == 0 ? 1 : size);
  if (VeskCommandGetResponseBuffer(code, raw.data(), size) != VESK_STATUS_SUCCESS) return;
  RevealSecretInResult(code, raw.data(), size, result);
}

Outcome Invoke(const Invocation& what, bool showSecrets) {
  Outcome out;
  out.what = what;
  out.name = RegisteredName(what.code);
  std::vector<char> buffer(kTextBufferSize, '\0');
  out.status =
      what.hasParameter
          ? VeskCommandInvokeParam(what.code, buffer.data(), kTextBufferSize, what.parameter.data(),
                                   static_cast<uint32_t>(what.parameter.size()))
          : VeskCommandInvoke(what.code, buffer.data(), kTextBufferSize);
  if (out.status != VESK_STATUS_SUCCESS) return out;
  const std::string text(buffer.data());
  out.result = ParseResultText(text);
  // Print the library's text unchanged unless the tree says exactly the same thing.
  const bool exact = RenderResultText(out.result) == text;
  if (showSecrets && exact) RevealStoredSecret(what.code, &out.result);
  out.text = exact ? RenderResultText(out.result) : text;
  return out;
}

// The firmware's status: the number on the result's first line, when the command ran.
json FirmwareStatus(const Outcome& o) {
  if (o.status != VESK_STATUS_SUCCESS || o.result.empty() || o.result[0].name != "Status") {
    return nullptr;
  }
  uint64_t value = 0;
  if (!PlainDecimal(o.result[0].value, &value)) return nullptr;
  return value;
}

json OutcomeJson(const Outcome& o) {
  json j = {{"command", o.name}, {"code", CodeText(o.what.code)}};
  if (o.what.item != nullptr) j[o.what.item] = o.what.itemValue;
  if (o.what.hasParameter) {
    j["parameter"] = FormatHex(o.what.parameter.data(), o.what.parameter.size(), "");
  }
  j["status"] = o.status;
  j["status_name"] = StatusName(o.status);
  j["firmware_status"] = FirmwareStatus(o);
  j["result"] = o.status == VESK_STATUS_SUCCESS ? ResultToJsonWithNumbers(o.what.code, o.result)
                                                : json(nullptr);
  return j;
}

std::string Heading(const Outcome& o) {
  std::string heading = "=== " + TrimTrailingBlanks(o.name) + " (" + CodeText(o.what.code) + ")";
  if (o.what.item != nullptr)
    heading += " " + std::string(o.what.item) + " " + std::to_string(o.what.itemValue);
  return heading + " ===\n";
}

// The body of a report section: the result, or why there is none.
std::string SectionBody(const Outcome& o) {
  if (o.status == VESK_STATUS_SUCCESS) return o.text;
  if (o.status == VESK_STATUS_NOT_SUPPORTED) return StatusName(o.status) + "\n";
  return "failed: " + StatusText(o.status) + "\n";
}

// A section counts as failed unless it ran or its firmware does not offer it.
bool SectionFailed(const Outcome& o) {
  return o.status != VESK_STATUS_SUCCESS && o.status != VESK_STATUS_NOT_SUPPORTED;
}

// The items an enumerating query listed in the reply it just stored; false when it did not
// list any (it failed, or the firmware answered with a status other than 0).
bool ListedItems(const EnumeratedQuery& q, const Outcome& list, std::vector<uint32_t>* items) {
  if (FirmwareStatus(list) != json(0)) return false;
  const uint32_t code = vesk::CatalogueRow(q.list).code;
  const uint32_t size = VeskCommandGetResponseBufferSize(code);
  Bytes raw(size == 0 ? 1 : size);
  if (VeskCommandGetResponseBuffer(code, raw.data(), size) != VESK_STATUS_SUCCESS) return false;
  vesk::WireReader r(raw.data(), size);
  const uint32_t count = r.U32(q.countOffset);
  if (!r.ok() || count > q.maxItems) return false;
  items->clear();
  for (uint32_t i = 0; i < count; ++i) items->push_back(r.U32(q.itemsOffset + 4 * i));
  return r.ok();
}

Bytes U32Bytes(uint32_t value) {
  Bytes b(4);
  vesk::StoreU32(b.data(), value);
  return b;
}

class Tool {
 public:
  int Main(int argc, char** argv);

 private:
  // Says why the run ends with this exit code; the JSON document carries the same words.
  int Fail(int exitCode, const std::string& message);
  // Ends the output: the JSON document's error member and its end, the final flush.
  int Finish(int exitCode);
  void WriteDocumentHead();

  int Version();
  int Help();
  int ListCommands();
  int RunCommands(const std::vector<Invocation>& invocations);
  int Report(const std::set<uint32_t>& only, const std::set<uint32_t>& skip);
  int Raw(const Bytes& request);

  bool Json() const { return o_.output == "json"; }
  bool Prometheus() const { return o_.output == "prometheus"; }
  // Runs one section of a report or a run of several commands and prints it at once.
  Outcome Section(const Invocation& what, uint32_t step, uint32_t total);
  void PrintSection(const Outcome& out);

  Options o_;
  std::unique_ptr<Cli> cli_;
  Console console_{stdout, stderr, true};
  JsonStream json_{console_};
  std::string errorMessage_;
  bool sectionsPrinted_ = false;
  std::vector<MetricSection> metrics_;
  bool metricsWritten_ = false;
};

int Tool::Fail(int exitCode, const std::string& message) {
  console_.Message(message);
  errorMessage_ = message;
  return exitCode;
}

void Tool::WriteDocumentHead() {
  json_.Begin();
  json_.Member("format_version", kFormatVersion);
}

int Tool::Finish(int exitCode) {
  // A run that ended before its report still tells the collector that it did not succeed.
  if (Prometheus() && !metricsWritten_) console_.Write(PrometheusReport({}, 0, false));
  if (Json() && exitCode != kExitSuccess) {
    if (!json_.begun()) WriteDocumentHead();
    if (json_.inArray()) json_.EndArray();
    json_.Member("error", {{"exit", exitCode}, {"message", errorMessage_}});
  }
  if (json_.begun()) {
    if (json_.inArray()) json_.EndArray();
    json_.End();
  }
  if (!console_.Flush()) {
    console_.Message("output could not be written: " + console_.outputError());
    return kExitOutputFailed;
  }
  return exitCode;
}

int Tool::Version() {
  const Versions v = CollectVersions();
  if (Json()) {
    WriteDocumentHead();
    const json members = VersionsJson(v);
    for (const auto& member : members.items()) json_.Member(member.key(), member.value());
  } else {
    console_.Write(VersionsText(v));
  }
  return kExitSuccess;
}

int Tool::Help() {
  if (o_.helpTopic.empty()) {
    // Not app.help(), which would answer for the help subcommand itself.
    console_.Write(cli_->app.get_formatter()->make_help(&cli_->app, cli_->app.get_name(),
                                                        CLI::AppFormatMode::Normal));
    return kExitSuccess;
  }
  for (const CLI::App* sub : Subcommands(cli_->app)) {
    if (sub->get_name() == o_.helpTopic) {
      console_.Write(sub->help("veskctl"));
      return kExitSuccess;
    }
  }
  return Fail(kExitUsage, "no help on '" + o_.helpTopic +
                              "': the subcommands are list, run, report, raw and help");
}

int Tool::ListCommands() {
  const uint32_t count = VeskCommandGetNumOfSupportedCommands();
  std::vector<uint32_t> codes(count), types(count);
  if (count != 0) VeskCommandGetAllCommands(codes.data(), types.data(), count);
  json rows = json::array();
  std::string text = "CODE        TYPE                       PARAMETER  NAME\n";
  for (uint32_t i = 0; i < count; ++i) {
    const std::string name = RegisteredName(codes[i]);
    const vesk::CatalogueEntry* entry = vesk::FindCatalogueEntry(codes[i]);
    const uint32_t parameterSize = entry != nullptr ? ParameterSize(*entry) : 0;
    rows.push_back({{"command", name},
                    {"code", CodeText(codes[i])},
                    {"type", types[i]},
                    {"type_name", TypeText(types[i])},
                    {"parameter_size", parameterSize}});
    std::string type = TypeText(types[i]);
    type.resize(26, ' ');
    std::string parameter = parameterSize != 0 ? std::to_string(parameterSize) + " bytes" : "-";
    parameter.resize(10, ' ');
    text += CodeText(codes[i]) + "  " + type + " " + parameter + " " + name + "\n";
  }
  if (Json()) {
    WriteDocumentHead();
    json_.Member("commands", rows);
  } else {
    console_.Write(text);
  }
  return kExitSuccess;
}

Outcome Tool::Section(const Invocation& what, uint32_t step, uint32_t total) {
  console_.Progress(step, total, TrimTrailingBlanks(RegisteredName(what.code)));
  const Outcome out = Invoke(what, o_.showSecrets);
  console_.ClearProgress();
  return out;
}

void Tool::PrintSection(const Outcome& out) {
  if (Prometheus()) {
    const json firmware = FirmwareStatus(out);
    metrics_.push_back({out.name, out.what.code, true, out.status, !firmware.is_null(),
                        firmware.is_null() ? 0 : firmware.get<uint64_t>(), out.result,
                        out.what.item != nullptr, out.what.itemValue});
    return;
  }
  if (Json()) {
    json_.Item(OutcomeJson(out));
    return;
  }
  console_.Write((sectionsPrinted_ ? "\n" : "") + Heading(out) + SectionBody(out));
  console_.Flush();
  sectionsPrinted_ = true;
}

int Tool::RunCommands(const std::vector<Invocation>& invocations) {
  for (const Invocation& what : invocations) {
    if (RegisteredName(what.code).empty()) {
      const vesk::CatalogueEntry* entry = vesk::FindCatalogueEntry(what.code);
      return Fail(kExitNoDevice, TrimTrailingBlanks(entry->name) +
                                     " is not available: its firmware client is missing");
    }
  }
  if (invocations.size() == 1) {
    const Outcome out = Invoke(invocations[0], o_.showSecrets);
    if (Json()) {
      WriteDocumentHead();
      const json members = OutcomeJson(out);
      for (const auto& member : members.items()) json_.Member(member.key(), member.value());
    } else if (out.status == VESK_STATUS_SUCCESS) {
      console_.Write(out.text);
    }
    if (out.status == VESK_STATUS_SUCCESS) return kExitSuccess;
    std::string why = StatusText(out.status);
    if (out.status == VESK_STATUS_BAD_ARGUMENT && out.what.hasParameter) {
      why += ": the firmware client refused the parameter";
    }
    return Fail(kExitCommandFailed, TrimTrailingBlanks(out.name) + " failed: " + why);
  }

  if (Json()) {
    WriteDocumentHead();
    json_.BeginArray("commands");
  }
  uint32_t failed = 0;
  std::string lastFailure;
  const uint32_t total = static_cast<uint32_t>(invocations.size());
  for (uint32_t i = 0; i < total && !console_.outputFailed(); ++i) {
    const Outcome out = Section(invocations[i], i + 1, total);
    PrintSection(out);
    if (out.status != VESK_STATUS_SUCCESS) {
      ++failed;
      lastFailure = TrimTrailingBlanks(out.name) + " failed: " + StatusText(out.status);
      console_.Message(lastFailure);
    }
  }
  if (failed == 0) return kExitSuccess;
  errorMessage_ =
      failed == 1 ? lastFailure
                  : std::to_string(failed) + " of " + std::to_string(total) + " commands failed";
  return kExitCommandFailed;
}

int Tool::Report(const std::set<uint32_t>& only, const std::set<uint32_t>& skip) {
  const auto started = std::chrono::steady_clock::now();
  const uint32_t count = VeskCommandGetNumOfSupportedCommands();
  std::vector<uint32_t> codes(count), types(count);
  if (count != 0) VeskCommandGetAllCommands(codes.data(), types.data(), count);
  std::vector<uint32_t> queries;
  for (uint32_t i = 0; i < count; ++i) {
    if (types[i] & VESK_TYPE_CHANGES_CONFIGURATION) continue;
    if (!only.empty() && only.count(codes[i]) == 0) continue;
    if (skip.count(codes[i]) != 0) continue;
    queries.push_back(codes[i]);
  }

  if (Json()) {
    WriteDocumentHead();
    json_.BeginArray("commands");
  }
  bool anyFailed = false;
  uint32_t total = static_cast<uint32_t>(queries.size());
  uint32_t step = 0;
  // Each enumerating query's items, once it has run.
  std::vector<std::vector<uint32_t>> listed(std::size(kEnumeratedQueries));
  std::vector<bool> listRan(std::size(kEnumeratedQueries), false);
  std::vector<bool> listKnown(std::size(kEnumeratedQueries), false);
  auto noteList = [&](const Outcome& out) {
    for (size_t q = 0; q < std::size(kEnumeratedQueries); ++q) {
      if (out.what.code != vesk::CatalogueRow(kEnumeratedQueries[q].list).code) continue;
      listRan[q] = true;
      listKnown[q] = ListedItems(kEnumeratedQueries[q], out, &listed[q]);
    }
  };
  auto run = [&](const Invocation& what) {
    const Outcome out = Section(what, ++step, total);
    noteList(out);
    PrintSection(out);
    anyFailed = anyFailed || SectionFailed(out);
  };

  for (const uint32_t code : queries) {
    if (console_.outputFailed()) break;
    const EnumeratedQuery* enumerated = nullptr;
    size_t q = 0;
    for (; q < std::size(kEnumeratedQueries); ++q) {
      if (vesk::CatalogueRow(kEnumeratedQueries[q].entry).code == code) {
        enumerated = &kEnumeratedQueries[q];
        break;
      }
    }
    if (enumerated == nullptr) {
      run(Invocation{code, false, {}, nullptr, 0});
      continue;
    }
    const uint32_t listCode = vesk::CatalogueRow(enumerated->list).code;
    if (!listRan[q] && !RegisteredName(listCode).empty()) {
      // Left out of the report, but the items are needed all the same.
      noteList(Invoke(Invocation{listCode, false, {}, nullptr, 0}, false));
    }
    if (!listKnown[q]) {
      // Nothing listed to go by: the entry's own default shows what the firmware says.
      run(Invocation{code, false, {}, nullptr, 0});
      continue;
    }
    total = total - 1 + static_cast<uint32_t>(listed[q].size());
    for (const uint32_t item : listed[q]) {
      if (console_.outputFailed()) break;
      run(Invocation{code, true, U32Bytes(item), enumerated->item, item});
    }
  }
  if (Prometheus()) {
    // The queries of a missing client: not run, and the report no success.
    for (const vesk::CatalogueEntry& e : vesk::kCatalogue) {
      if (!(e.type & VESK_TYPE_CHANGES_CONFIGURATION) && RegisteredName(e.code).empty() &&
          (only.empty() || only.count(e.code) != 0) && skip.count(e.code) == 0) {
        metrics_.push_back({e.name, e.code, false, 0, false, 0, {}, false, 0});
      }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    console_.Write(PrometheusReport(metrics_, took.count(), !anyFailed));
    metricsWritten_ = true;
  }
  if (!anyFailed) return kExitSuccess;
  return Fail(kExitCommandFailed, "some commands failed; see the report");
}

int Tool::Raw(const Bytes& request) {
  std::vector<uint8_t> reply(kRawReplyCapacity, 0);
  uint32_t received = 0;
  const uint32_t status =
      VeskCommandInvokeBuffer(request.data(), static_cast<uint32_t>(request.size()), reply.data(),
                              kRawReplyCapacity, &received);
  const uint32_t shown =
      status == VESK_STATUS_SUCCESS && received <= kRawReplyCapacity ? received : 0;

  std::vector<bool> hidden;
  json masked = json::array();
  if (!o_.showSecrets) {
    for (const SecretSpan& span : SecretSpansInReply(reply.data(), shown)) {
      hidden.resize(shown, false);
      for (uint32_t i = 0; i < span.length; ++i) hidden[span.offset + i] = true;
      masked.push_back({{"offset", span.offset}, {"length", span.length}});
      console_.Message(std::string("the reply holds ") + span.what + ": bytes " +
                       std::to_string(span.offset) + " to " +
                       std::to_string(span.offset + span.length - 1) +
                       " are shown as ** (--show-secrets shows them)");
    }
  }
  json firmwareStatus = nullptr;
  if (shown >= kHostStatusOffset + 4 && request.size() >= kRawCodeOffset + 4 &&
      vesk::LoadU32(reply.data() + kRawCodeOffset) ==
          (vesk::LoadU32(request.data() + kRawCodeOffset) | kResponseBit)) {
    firmwareStatus = vesk::LoadU32(reply.data() + kHostStatusOffset);
  }
  if (Json()) {
    WriteDocumentHead();
    json_.Member("command", "raw");
    json_.Member("request", FormatHex(request.data(), request.size(), ""));
    json_.Member("status", status);
    json_.Member("status_name", StatusName(status));
    json_.Member("firmware_status", firmwareStatus);
    json_.Member("received", shown);
    json_.Member("reply", FormatHex(reply.data(), shown, "", 0, hidden));
    json_.Member("masked", masked);
  } else if (status == VESK_STATUS_SUCCESS) {
    console_.Write(FormatHex(reply.data(), shown, " ", 16, hidden) + "\n");
  }
  if (status == VESK_STATUS_SUCCESS) return kExitSuccess;
  return Fail(kExitCommandFailed, "the raw exchange failed: " + StatusText(status));
}

int Tool::Main(int argc, char** argv) {
  cli_ = BuildCli(&o_, SimulatedFirmware());
  CLI::App& app = cli_->app;
  app.require_subcommand(0, 1);
  const ArgumentScan scan = ScanArguments(app, argc, argv);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    console_.Write(app.help());
    return Finish(kExitSuccess);
  } catch (const CLI::ParseError& e) {
    if (scan.json) o_.output = "json";
    bool known = scan.firstWord.empty();
    for (const CLI::App* sub : Subcommands(app)) known = known || sub->get_name() == scan.firstWord;
    if (!known && !scan.unknownOptionFirst) {
      return Finish(Fail(kExitUsage, "unknown subcommand '" + scan.firstWord +
                                         "': the subcommands are list, run, report, raw and "
                                         "help (see veskctl --help)"));
    }
    return Finish(Fail(kExitUsage, std::string(e.what()) + " (see veskctl --help)"));
  }
  if (Prometheus() && (o_.version || !cli_->report->parsed())) {
    return Finish(Fail(kExitUsage, "-o prometheus goes with report only"));
  }
  if (o_.version) return Finish(Version());
  if (cli_->help->parsed()) return Finish(Help());
  if (app.get_subcommands().empty()) {
    return Finish(Fail(kExitUsage,
                       "a subcommand is required: list, run, report, raw or help (see veskctl "
                       "--help)"));
  }

  // Everything that can be refused without the device is refused before it is touched.
  std::vector<Invocation> invocations;
  std::set<uint32_t> only, skip;
  Bytes message;
  std::string error;
  if (cli_->run->parsed()) {
    const bool paramGiven = cli_->param->count() > 0;
    if (paramGiven && o_.targets.size() != 1) {
      return Finish(Fail(kExitUsage, "--param goes with exactly one command"));
    }
    for (const std::string& target : o_.targets) {
      const vesk::CatalogueEntry* entry = ResolveCommand(target);
      if (entry == nullptr) {
        return Finish(Fail(kExitUsage, "unknown command '" + target + "' (see veskctl list)"));
      }
      Invocation what;
      what.code = entry->code;
      if (paramGiven) {
        const uint32_t size = ParameterSize(*entry);
        if (size == 0) {
          return Finish(Fail(kExitUsage, TrimTrailingBlanks(entry->name) + " takes no parameter"));
        }
        if (!ParseHex(o_.param, &what.parameter, &error)) {
          return Finish(Fail(kExitUsage, "bad --param: " + error));
        }
        if (what.parameter.size() != size) {
          return Finish(Fail(kExitUsage, TrimTrailingBlanks(entry->name) + " takes a " +
                                             std::to_string(size) + "-byte parameter, not " +
                                             std::to_string(what.parameter.size()) +
                                             (what.parameter.size() == 1 ? " byte" : " bytes")));
        }
        what.hasParameter = true;
      }
      if ((entry->type & VESK_TYPE_CHANGES_CONFIGURATION) && !o_.yes) {
        return Finish(Fail(kExitUsage, ActionRefusal(entry->name)));
      }
      invocations.push_back(std::move(what));
    }
  }
  if (cli_->report->parsed()) {
    for (auto* names : {&o_.only, &o_.skip}) {
      for (const std::string& name : *names) {
        const vesk::CatalogueEntry* entry = ResolveCommand(name);
        if (entry == nullptr) {
          return Finish(Fail(kExitUsage, "unknown command '" + name + "' (see veskctl list)"));
        }
        if (names == &o_.only && (entry->type & VESK_TYPE_CHANGES_CONFIGURATION)) {
          return Finish(Fail(kExitUsage, TrimTrailingBlanks(entry->name) +
                                             " is an action; a report runs queries only"));
        }
        (names == &o_.only ? only : skip).insert(entry->code);
      }
    }
  }
  if (cli_->raw->parsed()) {
    if (!ParseHex(o_.rawHex, &message, &error)) {
      return Finish(Fail(kExitUsage, "bad message: " + error));
    }
    if (message.size() >= kRawCodeOffset + 4) {
      const vesk::CatalogueEntry* sent =
          vesk::FindCatalogueEntry(vesk::LoadU32(message.data() + kRawCodeOffset));
      if (sent != nullptr && (sent->type & VESK_TYPE_CHANGES_CONFIGURATION) && !o_.yes) {
        return Finish(Fail(kExitUsage, ActionRefusal(sent->name)));
      }
    }
  }

  std::string note;
  if (!ChooseDevice(o_.profile, &error, &note)) return Finish(Fail(kExitNoDevice, error));
  if (!note.empty()) console_.Message(note);

  // The capture's file exists before anything is sent, so that a name that cannot be written
  // costs nothing; its secrets, when it keeps them, are for its owner alone.
  PendingFile captureFile;
  if (!o_.capture.empty() && !captureFile.Create(o_.capture, o_.showSecrets, &error)) {
    return Finish(Fail(kExitCaptureFailed, "cannot write the capture: " + error));
  }
  if (o_.showSecrets) {
    console_.Message(
        "warning: --show-secrets prints the account password and the authorisation code "
        "in the clear" +
        std::string(o_.capture.empty() ? "" : ", and the capture keeps them"));
  }

  std::unique_ptr<CaptureSession> capture;
  if (!o_.capture.empty()) capture = std::make_unique<CaptureSession>(o_.showSecrets);

  int exitCode = kExitSuccess;
  if (VeskCommandInit() != VESK_STATUS_SUCCESS) {
    exitCode = Fail(kExitNoDevice,
                    SimulatedFirmware()
                        ? "no VESK device or firmware client: the simulated device does not answer"
                        : "no VESK device or firmware client: is the VESK driver installed?");
  } else {
    if (cli_->list->parsed()) {
      exitCode = ListCommands();
    } else if (cli_->run->parsed()) {
      exitCode = RunCommands(invocations);
    } else if (cli_->report->parsed()) {
      exitCode = Report(only, skip);
    } else if (cli_->raw->parsed()) {
      exitCode = Raw(message);
    }
    VeskCommandDeInit();
  }

  if (capture && exitCode == kExitNoDevice) {
    captureFile.Discard();
    console_.Message("nothing to capture: no device answered; " + o_.capture + " was not written");
  } else if (capture) {
    std::string text;
    if (capture->log().incomplete()) {
      error = o_.capture + ": not written, the recording ran out of memory";
    } else {
      try {
        text = capture->ProfileText();
      } catch (const std::exception& e) {
        error = o_.capture + ": " + e.what();
      }
    }
    if (text.empty() || !captureFile.Commit(text, &error)) {
      captureFile.Discard();
      const int failed = Fail(kExitCaptureFailed, "cannot write the capture: " + error);
      if (exitCode == kExitSuccess || exitCode == kExitCommandFailed) exitCode = failed;
    } else {
      console_.Message("capture written to " + o_.capture +
                       (capture->log().maskedReplies() != 0 ? " (secrets masked)" : ""));
    }
  }
  return Finish(exitCode);
}

}  // namespace
}  // namespace veskctl

int main(int argc, char** argv) {
#if !defined(_WIN32)
  // A reader that went away is an output failure like any other (exit 4), not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
#endif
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
