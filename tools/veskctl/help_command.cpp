// veskctl help [SUBCOMMAND]: the help, always as text.
#include "tools/veskctl/help_command.h"
#include "tools/veskctl/subcommand.h"

namespace veskctl {

CLI::App* DefineHelp(CLI::App& app, Options* options) {
  HelpOptions* o = &options->help;
  CLI::App* help = app.add_subcommand("help", "Print the help of veskctl or of one subcommand");
  help->add_option("subcommand", o->topic, "list, run, report, raw or doctor")
      ->type_name("SUBCOMMAND");
  return help;
}

int Help(Context& c) {
  CLI::App& app = c.cli.app;
  if (c.options.help.topic.empty()) {
    // Not app.help(), which would answer for the help subcommand itself.
    c.console.Write(
        app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal));
    return kExitSuccess;
  }
  for (const CLI::App* sub : Subcommands(app)) {
    if (sub->get_name() == c.options.help.topic) {
      c.console.Write(sub->help("veskctl"));
      return kExitSuccess;
    }
  }
  return c.Fail(kExitUsage, "no help on '" + c.options.help.topic + "': the subcommands are " +
                                SubcommandNames(app));
}

}  // namespace veskctl
