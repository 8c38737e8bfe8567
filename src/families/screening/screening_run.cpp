// The screening run: every distinct journal of the project decided once,
// then every paper decided, and the whole run stored in one transaction.
#include "families/screening/screening_run.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <unordered_map>

#include "base/text.h"
#include "base/text_table.h"
#include "base/threads.h"
#include "base/time.h"
#include "base/uuid.h"
#include "families/screening/eligibility.h"
#include "families/screening/journal_decision.h"
#include "families/screening/screening_project.h"
#include "journals/datasets.h"
#include "journals/embedded_data.h"
#include "journals/title_level.h"
#include "store/helper_connections.h"
#include "store/paper_columns.h"
#include "store/project_database.h"

namespace corvane::screening {

namespace {

using Step = sql::Statement::Step;
using store::PaperText;
using store::TextColumn;
using store::YearColumn;

// In the order of the decisions' primary key, so that its index grows at
// its end instead of at random places.
constexpr const char* kPaperIds = "SELECT rowid, id FROM papers ORDER BY id";

constexpr const char* kInsertRule =
    "INSERT INTO screening_rules (id, label, rule_json, data_manifest, created_at, included_count, "
    "excluded_count) VALUES (?1, ?2, ?3, ?4, ?5, 0, 0)";
// A failed insert ends the whole run anyway, so it may as well end the
// transaction at once: a statement of many rows that could fail on its own
// would first copy every page it changes, to undo only itself.
constexpr const char* kInsertDecisions =
    "INSERT OR ROLLBACK INTO paper_screening (paper_id, rule_id, decision, reason, qualifying_list, "
    "qualifying_grade, match_method, decided_at) VALUES ";
constexpr const char* kUpdateTotals =
    "UPDATE screening_rules SET included_count = ?1, excluded_count = ?2 WHERE id = ?3";

// Foreign keys unchecked for as long as it lives, and checked again after,
// on every path, when the connection checked them before. The run's rows
// need no checking: every paper id is read from the papers inside the run's
// own write transaction and the rule row is the transaction's first insert,
// while checking them would cost two index searches for every paper. The
// setting is ignored inside a transaction, so this is made before the
// transaction begins and ends after it is over.
class ForeignKeysUnchecked {
 public:
  explicit ForeignKeysUnchecked(sql::Database& db) : db_(db) {
    auto setting = db_.prepare("PRAGMA foreign_keys");
    std::int64_t on = 0;
    checked_ = setting && setting->step() == sql::Statement::Step::Row && setting->read_i64(0, on) && on != 0;
    if (checked_) db_.exec("PRAGMA foreign_keys = OFF");
  }
  ForeignKeysUnchecked(const ForeignKeysUnchecked&) = delete;
  ForeignKeysUnchecked& operator=(const ForeignKeysUnchecked&) = delete;
  ~ForeignKeysUnchecked() {
    if (checked_) db_.exec("PRAGMA foreign_keys = ON");
  }

 private:
  sql::Database& db_;
  bool checked_ = false;  // whether the connection checked them before
};

// A distinct journal of the papers, as stored: the positions of its title,
// ISSN and electronic ISSN in the journal pass's columns.
struct JournalKey {
  static constexpr std::uint32_t kNoEissn = 0xFFFFFFFFu;  // the paper has no electronic ISSN
  std::uint32_t title = 0, issn = 0, eissn = kNoEissn;
  auto operator<=>(const JournalKey&) const = default;
};

// Journal decisions, each distinct one held once: the journals of a
// project, however many, share a handful of decisions, and a hundred
// thousand copies of the same reason would cost more to make than to decide.
class DistinctDecisions {
 public:
  // The position of `decision` among those held, added when it is new.
  std::uint32_t add(JournalDecision&& decision) {
    key_.assign(1, decision.included ? '1' : '0');
    append_text(decision.reason);
    append_optional(decision.qualifying_list);
    append_optional(decision.qualifying_grade);
    append_text(decision.match_method);
    const auto [position, added] = positions_.try_emplace(key_);
    if (added) held_.push_back(std::move(decision));
    return position;
  }
  const JournalDecision& operator[](std::uint32_t position) const { return held_[position]; }
  std::size_t size() const { return held_.size(); }

