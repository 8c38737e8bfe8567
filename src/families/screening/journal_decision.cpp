/*
 * Checks that a screening rule can be applied, and decides whether a journal meets one of the
 * quality lists the rule names. Grades and quartiles are turned into ranks so that they can be
 * compared with the rule's minimum. The lists are tried in the order ABDC, ABS, Scopus, FT50; the
 * first that qualifies supplies the reason, list, grade and match method, and a list that does not
 * qualify simply passes the journal on to the next. Validation has to come first, because the
 * comparison relies on the minimum having a rank of its own.
 */
#include "families/screening/journal_decision.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "base/text.h"
#include "journals/match.h"
#include "journals/title_normalize.h"

namespace corvane::screening {

namespace {

// Ranks of the three grade scales, highest first; 0 for a text outside
// the scale, which never qualifies.
int abdc_rank(std::string_view grade) {
  // Matching is exact: "a" or "A " ranks 0. The numbers matter only relative to each other within
  // one scale, so ranks from different scales must not be compared.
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

// With a minimum of B (2), a journal graded A (3) passes and one graded C (1) does not. An
// unrecognized minimum would rank 0 and let any recognized grade pass; validate_quality_rule
// refuses such a rule beforehand.
bool meets(int rank, int minimum_rank) { return rank > 0 && rank >= minimum_rank; }

JournalDecision qualified(std::string reason, std::string list, std::string grade, std::string method) {
  return JournalDecision{true, std::move(reason), std::move(list), std::move(grade), std::move(method)};
}

// Anything other than an ISSN match is labelled as a title match, including FoundBy::none, so call
// it only once an entry has been found.
const char* method_of(FoundBy found_by) { return found_by == FoundBy::issn ? kMatchedByIssn : kMatchedByTitle; }

}  // namespace

bool has_list_criterion(const QualityRule& rule) { return rule.abdc || rule.abs || rule.scopus || rule.ft50; }

// Checks stop at the first fault. The ABDC edition is checked before its grade, so a rule wrong in
// both is told about the edition. A rule that sets only a year, a document type or a language is
// valid without any list.
Status validate_quality_rule(const QualityRule& rule, std::span<const std::string> abdc_editions) {
  if (!has_list_criterion(rule) && !rule.year_from && !rule.year_to && rule.document_types.empty() &&
      rule.languages.empty()) {
    return fail(FailureKind::Invalid,
                "Set at least one criterion \u2014 a publication window, document type, language, or ranking list.");
  }
  if (rule.abdc) {
    // An edition the lists hold no grades for would exclude every paper.
    if (std::find(abdc_editions.begin(), abdc_editions.end(), rule.abdc->edition) == abdc_editions.end()) {
      return fail(FailureKind::Invalid, "ABDC edition " + rule.abdc->edition + " is not available.");
    }
    if (abdc_rank(rule.abdc->min_grade) == 0) {
      return fail(FailureKind::Invalid, "ABDC grade " + rule.abdc->min_grade + " is not recognized.");
    }
  }
  if (rule.abs && abs_rank(rule.abs->min_grade) == 0) {
    return fail(FailureKind::Invalid, "ABS grade " + rule.abs->min_grade + " is not recognized.");
  }
  if (rule.scopus && quartile_rank(rule.scopus->min_quartile) == 0) {
    return fail(FailureKind::Invalid, "Scopus quartile " + rule.scopus->min_quartile + " is not recognized.");
  }
  return {};
}

JournalDecision decide_journal(const QualityRule& rule, std::string_view title, std::string_view issn,
                               std::string_view eissn, const std::function<const JournalIndex&()>& index) {
  if (text::is_blank(title)) {
    return JournalDecision{false, "The paper has no journal title, so quality lists cannot be checked",
                           std::nullopt, std::nullopt, kMatchedByNothing};
  }
  if (!has_list_criterion(rule)) {
    return JournalDecision{true, "No journal-quality criterion applied", std::nullopt, std::nullopt, kMatchedByNothing};
  }

  // Both answers above return before this call, so neither asks for the index. The title variants
  // are built with the index's own level.
  const JournalIndex& idx = index();
  const std::vector<std::string> variants = build_title_variants(title, idx.level);
  // Both ISSNs are the journal's; its records are looked up by the first
  // that a list knows, as the journal lists of a project do.
  std::string issn_key = normalize_issn_key(issn);
  std::string eissn_key = normalize_issn_key(eissn);
  // The swap happens only when the first key is unlisted and the second is listed; if both or
  // neither are listed, the print ISSN stays first. From here on issn_key is the one used for the
  // ABDC and ABS lookups, while own_issns holds what add_issn_key took from both.
  if (!listed_by_issn(idx, issn_key) && listed_by_issn(idx, eissn_key)) std::swap(issn_key, eissn_key);
  std::vector<std::string> own_issns;
  add_issn_key(own_issns, issn_key);
  add_issn_key(own_issns, std::move(eissn_key));
  // Pairs the journal's ISSNs with a flag that is false for the first title variant and true for
  // the later ones, so the index of the variant must be passed, not its text.
  auto paper = [&](std::size_t variant) { return PaperSide{own_issns, variant > 0}; };

  if (rule.abdc) {
    FoundBy found_by = FoundBy::none;
    if (const AbdcEntry* entry = find_abdc(idx, issn_key, own_issns, variants, found_by)) {
      const std::string* grade = entry->grade(rule.abdc->edition);
      // The entry may hold no grade for the rule's edition; that counts as not qualifying, and the
      // next list is still tried.
      if (grade != nullptr && meets(abdc_rank(*grade), abdc_rank(rule.abdc->min_grade))) {
        return qualified("ABDC " + rule.abdc->edition + " grade " + *grade + " meets the minimum " +
                             rule.abdc->min_grade,
                         kListAbdc, *grade, method_of(found_by));
      }
    }
  }
  if (rule.abs) {
    FoundBy found_by = FoundBy::none;
    const AbsEntry* entry = find_abs(idx, issn_key, own_issns, variants, found_by);
    if (entry != nullptr && meets(abs_rank(entry->r), abs_rank(rule.abs->min_grade))) {
      return qualified("ABS/AJG grade " + entry->r + " meets the minimum " + rule.abs->min_grade, kListAbs,
                       entry->r, method_of(found_by));
    }
  }
  if (rule.scopus) {
    // Variants are tried in order until one finds a source. These lookups go by title, so the
    // method is recorded as a title match although the ISSNs are passed along.
    for (std::size_t i = 0; i < variants.size(); ++i) {
      const ScopusSource* source = idx.scopus_for_title(variants[i], paper(i));
      if (source == nullptr) continue;
      // Only the first source found counts.
      const auto& quartile = source->cite_score_quartile;
      if (quartile && meets(quartile_rank(*quartile), quartile_rank(rule.scopus->min_quartile))) {
        return qualified("Scopus CiteScore quartile " + *quartile + " meets the minimum " +
                             rule.scopus->min_quartile,
                         kListScopus, *quartile, kMatchedByTitle);
      }
      // Reached when the source has no quartile or one below the minimum. Later variants are not
      // tried, so a different source cannot qualify the journal, but the FT50 check below still
      // runs.
      break;
    }
  }
  if (rule.ft50) {
    // Membership is all that counts here, with no threshold, so the list's label also serves as
    // the grade.
    for (std::size_t i = 0; i < variants.size(); ++i) {
      if (idx.in_ft50(variants[i], paper(i))) return qualified("The journal is on the FT50 list", kListFt50, kListFt50, kMatchedByTitle);
    }
  }
  return JournalDecision{false, "No enabled ranking list met its threshold for this journal", std::nullopt,
                         std::nullopt, kMatchedByNothing};
}

}  // namespace corvane::screening
