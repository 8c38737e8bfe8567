// The screening run and the command that starts it.
#include "commands/screening/screening_run.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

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
  // Texts are compared byte for byte, so "a*" or "A* " ranks 0 just as an unknown grade does.
  if (grade == "A*") return 4;
  if (grade == "A") return 3;
  if (grade == "B") return 2;
  if (grade == "C") return 1;
  return 0;
}

// Five steps here against four in the other scales, so a rank has meaning only beside another rank
// from the same function.
int abs_rank(std::string_view grade) {
  if (grade == "4*") return 5;
  if (grade == "4") return 4;
  if (grade == "3") return 3;
  if (grade == "2") return 2;
  if (grade == "1") return 1;
  return 0;
}

// The rank runs against the quartile's number. With a minimum of Q2 (rank 3), Q1 (4) and Q2 pass
// while Q3 (2) does not.
int quartile_rank(std::string_view quartile) {
  if (quartile == "Q1") return 4;
  if (quartile == "Q2") return 3;
  if (quartile == "Q3") return 2;
  if (quartile == "Q4") return 1;
  return 0;
}

// The test for a positive rank matters when both sides are 0: without it an unrecognized grade
// would meet an unrecognized minimum. A known grade would still pass a minimum of 0, which is why
// `validate_quality_rule` refuses such a rule first.
bool meets(int rank, int minimum_rank) { return rank > 0 && rank >= minimum_rank; }

// The window, document type and language criteria are left out on purpose of this test: they
// concern the paper, not the journal, and need no journal index.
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
    // An ISSN hit ends the search even if the entry's grade later proves too low; the title is not
    // tried as a second chance. `method` is written only on a hit, so the caller's starting value
    // survives a miss.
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

// A journal as the papers hold it: both texts exactly as stored (NULL read
// as the empty text).
struct JournalKey {
  std::string title;
  std::string issn;
};

// Being transparent, it lets the paper loop look up a pair of views without building two strings
// for each paper. Both overloads must give the same hash for the same texts, so the `JournalKey`
// one delegates to the other.
struct JournalKeyHash {
  using is_transparent = void;
  using View = std::pair<std::string_view, std::string_view>;
  std::size_t operator()(const View& v) const {
    const std::size_t a = std::hash<std::string_view>{}(v.first);
    // The title's hash is shifted into the mix so that the two halves play different parts; a
    // plain XOR would give (x, y) and (y, x) the same hash, and 0 whenever title and ISSN are
    // equal.
    return a ^ (std::hash<std::string_view>{}(v.second) + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2));
  }
  std::size_t operator()(const JournalKey& k) const { return (*this)(View{k.title, k.issn}); }
};

// Compares stored keys and views alike by turning both into views. Equality is exact, so two
// spellings of one journal are separate keys, each with its own decision.
struct JournalKeyEqual {
  using is_transparent = void;
  using View = JournalKeyHash::View;
  static View view(const JournalKey& k) { return {k.title, k.issn}; }
  static View view(const View& v) { return v; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return view(a) == view(b);
  }
};

using JournalDecisions = std::unordered_map<JournalKey, JournalDecision, JournalKeyHash, JournalKeyEqual>;

// One column of every paper, keyed by rowid. The columns are read through
// their own indexes (a few hundred pages each) rather than through the
// table, whose rows carry the whole source record after these columns.
template <class T>
class ByRow {
 public:
  // Rows may arrive in any rowid order, but lookups are valid only after `finish`, which sorts
  // them.
  void add(std::int64_t rowid, T value) { rows_.emplace_back(rowid, std::move(value)); }

  // Called once all rows are in. Rowids are as a rule 1 to the number of
  // papers: then a table indexed by rowid answers every lookup at once.
  void finish() {
    std::sort(rows_.begin(), rows_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    dense_.clear();
    if (rows_.empty()) return;
    first_ = rows_.front().first;
    // Subtracting as unsigned avoids signed overflow when the rowids lie at opposite ends of the
    // 64-bit range.
    const auto span = static_cast<std::uint64_t>(rows_.back().first) - static_cast<std::uint64_t>(first_);
    // The table is built only while it stays in proportion to the rows. For 1000 rows the limit is
    // 5024: rowids 1 to 1000 span 999 and get 1000 slots, while rowids reaching 6000 span 5999 and
    // leave `dense_` empty, so `find` uses binary search.
    if (span >= 4 * rows_.size() + 1024) return;
    dense_.assign(span + 1, kNone);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      dense_[static_cast<std::uint64_t>(rows_[i].first) - static_cast<std::uint64_t>(first_)] =
          static_cast<std::uint32_t>(i);
    }
  }

