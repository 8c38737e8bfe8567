// Commands whose bodies are not part of this build yet. Each answers one
// plain sentence until its family lands and removes it from this file.
#include "app/command_bodies.h"

namespace corvane::commands {

namespace {
CommandResult unavailable() { return CommandResult::error("This command is not available in this build."); }
}  // namespace

CommandResult list_papers(const std::string&, const std::string&, const std::optional<std::string>&,
                          std::uint32_t, std::uint32_t) {
  return unavailable();
}
CommandResult export_dataset_csv(const std::string&, const std::string&, bool, bool,
                                 const std::optional<std::string>&) {
  return unavailable();
}
CommandResult export_project_csv(const std::string&, const std::string&) { return unavailable(); }
CommandResult load_prisma_report(const std::string&) { return unavailable(); }
CommandResult save_prisma_report(const std::string&, const std::string&) { return unavailable(); }

}  // namespace corvane::commands
