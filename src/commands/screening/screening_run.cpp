// The screening run and the command that starts it.
#include "commands/screening/screening_run.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "app/command_bodies.h"
#include "app/text.h"
#include "app/time.h"
#include "app/title_level.h"
#include "app/uuid.h"
#include "commands/schema/project_database.h"
#include "commands/screening/eligibility.h"
#include "journals/title_normalize.h"

namespace corvane {

namespace {

using Step = sql::Statement::Step;

// Ranks of the three grade scales, highest first; 0 for a text outside
// the scale, which never qualifies.
int abdc_rank(std::string_view grade) {
  if (grade == "A*") return 4;
  if (grade == "A") return 3;
  if (grade == "B") return 2;
  if (grade == "C") return 1;
  return 0;
}

int abs_rank(std::string_view grade) {
  if (grade == "4*") return 5;
  if (grade == "4") return 4;
  if (grade == "3") return 3;
  if (grade == "2") return 2;
  if (grade == "1") return 1;
  return 0;
}

int quartile_rank(std::string_view quartile) {
  if (quartile == "Q1") return 4;
  if (quartile == "Q2") return 3;
  if (quartile == "Q3") return 2;
  if (quartile == "Q4") return 1;
  return 0;
}

bool meets(int rank, int minimum_rank) { return rank > 0 && rank >= minimum_rank; }

bool has_list_criterion(const QualityRule& rule) {
  return rule.abdc || rule.abs || rule.scopus || rule.ft50;
}

JournalDecision qualified(std::string reason, std::string list, std::string grade, std::string method) {
  return JournalDecision{true, std::move(reason), std::move(list), std::move(grade), std::move(method)};
}

// Finds a journal's record: by its ISSN key first; by the title variants,
// in order, only when the ISSN leads nowhere.
template <class Entry, class ByIssn, class ByTitle>
const Entry* find_entry(const std::string& issn_key, const std::vector<std::string>& variants, ByIssn by_issn,
                        ByTitle by_title, const char*& method) {
  // An empty key was never put into a map.
  if (!issn_key.empty()) {
    if (const Entry* entry = by_issn(issn_key)) {
      method = "ISSN";
      return entry;
    }
  }
  for (const auto& variant : variants) {
    if (const Entry* entry = by_title(variant)) {
      method = "Title";
      return entry;
    }
  }
  return nullptr;
}

struct PairLess {
  using is_transparent = void;
  using Key = std::pair<std::string_view, std::string_view>;
  static Key view(const std::pair<std::string, std::string>& p) { return {p.first, p.second}; }
  static Key view(const Key& k) { return k; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return view(a) < view(b);
  }
};

using JournalDecisions = std::map<std::pair<std::string, std::string>, JournalDecision, PairLess>;

constexpr const char* kJournalPairs =
    "SELECT DISTINCT COALESCE(source_title, ''), COALESCE(issn, '') FROM papers";
constexpr const char* kInsertRule =
    "INSERT INTO screening_rules (id, label, rule_json, data_manifest, created_at, included_count, "
    "excluded_count) VALUES (?1, ?2, ?3, ?4, ?5, 0, 0)";
constexpr const char* kPaperRows =
    "SELECT id, COALESCE(source_title, ''), COALESCE(issn, ''), publication_year, COALESCE(document_type, ''), "
    "COALESCE(language, '') FROM papers";
constexpr const char* kInsertDecision =
    "INSERT INTO paper_screening (paper_id, rule_id, decision, reason, qualifying_list, qualifying_grade, "
    "match_method, decided_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char* kUpdateTotals =
    "UPDATE screening_rules SET included_count = ?1, excluded_count = ?2 WHERE id = ?3";

Result<JournalDecisions> decide_journals(sql::Database& db, const QualityRule& rule,
                                         const std::function<std::shared_ptr<const JournalIndex>()>& index) {
  auto pairs = db.prepare(kJournalPairs);
  if (!pairs) return fail("The project journals could not be read.");
  std::shared_ptr<const JournalIndex> held;
  const std::function<const JournalIndex&()> lookup = [&]() -> const JournalIndex& {
    if (!held) held = index();
    return *held;
  };
  JournalDecisions decisions;
  for (;;) {
    const Step step = pairs->step();
    if (step == Step::Done) break;
    if (step == Step::Error) return fail("A journal record is damaged.");
    std::string title;
    std::string issn;
    if (!pairs->read_text(0, title) || !pairs->read_text(1, issn)) return fail("A journal record is damaged.");
    JournalDecision decision = decide_journal(rule, title, issn, lookup);
    decisions.emplace(std::pair{std::move(title), std::move(issn)}, std::move(decision));
  }
  return decisions;
}

}  // namespace

Status validate_quality_rule(const QualityRule& rule) {
  if (!has_list_criterion(rule) && !rule.year_from && !rule.year_to && rule.document_types.empty() &&
      rule.languages.empty()) {
    return fail("Set at least one criterion \u2014 a publication window, document type, language, or ranking list.");
  }
  if (rule.abdc) {
    static constexpr std::string_view kEditions[] = {"2010", "2013", "2016", "2019", "2022", "2025"};
    if (std::find(std::begin(kEditions), std::end(kEditions), rule.abdc->edition) == std::end(kEditions)) {
      return fail("ABDC edition " + rule.abdc->edition + " is not available.");
    }
    if (abdc_rank(rule.abdc->min_grade) == 0) {
      return fail("ABDC grade " + rule.abdc->min_grade + " is not recognized.");
    }
  }
  if (rule.abs && abs_rank(rule.abs->min_grade) == 0) {
    return fail("ABS grade " + rule.abs->min_grade + " is not recognized.");
  }
  if (rule.scopus && quartile_rank(rule.scopus->min_quartile) == 0) {
    return fail("Scopus quartile " + rule.scopus->min_quartile + " is not recognized.");
  }
  return {};
}

JournalDecision decide_journal(const QualityRule& rule, std::string_view title, std::string_view issn,
                               const std::function<const JournalIndex&()>& index) {
  if (text::is_blank(title)) {
    return JournalDecision{false, "The paper has no journal title, so quality lists cannot be checked",
                           std::nullopt, std::nullopt, "None"};
  }
  if (!has_list_criterion(rule)) {
    return JournalDecision{true, "No journal-quality criterion applied", std::nullopt, std::nullopt, "None"};
  }

  const JournalIndex& idx = index();
  const std::vector<std::string> variants = build_title_variants(title, idx.level);
  const std::string issn_key = normalize_issn_key(issn);

  if (rule.abdc) {
    const char* method = "None";
    const AbdcEntry* entry = find_entry<AbdcEntry>(
        issn_key, variants, [&](const std::string& k) { return idx.abdc_for_issn(k); },
        [&](const std::string& k) { return idx.abdc_for_title(k); }, method);
    if (entry != nullptr) {
      const std::string* grade = entry->grade(rule.abdc->edition);
      if (grade != nullptr && meets(abdc_rank(*grade), abdc_rank(rule.abdc->min_grade))) {
        return qualified("ABDC " + rule.abdc->edition + " grade " + *grade + " meets the minimum " +
                             rule.abdc->min_grade,
                         "ABDC", *grade, method);
      }
    }
  }
  if (rule.abs) {
    const char* method = "None";
    const AbsEntry* entry = find_entry<AbsEntry>(
        issn_key, variants, [&](const std::string& k) { return idx.abs_for_issn(k); },
        [&](const std::string& k) { return idx.abs_for_title(k); }, method);
    if (entry != nullptr && meets(abs_rank(entry->r), abs_rank(rule.abs->min_grade))) {
      return qualified("ABS/AJG grade " + entry->r + " meets the minimum " + rule.abs->min_grade, "ABS",
                       entry->r, method);
    }
  }
  if (rule.scopus) {
    for (const auto& variant : variants) {
      const ScopusSource* source = idx.scopus_for_title(variant);
      if (source == nullptr) continue;
      // Only the first source found counts.
      const auto& quartile = source->cite_score_quartile;
      if (quartile && meets(quartile_rank(*quartile), quartile_rank(rule.scopus->min_quartile))) {
        return qualified("Scopus CiteScore quartile " + *quartile + " meets the minimum " +
                             rule.scopus->min_quartile,
                         "Scopus", *quartile, "Title");
      }
      break;
    }
  }
  if (rule.ft50) {
    for (const auto& variant : variants) {
      if (idx.in_ft50(variant)) return qualified("The journal is on the FT50 list", "FT50", "FT50", "Title");
    }
  }
  return JournalDecision{false, "No enabled ranking list met its threshold for this journal", std::nullopt,
                         std::nullopt, "None"};
}

std::string screening_data_manifest(std::uint8_t level) {
  std::string manifest =
      "ABDC bundled editions 2010-2025; ABS/AJG 2024; Scopus consolidated 2026-07-06; FT50 \u2014 hashes in "
      "app/data/MANIFEST.md; title matching: ";
  switch (level) {
    case 0: manifest += "exact"; break;
    case 2: manifest += "extended (colon subtitles ignored)"; break;
    default: manifest += "standard (& = and, leading 'The' ignored)"; break;
  }
  return manifest;
}

void write_screening_run_result(JsonWriter& out, const ScreeningRunResult& result) {
  out.begin_object();
  out.field("ruleId", result.rule_id);
  out.field("label", result.label);
  out.field("included", result.included);
  out.field("excluded", result.excluded);
  out.field("excludedMissingJournal", result.excluded_missing_journal);
  out.field("createdAt", result.created_at);
  out.key("exclusionReasons").begin_array();
  for (const auto& [reason, count] : result.exclusion_reasons) {
    out.begin_array().string(reason).number(count).end_array();
  }
  out.end_array();
  out.end_object();
}

Result<ScreeningRunResult> run_quality_screening(sql::Database& db, const std::string& label,
                                                 const QualityRule& rule,
                                                 const std::function<std::shared_ptr<const JournalIndex>()>& index) {
  auto journals = decide_journals(db, rule, index);
  if (!journals) return journals.failure();

  ScreeningRunResult result;
  result.rule_id = new_uuid_v4();
  result.label = label;
  result.created_at = rfc3339_now();
  const std::string rule_json = quality_rule_json(rule);

  sql::Transaction transaction;
  if (!transaction.begin(db)) return fail("Corvane could not begin saving the screening run safely.");
  {
    auto insert = db.prepare(kInsertRule);
    if (!insert || !insert->bind_text(1, result.rule_id) || !insert->bind_text(2, label) ||
        !insert->bind_text(3, rule_json) ||
        !insert->bind_text(4, screening_data_manifest(title_matching_level())) ||
        !insert->bind_text(5, result.created_at) || !insert->run()) {
      return fail("The screening rule could not be saved.");
    }
  }

  auto papers = db.prepare(kPaperRows);
  if (!papers) return fail("The project papers could not be read for screening.");
  auto insert = db.prepare(kInsertDecision);
  if (!insert) return fail("The screening decisions could not be prepared.");

  const EligibilityTest eligibility(rule);
  std::map<std::string, std::uint64_t, std::less<>> reasons;
  std::string id, title, issn, document_type, language;
  for (;;) {
    const Step step = papers->step();
    if (step == Step::Done) break;
    std::optional<std::int32_t> year;
    if (step == Step::Error || !papers->read_text(0, id) || !papers->read_text(1, title) ||
        !papers->read_text(2, issn) || !papers->read_optional_i32(3, year) ||
        !papers->read_text(4, document_type) || !papers->read_text(5, language)) {
      return fail("A paper record is damaged.");
    }

    const std::optional<std::string> ineligible = eligibility.check(year, document_type, language);
    const JournalDecision* journal = nullptr;
    if (!ineligible) {
      auto found = journals->find(PairLess::Key{title, issn});
      if (found == journals->end()) return fail("A paper's journal decision is missing.");
      journal = &found->second;
    }
    const bool included = journal != nullptr && journal->included;
    const std::string& reason = ineligible ? *ineligible : journal->reason;

    if (included) {
      ++result.included;
    } else {
      ++result.excluded;
      if (text::is_blank(title)) ++result.excluded_missing_journal;
      auto slot = reasons.find(std::string_view(reason));
      if (slot == reasons.end()) {
        reasons.emplace(reason, 1);
      } else {
        ++slot->second;
      }
    }

    insert->reset();
    const bool bound =
        insert->bind_text(1, id) && insert->bind_text(2, result.rule_id) &&
        insert->bind_text(3, included ? "included" : "excluded") && insert->bind_text(4, reason) &&
        insert->bind_optional_text(5, journal ? journal->qualifying_list : std::nullopt) &&
        insert->bind_optional_text(6, journal ? journal->qualifying_grade : std::nullopt) &&
        insert->bind_text(7, journal ? std::string_view(journal->match_method) : std::string_view("None")) &&
        insert->bind_text(8, result.created_at);
    if (!bound || !insert->run()) return fail("A screening decision could not be saved.");
  }

  {
    auto update = db.prepare(kUpdateTotals);
    if (!update || !update->bind_int(1, static_cast<std::int64_t>(result.included)) ||
        !update->bind_int(2, static_cast<std::int64_t>(result.excluded)) || !update->bind_text(3, result.rule_id) ||
        !update->run()) {
      return fail("The screening totals could not be saved.");
    }
  }
  if (!transaction.commit()) return fail("The screening run could not be saved safely.");

  // Most frequent first; equal counts keep the ascending order of their texts.
  result.exclusion_reasons.assign(reasons.begin(), reasons.end());
  std::stable_sort(result.exclusion_reasons.begin(), result.exclusion_reasons.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (result.exclusion_reasons.size() > 8) result.exclusion_reasons.resize(8);
  return result;
}

namespace commands {

CommandResult apply_quality_screening(const std::string& project_path, const std::string& label,
                                      const QualityRule& rule) {
  if (auto valid = validate_quality_rule(rule); !valid) return valid.failure();
  auto opened = schema::open_screening_database(project_path);
  if (!opened) return opened.failure();
  auto result = run_quality_screening(opened->connection, label, rule, [] { return get_journal_index(); });
  if (!result) return result.failure();
  std::string out;
  JsonWriter writer(out);
  write_screening_run_result(writer, *result);
  return CommandResult::json(std::move(out));
}

}  // namespace commands

}  // namespace corvane
