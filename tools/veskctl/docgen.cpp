// Writes veskctl's man page or one of its shell completions from its command-line definition:
//   veskctl_docgen man FILE [DATE]
//   veskctl_docgen bash|zsh FILE
// To what the definition gives, the man page adds the sections about the tool's surroundings
// (its files, its JSON, the Python package's variable) and the release's date; the completions
// match command names in any case, and each item of a comma list.
#include <cstdio>
#include <string>

#include "tools/veskctl/cli.h"
#include "tools/veskctl/device_choice.h"

namespace {

// The generated files name the sources they come from.
const char kSourcesBefore[] = "edit tools/veskctl/cli.cpp";
const char kSources[] = "edit tools/veskctl/cli.cpp and docgen.cpp";

// Replaces the first text from `from` up to and including `to`; false when either is missing.
bool ReplaceSpan(std::string* text, const std::string& from, const std::string& to,
                 const std::string& with) {
  const size_t begin = text->find(from);
  if (begin == std::string::npos) return false;
  const size_t end = text->find(to, begin);
  if (end == std::string::npos) return false;
  text->replace(begin, end + to.size() - begin, with);
  return true;
}

bool InsertBefore(std::string* text, const std::string& mark, const std::string& what) {
  const size_t at = text->find(mark);
  if (at == std::string::npos) return false;
  text->insert(at, what);
  return true;
}

const char kHelpEntry[] =
    ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nPrint this help message and exit\n";

const char kEnvironmentMore[] =
    ".TP\n.B VESK_LIBRARY\n"
    "The Python package (and python3 \\-m vesk): the shared library or DLL to load instead of "
    "the one beside the package or in the default install place. veskctl itself carries the "
    "library inside.\n";

const char kCaptureFile[] =
    ".SH THE CAPTURE FILE\n"
    "\\fB\\-\\-capture\\fR \\fIFILE\\fR writes a regular file or nothing. \\fIFILE\\fR may "
    "be a new name or a regular file, which is replaced; anything else is refused before the "
    "device is touched, with exit status 2: an empty name, a directory, a device node, a FIFO, "
    "a socket, a symbolic link (never followed: name the file itself), and on Windows a name "
    "kept for a device (NUL, CON, COM1, ... also with an extension or a folder) or a path into "
    "the device namespace. The capture is written to a temporary beside \\fIFILE\\fR "
    "(\\fIFILE\\fR.\\fIpid\\fR\\-\\fIn\\fR.tmp, cut to fit where \\fIFILE\\fR's name "
    "fits), created exclusively and never through a link, owner\\-only with "
    "\\fB\\-\\-show\\-secrets\\fR, and renamed over \\fIFILE\\fR once the run has written "
    "all its output with exit status 0 or 1. Any other end (also a signal, or standard output "
    "closed when the tool started) leaves \\fIFILE\\fR as it was and no temporary. A closed "
    "standard input, output or error is opened on the null device at start, so that no file "
    "the tool opens can take its place.\n";

const char kFilesAndJson[] =
    ".SH FILES\n"
    ".TP\n.I /usr/local/share/VeskCommands/schema/veskctl.schema.json\n"
    "The JSON Schema of every document that \\fB\\-o json\\fR writes (in an unpacked archive, "
    "share/VeskCommands/schema/ below its top folder).\n"
    ".TP\n.I /usr/local/share/VeskCommands/schema/profile.schema.json\n"
    "The JSON Schema of device profiles, as \\fB\\-\\-profile\\fR reads and "
    "\\fB\\-\\-capture\\fR writes them.\n"
    ".TP\n.I /usr/local/share/VeskCommands/systemd/veskctl-metrics.service\n"
    "A systemd service that writes \\fBreport \\-o prometheus\\fR with \\fB\\-\\-output\\-file\\fR "
    "for the node exporter's textfile collector; \\fIveskctl-metrics.timer\\fR beside it runs it "
    "every 15 minutes.\n"
    ".TP\n.I /usr/local/share/VeskCommands/windows/veskctl-metrics.xml\n"
    "The same job as a scheduled task for the Windows exporter (\\fBschtasks /Create /XML\\fR).\n"
    ".TP\n.I /usr/local/share/VeskCommands/prometheus/vesk.rules.yml\n"
    "Prometheus recording and alerting rules over the metrics; the lowest firmware version "
    "accepted is set in one rule of it.\n"
    ".TP\n.I /usr/local/share/doc/VeskCommands/docs/veskctl.md\n"
    "The tool's full documentation, with every example it shows run by the test suite.\n"
    ".SH JSON OUTPUT\n"
    "With \\fB\\-o json\\fR standard output holds one JSON document, format version 2, on every "
    "exit status but 4; messages stay on standard error. A command is an object of "
    "\\fBcommand\\fR, \\fBcode\\fR, \\fBstatus\\fR, \\fBstatus_name\\fR, "
    "\\fBfirmware_status\\fR and \\fBresult\\fR (the result text as a tree of \\fBname\\fR, "
    "\\fBvalue\\fR, \\fBnumber\\fR and \\fBchildren\\fR); \\fBrun\\fR with one command is that "
    "object, \\fBrun\\fR with several and \\fBreport\\fR list them under \\fBcommands\\fR. "
    "A query of a report that could not be asked has these null but \\fBcommand\\fR and "
    "\\fBcode\\fR, with \\fBavailable\\fR false (its firmware client is missing) or "
    "\\fBasked\\fR false (the firmware had stopped answering), and \\fBreason\\fR. "
    "\\fBlist\\fR, \\fBraw\\fR, \\fBdoctor\\fR (its \\fBchecks\\fR, each with "
    "\\fBcheck\\fR, \\fBok\\fR, \\fBdetail\\fR and \\fBadvice\\fR, and its "
    "\\fBdiagnostics\\fR) and \\fB\\-\\-version\\fR have documents of their own. Any exit "
    "status but 0 adds \\fBerror\\fR with \\fBexit\\fR and \\fBmessage\\fR. "
    "veskctl.schema.json (see FILES) describes every document.\n";

const char kSeeAlso[] =
    ".SH SEE ALSO\n"
    "The documents installed with the tool: veskctl.md (the tool), simulator.md (device "
    "profiles), commands.md (every command and its text) and python.md (the Python package, "
    "python3 \\-m vesk), under /usr/local/share/doc/VeskCommands/docs/.\n";

std::string Man(const veskctl::Cli& cli, const std::string& date) {
  std::string text = veskctl::ManPage(cli);
  // Each subcommand's help flag says what the global one says; the OPTIONS section keeps it.
  const std::string options = ".SH OPTIONS\n";
  const size_t global = text.find(options);
  std::string subcommands = text.substr(0, global);
  for (size_t at; (at = subcommands.find(kHelpEntry)) != std::string::npos;) {
    subcommands.erase(at, sizeof kHelpEntry - 1);
  }
  text = subcommands + text.substr(global);
  ReplaceSpan(&text, kSourcesBefore, "cli.cpp", kSources);
  ReplaceSpan(&text, ".TH VESKCTL 1 \"\"", "\"\"", ".TH VESKCTL 1 \"" + date + "\"");
  InsertBefore(&text, ".SH EXAMPLES\n", kEnvironmentMore);
  InsertBefore(&text, ".SH EXAMPLES\n", kCaptureFile);
  InsertBefore(&text, ".SH EXAMPLES\n", kFilesAndJson);
  return text + kSeeAlso;
}

// Names in any case, and the item after the last comma of a list, which keeps what comes
// before it.
const char kBashNames[] =
    "_veskctl_names() {\n"
    "  local IFS=$'\\n' name head='' word=$1\n"
    "  if [[ $word == *,* ]]; then head=${word%,*},; word=${word##*,}; fi\n"
    "  local names=";
const char kBashNamesLoop[] =
    "  for name in $names; do\n"
    "    [[ ${name,,} == \"${word,,}\"* ]] && COMPREPLY+=(\"$head$(printf '%q' \"$name\")\")\n"
    "  done\n"
    "  [[ $head ]] && compopt -o nospace 2>/dev/null\n"
    "  return 0\n"
    "}\n";

std::string Bash(const veskctl::Cli& cli) {
  std::string text = veskctl::BashCompletion(cli);
  const size_t begin = text.find("_veskctl_names() {\n");
  const size_t names = text.find("  local names=", begin);
  const size_t loop = text.find("  for name in", names);
  const size_t end = text.find("\n}\n", loop);
  if (begin == std::string::npos || names == std::string::npos || loop == std::string::npos ||
      end == std::string::npos) {
    return text;
  }
  const std::string list = text.substr(names + 14, loop - names - 14);
  return text.substr(0, begin) + kBashNames + list + kBashNamesLoop + text.substr(end + 3);
}

std::string Zsh(const veskctl::Cli& cli) {
  std::string text = veskctl::ZshCompletion(cli);
  ReplaceSpan(&text, "  compadd -a names\n", "\n", "  compadd -M 'm:{a-zA-Z}={A-Za-z}' -a names\n");
  InsertBefore(&text, "_veskctl_profiles() {\n",
               "_veskctl_name_list() {\n  _sequence -s , _veskctl_names\n}\n\n");
  for (size_t at; (at = text.find(":NAMES:_veskctl_names'")) != std::string::npos;) {
    text.replace(at, 22, ":NAMES:_veskctl_name_list'");
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::string(argv[1]) == "man")) {
    std::fprintf(stderr, "usage: veskctl_docgen man FILE [DATE] | bash|zsh FILE\n");
    return 2;
  }
  veskctl::Options options;
  const auto cli = veskctl::BuildCli(&options, veskctl::SimulatedFirmware());
  const std::string kind = argv[1];
  std::string text;
  if (kind == "man") {
    text = Man(*cli, argc == 4 ? argv[3] : "");
  } else if (kind == "bash") {
    text = Bash(*cli);
  } else if (kind == "zsh") {
    text = Zsh(*cli);
  } else {
    std::fprintf(stderr, "veskctl_docgen: unknown kind '%s'\n", argv[1]);
    return 2;
  }
  const std::string path = argv[2];
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f == nullptr || std::fclose(f) != 0 || !ok) {
    std::fprintf(stderr, "veskctl_docgen: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
