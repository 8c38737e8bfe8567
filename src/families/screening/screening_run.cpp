// The screening run and the command that starts it.
#include "families/screening/screening_run.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "base/text.h"
#include "base/text_table.h"
#include "base/time.h"
#include "base/uuid.h"
#include "families/screening/eligibility.h"
#include "families/screening/screening_project.h"
#include "journals/embedded_data.h"
#include "journals/title_level.h"
#include "journals/title_normalize.h"
#include "store/project_database.h"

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

// One column of every paper, keyed by rowid. The columns are read through
// their own indexes (a few hundred pages each) rather than through the
// table, whose rows carry the whole source record after these columns.
template <class T>
class ByRow {
 public:
  void add(std::int64_t rowid, T value) { rows_.emplace_back(rowid, std::move(value)); }

  // Called once all rows are in. Rowids are as a rule 1 to the number of
  // papers: then a table indexed by rowid answers every lookup at once, and
  // the rows need no sorting.
  void finish() {
    dense_.clear();
    present_.clear();
    if (rows_.empty()) return;
    std::int64_t low = rows_.front().first;
    std::int64_t high = low;
    for (const auto& row : rows_) {
      low = std::min(low, row.first);
      high = std::max(high, row.first);
    }
    first_ = low;
    const auto span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    if (span >= 4 * rows_.size() + 1024) {
      std::sort(rows_.begin(), rows_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      return;
    }
    dense_.resize(span + 1);
    present_.assign(span + 1, 0);
    for (const auto& [rowid, value] : rows_) {
      const std::uint64_t slot = static_cast<std::uint64_t>(rowid) - static_cast<std::uint64_t>(first_);
      dense_[slot] = value;
      present_[slot] = 1;
    }
  }

  // Every row, in no particular order.
  const std::vector<std::pair<std::int64_t, T>>& rows() const { return rows_; }

  const T* find(std::int64_t rowid) const {
    if (!present_.empty()) {
      const std::uint64_t slot = static_cast<std::uint64_t>(rowid) - static_cast<std::uint64_t>(first_);
      if (rowid < first_ || slot >= present_.size() || present_[slot] == 0) return nullptr;
      return &dense_[slot];
    }
    auto it = std::lower_bound(rows_.begin(), rows_.end(), rowid,
                               [](const auto& row, std::int64_t id) { return row.first < id; });
    return it == rows_.end() || it->first != rowid ? nullptr : &it->second;
  }

 private:
  std::vector<std::pair<std::int64_t, T>> rows_;
  std::vector<T> dense_;               // by rowid - first_
  std::vector<std::uint8_t> present_;  // whether dense_ holds the row
  std::int64_t first_ = 0;
};

// A text column with each distinct value held once; a row gives the
// position of its value.
class TextColumn {
 public:
  void add(std::int64_t rowid, std::string_view text) { by_row_.add(rowid, values_.try_emplace(text).first); }
  void finish() { by_row_.finish(); }

  const std::uint32_t* position_at(std::int64_t rowid) const { return by_row_.find(rowid); }
  std::string_view value(std::uint32_t position) const { return values_[position].key; }
  // The position of a value, if the column holds it.
  std::optional<std::uint32_t> find(std::string_view text) const { return values_.position(text); }
  const std::vector<std::pair<std::int64_t, std::uint32_t>>& rows() const { return by_row_.rows(); }

