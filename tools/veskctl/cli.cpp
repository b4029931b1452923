#include "tools/veskctl/cli.h"

#include <algorithm>
#include <cstring>

#include "protocol/catalogue.h"
#include "tools/veskctl/renderer.h"
#include "tools/veskctl/subcommand.h"

#if defined(VESKCTL_SIMULATED_FIRMWARE)
#include "sim/profile/load.h"
#endif

#ifndef VESKCTL_VERSION
#error "VESKCTL_VERSION must be the project's version"
#endif

namespace veskctl {

const ExitCodeText kExitCodes[6] = {
    {kExitSuccess, "SUCCESS", "Success."},
    {kExitCommandFailed, "COMMAND_FAILED",
     "A command failed: its library status is on standard error and in the JSON. In a run of "
     "several commands, at least one failed; in a report, at least one query failed other "
     "than as \"not supported\", could not be asked because its firmware client is missing, "
     "or was not asked because the firmware had stopped answering."},
    {kExitUsage, "USAGE",
     "Usage error: bad arguments, an unknown subcommand or command, bad hex, a parameter of the "
     "wrong size, an action without --yes, a query both in --only and --skip, a --capture FILE "
     "that is empty or no file to write (a device, FIFO, socket, directory or symbolic link). "
     "Nothing was sent, and standard output holds nothing but, with -o json, the error "
     "document."},
    {kExitNoDevice, "NO_DEVICE",
     "No device or no firmware client, or a device profile that cannot be loaded; for doctor, "
     "any check failed."},
    {kExitOutputFailed, "OUTPUT_FAILED",
     "The output could not be written (standard output closed, also when it was closed at the "
     "start, or full, or its reader gone); the run stops there and keeps no capture."},
    {kExitCaptureFailed, "CAPTURE_FAILED",
     "The capture could not be written: it could not be created (no folder, no permission), and "
     "nothing was sent, or it could not be finished (no room), and FILE was left as it was."},
};

const ExampleText kExamples[10] = {
    {"", "veskctl report", "A diagnostic report of every query, each section as it completes."},
    {"report", "veskctl report --only CFG_GetCodeVersions,0x10000000",
     "Only these queries, by name or code."},
    {"report", "veskctl report -o json --capture lab.json",
     "The report as JSON, recorded as a device profile that replays it."},
    {"", "veskctl report --profile lab.json",
     "The report again from the recording (simulated builds)."},
    {"list", "veskctl list", "The commands: code, type, parameter size and name."},
    {"run", "veskctl run CFG_GetCodeVersions CFG_GetPID", "Two commands in one process."},
    {"run", "veskctl run CFG_GetCertificateHashEntry --param 01000000",
     "The certificate hash entry of handle 1 (4 bytes, least significant first)."},
    {"run", "veskctl run CFG_StartConfiguration --yes",
     "An action: without --yes nothing is sent."},
    {"doctor", "veskctl doctor",
     "Why there is no device or firmware client: each check, its reason and what to try."},
    {"raw", "veskctl raw '01 01 00 00 00 00 00 04 00 00 00 00'",
     "The interface-version request as a raw message; the reply in hex."},
};

const EnvironmentText kEnvironment[3] = {
    {"VESK_DEVICE_PROFILE",
     "Simulated builds: the device profile when --profile is not given (a file, or "
     "builtin:NAME)."},
    {"VESK_DEVICE_LOG", "Simulated builds: a file that logs every request sent to the device."},
    {"VESK_SIM_CLOCK",
     "Simulated builds: \"real\" makes the simulated firmware's waits and delays take real "
     "time; else they pass on a virtual clock at once."},
};

namespace {

// Follows "veskctl: " in the help and "veskctl \- " in the man page's NAME section, hence a phrase
// with no capital and no full stop.
const char kDescription[] = "diagnostics of the management firmware behind the VESK driver";

const char kDeviceText[] =
    "On a build with the VESK driver the tool talks to the firmware. On a simulated build the "
    "device is the profile given by --profile (a file, or the name of a built-in profile), "
    "else the one VESK_DEVICE_PROFILE names, else the built-in \"default\" simulated firmware.";

// Describes behaviour that BuildCli sets option by option: fallthrough for the position, TakeLast
// for repeats. Change the two together.
const char kOptionsText[] =
    "Global options may also follow the subcommand. An option given twice takes its last "
    "value; --only and --skip add up.";

std::string Joined(const std::vector<std::string>& words, const char* separator) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : separator) + w;
  return out;
}

