// Matching one journal (its title and ISSN text as a record gives them)
// against the journal lists at the current title-matching level.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "journals/journal_index.h"

namespace corvane {

enum class MatchedBy { issn, normalized_title, unmatched };

// "ISSN", "Normalized title" or "Unmatched".
std::string_view matched_by_text(MatchedBy how);

// The ratings of one journal. Texts are copies: a match holds nothing of the
// lists or the index.
struct JournalMatch {
  std::string journal;  // title as passed in
  std::string issn;     // ISSN text as passed in
  std::uint64_t papers = 0;
  // ABDC grade of the newest edition the lists hold: 2025 where they hold
  // it (the key keeps its name for the front-end and stored answers).
  std::optional<std::string> abdc2025;
  std::optional<std::string> abs;          // ABS/AJG grade
  bool ft50 = false;                       // a title variant is on the FT50 list
  std::optional<std::string> scopus_issn;  // ISSN the title-to-ISSN map gives
  std::optional<double> cite_score;
  std::optional<std::string> cite_score_quartile;
  std::optional<std::string> highest_percentile;
  std::optional<double> snip;
  std::optional<double> sjr;
  std::optional<std::string> publisher;
  MatchedBy matched_by = MatchedBy::unmatched;
};

// How a journal's record was found in the index.
enum class FoundBy { none, issn, title };

// A journal's ABDC or ABS/AJG record: by its ISSN key first; by its title
// variants, in order, only when the ISSN leads nowhere. `own_issns` are the
// ISSN keys the journal is known by (the ISSN key among them), which a
// title found only at the extended level must not contradict.
const AbdcEntry* find_abdc(const JournalIndex& index, std::string_view issn_key,
                           std::span<const std::string> own_issns, const std::vector<std::string>& variants,
                           FoundBy& found_by);
const AbsEntry* find_abs(const JournalIndex& index, std::string_view issn_key, std::span<const std::string> own_issns,
                         const std::vector<std::string>& variants, FoundBy& found_by);

// Whether the ABDC or the ABS/AJG list knows `issn_key` by ISSN. A journal
// known by several ISSNs has both records looked up by the first of its
// keys that one of them knows, so that both are one journal's.
bool listed_by_issn(const JournalIndex& index, std::string_view issn_key);

// Adds `key` to a journal's own ISSN keys, the paper's side of a title
// found only at the extended level, unless it is held already or is not
// shaped as one ISSN: a key of a cell that ran two ISSNs together, or of
// other text, tells nothing about which journal the paper is.
void add_issn_key(std::vector<std::string>& keys, std::string key);

// Matches at the current level, through the cached index of that level.
JournalMatch match_journal(std::string_view title, std::string_view issn, std::uint64_t papers);

// Matches through a given index, at the level it was built for. The
// journal's other ISSN texts (an electronic ISSN beside the print one) are
// its own too where a title found only at the extended level is weighed.
JournalMatch match_journal_in(const JournalIndex& index, std::string_view title, std::string_view issn,
                              std::uint64_t papers, std::span<const std::string> other_issns = {});

// Matches a journal known by several ISSN texts (print and electronic,
// or as several records gave them), most telling first: through the first
// whose key a list knows by ISSN, shown with that text; else by its title,
// shown with the first text. Every key is the journal's own where a title
// found only at the extended level is weighed. Each text is normalised and
// probed once, and the title looked up once.
JournalMatch match_journal_issns(const JournalIndex& index, std::string_view title,
                                 std::span<const std::string> issns, std::uint64_t papers);

// The fourteen keys in their fixed order; absent values as null.
void write_journal_match(JsonWriter& out, const JournalMatch& match);
std::string journal_match_json(const JournalMatch& match);

}  // namespace corvane
