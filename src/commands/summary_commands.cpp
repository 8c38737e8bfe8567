// The summary family's one command: the project's descriptive statistics.
#include "commands/command_families.h"
#include "families/summary/project_summary.h"

namespace corvane::commands {

namespace {

Result<JsonText> project_summary(const Arguments& a) {
  auto summary = summary::summarize_project(a.text(0));
  if (!summary) return summary.failure();
  return encoded([&](JsonWriter& w) { summary::write_project_summary(w, *summary); });
}

const CommandSpec kCommands[] = {
    {"project_summary", kProjectPathOnly, project_summary},
};

}  // namespace

std::span<const CommandSpec> summary_commands() { return kCommands; }

}  // namespace corvane::commands