 private:
  TextTable<std::monostate> values_;
  ByRow<std::uint32_t> by_row_;
};

// Binds a text that outlives the statement's next step, without a copy.
bool bind_unchanged(sqlite3_stmt* st, int index, std::string_view value) {
  const char* data = value.empty() ? "" : value.data();  // never NULL for a text
  return sqlite3_bind_text64(st, index, data, value.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
}

bool bind_unchanged_or_null(sqlite3_stmt* st, int index, const std::optional<std::string>& value) {
  return value ? bind_unchanged(st, index, std::string_view(*value)) : sqlite3_bind_null(st, index) == SQLITE_OK;
}

// Runs a query of (rowid, text) rows. Fails as IoError when the query
// cannot be prepared, as Damaged when a row cannot be read.
Result<TextColumn> read_text_column(sql::Database& db, const char* query) {
  auto st = db.prepare(query);
  if (!st) return fail(Kind::IoError, st.error());
  TextColumn column;
  std::string text;
  for (;;) {
    const Step step = st->step();
    if (step == Step::Done) break;
    std::int64_t rowid = 0;
    if (step == Step::Error || !st->read_i64(0, rowid) || !st->read_text(1, text)) {
      return fail(Kind::Damaged, "a row of the text column");
    }
    column.add(rowid, text);
  }
  column.finish();
  return column;
}

// Runs a query of (rowid, publication year) rows; fails as read_text_column.
Result<ByRow<std::optional<std::int32_t>>> read_year_column(sql::Database& db, const char* query) {
  auto st = db.prepare(query);
  if (!st) return fail(Kind::IoError, st.error());
  ByRow<std::optional<std::int32_t>> column;
  for (;;) {
    const Step step = st->step();
    if (step == Step::Done) break;
    std::int64_t rowid = 0;
    std::optional<std::int32_t> year;
    if (step == Step::Error || !st->read_i64(0, rowid) || !st->read_optional_i32(1, year)) {
      return fail(Kind::Damaged, "a row of the year column");
    }
    column.add(rowid, year);
  }
  column.finish();
  return column;
}

// Each of these is served by a covering index.
constexpr const char* kTitlesByRow = "SELECT rowid, COALESCE(source_title, '') FROM papers";
constexpr const char* kIssnsByRow = "SELECT rowid, COALESCE(issn, '') FROM papers";
constexpr const char* kYearsByRow = "SELECT rowid, publication_year FROM papers";
constexpr const char* kDocumentTypesByRow = "SELECT rowid, COALESCE(document_type, '') FROM papers";
constexpr const char* kLanguagesByRow = "SELECT rowid, COALESCE(language, '') FROM papers";
// In the order of the decisions' primary key, so that its index grows at
// its end instead of at random places.
constexpr const char* kPaperIds = "SELECT rowid, id FROM papers ORDER BY id";

constexpr const char* kInsertRule =
    "INSERT INTO screening_rules (id, label, rule_json, data_manifest, created_at, included_count, "
    "excluded_count) VALUES (?1, ?2, ?3, ?4, ?5, 0, 0)";
constexpr const char* kInsertDecision =
    "INSERT INTO paper_screening (paper_id, rule_id, decision, reason, qualifying_list, qualifying_grade, "
    "match_method, decided_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char* kUpdateTotals =
    "UPDATE screening_rules SET included_count = ?1, excluded_count = ?2 WHERE id = ?3";

// A run writes a few pages for every ten papers; with the engine's default
// page cache (2 MB) many of them would be written out and read back before
// the commit.
constexpr const char* kRunCacheSize = "PRAGMA cache_size = -131072";

// The engine's count of commits made by other connections. While it stays
// the same, the database holds what this connection read before.
std::optional<std::int64_t> data_version(sql::Database& db) {
  auto st = db.prepare("PRAGMA data_version");
  std::int64_t version = 0;
  if (!st || st->step() != Step::Row || !st->read_i64(0, version)) return std::nullopt;
  return version;
}

// A distinct (title, ISSN) pair: the positions of its texts in the journal
// pass's columns.
std::uint64_t pair_key(std::uint32_t title, std::uint32_t issn) {
  return (static_cast<std::uint64_t>(title) << 32) | issn;
}

// The journal pass: every distinct (title, ISSN) pair of the papers with its
// decision.
struct JournalPass {
  std::optional<std::int64_t> data_version;  // before the columns were read
  TextColumn titles, issns;
  std::vector<std::uint64_t> pairs;  // ascending
  std::vector<JournalDecision> decisions;  // by position in `pairs`

  const JournalDecision* decision(std::uint64_t pair) const {
    auto it = std::lower_bound(pairs.begin(), pairs.end(), pair);
    return it == pairs.end() || *it != pair ? nullptr : &decisions[static_cast<std::size_t>(it - pairs.begin())];
  }
};

// Decides the pairs [begin, end) into `out`.
void decide_pairs(const JournalPass& pass, const QualityRule& rule, const std::function<const JournalIndex&()>& index,
                  std::size_t begin, std::size_t end, std::vector<JournalDecision>& out) {
  for (std::size_t i = begin; i < end; ++i) {
    const std::string_view title = pass.titles.value(static_cast<std::uint32_t>(pass.pairs[i] >> 32));
    const std::string_view issn = pass.issns.value(static_cast<std::uint32_t>(pass.pairs[i] & 0xFFFFFFFFu));
    out[i] = decide_journal(rule, title, issn, index);
  }
}

// Every pair's decision. Each pair is decided on its own, against the
// shared read-only index, so a project with many journals shares them out
// among a few helper threads; they are all joined before this returns.
void decide_all(JournalPass& pass, const QualityRule& rule,
                const std::function<std::shared_ptr<const JournalIndex>()>& index) {
  const std::size_t count = pass.pairs.size();
  pass.decisions.assign(count, JournalDecision{});
  // The index is fetched only when some title has to be looked up.
  std::shared_ptr<const JournalIndex> held;
  if (has_list_criterion(rule)) {
    for (std::uint64_t pair : pass.pairs) {
      if (!text::is_blank(pass.titles.value(static_cast<std::uint32_t>(pair >> 32)))) {
        held = index();
        break;
      }
    }
  }
  const std::function<const JournalIndex&()> lookup = [&]() -> const JournalIndex& { return *held; };

  constexpr std::size_t kShareAtLeast = 4096;
  const unsigned cores = std::thread::hardware_concurrency();
  const std::size_t workers = std::min<std::size_t>(std::clamp(cores, 1u, 4u), count / kShareAtLeast);
  if (workers >= 2) {
    std::vector<std::thread> helpers;
    std::atomic<bool> failed{false};
    const std::size_t share = count / workers + 1;
    try {
      for (std::size_t w = 1; w < workers; ++w) {
        helpers.emplace_back([&, w] {
          try {
            decide_pairs(pass, rule, lookup, w * share, std::min(count, (w + 1) * share), pass.decisions);
          } catch (...) {
            failed = true;
          }
        });
      }
    } catch (...) {
      failed = true;  // a thread could not be started
    }
    try {
      if (!failed) decide_pairs(pass, rule, lookup, 0, std::min(count, share), pass.decisions);
    } catch (...) {
      failed = true;
    }
    for (auto& helper : helpers) helper.join();
    if (!failed) return;
  }
  // Small projects, and any trouble with the helpers: one pass here.
  decide_pairs(pass, rule, lookup, 0, count, pass.decisions);
}

// Paper columns read ahead on helper connections while the journal pass
// reads the titles on the command's own. Each is kept only when its read
// succeeded; any trouble leaves it to be read on the command's connection,
// which then meets the same fault and words it.
struct ReadAhead {
  std::optional<TextColumn> issns, document_types, languages;
  std::optional<ByRow<std::optional<std::int32_t>>> years;
};

// Starts the reads ahead; the caller joins `helpers` before using `ahead`.
void start_read_ahead(sql::Database& db, ReadAhead& ahead, std::vector<std::thread>& helpers) {
  const char* file = sqlite3_db_filename(db.handle(), "main");
  if (file == nullptr || *file == '\0') return;
  const std::string path = file;
  const auto text = [path](const char* query, std::optional<TextColumn>& out) {
    return [path, query, &out] {
      try {
        auto own = sql::Database::open(path, sql::OpenMode::ReadOnly);
        if (!own) return;
        if (auto column = read_text_column(*own, query)) out = std::move(*column);
      } catch (...) {
        out.reset();  // out of memory: read again later
      }
    };
  };
  try {
    helpers.emplace_back(text(kIssnsByRow, ahead.issns));
    helpers.emplace_back(text(kDocumentTypesByRow, ahead.document_types));
    helpers.emplace_back(text(kLanguagesByRow, ahead.languages));
    helpers.emplace_back([path, &ahead] {
      try {
        auto own = sql::Database::open(path, sql::OpenMode::ReadOnly);
        if (!own) return;
        if (auto years = read_year_column(*own, kYearsByRow)) ahead.years = std::move(*years);
      } catch (...) {
        ahead.years.reset();
      }
    });
  } catch (...) {
    // A thread could not be started: what was not started is read later.
  }
}

Result<JournalPass> journal_pass(sql::Database& db, const QualityRule& rule,
                                 const std::function<std::shared_ptr<const JournalIndex>()>& index,
                                 ReadAhead& ahead) {
  JournalPass pass;
  pass.data_version = data_version(db);
  // Without a data version the paper pass reads every column itself, so
  // nothing is read ahead.
  std::vector<std::thread> helpers;
  if (pass.data_version) start_read_ahead(db, ahead, helpers);
  auto titles = read_text_column(db, kTitlesByRow);
  // Every helper is joined here, before anything else: no read outlives the
  // journal pass, and the command still answers on its own thread.
  for (auto& helper : helpers) helper.join();
  auto issns = !titles                      ? titles.failure()
               : ahead.issns ? Result<TextColumn>(std::move(*ahead.issns))
                                         : read_text_column(db, kIssnsByRow);
  ahead.issns.reset();
  if (!issns) {
    return say(issns.failure(), {{Kind::Damaged, "A journal record is damaged."}},
               "The project journals could not be read.");
  }
  pass.titles = std::move(*titles);
  pass.issns = std::move(*issns);

  pass.pairs.reserve(pass.titles.rows().size());
  for (const auto& [rowid, title] : pass.titles.rows()) {
    if (const std::uint32_t* issn = pass.issns.position_at(rowid)) pass.pairs.push_back(pair_key(title, *issn));
  }
  std::sort(pass.pairs.begin(), pass.pairs.end());
  pass.pairs.erase(std::unique(pass.pairs.begin(), pass.pairs.end()), pass.pairs.end());
  decide_all(pass, rule, index);
  return pass;
}

// The columns the paper pass needs besides the id. When no other connection
// has committed since the journal pass began, the columns it read (titles
// and ISSNs, and those read ahead) are what the paper pass would read;
// otherwise every column is read again inside the run's transaction.
struct PaperColumns {
  std::optional<TextColumn> titles, issns;  // none: the journal pass's
  TextColumn document_types, languages;
  ByRow<std::optional<std::int32_t>> years;
};

Result<PaperColumns> read_paper_columns(sql::Database& db, bool journal_columns_current, ReadAhead& ahead) {
  PaperColumns columns;
  Status read;  // the first failure; every read after it is skipped
  const auto text = [&](const char* query, std::optional<TextColumn>& early, TextColumn& out) {
    if (!read) return;
    if (journal_columns_current && early) {
      out = std::move(*early);
      return;
    }
    auto column = read_text_column(db, query);
    if (!column) {
      read = column.failure();
      return;
    }
    out = std::move(*column);
  };
  std::optional<TextColumn> none;
  if (!journal_columns_current) {
    text(kTitlesByRow, none, columns.titles.emplace());
    text(kIssnsByRow, none, columns.issns.emplace());
  }
  text(kDocumentTypesByRow, ahead.document_types, columns.document_types);
  text(kLanguagesByRow, ahead.languages, columns.languages);
  if (read && journal_columns_current && ahead.years) {
    columns.years = std::move(*ahead.years);
  } else if (read) {
    auto years = read_year_column(db, kYearsByRow);
    if (years) {
      columns.years = std::move(*years);
    } else {
      read = years.failure();
    }
  }
  if (!read) {
    return say(read.failure(), {{Kind::Damaged, "A paper record is damaged."}},
               "The project papers could not be read for screening.");
  }
  return columns;
}

// Reason texts, each held once, with the number of excluded papers given
// each.
class ReasonTally {
 public:
  std::uint32_t id(std::string_view reason) { return reasons_.try_emplace(reason, 0).first; }
  std::string_view text(std::uint32_t id) const { return reasons_[id].key; }
  void count(std::uint32_t id) { ++reasons_[id].value; }

  // Ascending by the bytes of the text.
  std::vector<std::pair<std::string, std::uint64_t>> counted() const {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const auto& [reason, count] : reasons_.entries()) {
      if (count > 0) out.emplace_back(reason, count);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  TextTable<std::uint64_t> reasons_;
};

// The eligibility of the papers that share a year, document type and
// language, worked out once: the reason's id, or nothing for an eligible
// paper.
class EligibilityCache {
 public:
  EligibilityCache(const QualityRule& rule, ReasonTally& reasons) : test_(rule), reasons_(reasons) {}

  std::optional<std::uint32_t> check(std::optional<std::int32_t> year, std::uint32_t document_type,
                                     std::string_view document_type_text, std::uint32_t language,
                                     std::string_view language_text) {
    const Key key{year.has_value(), year.value_or(0), document_type, language};
    auto found = known_.find(key);
    if (found != known_.end()) return found->second;
    std::optional<std::uint32_t> verdict;
    if (auto reason = test_.check(year, document_type_text, language_text)) verdict = reasons_.id(*reason);
    known_.emplace(key, verdict);
    return verdict;
  }

 private:
  struct Key {
    bool has_year;
    std::int32_t year;
    std::uint32_t document_type;
    std::uint32_t language;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      std::uint64_t h = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.year)) << 1) | k.has_year;
      h = h * 0x9E3779B97F4A7C15ull ^ k.document_type;
      h = h * 0x9E3779B97F4A7C15ull ^ k.language;
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  EligibilityTest test_;
  ReasonTally& reasons_;
  std::unordered_map<Key, std::optional<std::uint32_t>, KeyHash> known_;
};

}  // namespace

