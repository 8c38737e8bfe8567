/*
 * Ties each command name to the list of arguments it takes and to a small lambda that calls its
 * body in commands. The arrays at the top give the name and kind of each argument; the lambda then
 * reads the arguments back by position, so the order in an array and the indexes in its lambda
 * must change together. Several commands can share one array, and a change to it reaches all of
 * them. The dispatcher gets at the rows only through command_table().
 */
#include <array>

#include "app/command_bodies.h"
#include "app/dispatcher.h"

namespace corvane {

namespace {

using K = ArgumentKind;
namespace c = commands;

// Shared by the five commands that take just a project path, from open_project to
// list_screening_rules; a command that needs one argument more wants an array of its own.
constexpr ArgumentSpec kProjectPath[] = {{"projectPath", K::Text}};
constexpr ArgumentSpec kAppOnly[] = {{"", K::ApplicationHandle}};
// The application handle takes up a position like any other argument, so projectPath is index 1
// here and not 0.
constexpr ArgumentSpec kAppProjectPath[] = {{"", K::ApplicationHandle}, {"projectPath", K::Text}};
constexpr ArgumentSpec kPath[] = {{"path", K::Text}};
constexpr ArgumentSpec kPathsMapping[] = {{"paths", K::TextList}, {"mapping", K::OptionalColumnMapping}};
constexpr ArgumentSpec kPaths[] = {{"paths", K::TextList}};
constexpr ArgumentSpec kCommit[] = {{"sourcePath", K::Text}, {"projectPath", K::Text}};
constexpr ArgumentSpec kCommitMany[] = {
    {"sourcePaths", K::TextList}, {"projectPath", K::Text}, {"mapping", K::OptionalColumnMapping}};
// sourceRow is the one U64 here, and its lambda passes integer(2) on whole, without the narrowing
// that limit and offset go through.
constexpr ArgumentSpec kRestore[] = {
    {"projectPath", K::Text}, {"fileName", K::Text}, {"sourceRow", K::U64}};
constexpr ArgumentSpec kWriteText[] = {{"path", K::Text}, {"contents", K::Text}};
constexpr ArgumentSpec kWriteBinary[] = {{"path", K::Text}, {"bytes", K::ByteList}};
constexpr ArgumentSpec kNone[] = {{"", K::ApplicationHandle}};  // reads nothing from the request
// The kind bounds only the width: a level of 9 fits a U8, and it is set_title_matching that
// refuses 3 and above.
constexpr ArgumentSpec kLevel[] = {{"level", K::U8}};
constexpr ArgumentSpec kListPapers[] = {{"projectPath", K::Text}, {"query", K::Text},
                                        {"sort", K::OptionalText}, {"limit", K::U32},
                                        {"offset", K::U32}};
// The two flags sit side by side with the same kind, so swapping them here but not in the lambda
// would still compile and would exchange their meaning.
constexpr ArgumentSpec kExportDataset[] = {{"projectPath", K::Text},
                                           {"destinationPath", K::Text},
                                           {"includeRankings", K::Boolean},
                                           {"includeOriginal", K::Boolean},
                                           {"screeningRuleId", K::OptionalText}};
constexpr ArgumentSpec kExportProject[] = {{"projectPath", K::Text}, {"destinationPath", K::Text}};
constexpr ArgumentSpec kSavePrisma[] = {{"projectPath", K::Text}, {"reportJson", K::Text}};
constexpr ArgumentSpec kScreening[] = {
    {"projectPath", K::Text}, {"label", K::Text}, {"rule", K::QualityRule}};
// Starts like no other list: ruleId and decision come before query, which moves limit and offset
// to positions 5 and 6, where kListPapers has them at 3 and 4.
constexpr ArgumentSpec kDecisions[] = {{"projectPath", K::Text}, {"ruleId", K::Text},
                                       {"decision", K::Text},    {"query", K::Text},
                                       {"sort", K::OptionalText}, {"limit", K::U32},
                                       {"offset", K::U32}};
constexpr ArgumentSpec kExportScreening[] = {{"projectPath", K::Text},
                                             {"ruleId", K::Text},
                                             {"decision", K::Text},
                                             {"destinationPath", K::Text}};

// Narrows with a plain cast, which would turn 4294967296 into 0, so it is meant for positions
// declared K::U32, as its four uses are.
std::uint32_t u32(const Arguments& a, std::size_t i) { return static_cast<std::uint32_t>(a.integer(i)); }

// The size is written out, so a new row needs the count raised with it: one row too many does not
// compile, while a count too high leaves an empty row at the end.
const std::array<CommandSpec, 26> kTable = {{
    {"open_project", kProjectPath, [](const Arguments& a) { return c::open_project(a.text(0)); }},
    {"list_recent_projects", kAppOnly, [](const Arguments& a) { return c::list_recent_projects(a.app(0)); }},
    {"register_recent_project", kAppProjectPath,
     [](const Arguments& a) { return c::register_recent_project(a.app(0), a.text(1)); }},
    {"forget_recent_project", kAppProjectPath,
     [](const Arguments& a) { return c::forget_recent_project(a.app(0), a.text(1)); }},
    {"inspect_import", kPath, [](const Arguments& a) { return c::inspect_import(a.text(0)); }},
    {"inspect_import_many", kPathsMapping,
     [](const Arguments& a) { return c::inspect_import_many(a.text_list(0), a.mapping(1)); }},
    {"inspect_headers", kPaths, [](const Arguments& a) { return c::inspect_headers(a.text_list(0)); }},
    {"commit_import", kCommit, [](const Arguments& a) { return c::commit_import(a.text(0), a.text(1)); }},
    {"commit_import_many", kCommitMany,
     [](const Arguments& a) { return c::commit_import_many(a.text_list(0), a.text(1), a.mapping(2)); }},
    {"list_import_duplicates", kProjectPath,
     [](const Arguments& a) { return c::list_import_duplicates(a.text(0)); }},
    {"restore_duplicate", kRestore,
     [](const Arguments& a) { return c::restore_duplicate(a.text(0), a.text(1), a.integer(2)); }},
    {"write_text_file", kWriteText, [](const Arguments& a) { return c::write_text_file(a.text(0), a.text(1)); }},
    {"write_binary_file", kWriteBinary,
     [](const Arguments& a) { return c::write_binary_file(a.text(0), a.bytes(1)); }},
    {"get_system_status", kNone, [](const Arguments&) { return c::get_system_status(); }},
    {"get_title_matching", kNone, [](const Arguments&) { return c::get_title_matching(); }},
    {"set_title_matching", kLevel,
     [](const Arguments& a) { return c::set_title_matching(static_cast<std::uint8_t>(a.integer(0))); }},
    {"list_papers", kListPapers,
     [](const Arguments& a) {
       // sort stays optional all the way to the body, so leaving it out is distinct from sending a
       // text.
       return c::list_papers(a.text(0), a.text(1), a.optional_text(2), u32(a, 3), u32(a, 4));
     }},
    {"project_summary", kProjectPath, [](const Arguments& a) { return c::project_summary(a.text(0)); }},
    {"export_dataset_csv", kExportDataset,
     [](const Arguments& a) {
       return c::export_dataset_csv(a.text(0), a.text(1), a.boolean(2), a.boolean(3), a.optional_text(4));
     }},
    {"export_project_csv", kExportProject,
     [](const Arguments& a) { return c::export_project_csv(a.text(0), a.text(1)); }},
    {"load_prisma_report", kProjectPath, [](const Arguments& a) { return c::load_prisma_report(a.text(0)); }},
    {"save_prisma_report", kSavePrisma,
     [](const Arguments& a) { return c::save_prisma_report(a.text(0), a.text(1)); }},
    {"apply_quality_screening", kScreening,
     [](const Arguments& a) { return c::apply_quality_screening(a.text(0), a.text(1), a.rule(2)); }},
    {"list_screening_rules", kProjectPath,
     [](const Arguments& a) { return c::list_screening_rules(a.text(0)); }},
    {"list_screening_decisions", kDecisions,
     [](const Arguments& a) {
       // Four texts in a row: the compiler cannot tell ruleId, decision and query apart, so only
       // the order of kDecisions keeps them right.
       return c::list_screening_decisions(a.text(0), a.text(1), a.text(2), a.text(3), a.optional_text(4),
                                          u32(a, 5), u32(a, 6));
     }},
    {"export_screening_csv", kExportScreening,
     [](const Arguments& a) { return c::export_screening_csv(a.text(0), a.text(1), a.text(2), a.text(3)); }},
}};

}  // namespace

// The span points into kTable, which lives as long as the process, so callers may keep it and
// nothing is copied.
std::span<const CommandSpec> command_table() { return kTable; }

}  // namespace corvane
