/*
 * Joins the five families' rows into one table, built on the first call and kept until the program
 * ends, so the span handed out stays valid.
 */
#include <vector>

#include "commands/command_families.h"
#include "commands/dispatcher.h"

namespace corvane::commands {

std::span<const CommandSpec> command_table() {
  static const std::vector<CommandSpec> kTable = [] {
    std::vector<CommandSpec> table;
    for (const auto family : {project_commands(), import_commands(), screening_commands(), summary_commands(),
                              system_commands()}) {
      table.insert(table.end(), family.begin(), family.end());
    }
    return table;
  }();
  return kTable;
}

}  // namespace corvane::commands