// Words of text on lines of at most width columns, each line after indent blanks.
std::string Wrap(const std::string& text, size_t indent, size_t width) {
  // Greedy filling: a line is written out when the next word no longer fits. Empty text gives an
  // empty result, without even a newline.
  std::string out;
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    start = end + 1;
    // The width includes the indent and the joining blank. With indent 2 and width 10, "ab cde
    // fgh" puts "ab cde" on the first line (2+2+1+3 = 8), and "fgh" starts a new one (2+6+1+3 =
    // 12). A word wider than the line is not split; it gets a line to itself.
    if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
      out += std::string(indent, ' ') + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) out += std::string(indent, ' ') + line + "\n";
  return out;
}

// An empty name selects all examples.
std::string ExamplesText(const std::string& subcommand) {
  std::string out;
  for (const ExampleText& e : kExamples) {
    if (!subcommand.empty() && subcommand != e.subcommand) continue;
    out += std::string("  ") + e.command + "\n" + Wrap(e.what, 6, 92);
  }
  // The heading is added only if something matched, so SubcommandFooter can test the result for
  // emptiness.
  return out.empty() ? out : "Examples:\n" + out;
}

std::string MainFooter() {
  std::string out = Wrap(kOptionsText, 0, 92) + "\nDevice:\n" + Wrap(kDeviceText, 2, 92);
  out += "\nExit codes:\n";
  for (const ExitCodeText& e : kExitCodes) {
    const std::string wrapped = Wrap(e.meaning, 5, 92);
    // Wrap has put five blanks before the first line. Two blanks and a one-digit code replace
    // three of them, so the text still starts in the same column as its continuation lines: "  0
    // Success.". A two-digit code would push the first line one column to the right.
    out += "  " + std::to_string(e.code) + wrapped.substr(3);
  }
  return out + "\n" + ExamplesText("");
}

