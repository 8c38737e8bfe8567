// The screening family's commands: a screening run, its decisions read back
// and exported, and the PRISMA figures.
#include "commands/command_families.h"
#include "families/screening/prisma_report.h"
#include "families/screening/screening_export.h"
#include "families/screening/screening_lists.h"
#include "families/screening/screening_run.h"

namespace corvane::commands {

namespace {

using K = ArgumentKind;

constexpr ArgumentSpec kSavePrisma[] = {{"projectPath", K::Text}, {"reportJson", K::Text}};
// The third argument arrives as a decoded rule and is read with `a.rule(2)`; whether its grades
// and editions make sense is checked later, by the screening itself.
constexpr ArgumentSpec kScreening[] = {
    {"projectPath", K::Text}, {"label", K::Text}, {"rule", K::QualityRule}};
// Only the sort may be absent. The decision filter and the search text must be sent, with "all"
// and "" standing for no restriction.
constexpr ArgumentSpec kDecisions[] = {{"projectPath", K::Text}, {"ruleId", K::Text},
                                       {"decision", K::Text},    {"query", K::Text},
                                       {"sort", K::OptionalText}, {"limit", K::U32},
                                       {"offset", K::U32}};
// Four texts in a row: the compiler cannot notice if two change places, so the handler's indices
// have to be kept in step by hand.
constexpr ArgumentSpec kExportScreening[] = {{"projectPath", K::Text},
                                             {"ruleId", K::Text},
                                             {"decision", K::Text},
                                             {"destinationPath", K::Text}};

std::uint32_t u32(const Arguments& a, std::size_t i) { return static_cast<std::uint32_t>(a.integer(i)); }

// A function of its own because a run returns a struct that still has to be turned into JSON. A
// failure is handed on unchanged and nothing is encoded.
Result<JsonText> apply_quality_screening(const Arguments& a) {
  auto run = screening::apply_quality_screening(a.text(0), a.text(1), a.rule(2));
  if (!run) return run.failure();
  return encoded([&](JsonWriter& w) { screening::write_screening_run_result(w, *run); });
}

const CommandSpec kCommands[] = {
    {"apply_quality_screening", kScreening, apply_quality_screening},
    {"list_screening_rules", kProjectPathOnly,
     [](const Arguments& a) { return screening::list_screening_rules(a.text(0)); }},
    {"list_screening_decisions", kDecisions,
     [](const Arguments& a) {
       // Positions follow `kDecisions`: 2 is the filter, 3 the search text, 4 the optional sort,
       // then 5 the limit and 6 the offset.
       return screening::list_screening_decisions(a.text(0), a.text(1), a.text(2), a.text(3), a.optional_text(4),
                                                  u32(a, 5), u32(a, 6));
     }},
    {"export_screening_csv", kExportScreening,
     [](const Arguments& a) { return screening::export_screening_csv(a.text(0), a.text(1), a.text(2), a.text(3)); }},
    {"load_prisma_report", kProjectPathOnly,
     [](const Arguments& a) { return screening::load_prisma_report(a.text(0)); }},
    {"save_prisma_report", kSavePrisma,
     [](const Arguments& a) { return screening::save_prisma_report(a.text(0), a.text(1)); }},
};

}  // namespace

// The table has static storage, so the span stays valid for as long as the program runs.
std::span<const CommandSpec> screening_commands() { return kCommands; }

}  // namespace corvane::commands
