// veskctl report: every query of the catalogue, each under its heading.
#include <VeskCommands.h>

#include <algorithm>

#include "commands/reply_layouts.h"
#include "protocol/wire.h"
#include "tools/veskctl/command_names.h"
#include "tools/veskctl/report_command.h"
#include "tools/veskctl/safe_file.h"
#include "tools/veskctl/subcommand.h"

namespace veskctl {

namespace {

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
constexpr size_t kEnumerated = sizeof kEnumeratedQueries / sizeof kEnumeratedQueries[0];

// The items an enumerating query listed in the reply it just stored; false when it did not
// list any (it failed, or the firmware answered with a status other than 0).
bool ListedItems(const EnumeratedQuery& q, const CommandResult& list,
                 std::vector<uint32_t>* items) {
  uint64_t firmwareStatus = 0;
  if (!FirmwareStatus(list, &firmwareStatus) || firmwareStatus != 0) return false;
  const uint32_t code = vesk::CatalogueRow(q.list).code;
  const uint32_t size = VeskCommandGetResponseBufferSize(code);
  Bytes raw(size == 0 ? 1 : size);
  if (VeskCommandGetResponseBuffer(code, raw.data(), size) != VESK_STATUS_SUCCESS) return false;
  vesk::WireReader r(raw.data(), size);
  const uint32_t count = r.U32(q.countOffset);
  if (!r.ok() || count > q.maxItems) return false;
  items->clear();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t item = r.U32(q.itemsOffset + 4 * i);
    // An item listed twice is the same entry: asked once, it is reported once.
    if (std::find(items->begin(), items->end(), item) == items->end()) items->push_back(item);
  }
  return r.ok();
}

Bytes U32Bytes(uint32_t value) {
  Bytes b(4);
  vesk::StoreU32(b.data(), value);
  return b;
}

// Which of the two firmware clients a catalogue command speaks to.
size_t ClientOf(uint32_t code) {
  const vesk::CatalogueEntry* entry = vesk::FindCatalogueEntry(code);
  const size_t row = entry != nullptr ? static_cast<size_t>(entry - vesk::kCatalogue) : 0;
  return row < vesk::kHostInterfaceRows ? 0 : 1;
}

// Asks the firmware, until it has shown that it no longer answers: an exchange that ran out
// of time, then a reconnect of the same client that failed. From then on every query would
// cost a read and a connect time-out of its own, so the rest are not asked.
class Asker {
 public:
  Asker(bool showSecrets, bool keepGoing) : showSecrets_(showSecrets), keepGoing_(keepGoing) {}

  CommandResult Ask(const Invocation& what) {
    if (RegisteredName(what.code).empty()) return NotAsked(what, Asking::kUnavailable);
    if (silent_) return NotAsked(what, Asking::kNotAsked);
    CommandResult out = Invoke(what, showSecrets_);
    const size_t client = ClientOf(what.code);
    if (timedOut_[client] && (out.status == VESK_STATUS_NOT_CONNECTED || out.timedOut) &&
        !keepGoing_) {
      silent_ = out.status != VESK_STATUS_SUCCESS;
    }
    if (out.status != VESK_STATUS_SUCCESS) {
      timedOut_[client] = out.timedOut;
    } else {
      timedOut_[client] = false;
    }
    return out;
  }

 private:
  bool showSecrets_;
  bool keepGoing_;
  bool timedOut_[2] = {false, false};
  bool silent_ = false;
};

}  // namespace

CLI::App* DefineReport(CLI::App& app, Options* options) {
  ReportOptions* o = &options->report;
  CLI::App* report = app.add_subcommand("report", "Run every query and print a diagnostic report");
  report->add_option("--only", o->only, "Only these queries: names or codes, comma-separated")
      ->type_name("NAMES")
      ->delimiter(',');
  report->add_option("--skip", o->skip, "Leave out these queries: names or codes")
      ->type_name("NAMES")
      ->delimiter(',');
  report->add_flag("--keep-going", o->keepGoing,
                   "Ask every query even after the firmware stopped answering");
  report
      ->add_option("--output-file", o->outputFile,
                   "With -o prometheus: write the metrics to FILE, replaced whole when done "
                   "(a temporary beside it, renamed), for a textfile collector")
      ->type_name("FILE")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  report->footer(SubcommandFooter("report"));
  return report;
}

