// veskctl run: commands in the order given.
#include <VeskCommands.h>

#include "sim/text/hex.h"
#include "tools/veskctl/command_names.h"
#include "tools/veskctl/run_command.h"
#include "tools/veskctl/status_text.h"
#include "tools/veskctl/subcommand.h"

namespace veskctl {

std::string ActionRefusal(const std::string& name) {
  return TrimTrailingBlanks(name) +
         " changes the firmware's configuration; nothing was sent. Add --yes to run it.";
}

CLI::App* DefineRun(CLI::App& app, Options* options) {
  RunOptions* o = &options->run;
  CLI::App* run = app.add_subcommand("run", "Run commands and print their results");
  run->add_option("command", o->targets, "Command names (any case) or codes (0x... or decimal)")
      ->required()
      ->type_name("NAME|CODE");
  run->add_option("--param", o->param,
                  "Parameter bytes in hex, for one command that takes one (sizes: veskctl list)")
      ->type_name("HEX")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  run->add_flag("--yes", o->yes, "Confirm commands that change the firmware's configuration");
  run->footer(SubcommandFooter("run"));
  return run;
}

int CheckRun(Context& c) {
  const RunOptions& o = c.options.run;
  const bool paramGiven = c.cli.run->get_option("--param")->count() > 0;
  if (paramGiven && o.targets.size() != 1) {
    return c.Fail(kExitUsage, "--param goes with exactly one command");
  }
  for (const std::string& target : o.targets) {
    const vesk::CatalogueEntry* entry = ResolveCommand(target);
    if (entry == nullptr) {
      return c.Fail(kExitUsage, "unknown command '" + target + "' (see veskctl list)");
    }
    Invocation what;
    what.code = entry->code;
    if (paramGiven) {
      const uint32_t size = ParameterSize(*entry);
      if (size == 0)
        return c.Fail(kExitUsage, TrimTrailingBlanks(entry->name) + " takes no parameter");
      std::string error;
      if (!vesk::sim::ParseHex(o.param, vesk::sim::HexSyntax::kCommandLine, &what.parameter,
                               &error)) {
        return c.Fail(kExitUsage, "bad --param: " + error);
      }
      if (what.parameter.size() != size) {
        return c.Fail(kExitUsage, TrimTrailingBlanks(entry->name) + " takes a " +
                                      std::to_string(size) + "-byte parameter, not " +
                                      std::to_string(what.parameter.size()) +
                                      (what.parameter.size() == 1 ? " byte" : " bytes"));
      }
      what.hasParameter = true;
    }
    if ((entry->type & VESK_TYPE_CHANGES_CONFIGURATION) && !o.yes) {
      return c.Fail(kExitUsage, ActionRefusal(entry->name));
    }
    c.invocations.push_back(std::move(what));
  }
  return kExitSuccess;
}

int Run(Context& c) {
  for (const Invocation& what : c.invocations) {
    if (RegisteredName(what.code).empty()) {
      const vesk::CatalogueEntry* entry = vesk::FindCatalogueEntry(what.code);
      return c.Fail(kExitNoDevice, TrimTrailingBlanks(entry->name) + " is " +
                                       NotAskedReason(Asking::kUnavailable));
    }
  }
  if (c.invocations.size() == 1) {
    const CommandResult out = Invoke(c.invocations[0], c.options.showSecrets);
    c.out.Result(out);
    if (out.status == VESK_STATUS_SUCCESS) return kExitSuccess;
    std::string why = StatusText(out.status);
    if (out.status == VESK_STATUS_BAD_ARGUMENT && out.what.hasParameter) {
      why += ": the firmware client refused the parameter";
    }
    return c.Fail(kExitCommandFailed, TrimTrailingBlanks(out.name) + " failed: " + why);
  }

  c.out.BeginSections();
  uint32_t failed = 0;
  std::string lastFailure;
  const uint32_t total = static_cast<uint32_t>(c.invocations.size());
  for (uint32_t i = 0; i < total && !c.console.outputFailed(); ++i) {
    const Invocation& what = c.invocations[i];
    c.console.Progress(i + 1, total, TrimTrailingBlanks(RegisteredName(what.code)));
    const CommandResult out = Invoke(what, c.options.showSecrets);
    c.console.ClearProgress();
    c.out.Section(out);
    if (out.status != VESK_STATUS_SUCCESS) {
      ++failed;
      lastFailure = TrimTrailingBlanks(out.name) + " failed: " + StatusText(out.status);
      c.console.Message(lastFailure);
    }
  }
  if (failed == 0) return kExitSuccess;
  c.errorMessage =
      failed == 1 ? lastFailure
                  : std::to_string(failed) + " of " + std::to_string(total) + " commands failed";
  return kExitCommandFailed;
}

}  // namespace veskctl