// Removes padding at the end of a name; blanks at the start or inside it stay, which is why the
// completion scripts must quote names.
std::string TrimmedName(const char* name) {
  std::string out = name;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

std::string SubcommandFooter(const std::string& name) {
  const std::string examples = ExamplesText(name);
  return (examples.empty() ? "" : examples + "\n") +
         "Global options, the device and the exit codes: veskctl --help\n";
}

// Names come in catalogue order, and both completion scripts embed this list.
std::vector<std::string> CompletionCommandNames() {
  std::vector<std::string> names;
  for (const vesk::CatalogueEntry& e : vesk::kCatalogue) names.push_back(TrimmedName(e.name));
  return names;
}

std::unique_ptr<Cli> BuildCli(Options* o, bool simulated) {
  auto cli = std::make_unique<Cli>();
  CLI::App& app = cli->app;
  app.description(std::string("veskctl: ") + kDescription);
  app.name("veskctl");
  app.footer(MainFooter());
  app.fallthrough();
  app.add_option("-o,--output", o->output, "Output format: " + Joined(OutputForms(), " or "))
      ->check(CLI::IsMember(OutputForms()))
      ->type_name("FORMAT")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
      ->capture_default_str();
  app.add_flag("--show-secrets", o->showSecrets,
               "Show the account password and the authorisation code in the clear (also in "
               "raw dumps and captures)");
  app.add_option("--capture", o->capture,
                 "Record the run as a replayable device profile (owner-only with "
                 "--show-secrets)")
      ->type_name("FILE")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  if (simulated) {
    app.add_option("--profile", o->profile, "Simulated device: a profile file or built-in name")
        ->type_name("PATH|NAME")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  app.add_flag("-q,--quiet", o->quiet,
               "No notes on standard error (such as which simulated firmware is used); "
               "failures are still reported");
  app.add_flag("-v,--verbose", o->verbose,
               "The device client's own diagnostic lines (\"VESK Error: ...\") on standard "
               "error");
  app.add_flag("-V,--version", o->version, "Print the tool's and the library's versions and exit");

  // Each subcommand defines its own options, in its file; the help lists them in the table's
  // order.
  for (const Subcommand& sub : SubcommandTable()) (*cli).*(sub.app) = sub.define(app, o);
  return cli;
}

// CLI11's get_subcommands without a filter returns the subcommands that were parsed. The
// accept-all filter returns the defined ones instead, in order of creation, which the generators
// need because they may run without a parse.
std::vector<const CLI::App*> Subcommands(const CLI::App& app) {
  return app.get_subcommands([](const CLI::App*) { return true; });
}

namespace {

// Expects the token with its dashes and without a value. CLI11 stores names bare, so "--output" is
// looked up as "output" among the long names and "-o" as "o" among the short ones. Returns null if
// this app itself has no such option; parents are not searched.
const CLI::Option* FindOption(const CLI::App& app, const std::string& token) {
  const bool isLong = token.rfind("--", 0) == 0;
  const std::string name = token.substr(isLong ? 2 : 1);
  for (const CLI::Option* opt : app.get_options()) {
    const std::vector<std::string>& names = isLong ? opt->get_lnames() : opt->get_snames();
    if (std::find(names.begin(), names.end(), name) != names.end()) return opt;
  }
  return nullptr;
}

// A flag expects zero items, so it yields false. Null is accepted, which lets ScanArguments treat
// an unknown option as one without a value.
bool TakesValue(const CLI::Option* opt) {
  return opt != nullptr && opt->get_items_expected_max() > 0;
}

}  // namespace

// A tolerant pass that reports no errors: it finds the first word, whether an unknown option came
// before it, and whether the output format asked for is JSON. It has to know which options take
// values, or in "-o json run" it would take "json" for the first word.
ArgumentScan ScanArguments(const CLI::App& app, int argc, const char* const* argv) {
  ArgumentScan scan;
  const CLI::App* current = &app;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    // A lone "-" counts as a word, not as an option.
    if (arg.size() < 2 || arg[0] != '-') {
      if (!scan.firstWord.empty()) continue;
      scan.firstWord = arg;
      // From here on, the subcommand's options are looked up before the global ones. A word that
      // names no subcommand leaves the lookup at the app.
      for (const CLI::App* sub : Subcommands(app)) {
        if (sub->get_name() == arg) current = sub;
      }
      continue;
    }
    const bool isLong = arg.rfind("--", 0) == 0;
    const size_t equals = arg.find('=');
    // Cuts the value off: "--output=json" gives "--output", and "-ojson" gives "-o". Without "=",
    // equals is npos and substr keeps the whole long option.
    std::string token = isLong ? arg.substr(0, equals) : arg.substr(0, 2);
    const CLI::Option* opt = FindOption(*current, token);
    // Global options may follow the subcommand, so one that the subcommand lacks is tried at the
    // app.
    if (opt == nullptr) opt = FindOption(app, token);
    if (opt == nullptr && scan.firstWord.empty()) scan.unknownOptionFirst = true;
    std::string value;
    bool hasValue = false;
    if (TakesValue(opt)) {
      if (isLong && equals != std::string::npos) {
        value = arg.substr(equals + 1);
        hasValue = true;
      } else if (!isLong && arg.size() > 2) {
        value = arg.substr(2);
        hasValue = true;
      } else if (i + 1 < argc) {
        // Advancing i consumes the value, so it is not examined as a word or an option, even if it
        // starts with a dash. An option that ends the line has no value and changes nothing.
        value = argv[++i];
        hasValue = true;
      }
    }
    // Assigned each time the option is seen, so the last one wins, as with TakeLast: "-o json -o
    // normal" leaves json false. A set hasValue implies that opt is not null.
    if (hasValue && opt->get_lnames().size() == 1 && opt->get_lnames()[0] == "output") {
      scan.json = value == "json";
    }
  }
  return scan;
}

// ---- The man page ----

namespace {

// Takes plain text only: markup such as \fB must be added around the result, or its backslash
// would be escaped too.
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      // A bare "-" may be typeset as a hyphen; "\-" keeps options such as --yes copyable from the
      // page.
      out += "\\-";
    } else {
      out += c;
    }
  }
  // roff reads a line starting with a dot or an apostrophe as a request; the zero-width \& in
  // front prevents that. Just the start of the text is guarded, so the text must be a single line.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// For -o,--output this gives "\fB\-o\fR, \fB\-\-output\fR \fIFORMAT\fR". The value's type name
