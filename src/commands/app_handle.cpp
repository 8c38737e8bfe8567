/*
 * Builds a handle whose folder lookup reads the environment anew at each call, and passes over a
 * variable that is unset, empty or not starting with a slash.
 */
#include "commands/app_handle.h"

#include <cstdlib>

#include "base/paths.h"

namespace corvane::commands {

AppHandle default_app_handle() {
  return AppHandle{[]() -> std::optional<std::string> {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return paths::join(xdg, kApplicationIdentifier);
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return paths::join(paths::join(home, ".local/share"), kApplicationIdentifier);
    return std::nullopt;
  }};
}

}  // namespace corvane::commands