 private:
  // Each text after its length, and an absent one as no length at all, so
  // that no two decisions share a key.
  void append_optional(const std::optional<std::string>& text) {
    key_ += text ? '+' : '-';
    if (text) append_text(*text);
  }
  void append_text(std::string_view text) {
    const auto length = static_cast<std::uint32_t>(text.size());
    key_.append(reinterpret_cast<const char*>(&length), sizeof length).append(text);
  }

  TextTable<std::monostate> positions_;  // in the order of `held_`
  std::vector<JournalDecision> held_;
  std::string key_;
};

// The journal pass: every distinct journal of the papers with its decision.
struct JournalPass {
  std::optional<std::int64_t> data_version;  // before the columns were read
  TextColumn titles, issns;
  TextColumn eissns;  // only the papers that have one
  std::vector<JournalKey> journals;  // ascending
  store::ByRow<std::uint32_t> journal_at;  // each paper's position in `journals`
  DistinctDecisions decisions;
  std::vector<std::uint32_t> decision_of;  // by position in `journals`

  std::string_view eissn(const JournalKey& key) const {
    return key.eissn == JournalKey::kNoEissn ? std::string_view() : eissns.value(key.eissn);
  }
  // The position of the journal's decision in `decisions`.
  std::optional<std::uint32_t> decision(const JournalKey& key) const {
    auto it = std::lower_bound(journals.begin(), journals.end(), key);
    if (it == journals.end() || *it != key) return std::nullopt;
    return decision_of[static_cast<std::size_t>(it - journals.begin())];
  }
};

// Decides the journals [begin, end): each one's position in `decisions`
// into `decision_of`.
void decide_journals(JournalPass& pass, const QualityRule& rule, const std::function<const JournalIndex&()>& index,
                     std::size_t begin, std::size_t end, DistinctDecisions& decisions) {
  for (std::size_t i = begin; i < end; ++i) {
    const JournalKey& key = pass.journals[i];
    pass.decision_of[i] = decisions.add(
        decide_journal(rule, pass.titles.value(key.title), pass.issns.value(key.issn), pass.eissn(key), index));
  }
}

// Every journal's decision. Each is decided on its own, against the shared
// read-only index, so a project with many journals shares them out among a
// few threads, each keeping the decisions it makes until they are put
// together here.
void decide_all(JournalPass& pass, const QualityRule& rule,
                const std::function<std::shared_ptr<const JournalIndex>()>& index) {
  const std::size_t count = pass.journals.size();
  pass.decision_of.assign(count, 0);
  // The index is fetched only when some title has to be looked up.
  std::shared_ptr<const JournalIndex> held;
  if (has_list_criterion(rule)) {
    for (const JournalKey& key : pass.journals) {
      if (!text::is_blank(pass.titles.value(key.title))) {
        held = index();
        break;
      }
    }
  }
  const std::function<const JournalIndex&()> lookup = [&]() -> const JournalIndex& { return *held; };

  constexpr std::size_t kShareAtLeast = 4096;
  const std::size_t workers = std::min<std::size_t>(threads::share_count(), count / kShareAtLeast);
  if (workers >= 2) {
    const std::size_t share = count / workers + 1;
    std::vector<DistinctDecisions> own(workers);
    const bool decided = threads::run_shared(workers, [&](std::size_t w) {
      decide_journals(pass, rule, lookup, std::min(count, w * share), std::min(count, (w + 1) * share), own[w]);
      return true;
    });
    if (decided) {
      for (std::size_t w = 0; w < workers; ++w) {
        std::vector<std::uint32_t> moved(own[w].size());
        for (std::uint32_t at = 0; at < moved.size(); ++at) {
          moved[at] = pass.decisions.add(JournalDecision(own[w][at]));
        }
        for (std::size_t i = std::min(count, w * share); i < std::min(count, (w + 1) * share); ++i) {
          pass.decision_of[i] = moved[pass.decision_of[i]];
        }
      }
      return;
    }
  }
  // Small projects, and any trouble with the threads: one pass here.
  decide_journals(pass, rule, lookup, 0, count, pass.decisions);
}

// Every paper's rowid and id, in the order of the ids.
struct PaperIds {
  std::vector<std::int64_t> rowids;
  std::vector<std::size_t> ends;  // where each id ends in `text`
  std::string text;