Status validate_quality_rule(const QualityRule& rule) {
  if (!has_list_criterion(rule) && !rule.year_from && !rule.year_to && rule.document_types.empty() &&
      rule.languages.empty()) {
    return fail(Kind::Invalid, "Set at least one criterion \u2014 a publication window, document type, language, or ranking list.");
  }
  if (rule.abdc) {
    static constexpr std::string_view kEditions[] = {"2010", "2013", "2016", "2019", "2022", "2025"};
    if (std::find(std::begin(kEditions), std::end(kEditions), rule.abdc->edition) == std::end(kEditions)) {
      return fail(Kind::Invalid, "ABDC edition " + rule.abdc->edition + " is not available.");
    }
    if (abdc_rank(rule.abdc->min_grade) == 0) {
      return fail(Kind::Invalid, "ABDC grade " + rule.abdc->min_grade + " is not recognized.");
    }
  }
  if (rule.abs && abs_rank(rule.abs->min_grade) == 0) {
    return fail(Kind::Invalid, "ABS grade " + rule.abs->min_grade + " is not recognized.");
  }
  if (rule.scopus && quartile_rank(rule.scopus->min_quartile) == 0) {
    return fail(Kind::Invalid, "Scopus quartile " + rule.scopus->min_quartile + " is not recognized.");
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
  // The build composes the versions from the manifest of the lists it
  // embeds, so a run never names data that this program does not hold.
  std::string manifest(journal_data::data_versions());
  manifest += "; title matching: ";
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
  db.exec(kRunCacheSize);  // a failure only costs speed
  ReadAhead ahead;
  auto journals = journal_pass(db, rule, index, ahead);
  if (!journals) return journals.failure();

  ScreeningRunResult result;
  result.rule_id = new_uuid_v4();
  result.label = label;
  result.created_at = rfc3339_now();
  const std::string rule_json = quality_rule_json(rule);

  sql::Transaction transaction;
  if (!transaction.begin(db)) return db.failure("Corvane could not begin saving the screening run safely.");
  {
    auto insert = db.prepare(kInsertRule);
    if (!insert || !insert->bind_text(1, result.rule_id) || !insert->bind_text(2, label) ||
        !insert->bind_text(3, rule_json) ||
        !insert->bind_text(4, screening_data_manifest(title_matching_level())) ||
        !insert->bind_text(5, result.created_at) || !insert->run()) {
      return db.failure("The screening rule could not be saved.");
    }
  }

  // The transaction now holds the database for writing, so nothing changes
  // under the paper pass; if nothing changed since the journal pass began
  // either, the columns it read are those the paper pass would read.
  const bool journal_columns_current =
      journals->data_version && data_version(db) == journals->data_version;
  auto columns = read_paper_columns(db, journal_columns_current, ahead);
  if (!columns) return columns.failure();
  const TextColumn& titles = columns->titles ? *columns->titles : journals->titles;
  const TextColumn& issns = columns->issns ? *columns->issns : journals->issns;

  auto papers = db.prepare(kPaperIds);
  if (!papers) return fail("The project papers could not be read for screening.");
  auto insert = db.prepare(kInsertDecision);
  if (!insert) return db.failure("The screening decisions could not be prepared.");
  if (!insert->bind_text(2, result.rule_id) || !insert->bind_text(8, result.created_at)) {
    return db.failure("A screening decision could not be saved.");
  }

  ReasonTally reasons;
  std::vector<std::uint32_t> journal_reasons(journals->decisions.size());
  for (std::size_t i = 0; i < journal_reasons.size(); ++i) {
    journal_reasons[i] = reasons.id(journals->decisions[i].reason);
  }
  EligibilityCache eligibility(rule, reasons);
  const std::optional<std::string> kAbsent;
  std::string id;
  for (;;) {
    const Step step = papers->step();
    if (step == Step::Done) break;
    std::int64_t rowid = 0;
    if (step == Step::Error || !papers->read_i64(0, rowid) || !papers->read_text(1, id)) {
      return fail(Kind::Damaged, "A paper record is damaged.");
    }
    const std::uint32_t* title_at = titles.position_at(rowid);
    const std::uint32_t* issn_at = issns.position_at(rowid);
    const std::uint32_t* document_type = columns->document_types.position_at(rowid);
    const std::uint32_t* language = columns->languages.position_at(rowid);
    const std::optional<std::int32_t>* year = columns->years.find(rowid);
    // All columns come from one snapshot, so every paper is in each of them.
    if (!title_at || !issn_at || !document_type || !language || !year) {
      return fail(Kind::Damaged, "A paper record is damaged.");
    }
    const std::string_view title = titles.value(*title_at);

    const std::optional<std::uint32_t> ineligible =
        eligibility.check(*year, *document_type, columns->document_types.value(*document_type), *language,
                          columns->languages.value(*language));
    const JournalDecision* journal = nullptr;
    if (!ineligible) {
      // The pair as the journal pass holds it: the same positions, or the
      // same texts when the columns were read again.
      std::optional<std::uint32_t> title_key = *title_at;
      std::optional<std::uint32_t> issn_key = *issn_at;
      if (columns->titles) {
        title_key = journals->titles.find(title);
        issn_key = journals->issns.find(issns.value(*issn_at));
      }
      if (title_key && issn_key) journal = journals->decision(pair_key(*title_key, *issn_key));
      if (journal == nullptr) return fail(Kind::Damaged, "A paper's journal decision is missing.");
    }
    const bool included = journal != nullptr && journal->included;
    const std::uint32_t reason =
        ineligible ? *ineligible
                   : journal_reasons[static_cast<std::size_t>(journal - journals->decisions.data())];

    if (included) {
      ++result.included;
    } else {
      ++result.excluded;
      if (text::is_blank(title)) ++result.excluded_missing_journal;
      reasons.count(reason);
    }

    // The run's id and time stay bound from the first row on; the other
    // values live until the row is inserted, so they are not copied.
    sqlite3_stmt* row = insert->handle();
    sqlite3_reset(row);
    const bool bound =
        bind_unchanged(row, 1, id) && bind_unchanged(row, 3, included ? "included" : "excluded") &&
        bind_unchanged(row, 4, reasons.text(reason)) &&
        bind_unchanged_or_null(row, 5, journal ? journal->qualifying_list : kAbsent) &&
        bind_unchanged_or_null(row, 6, journal ? journal->qualifying_grade : kAbsent) &&
        bind_unchanged(row, 7, journal ? std::string_view(journal->match_method) : std::string_view("None"));
    if (!bound || !insert->run()) return db.failure("A screening decision could not be saved.");
  }

  {
    auto update = db.prepare(kUpdateTotals);
    if (!update || !update->bind_int(1, static_cast<std::int64_t>(result.included)) ||
        !update->bind_int(2, static_cast<std::int64_t>(result.excluded)) || !update->bind_text(3, result.rule_id) ||
        !update->run()) {
      return db.failure("The screening totals could not be saved.");
    }
  }
  if (!transaction.commit()) return db.failure("The screening run could not be saved safely.");

  // Most frequent first; equal counts keep the ascending order of their texts.
  result.exclusion_reasons = reasons.counted();
  std::stable_sort(result.exclusion_reasons.begin(), result.exclusion_reasons.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (result.exclusion_reasons.size() > 8) result.exclusion_reasons.resize(8);
  return result;
}

Result<ScreeningRunResult> apply_quality_screening(const std::string& project_path, const std::string& label,
                                                   const QualityRule& rule) {
  if (auto valid = validate_quality_rule(rule); !valid) return valid.failure();
  auto opened = screening::open_for_screening(project_path);
  if (!opened) return opened.failure();
  return run_quality_screening(opened->connection, label, rule, [] { return get_journal_index(); });
}

}  // namespace corvane