  // In ascending rowid order once `finish` has run.
  const std::vector<std::pair<std::int64_t, T>>& rows() const { return rows_; }

  const T* find(std::int64_t rowid) const {
    if (!dense_.empty()) {
      // With `first_` at 10, rowid 12 falls in slot 2. A rowid below `first_` wraps round to a
      // huge slot, which the next line turns away along with gaps and rowids past the end.
      const std::uint64_t slot = static_cast<std::uint64_t>(rowid) - static_cast<std::uint64_t>(first_);
      if (rowid < first_ || slot >= dense_.size() || dense_[slot] == kNone) return nullptr;
      return &rows_[dense_[slot]].second;
    }
    // The search stops at the first rowid not below the wanted one, which may be a later row,
    // hence the equality test after it.
    auto it = std::lower_bound(rows_.begin(), rows_.end(), rowid,
                               [](const auto& row, std::int64_t id) { return row.first < id; });
    return it == rows_.end() || it->first != rowid ? nullptr : &it->second;
  }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::vector<std::pair<std::int64_t, T>> rows_;
  std::vector<std::uint32_t> dense_;  // rowid - first_ → position in rows_, or kNone
  std::int64_t first_ = 0;
};

// A text column with each distinct value held once.
struct TextColumn {
  ByRow<std::uint32_t> by_row;  // position in `values`
  std::vector<std::string> values;

  // The pointer leads into `values` itself, so it holds only while that list is unchanged.
  // `decide_journals` relies on this to turn the pointer back into a position.
  const std::string* find(std::int64_t rowid) const {
    const std::uint32_t* position = by_row.find(rowid);
    return position ? &values[*position] : nullptr;
  }
};

// Tells a query that could not be prepared from a row that could not be stepped to or read. The
// column readers fail with an empty text, and their callers choose the sentence from this value.
enum class ReadFault { Prepare, Row };