  std::size_t size() const { return rowids.size(); }
  std::string_view id(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(text).substr(begin, ends[i] - begin);
  }
};

// Fails as Damaged when a row cannot be read.
Result<PaperIds> read_paper_ids(sql::Database& db) {
  auto papers = db.prepare(kPaperIds);
  if (!papers) return fail(FailureKind::Failed, papers.error());
  PaperIds ids;
  const std::size_t expected = store::expected_paper_rows(db);
  ids.rowids.reserve(expected);
  ids.ends.reserve(expected);
  std::string id;
  for (;;) {
    const Step step = papers->step();
    if (step == Step::Done) break;
    std::int64_t rowid = 0;
    if (step == Step::Error || !papers->read_i64(0, rowid) || !papers->read_text(1, id)) {
      return fail(FailureKind::Damaged, "a paper id");
    }
    ids.rowids.push_back(rowid);
    ids.text += id;
    ids.ends.push_back(ids.text.size());
  }
  return ids;
}

// Paper columns read ahead on helper connections while the journal pass
// reads the titles on the command's own. Each is kept only when its read
// succeeded; any trouble leaves it to be read on the command's connection,
// which then meets the same fault and words it.
struct ReadAhead {
  std::optional<TextColumn> issns, eissns, document_types, languages;
  std::optional<YearColumn> years;
  std::optional<PaperIds> ids;
};

template <class Column>
void keep(Result<Column>&& read, std::optional<Column>& out) {
  if (read) out = std::move(read).value();
}

// The journal titles, read on `db`; when the database reports its data
// version, the other columns are read ahead on helper connections meanwhile.
Result<TextColumn> read_titles(sql::Database& db, bool read_ahead, ReadAhead& ahead) {
  std::optional<Result<TextColumn>> titles;
  std::exception_ptr thrown;
  store::on_helper_connections(
      db, read_ahead ? 7 : 1,
      [&](std::size_t job, sql::Database& connection) {
        switch (job) {
          case 0:
            // The command's own read: whatever it throws is the command's.
            try {
              titles = store::read_text_column(connection, PaperText::JournalTitle);
            } catch (...) {
              thrown = std::current_exception();
            }
            break;
          case 1: keep(store::read_text_column(connection, PaperText::Issn), ahead.issns); break;
          case 2: keep(store::read_text_column(connection, PaperText::DocumentType), ahead.document_types); break;
          case 3: keep(store::read_text_column(connection, PaperText::Language), ahead.languages); break;
          case 4: keep(store::read_year_column(connection), ahead.years); break;
          case 5: keep(read_paper_ids(connection), ahead.ids); break;
          case 6: keep(store::read_text_column(connection, PaperText::ElectronicIssn), ahead.eissns); break;
        }
        return true;
      });
  if (thrown) std::rethrow_exception(thrown);
  return std::move(*titles);
}

Result<JournalPass> journal_pass(sql::Database& db, const QualityRule& rule,
                                 const std::function<std::shared_ptr<const JournalIndex>()>& index,
                                 ReadAhead& ahead) {
  JournalPass pass;
  pass.data_version = store::data_version(db);
  // Without a data version the paper pass reads every column itself, so
  // nothing is read ahead.
  auto titles = read_titles(db, pass.data_version.has_value(), ahead);
  auto issns = !titles     ? titles.failure()
               : ahead.issns ? Result<TextColumn>(std::move(*ahead.issns))
                             : store::read_text_column(db, PaperText::Issn);
  ahead.issns.reset();
  auto eissns = !issns        ? issns.failure()
                : ahead.eissns ? Result<TextColumn>(std::move(*ahead.eissns))
                               : store::read_text_column(db, PaperText::ElectronicIssn);
  ahead.eissns.reset();
  if (!eissns) {
    return say(eissns.failure(), {{FailureKind::Damaged, "A journal record is damaged."}},
               "The project journals could not be read.");
  }
  pass.titles = std::move(*titles);
  pass.issns = std::move(*issns);
  pass.eissns = std::move(*eissns);

  // Every paper's journal, sorted, so that the journals come out distinct
  // and each paper keeps the position of its own.
  std::vector<std::pair<JournalKey, std::int64_t>> papers;
  papers.reserve(pass.titles.rows().size());
  for (const auto& [rowid, title] : pass.titles.rows()) {
    const std::uint32_t* issn = pass.issns.position_at(rowid);
    if (issn == nullptr) continue;
    const std::uint32_t* eissn = pass.eissns.position_at(rowid);
    papers.emplace_back(JournalKey{title, *issn, eissn ? *eissn : JournalKey::kNoEissn}, rowid);
  }
  std::sort(papers.begin(), papers.end());
  for (const auto& [journal, rowid] : papers) {
    if (pass.journals.empty() || pass.journals.back() != journal) pass.journals.push_back(journal);
    pass.journal_at.add(rowid, static_cast<std::uint32_t>(pass.journals.size() - 1));
  }
  pass.journal_at.finish();
  decide_all(pass, rule, index);
  return pass;
}

// The columns the paper pass needs besides the id. When no other connection
// has committed since the journal pass began, the columns it read (titles
// and ISSNs, and those read ahead) are what the paper pass would read;
// otherwise every column is read again inside the run's transaction.
struct PaperColumns {
  std::optional<TextColumn> titles, issns, eissns;  // none: the journal pass's
  TextColumn document_types, languages;
  YearColumn years;
};

Result<PaperColumns> read_paper_columns(sql::Database& db, bool journal_columns_current, ReadAhead& ahead) {
  PaperColumns columns;
  Status read;  // the first failure; every read after it is skipped
  const auto text = [&](PaperText which, std::optional<TextColumn>& early, TextColumn& out) {
    if (!read) return;
    if (journal_columns_current && early) {
      out = std::move(*early);
      return;
    }
    auto column = store::read_text_column(db, which);
    if (!column) {
      read = column.failure();
      return;
    }
    out = std::move(*column);
  };
  std::optional<TextColumn> none;
  if (!journal_columns_current) {
    text(PaperText::JournalTitle, none, columns.titles.emplace());
    text(PaperText::Issn, none, columns.issns.emplace());
    text(PaperText::ElectronicIssn, none, columns.eissns.emplace());
  }
  text(PaperText::DocumentType, ahead.document_types, columns.document_types);
  text(PaperText::Language, ahead.languages, columns.languages);
  if (read && journal_columns_current && ahead.years) {
    columns.years = std::move(*ahead.years);
  } else if (read) {
    auto years = store::read_year_column(db);
    if (years) {
      columns.years = std::move(*years);
    } else {
      read = years.failure();
    }
  }
  if (!read) {
    return say(read.failure(), {{FailureKind::Damaged, "A paper record is damaged."}},
               "The project papers could not be read for screening.");
  }
  return columns;
}

// A paper decided, on its way to be inserted. The texts are held by the
// paper ids, the reason tally and the journal decisions, which outlive it.
struct DecidedPaper {
  std::string_view id;
  std::string_view reason;
  const JournalDecision* journal;  // none for a paper found ineligible
  bool included;
};
constexpr std::size_t kDecidedBatch = 1024;

// The decisions are inserted many rows to a statement. One statement keeps
// its place at the end of the table and of each index from one row to the
// next, where a statement of one row finds each of them again from the top.
class DecisionInserts {
 public:
  DecisionInserts(sql::Database& db, std::string_view rule_id, std::string_view decided_at)
      : db_(db), rule_id_(rule_id), decided_at_(decided_at) {
    // A power of two, so that it divides every batch but the last.
    const int variables = db.variable_limit();
    const std::size_t fit =
        variables > kShared + kPerRow ? static_cast<std::size_t>(variables - kShared) / kPerRow : 1;
    while (rows_ > fit) rows_ /= 2;
  }

