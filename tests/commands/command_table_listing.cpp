// Prints the command table as the front-end sees it: each command's name and
// the keys a request carries, each marked by whether it may be left out.
// Arguments the shell supplies itself (the application handle) are no keys.
// The drift check (command_table_drift.mjs) compares this with the
// front-end's typed commands.
#include <iostream>
#include <string>

#include "base/json.h"
#include "commands/dispatcher.h"

int main() {
  std::string out;
  corvane::JsonWriter json(out);
  json.begin_array();
  for (const corvane::commands::CommandSpec& command : corvane::commands::command_table()) {
    json.begin_object().field("name", command.name).key("arguments").begin_array();
    for (const corvane::commands::ArgumentSpec& argument : command.arguments) {
      if (argument.kind == corvane::commands::ArgumentKind::ApplicationHandle) continue;
      json.begin_object()
          .field("key", argument.key)
          .field("optional", corvane::commands::optional_argument(argument.kind))
          .end_object();
    }
    json.end_array().end_object();
  }
  json.end_array();
  std::cout << out << '\n';
  return 0;
}