// Binds a text that outlives the statement's next step, without a copy.
bool bind_unchanged(sqlite3_stmt* st, int index, std::string_view value) {
  const char* data = value.empty() ? "" : value.data();  // never NULL for a text
  // `SQLITE_STATIC` makes SQLite keep the pointer instead of a copy, so the bytes must stay in
  // place until the statement has run. The length is passed explicitly, so the view needs no
  // terminator.
  return sqlite3_bind_text64(st, index, data, value.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
}

// An absent value is stored as NULL, not as an empty text. The optional is taken by reference and
// its text is bound in place, so passing a temporary would leave the statement pointing at freed
// memory.
bool bind_unchanged_or_null(sqlite3_stmt* st, int index, const std::optional<std::string>& value) {
  return value ? bind_unchanged(st, index, std::string_view(*value)) : sqlite3_bind_null(st, index) == SQLITE_OK;
}

// Runs a query of (rowid, text) rows.
Result<TextColumn> read_text_column(sql::Database& db, const char* query, ReadFault& fault) {
  // Papers share few journals and languages, so each row keeps a 32-bit position instead of its
  // own string. Texts A, B, A in rows 1 to 3 give `values` {A, B} and positions 0, 1, 0.
  auto st = db.prepare(query);
  if (!st) {
    fault = ReadFault::Prepare;
    return fail("");
  }
  TextColumn column;
  std::unordered_map<std::string, std::uint32_t> positions;
  std::string text;
  for (;;) {
    const Step step = st->step();
    if (step == Step::Done) break;
    std::int64_t rowid = 0;
    if (step == Step::Error || !st->read_i64(0, rowid) || !st->read_text(1, text)) {
      fault = ReadFault::Row;
      return fail("");
    }
    // The list's size before the push is the position a new text is about to take. For a known
    // text `try_emplace` changes nothing and `slot` holds the earlier position.
    auto [slot, fresh] = positions.try_emplace(text, static_cast<std::uint32_t>(column.values.size()));
    if (fresh) column.values.push_back(text);
    column.by_row.add(rowid, slot->second);
  }
  column.by_row.finish();
  return column;
}

// Runs a query of (rowid, publication year) rows.
Result<ByRow<std::optional<std::int32_t>>> read_year_column(sql::Database& db, const char* query,
                                                            ReadFault& fault) {
  // A NULL year is kept as an empty optional under its rowid, so a later lookup can tell a paper
  // without a year from a paper that is not in the column.
  auto st = db.prepare(query);
  if (!st) {
    fault = ReadFault::Prepare;
    return fail("");
  }
  ByRow<std::optional<std::int32_t>> column;
  for (;;) {
    const Step step = st->step();
    if (step == Step::Done) break;
    std::int64_t rowid = 0;
    std::optional<std::int32_t> year;
    if (step == Step::Error || !st->read_i64(0, rowid) || !st->read_optional_i32(1, year)) {
      fault = ReadFault::Row;
      return fail("");
    }
    column.add(rowid, year);
  }
  column.finish();
  return column;
}

// Each of these is served by a covering index.
constexpr const char* kTitlesByRow = "SELECT rowid, COALESCE(source_title, '') FROM papers";
constexpr const char* kIssnsByRow = "SELECT rowid, COALESCE(issn, '') FROM papers";
// No `COALESCE` here, unlike the text columns: any substitute number could pass for a real year.
constexpr const char* kYearsByRow = "SELECT rowid, publication_year FROM papers";
constexpr const char* kDocumentTypesByRow = "SELECT rowid, COALESCE(document_type, '') FROM papers";
constexpr const char* kLanguagesByRow = "SELECT rowid, COALESCE(language, '') FROM papers";
// In the order of the decisions' primary key, so that its index grows at
// its end instead of at random places.
constexpr const char* kPaperIds = "SELECT rowid, id FROM papers ORDER BY id";

// Both totals start at 0 because they are known only after the last paper. `kUpdateTotals` fills
// them in within the same transaction, so the zeros are not committed on their own.
constexpr const char* kInsertRule =
    "INSERT INTO screening_rules (id, label, rule_json, data_manifest, created_at, included_count, "
    "excluded_count) VALUES (?1, ?2, ?3, ?4, ?5, 0, 0)";
// Parameters 2 and 8, the run's id and time, are the same for every row and are bound once; the
// other six change with each paper.
constexpr const char* kInsertDecision =
    "INSERT INTO paper_screening (paper_id, rule_id, decision, reason, qualifying_list, qualifying_grade, "
    "match_method, decided_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char* kUpdateTotals =
    "UPDATE screening_rules SET included_count = ?1, excluded_count = ?2 WHERE id = ?3";

// A run writes a few pages for every ten papers; with the engine's default
// page cache (2 MB) many of them would be written out and read back before
// the commit.
constexpr const char* kRunCacheSize = "PRAGMA cache_size = -131072";

// The paper columns the paper pass needs besides the id.
struct PaperColumns {
  TextColumn titles, issns, document_types, languages;
  ByRow<std::optional<std::int32_t>> years;
};

Result<PaperColumns> read_paper_columns(sql::Database& db) {
  ReadFault fault = ReadFault::Row;
  PaperColumns columns;
  bool ok = true;
  // After the first failure the remaining reads are skipped, so `fault` still describes the read
  // that failed when the message is chosen below.
  const auto text = [&](const char* query, TextColumn& out) {
    if (!ok) return;
    auto column = read_text_column(db, query, fault);
    if (!column) {
      ok = false;
      return;
    }
    out = std::move(*column);
  };
  text(kTitlesByRow, columns.titles);
  text(kIssnsByRow, columns.issns);
  text(kDocumentTypesByRow, columns.document_types);
  text(kLanguagesByRow, columns.languages);
  if (ok) {
    auto years = read_year_column(db, kYearsByRow, fault);
    if (years) {
      columns.years = std::move(*years);
    } else {
      ok = false;
    }
  }
  if (!ok) {
    return fail(fault == ReadFault::Prepare ? "The project papers could not be read for screening."
                                            : "A paper record is damaged.");
  }
  return columns;
}

Result<JournalDecisions> decide_journals(sql::Database& db, const QualityRule& rule,
                                         const std::function<std::shared_ptr<const JournalIndex>()>& index) {
  ReadFault fault = ReadFault::Row;
  auto titles = read_text_column(db, kTitlesByRow, fault);
  // The second read runs only if the first succeeded; otherwise the first failure is passed on and
  // `fault` keeps its kind.
  auto issns = titles ? read_text_column(db, kIssnsByRow, fault) : titles.failure();
  if (!titles || !issns) {
    return fail(fault == ReadFault::Prepare ? "The project journals could not be read."
                                            : "A journal record is damaged.");
  }

  // The distinct pairs, as positions into the two value lists.
  std::vector<std::uint64_t> pairs;
  pairs.reserve(titles->by_row.rows().size());
  for (const auto& [rowid, title] : titles->by_row.rows()) {
    // Both columns are read by separate queries, so a row found in only one of them yields no
    // pair. If such a paper needs a journal decision later, the run stops with an error rather
    // than guessing.
    if (const std::string* issn = issns->find(rowid)) {
      // `find` returns a pointer into `values`, so the distance from the list's start is the
      // text's position.
      const auto issn_position = static_cast<std::uint64_t>(issn - issns->values.data());
      // Packs both positions into one number that sorts and compares cheaply: title 2 with ISSN 5
      // becomes 2 × 2^32 + 5 = 8589934597. The loop below takes the halves apart again.
      pairs.push_back((static_cast<std::uint64_t>(title) << 32) | issn_position);
    }
  }
  // `std::unique` drops only neighbouring repeats, so the sort must come first. Afterwards each
  // journal is decided once, however many papers it has.
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());

  std::shared_ptr<const JournalIndex> held;
  // Fetches the index on first use, so a rule without a ranking list does not load it. `held`
  // keeps that one index alive for the whole loop, since `decide_journal` works with a plain
  // reference to it.
  const std::function<const JournalIndex&()> lookup = [&]() -> const JournalIndex& {
    if (!held) held = index();
    return *held;
  };
  JournalDecisions decisions;
  decisions.reserve(pairs.size());
  for (std::uint64_t pair : pairs) {
    const std::string& title = titles->values[pair >> 32];
    const std::string& issn = issns->values[pair & 0xFFFFFFFFu];
    decisions.emplace(JournalKey{title, issn}, decide_journal(rule, title, issn, lookup));
  }
  return decisions;
}

}  // namespace

