#include "tools/veskctl/subcommand.h"

namespace veskctl {

int Context::Fail(int exitCode, const std::string& message) {
  console.Message(message);
  errorMessage = message;
  return exitCode;
}

void Context::Note(const std::string& text) {
  if (!options.quiet) console.Message(text);
}

std::string SubcommandNames(const CLI::App& app) {
  const std::vector<const CLI::App*> subs = Subcommands(app);
  std::string names;
  for (size_t i = 0; i < subs.size(); ++i) {
    if (i != 0) names += i + 1 == subs.size() ? " and " : ", ";
    names += subs[i]->get_name();
  }
  return names;
}

const std::vector<Subcommand>& SubcommandTable() {
  static const std::vector<Subcommand> kSubcommands = {
      {&Cli::list, DefineList, DeviceUse::kSession, nullptr, ListCommands},
      {&Cli::run, DefineRun, DeviceUse::kSession, CheckRun, Run},
      {&Cli::report, DefineReport, DeviceUse::kSession, CheckReport, Report},
      {&Cli::raw, DefineRaw, DeviceUse::kSession, CheckRaw, Raw},
      {&Cli::doctor, DefineDoctor, DeviceUse::kOwn, nullptr, Doctor},
      {&Cli::help, DefineHelp, DeviceUse::kNone, nullptr, Help},
  };
  return kSubcommands;
}

}  // namespace veskctl