int CheckReport(Context& c) {
  const ReportOptions& o = c.options.report;
  if (c.cli.report->get_option("--output-file")->count() != 0) {
    if (!c.out.ReportOnly()) {
      return c.Fail(kExitUsage, "--output-file goes with -o prometheus or -o prometheus-fleet");
    }
    // Refused before the device is touched, and created before it is, as the capture is; the
    // metrics of a run without a device are still written.
    std::string error;
    if (!CheckTarget(o.outputFile, &error)) {
      return c.Fail(kExitUsage, "cannot write the metrics: " + ShownPath(o.outputFile) + ": " +
                                    (o.outputFile.empty() ? "no file named" : error) +
                                    "; they are written to a new name or a regular file");
    }
    if (!c.out.OutputToFile(o.outputFile, &error)) {
      return c.Fail(kExitOutputFailed, "cannot write the metrics: " + error);
    }
  }
  for (auto* names : {&o.only, &o.skip}) {
    for (const std::string& name : *names) {
      const vesk::CatalogueEntry* entry = ResolveCommand(name);
      if (entry == nullptr) {
        return c.Fail(kExitUsage, "unknown command '" + name + "' (see veskctl list)");
      }
      if (names == &o.only && (entry->type & VESK_TYPE_CHANGES_CONFIGURATION)) {
        return c.Fail(kExitUsage, TrimTrailingBlanks(entry->name) +
                                      " is an action; a report runs queries only");
      }
      (names == &o.only ? c.only : c.skip).insert(entry->code);
    }
  }
  // Asked for and left out at once: the report would say nothing of it, and exit 0.
  for (const uint32_t code : c.only) {
    if (c.skip.count(code) != 0) {
      return c.Fail(kExitUsage, TrimTrailingBlanks(vesk::FindCatalogueEntry(code)->name) +
                                    " is named by both --only and --skip");
    }
  }
  return kExitSuccess;
}

int Report(Context& c) {
  // The catalogue, not the registry: a query whose client is missing still has its section.
  std::vector<uint32_t> queries;
  for (const vesk::CatalogueEntry& entry : vesk::kCatalogue) {
    if (entry.type & VESK_TYPE_CHANGES_CONFIGURATION) continue;
    if (!c.only.empty() && c.only.count(entry.code) == 0) continue;
    if (c.skip.count(entry.code) != 0) continue;
    queries.push_back(entry.code);
  }

  c.out.BeginSections();
  Asker asker(c.options.showSecrets, c.options.report.keepGoing);
  uint32_t failed = 0, unavailable = 0, notAsked = 0;
  uint32_t total = static_cast<uint32_t>(queries.size());
  uint32_t step = 0;
  // Each enumerating query's items, once it has run.
  std::vector<std::vector<uint32_t>> listed(kEnumerated);
  std::vector<bool> listRan(kEnumerated, false);
  std::vector<bool> listKnown(kEnumerated, false);
  auto noteList = [&](const CommandResult& out) {
    for (size_t q = 0; q < kEnumerated; ++q) {
      if (out.what.code != vesk::CatalogueRow(kEnumeratedQueries[q].list).code) continue;
      listRan[q] = true;
      listKnown[q] =
          out.asking == Asking::kAsked && ListedItems(kEnumeratedQueries[q], out, &listed[q]);
    }
  };
  auto run = [&](const Invocation& what) {
    ++step;
    CommandResult out;
    if (RegisteredName(what.code).empty()) {
      out = asker.Ask(what);
    } else {
      c.console.Progress(step, total, TrimTrailingBlanks(RegisteredName(what.code)));
      out = asker.Ask(what);
      c.console.ClearProgress();
    }
    noteList(out);
    c.out.Section(out);
    if (out.asking == Asking::kUnavailable) {
      ++unavailable;
    } else if (out.asking == Asking::kNotAsked) {
      ++notAsked;
    } else if (out.status != VESK_STATUS_SUCCESS && out.status != VESK_STATUS_NOT_SUPPORTED) {
      // "Not supported" is the firmware's version speaking, not a failure.
      ++failed;
    }
  };

  for (const uint32_t code : queries) {
    if (c.console.outputFailed()) break;
    const EnumeratedQuery* enumerated = nullptr;
    size_t q = 0;
    for (; q < kEnumerated; ++q) {
      if (vesk::CatalogueRow(kEnumeratedQueries[q].entry).code == code) {
        enumerated = &kEnumeratedQueries[q];
        break;
      }
    }
    if (enumerated == nullptr || RegisteredName(code).empty()) {
      run(Invocation{code, false, {}, nullptr, 0});
      continue;
    }
    const uint32_t listCode = vesk::CatalogueRow(enumerated->list).code;
    if (!listRan[q] && !RegisteredName(listCode).empty()) {
      // Left out of the report, but the items are needed all the same.
      noteList(asker.Ask(Invocation{listCode, false, {}, nullptr, 0}));
    }
    if (!listKnown[q]) {
      // Nothing listed to go by: the entry's own default shows what the firmware says.
      run(Invocation{code, false, {}, nullptr, 0});
      continue;
    }
    total = total - 1 + static_cast<uint32_t>(listed[q].size());
    for (const uint32_t item : listed[q]) {
      if (c.console.outputFailed()) break;
      run(Invocation{code, true, U32Bytes(item), enumerated->item, item});
    }
  }
  std::vector<std::string> why;
  if (failed != 0) why.push_back("some commands failed");
  if (unavailable != 0) {
    why.push_back(std::to_string(unavailable) + (unavailable == 1 ? " query is" : " queries are") +
                  " not available: a firmware client is missing");
  }
  if (notAsked != 0) {
    why.push_back("the firmware stopped answering: " + std::to_string(notAsked) +
                  (notAsked == 1 ? " query was" : " queries were") +
                  " not asked (--keep-going asks every one)");
  }
  if (why.empty()) return kExitSuccess;
  std::string message;
  for (const std::string& part : why) message += part + "; ";
  return c.Fail(kExitCommandFailed, message + "see the report");
}

}  // namespace veskctl