// Run this before a screening: the ranking comparisons depend on each minimum having a rank above
// 0. The first problem found is the one reported.
Status validate_quality_rule(const QualityRule& rule) {
  if (!has_list_criterion(rule) && !rule.year_from && !rule.year_to && rule.document_types.empty() &&
      rule.languages.empty()) {
    return fail("Set at least one criterion \u2014 a publication window, document type, language, or ranking list.");
  }
  if (rule.abdc) {
    // Editions are compared as exact texts; a year between two of them, such as 2020, is refused
    // and not rounded to a neighbour.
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

// Tries the enabled lists in a fixed order, ABDC, ABS, Scopus, FT50, and returns at the first
// whose threshold is met; that list alone is named in the decision. A list that is not met only
// passes the journal on: with minimums A and 3, a journal graded B by ABDC still qualifies through
// an ABS grade of 3.
JournalDecision decide_journal(const QualityRule& rule, std::string_view title, std::string_view issn,
                               const std::function<const JournalIndex&()>& index) {
  // Comes before any look at the criteria, so a paper without a journal title is excluded here
  // even if it has an ISSN or the rule names no ranking list.
  if (text::is_blank(title)) {
    return JournalDecision{false, "The paper has no journal title, so quality lists cannot be checked",
                           std::nullopt, std::nullopt, "None"};
  }
  if (!has_list_criterion(rule)) {
    return JournalDecision{true, "No journal-quality criterion applied", std::nullopt, std::nullopt, "None"};
  }

  // The first call may load the index, so it stays behind the two early returns that can do
  // without it.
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
      // An entry may have no grade for the chosen edition; that counts as not met and the later
      // lists still get their turn.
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
      // Scopus sources are looked up by title alone, so the method recorded is "Title" even for a
      // journal with an ISSN.
      const ScopusSource* source = idx.scopus_for_title(variant);
      if (source == nullptr) continue;
      // Only the first source found counts.
      const auto& quartile = source->cite_score_quartile;
      if (quartile && meets(quartile_rank(*quartile), quartile_rank(rule.scopus->min_quartile))) {
        return qualified("Scopus CiteScore quartile " + *quartile + " meets the minimum " +
                             rule.scopus->min_quartile,
                         "Scopus", *quartile, "Title");
      }
      // Leaves the loop even when the source has no quartile or too low a one; going on could let
      // a looser variant qualify a different journal.
      break;
    }
  }
  if (rule.ft50) {
    // The list has no grades, so being on it is the whole test and any one variant is enough.
    for (const auto& variant : variants) {
      if (idx.in_ft50(variant)) return qualified("The journal is on the FT50 list", "FT50", "FT50", "Title");
    }
  }
  return JournalDecision{false, "No enabled ranking list met its threshold for this journal", std::nullopt,
                         std::nullopt, "None"};
}