  // Makes the statements that `papers` decisions take. False when one of
  // them cannot be made.
  bool prepare(std::size_t papers) {
    return (papers < rows_ || statement(rows_) != nullptr) &&
           (papers % rows_ == 0 || statement(papers % rows_) != nullptr);
  }

  // False when a statement cannot be made or a row cannot be saved.
  bool insert(const std::vector<DecidedPaper>& papers) {
    const std::optional<std::string> kAbsent;
    for (std::size_t first = 0; first < papers.size(); first += rows_) {
      const std::size_t count = std::min(rows_, papers.size() - first);
      sql::Statement* insert = statement(count);
      if (insert == nullptr) return false;
      insert->rewind();
      for (std::size_t row = 0; row < count; ++row) {
        const DecidedPaper& paper = papers[first + row];
        const JournalDecision* journal = paper.journal;
        const int at = static_cast<int>(kShared + kPerRow * row);
        // The values live until the statement has run, so they are not copied.
        const bool bound =
            insert->bind_lasting_text(at + 1, paper.id) &&
            insert->bind_lasting_text(at + 2, paper.included ? "included" : "excluded") &&
            insert->bind_lasting_text(at + 3, paper.reason) &&
            insert->bind_lasting_optional_text(at + 4, journal ? journal->qualifying_list : kAbsent) &&
            insert->bind_lasting_optional_text(at + 5, journal ? journal->qualifying_grade : kAbsent) &&
            insert->bind_lasting_text(at + 6, journal ? std::string_view(journal->match_method) : kMatchedByNothing);
        if (!bound) return false;
      }
      if (!insert->run()) return false;
    }
    return true;
  }

