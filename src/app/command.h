// What every command body returns, and what the command layer hands it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "base/result.h"

namespace corvane {

// Either the JSON text of the result, or one user-facing sentence.
class CommandResult {
 public:
  static CommandResult json(std::string encoded) { return CommandResult(true, std::move(encoded)); }
  static CommandResult error(std::string sentence) { return CommandResult(false, std::move(sentence)); }
  static CommandResult null() { return json("null"); }
  CommandResult(Failure f) : ok_(false), text_(std::move(f.message)) {}

  bool ok() const { return ok_; }
  // The JSON result when ok(), else the sentence (not JSON-encoded).
  const std::string& text() const { return text_; }

 private:
  CommandResult(bool ok, std::string text) : ok_(ok), text_(std::move(text)) {}
  bool ok_;
  std::string text_;
};

// The running application, as far as commands need it: the folder of the
// per-user application data ("com.corvane.studio" inside the roaming data
// folder), or none when the platform cannot name it.
struct AppHandle {
  std::function<std::optional<std::string>()> app_data_folder;
};

inline constexpr const char* kApplicationIdentifier = "com.corvane.studio";

// $XDG_DATA_HOME when set and absolute, else $HOME/.local/share.
AppHandle default_app_handle();

}  // namespace corvane
