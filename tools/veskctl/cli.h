// veskctl's command line: its options and subcommands, its exit codes and its examples. The
// --help text, the man page and the shell completions are all made from this one definition,
// so that none of them can tell a different story.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/veskctl/help_command.h"
#include "tools/veskctl/raw_command.h"
#include "tools/veskctl/report_command.h"
#include "tools/veskctl/run_command.h"

namespace veskctl {

constexpr int kExitSuccess = 0;
constexpr int kExitCommandFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoDevice = 3;
constexpr int kExitOutputFailed = 4;
constexpr int kExitCaptureFailed = 5;

struct ExitCodeText {
  int code;
  const char* name;  // for the Python package's EXIT_ constants
  const char* meaning;
};
extern const ExitCodeText kExitCodes[6];

// One example of the --help text and the man page; subcommand empty for the whole tool.
struct ExampleText {
  const char* subcommand;
  const char* command;
  const char* what;
};
extern const ExampleText kExamples[10];

struct EnvironmentText {
  const char* name;
  const char* meaning;
};
extern const EnvironmentText kEnvironment[3];

// What the command line asked for: the options every subcommand takes, and each subcommand's
// own, which its file defines.
struct Options {
  std::string output = "normal";
  bool showSecrets = false;
  std::string capture;
  std::string profile;
  bool version = false;
  bool quiet = false;
  bool verbose = false;
  RunOptions run;
  ReportOptions report;
  RawOptions raw;
  HelpOptions help;
};

struct Cli {
  CLI::App app{""};
  CLI::App* list = nullptr;
  CLI::App* run = nullptr;
  CLI::App* report = nullptr;
  CLI::App* raw = nullptr;
  CLI::App* doctor = nullptr;
  CLI::App* help = nullptr;
};

// The command line, filling *options as it parses. --profile exists on simulated builds only.
std::unique_ptr<Cli> BuildCli(Options* options, bool simulated);

// The footer of a subcommand's help: its examples and where the rest is.
std::string SubcommandFooter(const std::string& name);

// The subcommands in the order the help lists them.
std::vector<const CLI::App*> Subcommands(const CLI::App& app);

// What the command line says before it is parsed, for the messages of a line that does not
// parse: the output format asked for (the last -o wins) and the first word that is neither
// an option nor an option's value (empty when there is none).
struct ArgumentScan {
  bool json = false;
  std::string firstWord;
  // An option nobody defines came before the first word, which may then be its value.
  bool unknownOptionFirst = false;
};
ArgumentScan ScanArguments(const CLI::App& app, int argc, const char* const* argv);

// The man page (roff), and the bash and zsh completion scripts.
std::string ManPage(const Cli& cli);
std::string BashCompletion(const Cli& cli);
std::string ZshCompletion(const Cli& cli);

// The names that `run`, --only and --skip complete: every catalogue name without its
// trailing blanks.
std::vector<std::string> CompletionCommandNames();

}  // namespace veskctl
