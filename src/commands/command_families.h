// The command table's rows, family by family: each family of commands lists
// its own, with the arguments each takes in order and the call it makes.
#pragma once

#include <span>

#include "commands/dispatcher.h"

namespace corvane::commands {

std::span<const CommandSpec> project_commands();
std::span<const CommandSpec> import_commands();
std::span<const CommandSpec> screening_commands();
std::span<const CommandSpec> summary_commands();
std::span<const CommandSpec> system_commands();

// The argument list of the commands that take only the project's path.
inline constexpr ArgumentSpec kProjectPathOnly[] = {{"projectPath", ArgumentKind::Text}};

// A JSON answer written by `write` into a fresh text.
template <class Write>
JsonText encoded(Write&& write) {
  JsonText out;
  JsonWriter writer(out);
  write(writer);
  return out;
}

}  // namespace corvane::commands
