// The running application, as far as commands need it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace corvane::commands {

// The folder of the per-user application data ("com.corvane.studio" inside
// the roaming data folder), or none when the platform cannot name it.
struct AppHandle {
  std::function<std::optional<std::string>()> app_data_folder;
};

inline constexpr const char* kApplicationIdentifier = "com.corvane.studio";

// $XDG_DATA_HOME when set and absolute, else $HOME/.local/share.
AppHandle default_app_handle();

}  // namespace corvane::commands
