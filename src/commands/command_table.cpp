#include <vector>

#include "commands/command_families.h"
#include "commands/dispatcher.h"

namespace corvane {

std::span<const CommandSpec> command_table() {
  static const std::vector<CommandSpec> kTable = [] {
    std::vector<CommandSpec> table;
    for (const auto family : {commands::project_commands(), commands::import_commands(),
                              commands::screening_commands(), commands::summary_commands(),
                              commands::system_commands()}) {
      table.insert(table.end(), family.begin(), family.end());
    }
    return table;
  }();
  return kTable;
}

}  // namespace corvane
