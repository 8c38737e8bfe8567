// The import family's commands: inspecting source files, committing them as
// a new project, and the duplicate ledger.
#include "commands/command_families.h"
#include "families/import/commit.h"
#include "families/import/duplicate_ledger.h"
#include "families/import/header_inspection.h"
#include "families/import/inspection.h"

namespace corvane::commands {

namespace {

using K = ArgumentKind;

constexpr ArgumentSpec kPath[] = {{"path", K::Text}};
constexpr ArgumentSpec kPathsMapping[] = {{"paths", K::TextList}, {"mapping", K::OptionalColumnMapping}};
constexpr ArgumentSpec kPaths[] = {{"paths", K::TextList}};
// Both entries are texts, so swapping them here without changing the row's lambda would still
// compile and run, with the source and project paths exchanged.
constexpr ArgumentSpec kCommit[] = {{"sourcePath", K::Text}, {"projectPath", K::Text}};
// The order here is the index the lambda in kCommands reads by: sourcePaths is 0, projectPath 1,
// mapping 2. A mapping that is null or left out arrives as an empty one.
constexpr ArgumentSpec kCommitMany[] = {
    {"sourcePaths", K::TextList}, {"projectPath", K::Text}, {"mapping", K::OptionalColumnMapping}};
constexpr ArgumentSpec kRestore[] = {
    {"projectPath", K::Text}, {"fileName", K::Text}, {"sourceRow", K::U64}};

// Inspects a list of one path with an empty mapping and answers only the combined summary, where
// inspect_import_many writes the whole inspection.
Result<JsonText> inspect_import(const std::string& path) {
  auto inspection = import::inspect_sources({path}, ColumnMapping{});
  if (!inspection) return inspection.failure();
  return encoded([&](JsonWriter& w) { store::write_dataset_summary(w, inspection->combined); });
}

Result<JsonText> inspect_import_many(const std::vector<std::string>& paths, const ColumnMapping& mapping) {
  auto inspection = import::inspect_sources(paths, mapping);
  if (!inspection) return inspection.failure();
  return encoded([&](JsonWriter& w) { import::write_import_inspection(w, *inspection); });
}

Result<JsonText> inspect_headers(const std::vector<std::string>& paths) {
  auto entries = import::inspect_header_rows(paths);
  if (!entries) return entries.failure();
  return import::header_inspections_json(*entries);
}

// Serves both commit commands. commit_import wraps its one path in a list and passes an empty
// mapping, so it does the same as commit_import_many given one path and no mapping.
Result<JsonText> commit_import_many(const std::vector<std::string>& sources, const std::string& project_path,
                                    const ColumnMapping& mapping) {
  auto info = import::commit_import(sources, project_path, mapping);
  if (!info) return info.failure();
  return store::project_info_json(*info);
}

// Each lambda must stay without captures, because a body is a plain function pointer. The type it
// reads at an index must match the kind listed at that place: sourceRow is a U64 at place 2, hence
// integer(2).
const CommandSpec kCommands[] = {
    {"inspect_import", kPath, [](const Arguments& a) { return inspect_import(a.text(0)); }},
    {"inspect_import_many", kPathsMapping,
     [](const Arguments& a) { return inspect_import_many(a.text_list(0), a.mapping(1)); }},
    {"inspect_headers", kPaths, [](const Arguments& a) { return inspect_headers(a.text_list(0)); }},
    {"commit_import", kCommit,
     [](const Arguments& a) { return commit_import_many({a.text(0)}, a.text(1), ColumnMapping{}); }},
    {"commit_import_many", kCommitMany,
     [](const Arguments& a) { return commit_import_many(a.text_list(0), a.text(1), a.mapping(2)); }},
    {"list_import_duplicates", kProjectPathOnly,
     [](const Arguments& a) { return import::list_import_duplicates(a.text(0)); }},
    {"restore_duplicate", kRestore,
     [](const Arguments& a) { return import::restore_duplicate(a.text(0), a.text(1), a.integer(2)); }},
};

}  // namespace

// The rows have static storage, so the span stays valid after the return.
std::span<const CommandSpec> import_commands() { return kCommands; }

}  // namespace corvane::commands