 private:
  static constexpr int kShared = 2;  // ?1 the run's id, ?2 its time
  static constexpr int kPerRow = 6;  // the other columns
  // Making a statement costs more than its rows' share beyond about this
  // many rows, and fewer leave most of the searches from the top.
  static constexpr std::size_t kRows = 128;
  static_assert(kDecidedBatch % kRows == 0);

  struct Held {
    std::size_t rows = 0;
    sql::Statement statement;
  };

  // A statement of `count` rows: every batch but the last takes the full one.
  sql::Statement* statement(std::size_t count) {
    Held& held = count == rows_ ? full_ : last_;
    if (held.statement && held.rows == count) return &held.statement;
    std::string text = kInsertDecisions;
    for (std::size_t row = 0; row < count; ++row) {
      const std::size_t at = kShared + kPerRow * row;
      text += row == 0 ? "(?" : ", (?";
      text += std::to_string(at + 1) + ", ?1";
      for (std::size_t column = 2; column <= kPerRow; ++column) text += ", ?" + std::to_string(at + column);
      text += ", ?2)";
    }
    auto prepared = db_.prepare(text);
    if (!prepared || !prepared->bind_text(1, rule_id_) || !prepared->bind_text(2, decided_at_))
      return nullptr;
    held = Held{count, std::move(prepared).value()};
    return &held.statement;
  }

  sql::Database& db_;
  std::string_view rule_id_, decided_at_;  // the run's, which outlives this
  std::size_t rows_ = kRows;               // the most one statement takes
  Held full_, last_;
};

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
  ReadAhead ahead;
  auto journals = journal_pass(db, rule, index, ahead);
  if (!journals) return journals.failure();

  ScreeningRunResult result;
  result.rule_id = new_uuid_v4();
  result.label = label;
  result.created_at = rfc3339_now();
  const std::string rule_json = quality_rule_json(rule);

  // The connection keeps its small page cache: the run's rows and index
  // entries go in at the end of each, so a page once full goes to the log and
  // is not needed again, where a large cache would hold tens of megabytes of
  // finished pages until the commit, each page of it memory touched afresh.
  const ForeignKeysUnchecked unchecked(db);  // outlives the transaction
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
      journals->data_version && store::data_version(db) == journals->data_version;
  auto columns = read_paper_columns(db, journal_columns_current, ahead);
  if (!columns) return columns.failure();
  const TextColumn& titles = columns->titles ? *columns->titles : journals->titles;
  const TextColumn& issns = columns->issns ? *columns->issns : journals->issns;
  const TextColumn& eissns = columns->eissns ? *columns->eissns : journals->eissns;

