// The project family's commands: opening a project, the recent-projects
// list, the paper list and the two project exports.
#include "commands/command_families.h"
#include "families/project/dataset_export.h"
#include "families/project/open_project.h"
#include "families/project/paper_list.h"
#include "families/project/recent_projects.h"

namespace corvane::commands {

namespace {

using K = ArgumentKind;

// Handlers fetch their arguments by position, so the order in these tables is part of the
// contract: the handle at 0 is read with `a.app(0)` and the path after it with `a.text(1)`.
constexpr ArgumentSpec kAppOnly[] = {{"", K::ApplicationHandle}};
constexpr ArgumentSpec kAppProjectPath[] = {{"", K::ApplicationHandle}, {"projectPath", K::Text}};
constexpr ArgumentSpec kListPapers[] = {{"projectPath", K::Text}, {"query", K::Text},
                                        {"sort", K::OptionalText}, {"limit", K::U32},
                                        {"offset", K::U32}};
constexpr ArgumentSpec kExportDataset[] = {{"projectPath", K::Text},
                                           {"destinationPath", K::Text},
                                           {"includeRankings", K::Boolean},
                                           {"includeOriginal", K::Boolean},
                                           {"screeningRuleId", K::OptionalText}};
constexpr ArgumentSpec kExportProject[] = {{"projectPath", K::Text}, {"destinationPath", K::Text}};

// Yields no folder when the application has not supplied the callback. The callback is tested
// before the call because calling an empty one would fail; the recent-projects functions receive
// the missing folder as `std::nullopt`.
std::optional<std::string> data_folder(const Arguments& a, std::size_t i) {
  AppHandle& app = a.app(i);
  if (!app.app_data_folder) return std::nullopt;
  return app.app_data_folder();
}

// Keeps the low 32 bits of the integer, so it belongs only on slots declared `K::U32`, here the
// limit and the offset.
std::uint32_t u32(const Arguments& a, std::size_t i) { return static_cast<std::uint32_t>(a.integer(i)); }

const CommandSpec kCommands[] = {
    {"open_project", kProjectPathOnly, [](const Arguments& a) { return project::open_project(a.text(0)); }},
    {"list_recent_projects", kAppOnly,
     [](const Arguments& a) { return project::list_recent_projects(data_folder(a, 0)); }},
    {"register_recent_project", kAppProjectPath,
     [](const Arguments& a) { return project::register_recent_project(data_folder(a, 0), a.text(1)); }},
    {"forget_recent_project", kAppProjectPath,
     [](const Arguments& a) { return project::forget_recent_project(data_folder(a, 0), a.text(1)); }},
    {"list_papers", kListPapers,
     [](const Arguments& a) {
       // The positions follow `kListPapers`: 2 is the sort, 3 the limit, 4 the offset. The last
       // two share a type, so a swap would compile and page wrongly.
       return project::list_papers(a.text(0), a.text(1), a.optional_text(2), u32(a, 3), u32(a, 4));
     }},
    {"export_dataset_csv", kExportDataset,
     [](const Arguments& a) {
       // The two flags go by position alone: 2 is `includeRankings`, 3 is `includeOriginal`.
       // Reordering `kExportDataset` means changing these numbers too.
       return project::export_dataset_csv(a.text(0), a.text(1), a.boolean(2), a.boolean(3), a.optional_text(4));
     }},
    {"export_project_csv", kExportProject,
     [](const Arguments& a) { return project::export_project_csv(a.text(0), a.text(1)); }},
};

}  // namespace

// The span refers to the table itself, which has static storage, so callers may keep it without
// copying.
std::span<const CommandSpec> project_commands() { return kCommands; }

}  // namespace corvane::commands
