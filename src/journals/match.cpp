#include "journals/match.h"

#include <algorithm>
#include <variant>
#include <vector>

#include "base/issn.h"
#include "base/text_table.h"
#include "journals/title_level.h"
#include "journals/title_normalize.h"

namespace corvane {

std::string_view matched_by_text(MatchedBy how) {
  switch (how) {
    case MatchedBy::issn: return "ISSN";
    case MatchedBy::normalized_title: return "Normalized title";
    case MatchedBy::unmatched: return "Unmatched";
  }
  return "Unmatched";
}

namespace {

// Looks the ISSN key up first; the title variants, in order, only when the
// ISSN leads nowhere. An empty ISSN key is never in a map (empty cells add
// no key), so the probe is skipped rather than made.
template <class Entry, class ByIssn, class ByTitle>
const Entry* find_record(std::string_view issn_key, std::span<const std::string> own_issns,
                         const std::vector<std::string>& variants, ByIssn by_issn, ByTitle by_title,
                         FoundBy& found_by) {
  found_by = FoundBy::none;
  if (!issn_key.empty()) {
    if (const Entry* entry = by_issn(issn_key)) {
      found_by = FoundBy::issn;
      return entry;
    }
  }
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (const Entry* entry = by_title(variants[i], PaperSide{own_issns, i > 0})) {
      found_by = FoundBy::title;
      return entry;
    }
  }
  return nullptr;
}

}  // namespace

const AbdcEntry* find_abdc(const JournalIndex& index, std::string_view issn_key,
                           std::span<const std::string> own_issns, const std::vector<std::string>& variants,
                           FoundBy& found_by) {
  return find_record<AbdcEntry>(
      issn_key, own_issns, variants, [&](std::string_view key) { return index.abdc_for_issn(key); },
      [&](std::string_view key, const PaperSide& paper) { return index.abdc_for_title(key, paper); },
      found_by);
}

const AbsEntry* find_abs(const JournalIndex& index, std::string_view issn_key, std::span<const std::string> own_issns,
                         const std::vector<std::string>& variants, FoundBy& found_by) {
  return find_record<AbsEntry>(
      issn_key, own_issns, variants, [&](std::string_view key) { return index.abs_for_issn(key); },
      [&](std::string_view key, const PaperSide& paper) { return index.abs_for_title(key, paper); },
      found_by);
}

bool listed_by_issn(const JournalIndex& index, std::string_view issn_key) {
  return !issn_key.empty() && (index.abdc_for_issn(issn_key) != nullptr || index.abs_for_issn(issn_key) != nullptr);
}

void add_issn_key(std::vector<std::string>& keys, std::string key) {
  if (issn::is_issn_key(key) && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
}

namespace {

// The ratings of a journal shown as `title` and `issn`: its ABDC and ABS/AJG
// records by `issn_key` (none when empty) or else by title, the title lists
// by title, weighed against `own_issns`, the journal's ISSN keys.
JournalMatch match_through(const JournalIndex& index, std::string_view title, std::string_view issn,
                           std::uint64_t papers, std::string_view issn_key, std::span<const std::string> own_issns) {
  JournalMatch match;
  match.journal.assign(title);
  match.issn.assign(issn);
  match.papers = papers;

  const std::vector<std::string> variants = build_title_variants(title, index.level);
  // The paper's side of a title lookup, by the variant's place.
  auto paper = [&](std::size_t variant) { return PaperSide{own_issns, variant > 0}; };

  bool by_issn = false;
  bool by_title = false;
  const auto note = [&](FoundBy found_by) {
    by_issn = by_issn || found_by == FoundBy::issn;
    by_title = by_title || found_by == FoundBy::title;
  };
  FoundBy found_by = FoundBy::none;
  if (const AbdcEntry* entry = find_abdc(index, issn_key, own_issns, variants, found_by)) {
    if (const std::string* grade = entry->grade(index.abdc_edition)) match.abdc2025 = *grade;
  }
  note(found_by);
  if (const AbsEntry* entry = find_abs(index, issn_key, own_issns, variants, found_by)) match.abs = entry->r;
  note(found_by);

  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (const std::string* mapped = index.issn_for_title(variants[i], paper(i))) {
      match.scopus_issn = *mapped;
      by_title = true;
      break;
    }
  }
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (const ScopusSource* source = index.scopus_for_title(variants[i], paper(i))) {
      match.cite_score = source->cite_score;
      match.cite_score_quartile = source->cite_score_quartile;
      match.highest_percentile = source->highest_percentile;
      match.snip = source->snip;
      match.sjr = source->sjr;
      match.publisher = source->publisher;
      by_title = true;
      break;
    }
  }
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (index.in_ft50(variants[i], paper(i))) {
      match.ft50 = true;
      break;
    }
  }

  match.matched_by = by_issn ? MatchedBy::issn : by_title ? MatchedBy::normalized_title : MatchedBy::unmatched;
  return match;
}

}  // namespace

JournalMatch match_journal_in(const JournalIndex& index, std::string_view title, std::string_view issn,
                              std::uint64_t papers, std::span<const std::string> other_issns) {
  std::string issn_key = normalize_issn_key(issn);
  std::vector<std::string> own_issns;
  add_issn_key(own_issns, issn_key);
  for (const std::string& other : other_issns) add_issn_key(own_issns, normalize_issn_key(other));
  return match_through(index, title, issn, papers, issn_key, own_issns);
}

JournalMatch match_journal_issns(const JournalIndex& index, std::string_view title,
                                 std::span<const std::string> issns, std::uint64_t papers) {
  if (issns.empty()) return match_through(index, title, "", papers, "", {});
  std::vector<std::string> keys;
  keys.reserve(issns.size());
  for (const std::string& issn : issns) keys.push_back(normalize_issn_key(issn));
  // A journal of a large project may carry thousands of ISSNs (one a paper,
  // at worst), so its keys are told apart by a set rather than by a search.
  std::vector<std::string> own_issns;
  TextTable<std::monostate> held;
  held.reserve(keys.size(), keys.size() * 8);
  for (const std::string& key : keys) {
    if (issn::is_issn_key(key) && held.try_emplace(key).second) own_issns.push_back(key);
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (listed_by_issn(index, keys[i])) return match_through(index, title, issns[i], papers, keys[i], own_issns);
  }
  // No ISSN is listed: the journal is shown with its first and found by title.
  return match_through(index, title, issns.front(), papers, "", own_issns);
}

JournalMatch match_journal(std::string_view title, std::string_view issn, std::uint64_t papers) {
  // One reading of the level serves both the index and the title variants.
  const auto index = journal_index_cache().get(title_matching_level());
  return match_journal_in(*index, title, issn, papers);
}

void write_journal_match(JsonWriter& out, const JournalMatch& m) {
  out.begin_object();
  out.field("journal", m.journal);
  out.field("issn", m.issn);
  out.field("papers", m.papers);
  out.field("abdc2025", m.abdc2025);
  out.field("abs", m.abs);
  out.field("ft50", m.ft50);
  out.field("scopusIssn", m.scopus_issn);
  out.field("citeScore", m.cite_score);
  out.field("citeScoreQuartile", m.cite_score_quartile);
  out.field("highestPercentile", m.highest_percentile);
  out.field("snip", m.snip);
  out.field("sjr", m.sjr);
  out.field("publisher", m.publisher);
  out.field("matchedBy", matched_by_text(m.matched_by));
  out.end_object();
}

std::string journal_match_json(const JournalMatch& match) {
  std::string out;
  JsonWriter writer(out);
  write_journal_match(writer, match);
  return out;
}

}  // namespace corvane
