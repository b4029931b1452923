// veskctl list: the registered commands.
#include <VeskCommands.h>

#include "tools/veskctl/subcommand.h"

namespace veskctl {

CLI::App* DefineList(CLI::App& app, Options*) {
  CLI::App* list =
      app.add_subcommand("list", "The registered commands: code, type, parameter size, name");
  list->footer(SubcommandFooter("list"));
  return list;
}

int ListCommands(Context& c) {
  const uint32_t count = VeskCommandGetNumOfSupportedCommands();
  std::vector<uint32_t> codes(count), types(count);
  if (count != 0) VeskCommandGetAllCommands(codes.data(), types.data(), count);
  std::vector<ListedCommand> rows;
  for (uint32_t i = 0; i < count; ++i) {
    const vesk::CatalogueEntry* entry = vesk::FindCatalogueEntry(codes[i]);
    rows.push_back(ListedCommand{RegisteredName(codes[i]), codes[i], types[i],
                                 entry != nullptr ? ParameterSize(*entry) : 0});
  }
  c.out.CommandList(rows);
  return kExitSuccess;
}

}  // namespace veskctl
