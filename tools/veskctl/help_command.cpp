// veskctl help [SUBCOMMAND]: the help, always as text.
#include "tools/veskctl/subcommand.h"

namespace veskctl {

int Help(Context& c) {
  CLI::App& app = c.cli.app;
  if (c.options.helpTopic.empty()) {
    // Not app.help(), which would answer for the help subcommand itself.
    c.console.Write(
        app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal));
    return kExitSuccess;
  }
  for (const CLI::App* sub : Subcommands(app)) {
    if (sub->get_name() == c.options.helpTopic) {
      c.console.Write(sub->help("veskctl"));
      return kExitSuccess;
    }
  }
  return c.Fail(kExitUsage, "no help on '" + c.options.helpTopic + "': the subcommands are " +
                                SubcommandNames(app));
}

}  // namespace veskctl