// appears only for options that take one.
std::string OptionSynopsis(const CLI::Option* opt) {
  std::string out;
  for (const std::string& s : opt->get_snames()) {
    out += (out.empty() ? "" : ", ") + std::string("\\fB") + Roff("-" + s) + "\\fR";
  }
  for (const std::string& l : opt->get_lnames()) {
    out += (out.empty() ? "" : ", ") + std::string("\\fB") + Roff("--" + l) + "\\fR";
  }
  if (TakesValue(opt)) out += " \\fI" + Roff(opt->get_type_name()) + "\\fR";
  return out;
}

std::string OptionsRoff(const CLI::App& app) {
  std::string out;
  for (const CLI::Option* opt : app.get_options()) {
    // A positional has no dashed names, so its type name serves as the tag of the entry.
    if (opt->get_positional()) {
      out +=
          ".TP\n\\fI" + Roff(opt->get_type_name()) + "\\fR\n" + Roff(opt->get_description()) + "\n";
    } else {
      out += ".TP\n" + OptionSynopsis(opt) + "\n" + Roff(opt->get_description()) + "\n";
    }
  }
  return out;
}

}  // namespace

// Each request has to start on its own line, so every piece appended here ends with a newline.
std::string ManPage(const Cli& cli) {
  const CLI::App& app = cli.app;
  std::string out;
  out += ".\\\" Generated from veskctl's command-line definition; edit tools/veskctl/cli.cpp.\n";
  // The version is joined by literal concatenation, so VESKCTL_VERSION must be defined as a quoted
  // string. The empty argument leaves the page's date blank.
  out += ".TH VESKCTL 1 \"\" \"veskctl " VESKCTL_VERSION "\" \"User Commands\"\n";
  out += ".SH NAME\nveskctl \\- " + Roff(kDescription) + "\n";
  out += ".SH SYNOPSIS\n.B veskctl\n[\\fIOPTIONS\\fR] \\fISUBCOMMAND\\fR [\\fIARGUMENTS\\fR]\n";
  out += ".SH DESCRIPTION\n";
  out += Roff(
             "veskctl lists the firmware's commands, runs them, takes a diagnostic report, sends "
             "raw messages, and records a run as a device profile that replays it anywhere.") +
         "\n.PP\n" + Roff(kOptionsText) + "\n";
  out += ".SH SUBCOMMANDS\n";
  for (const CLI::App* sub : Subcommands(app)) {
    std::string usage = "\\fB" + sub->get_name() + "\\fR";
    for (const CLI::Option* opt : sub->get_options()) {
      if (!opt->get_positional()) continue;
      std::string word = "\\fI" + Roff(opt->get_type_name()) + "\\fR";
      // Dots mark a positional that accepts several values, and brackets one that may be left out:
      // run shows NAME|CODE..., help shows [SUBCOMMAND].
      if (opt->get_items_expected_max() > 1) word += "\\&...";
      usage += " " + (opt->get_required() ? word : "[" + word + "]");
    }
    out += ".TP\n" + usage + "\n" + Roff(sub->get_description()) + "\n";
    const std::string options = OptionsRoff(*sub);
    // .RS and .RE indent the subcommand's options beneath its own entry; they must stay paired, or
    // the sections that follow would be indented too.
    if (!options.empty()) out += ".RS\n" + options + ".RE\n";
  }
  out += ".SH OPTIONS\n" + OptionsRoff(app);
  out += ".SH DEVICE\n" + Roff(kDeviceText) + "\n";
  out += ".SH EXIT STATUS\n";
  for (const ExitCodeText& e : kExitCodes) {
    out += ".TP\n.B " + std::to_string(e.code) + "\n" + Roff(e.meaning) + "\n";
  }
  out += ".SH ENVIRONMENT\n";
  for (const EnvironmentText& e : kEnvironment) {
    out += ".TP\n.B " + Roff(e.name) + "\n" + Roff(e.meaning) + "\n";
  }
  out += ".SH EXAMPLES\n";
  for (const ExampleText& e : kExamples) {
    out += ".TP\n.B " + Roff(e.command) + "\n" + Roff(e.what) + "\n";
  }
  return out;
}