  auto ids = journal_columns_current && ahead.ids ? Result<PaperIds>(std::move(*ahead.ids)) : read_paper_ids(db);
  if (!ids) {
    return say(ids.failure(), {{FailureKind::Damaged, "A paper record is damaged."}},
               "The project papers could not be read for screening.");
  }
  DecisionInserts inserts(db, result.rule_id, result.created_at);
  if (!inserts.prepare(ids->size())) return db.failure("The screening decisions could not be prepared.");

  ReasonTally reasons;
  std::vector<std::uint32_t> journal_reasons(journals->decisions.size());
  for (std::uint32_t i = 0; i < journal_reasons.size(); ++i) {
    journal_reasons[i] = reasons.id(journals->decisions[i].reason);
  }
  EligibilityCache eligibility(rule, reasons);

  // Deciding a paper costs little beside inserting it, so both happen on
  // this thread; the papers go a batch at a time, for the many-row inserts.
  std::vector<DecidedPaper> batch;
  batch.reserve(kDecidedBatch);
  const auto insert_batch = [&] {
    const bool saved = inserts.insert(batch);
    batch.clear();
    return saved;
  };
  for (std::size_t paper = 0; paper < ids->size(); ++paper) {
    const std::int64_t rowid = ids->rowids[paper];
    const std::uint32_t* title_at = titles.position_at(rowid);
    const std::uint32_t* issn_at = issns.position_at(rowid);
    const std::uint32_t* eissn_at = eissns.position_at(rowid);  // none for most papers
    const std::uint32_t* document_type = columns->document_types.position_at(rowid);
    const std::uint32_t* language = columns->languages.position_at(rowid);
    const std::optional<std::int32_t>* year = columns->years.find(rowid);
    // All columns come from one snapshot, so every paper is in each of them.
    if (!title_at || !issn_at || !document_type || !language || !year) {
      return fail(FailureKind::Damaged, "A paper record is damaged.");
    }
    const std::string_view title = titles.value(*title_at);

    const std::optional<std::uint32_t> ineligible =
        eligibility.check(*year, *document_type, columns->document_types.value(*document_type), *language,
                          columns->languages.value(*language));
    std::optional<std::uint32_t> decided;  // the position of the journal's decision
    if (!ineligible) {
      // The journal as the journal pass holds it: the paper's own, or the
      // one of the same texts when the columns were read again.
      if (!columns->titles) {
        if (const std::uint32_t* at = journals->journal_at.find(rowid)) decided = journals->decision_of[*at];
      } else {
        const std::optional<std::uint32_t> title_key = journals->titles.find(title);
        const std::optional<std::uint32_t> issn_key = journals->issns.find(issns.value(*issn_at));
        const std::optional<std::uint32_t> eissn_key =
            eissn_at ? journals->eissns.find(eissns.value(*eissn_at)) : JournalKey::kNoEissn;
        if (title_key && issn_key && eissn_key) {
          decided = journals->decision(JournalKey{*title_key, *issn_key, *eissn_key});
        }
      }
      if (!decided) return fail(FailureKind::Damaged, "A paper's journal decision is missing.");
    }
    const JournalDecision* journal = decided ? &journals->decisions[*decided] : nullptr;
    const bool included = journal != nullptr && journal->included;
    const std::uint32_t reason = ineligible ? *ineligible : journal_reasons[*decided];

    if (included) {
      ++result.included;
    } else {
      ++result.excluded;
      if (text::is_blank(title)) ++result.excluded_missing_journal;
      reasons.count(reason);
    }
    batch.push_back({ids->id(paper), reasons.text(reason), journal, included});
    if (batch.size() == kDecidedBatch && !insert_batch()) {
      return db.failure("A screening decision could not be saved.");
    }
  }
  if (!batch.empty() && !insert_batch()) return db.failure("A screening decision could not be saved.");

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
  if (auto valid = validate_quality_rule(rule, embedded_abdc_editions()); !valid) return valid.failure();
  // A run writes its tens of megabytes in one transaction.
  auto opened = screening::open_for_screening(project_path, store::Access::WriteMany);
  if (!opened) return opened.failure();
  return run_quality_screening(opened->connection, label, rule, [] { return get_journal_index(); });
}

}  // namespace corvane::screening