// Saved with each rule, this text records which data and which matching level the decisions rest
// on, since the level can differ from run to run.
std::string screening_data_manifest(std::uint8_t level) {
  std::string manifest =
      "ABDC bundled editions 2010-2025; ABS/AJG 2024; Scopus consolidated 2026-07-06; FT50 \u2014 hashes in "
      "app/data/MANIFEST.md; title matching: ";
  switch (level) {
    case 0: manifest += "exact"; break;
    case 2: manifest += "extended (colon subtitles ignored)"; break;
    // Level 1 comes here, as would any number without a case of its own.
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
  // Written as [text, count] pairs in an array, not as an object keyed by reason, so that the
  // order by frequency is carried in the JSON.
  out.key("exclusionReasons").begin_array();
  for (const auto& [reason, count] : result.exclusion_reasons) {
    out.begin_array().string(reason).number(count).end_array();
  }
  out.end_array();
  out.end_object();
}

// Decides each distinct journal first, then passes over the papers once and joins each with its
// journal's decision. The rule, one decision per paper and the totals are saved in one
// transaction; the returned figures are counted in the same pass, so they agree with the stored
// rows.
Result<ScreeningRunResult> run_quality_screening(sql::Database& db, const std::string& label,
                                                 const QualityRule& rule,
                                                 const std::function<std::shared_ptr<const JournalIndex>()>& index) {
  // SQLite reads a negative cache size as KiB, so this asks for 128 MiB on this connection.
  db.exec(kRunCacheSize);  // a failure only costs speed
  // Done before the transaction starts, so that loading the index and matching titles do not
  // prolong it.
  auto journals = decide_journals(db, rule, index);
  if (!journals) return journals.failure();

  ScreeningRunResult result;
  result.rule_id = new_uuid_v4();
  result.label = label;
  result.created_at = rfc3339_now();
  const std::string rule_json = quality_rule_json(rule);

  // Nothing counts as saved until the commit near the end; every early return below leaves without
  // committing.
  sql::Transaction transaction;
  if (!transaction.begin(db)) return fail("Corvane could not begin saving the screening run safely.");
  {
    // The rule's row goes in ahead of the decisions because each of them refers to its id.
    auto insert = db.prepare(kInsertRule);
    if (!insert || !insert->bind_text(1, result.rule_id) || !insert->bind_text(2, label) ||
        !insert->bind_text(3, rule_json) ||
        !insert->bind_text(4, screening_data_manifest(title_matching_level())) ||
        !insert->bind_text(5, result.created_at) || !insert->run()) {
      return fail("The screening rule could not be saved.");
    }
  }

  auto columns = read_paper_columns(db);
  if (!columns) return columns.failure();
  auto papers = db.prepare(kPaperIds);
  if (!papers) return fail("The project papers could not be read for screening.");
  auto insert = db.prepare(kInsertDecision);
  if (!insert) return fail("The screening decisions could not be prepared.");
  if (!insert->bind_text(2, result.rule_id) || !insert->bind_text(8, result.created_at)) {
    return fail("A screening decision could not be saved.");
  }

  const EligibilityTest eligibility(rule);
  // A named constant of the same type as the decision's fields lets the conditionals below yield a
  // reference. With `std::nullopt` in its place they would make a temporary copy, gone before the
  // row is inserted.
  const std::optional<std::string> kAbsent;
  // The ordered map is what puts equal counts in text order later, and `std::less<>` allows
  // lookups by view.
  std::map<std::string, std::uint64_t, std::less<>> reasons;
  std::string id;
  for (;;) {
    const Step step = papers->step();
    if (step == Step::Done) break;
    std::int64_t rowid = 0;
    if (step == Step::Error || !papers->read_i64(0, rowid) || !papers->read_text(1, id)) {
      return fail("A paper record is damaged.");
    }
    const std::string* title_text = columns->titles.find(rowid);
    const std::string* issn_text = columns->issns.find(rowid);
    const std::string* document_type = columns->document_types.find(rowid);
    const std::string* language = columns->languages.find(rowid);
    const std::optional<std::int32_t>* year = columns->years.find(rowid);
    // All columns come from one snapshot, so every paper is in each of them.
    if (!title_text || !issn_text || !document_type || !language || !year) {
      return fail("A paper record is damaged.");
    }
    const std::string& title = *title_text;
    const std::string& issn = *issn_text;

    // The paper's own criteria come first. A paper that fails them gets that reason whatever its
    // journal's standing, with no list or grade and the method "None".
    const std::optional<std::string> ineligible = eligibility.check(*year, *document_type, *language);
    const JournalDecision* journal = nullptr;
    if (!ineligible) {
      auto found = journals->find(JournalKeyHash::View{title, issn});
      // The journals were read before the transaction began, so a paper added or changed in
      // between may have no decision here. The run then fails as a whole instead of leaving that
      // paper out.
      if (found == journals->end()) return fail("A paper's journal decision is missing.");
      journal = &found->second;
    }
    const bool included = journal != nullptr && journal->included;
    // Refers to the text inside `ineligible` or the decision map; both outlive this row's insert,
    // as the binding without a copy requires.
    const std::string& reason = ineligible ? *ineligible : journal->reason;

    if (included) {
      ++result.included;
    } else {
      ++result.excluded;
      // Counts blank titles among all excluded papers, including those turned away for year, type
      // or language, so it can exceed the count of the missing-title reason.
      if (text::is_blank(title)) ++result.excluded_missing_journal;
      auto slot = reasons.find(std::string_view(reason));
      if (slot == reasons.end()) {
        reasons.emplace(reason, 1);
      } else {
        ++slot->second;
      }
    }

    // The run's id and time stay bound from the first row on; the other
    // values live until the row is inserted, so they are not copied.
    sqlite3_stmt* row = insert->handle();
    // SQLite refuses new bindings on a statement that has been stepped and not reset. A reset
    // keeps the bindings already made, which is why parameters 2 and 8 need no second call.
    sqlite3_reset(row);
    const bool bound =
        bind_unchanged(row, 1, id) && bind_unchanged(row, 3, included ? "included" : "excluded") &&
        bind_unchanged(row, 4, reason) &&
        bind_unchanged_or_null(row, 5, journal ? journal->qualifying_list : kAbsent) &&
        bind_unchanged_or_null(row, 6, journal ? journal->qualifying_grade : kAbsent) &&
        bind_unchanged(row, 7, journal ? std::string_view(journal->match_method) : std::string_view("None"));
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
  // The sort must be stable to keep the map's text order among ties: a 3, b 5, c 3 becomes b 5, a
  // 3, c 3.
  std::stable_sort(result.exclusion_reasons.begin(), result.exclusion_reasons.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  // Only the eight most frequent are returned, so their counts may add up to less than `excluded`;
  // the stored decisions keep every reason.
  if (result.exclusion_reasons.size() > 8) result.exclusion_reasons.resize(8);
  return result;
}

namespace commands {

// The rule is checked before the project is opened, so an invalid one is refused without touching
// the database.
CommandResult apply_quality_screening(const std::string& project_path, const std::string& label,
                                      const QualityRule& rule) {
  if (auto valid = validate_quality_rule(rule); !valid) return valid.failure();
  auto opened = schema::open_screening_database(project_path);
  if (!opened) return opened.failure();
  // The index is passed as a function, not a value, so it is fetched only if a journal has to be
  // looked up in a ranking list.
  auto result = run_quality_screening(opened->connection, label, rule, [] { return get_journal_index(); });
  if (!result) return result.failure();
  std::string out;
  JsonWriter writer(out);
  write_screening_run_result(writer, *result);
  return CommandResult::json(std::move(out));
}

}  // namespace commands

}  // namespace corvane