// ---- Shell completion ----

namespace {

// A subcommand's own options, less those that the whole tool has too (the help flag), so
// that a completion lists each option once.
std::vector<const CLI::Option*> OwnOptions(const CLI::App& app) {
  std::vector<const CLI::Option*> own;
  const CLI::App* parent = app.get_parent();
  for (const CLI::Option* opt : app.get_options()) {
    bool shared = false;
    if (parent != nullptr) {
      for (const CLI::Option* p : parent->get_options()) {
        // Whole lists of long names are compared. Positionals have none and are therefore kept,
        // and the app itself has no parent, so all its options count as its own.
        shared = shared || (!opt->get_lnames().empty() && p->get_lnames() == opt->get_lnames());
      }
    }
    if (!shared) own.push_back(opt);
  }
  return own;
}

// Positionals contribute nothing, having neither short nor long names.
std::vector<std::string> OptionWords(const CLI::App& app) {
  std::vector<std::string> words;
  for (const CLI::Option* opt : OwnOptions(app)) {
    for (const std::string& s : opt->get_snames()) words.push_back("-" + s);
    for (const std::string& l : opt->get_lnames()) words.push_back("--" + l);
  }
  return words;
}

// What an option's value completes to: "files", "formats", "profiles", "names" or "".
std::string ValueKind(const CLI::Option* opt) {
  // Decided by the first long name, so renaming an option in BuildCli without changing this
  // quietly loses its value completion. The kinds returned are matched as strings by both script
  // generators.
  const std::string name = opt->get_lnames().empty() ? "" : opt->get_lnames()[0];
  if (name == "output") return "formats";
  if (name == "capture") return "files";
  if (name == "profile") return "profiles";
  if (name == "only" || name == "skip") return "names";
  return "";
}

// Builds without the simulator have no built-in profiles; the empty list joins to an empty string
// in the scripts.
std::vector<std::string> ProfileNames() {
#if defined(VESKCTL_SIMULATED_FIRMWARE)
  return vesk::sim::BuiltinProfileNames();
#else
  return {};
#endif
}

// Single quotes for the shell.
std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  // A quote cannot be escaped inside single quotes, so it closes them, adds an escaped quote and
  // reopens them: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// For text inside an _arguments specification, where brackets and colons are delimiters: "a:b"
// becomes "a\:b". The caller supplies the surrounding single quotes, which the handling of a quote
// here relies on.
std::string ZshEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    if (c == '\'') {
      out += "'\\''";
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

namespace {

// Completions, one a line, so that a file name with blanks stays one word.
std::string Compgen(const std::string& arguments) {
  // mapfile replaces COMPREPLY rather than adding to it, so two of these in a row would keep just
  // the second's results. The "--" stops compgen from reading a current word such as "-o" as its
  // own option.
  return "mapfile -t COMPREPLY < <(compgen " + arguments + " -- \"$cur\")";
}

}  // namespace

std::string BashCompletion(const Cli& cli) {
  const CLI::App& app = cli.app;
  std::string out;
  out += "# bash completion for veskctl. Generated from its command-line definition; edit\n";
  out += "# tools/veskctl/cli.cpp instead.\n\n";
  out += "_veskctl_names() {\n  local IFS=$'\\n' name\n  local names=" +
         ShellQuoted(Joined(CompletionCommandNames(), "\n")) + "\n";
  out += "  for name in $(compgen -W \"$names\" -- \"$1\"); do\n";
  out += "    COMPREPLY+=(\"$(printf '%q' \"$name\")\")\n  done\n}\n\n";
  // A value given as --opt=value: bash makes "=" a word of its own (COMP_WORDBREAKS), or
  // leaves the whole one word, whose value part is completed behind its "--opt=".
  out += "_veskctl_joined() {\n  [[ $joined ]] && COMPREPLY=(\"${COMPREPLY[@]/#/$joined}\")\n";
  out += "  return 0\n}\n\n";
  out += "_veskctl() {\n  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n";
  out += "  local sub='' i joined=''\n  COMPREPLY=()\n";
  out += "  if [[ $cur == = ]]; then\n    cur=''\n";
  out += "  elif [[ $prev == = ]] && ((COMP_CWORD >= 2)); then\n";
  out += "    prev=${COMP_WORDS[COMP_CWORD-2]}\n";
  out += "  elif [[ $cur == --*=* ]]; then\n";
  out += "    prev=${cur%%=*} joined=${cur%%=*}= cur=${cur#*=}\n  fi\n";

  // Options that take a value, so that their value is not taken for the subcommand.
  std::vector<std::string> valued;
  std::vector<const CLI::App*> all{&app};
  for (const CLI::App* sub : Subcommands(app)) all.push_back(sub);
  for (const CLI::App* a : all) {
    for (const CLI::Option* opt : a->get_options()) {
      if (!TakesValue(opt) || opt->get_positional()) continue;
      for (const std::string& s : opt->get_snames()) valued.push_back("-" + s);
      for (const std::string& l : opt->get_lnames()) valued.push_back("--" + l);
    }
  }
  std::sort(valued.begin(), valued.end());
  valued.erase(std::unique(valued.begin(), valued.end()), valued.end());
  out += "  for ((i = 1; i < COMP_CWORD; i++)); do\n    case ${COMP_WORDS[i]} in\n";
  out += "      " + Joined(valued, "|") +
         ") if [[ ${COMP_WORDS[i+1]} == = ]]; then ((i += 2)); else ((i++)); fi ;;\n";
  out += "      -*) ;;\n      *) [[ -z $sub ]] && sub=${COMP_WORDS[i]} ;;\n    esac\n  done\n";

  out += "  case $prev in\n";
  for (const CLI::App* a : all) {
    for (const CLI::Option* opt : a->get_options()) {
      if (!TakesValue(opt) || opt->get_positional()) continue;
      std::vector<std::string> names;
      for (const std::string& s : opt->get_snames()) names.push_back("-" + s);
      for (const std::string& l : opt->get_lnames()) names.push_back("--" + l);
      const std::string kind = ValueKind(opt);
      std::string action;
      if (kind == "formats") {
        action = Compgen("-W '" + Joined(OutputForms(), " ") + "'");
      } else if (kind == "files") {
        action = "compopt -o filenames 2>/dev/null; " + Compgen("-f");
      } else if (kind == "profiles") {
        action = "compopt -o filenames 2>/dev/null; " +
                 Compgen("-f -W " + ShellQuoted(Joined(ProfileNames(), " ")));
      } else if (kind == "names") {
        action = "_veskctl_names \"$cur\"";
      } else {
        action = ":";
      }
      out += "    " + Joined(names, "|") + ") " + action + "; _veskctl_joined; return ;;\n";
    }
  }
  out += "  esac\n";

  std::vector<std::string> subNames;
  for (const CLI::App* sub : Subcommands(app)) subNames.push_back(sub->get_name());
  const std::string global = Joined(OptionWords(app), " ");
  out += "  case $sub in\n";
  out += "    '') " + Compgen("-W " + ShellQuoted(Joined(subNames, " ") + " " + global)) + " ;;\n";
  for (const CLI::App* sub : Subcommands(app)) {
    std::vector<std::string> words = OptionWords(*sub);
    words.push_back(global);
    std::string positional;
    if (sub == cli.run) positional = "_veskctl_names \"$cur\"";
    if (sub == cli.help) {
      positional = Compgen("-W " + ShellQuoted(Joined(subNames, " ")));
    }
    out += "    " + sub->get_name() + ")\n      if [[ $cur == -* ]]; then\n";
    out += "        " + Compgen("-W " + ShellQuoted(Joined(words, " "))) + "\n";
    if (!positional.empty()) out += "      else\n        " + positional + "\n";
    out += "      fi ;;\n";
  }
  out += "  esac\n}\n\ncomplete -F _veskctl veskctl\n";
  return out;
}

namespace {

// The _arguments words for an app's own options, each quoted for the shell.
std::vector<std::string> ZshOptionWords(const CLI::App& app) {
  std::vector<std::string> out;
  for (const CLI::Option* opt : OwnOptions(app)) {
    if (opt->get_positional()) continue;
    std::vector<std::string> names, specs;
    for (const std::string& s : opt->get_snames()) names.push_back("-" + s);
    for (const std::string& l : opt->get_lnames()) names.push_back("--" + l);
    // "--opt=": its value after "=" in the same word, or as the next word.
    for (const std::string& n : names) {
      specs.push_back(n + (TakesValue(opt) && n.rfind("--", 0) == 0 ? "=" : ""));
    }
    const std::string description = "[" + ZshEscaped(opt->get_description()) + "]";
    std::string value;
    if (TakesValue(opt)) {
      const std::string kind = ValueKind(opt);
      std::string action = " ";
      if (kind == "formats") action = "(" + Joined(OutputForms(), " ") + ")";
      if (kind == "files") action = "_files";
      if (kind == "profiles") action = "_veskctl_profiles";
      if (kind == "names") action = "_veskctl_names";
      value = ":" + ZshEscaped(opt->get_type_name()) + ":" + action;
    }
    if (names.size() == 1) {
      out.push_back("'" + specs[0] + description + value + "'");
    } else {
      out.push_back("'(" + Joined(names, " ") + ")'{" + Joined(specs, ",") + "}'" + description +
                    value + "'");
    }
  }
  return out;
}

}  // namespace

std::string ZshCompletion(const Cli& cli) {
  const CLI::App& app = cli.app;
  std::string out;
  // compinit looks for the #compdef tag on the first line, so nothing may be written before it.
  out += "#compdef veskctl\n";
  out += "# zsh completion for veskctl. Generated from its command-line definition; edit\n";
  out += "# tools/veskctl/cli.cpp instead.\n\n";
  out += "_veskctl_names() {\n  local -a names\n  names=(\n";
  for (const std::string& name : CompletionCommandNames()) {
    out += "    " + ShellQuoted(name) + "\n";
  }
  out += "  )\n  compadd -a names\n}\n\n";
  out +=
      "_veskctl_profiles() {\n  _alternative 'files:profile file:_files' "
      "'builtins:built-in profile:(" +
      Joined(ProfileNames(), " ") + ")'\n}\n\n";
  out += "_veskctl() {\n  local curcontext=$curcontext state line\n  local -a global\n";
  out += "  global=(\n    " + Joined(ZshOptionWords(app), "\n    ") + "\n  )\n";
  // -C lets _arguments change curcontext for the -> states, hence the local copy above. The double
  // colon in '*:: :->arguments' narrows the words to those from the subcommand on, so the nested
  // _arguments calls see it as their command.
  out += "  _arguments -C -s $global ': :->subcommand' '*:: :->arguments'\n";
  out += "  case $state in\n    subcommand)\n      local -a subcommands\n      subcommands=(\n";
  for (const CLI::App* sub : Subcommands(app)) {
    // _describe splits at the first unescaped colon, so later colons in a description do no harm,
    // but a subcommand's name must not contain one.
    out += "        " + ShellQuoted(sub->get_name() + ":" + sub->get_description()) + "\n";
  }
  out += "      )\n      _describe subcommand subcommands ;;\n";
  out += "    arguments)\n      case $line[1] in\n";
  for (const CLI::App* sub : Subcommands(app)) {
    std::string positional;
    // The leading * repeats the completion for each further word, as run takes several commands.
    if (sub == cli.run) positional = "'*:command:_veskctl_names'";
    if (sub == cli.help) {
      std::vector<std::string> names;
      for (const CLI::App* s : Subcommands(app)) names.push_back(s->get_name());
      positional = "':subcommand:(" + Joined(names, " ") + ")'";
    }
    if (sub == cli.raw) positional = "':message (hex): '";
    std::vector<std::string> words = ZshOptionWords(*sub);
    if (!positional.empty()) words.push_back(positional);
    // Repeats $global, because global options are accepted after the subcommand as well.
    out += "        " + sub->get_name() + ")\n          _arguments -s $global";
    for (const std::string& word : words) out += " \\\n            " + word;
    out += " ;;\n";
  }
  // The script is autoloaded as the body of _veskctl, so the first completion runs this text; the
  // closing call makes it complete right away, using the function just defined.
  out += "      esac ;;\n  esac\n}\n\n_veskctl \"$@\"\n";
  return out;
}

}  // namespace veskctl
