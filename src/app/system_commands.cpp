// Commands that need no project: writing files the front-end composed, the
// build's status, and the process-wide title-matching level.
#include <string>

#include "app/command_bodies.h"
#include "base/files.h"
#include "base/json.h"
#include "base/paths.h"
#include "journals/title_level.h"

namespace corvane::commands {

CommandResult write_text_file(const std::string& path, const std::string& contents) {
  // A bare file name has the empty path as its parent, which is never a folder.
  if (auto parent = paths::parent(path); parent && !files::is_directory(std::string(*parent))) {
    return CommandResult::error("Choose a folder that exists.");
  }
  std::string bytes = "\xEF\xBB\xBF";
  bytes += contents;
  if (!files::write_file(path, bytes)) return CommandResult::error("The file could not be saved there.");
  return CommandResult::null();
}

CommandResult write_binary_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!files::write_file(path, data)) return CommandResult::error("The image could not be saved there.");
  return CommandResult::null();
}

CommandResult get_system_status() {
  return CommandResult::json(
      R"({"appVersion":"0.3.0-beta.1","storageMode":"local","processingMode":"on-device"})");
}

CommandResult get_title_matching() {
  return CommandResult::json(std::to_string(title_matching_level()));
}

CommandResult set_title_matching(std::uint8_t level) {
  if (level >= 3) return CommandResult::error("Unknown title matching level.");
  set_title_matching_level(level);
  return CommandResult::json(std::to_string(level));
}

}  // namespace corvane::commands
