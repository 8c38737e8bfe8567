// The duplicate ledger: skipped duplicates listed beside the record kept in
// their place, and restored one by one.
#include "families/import/duplicate_ledger.h"

#include <limits>
#include <map>
#include <unordered_map>

#include "base/json.h"
#include "base/sqlite.h"
#include "base/time.h"
#include "base/uuid.h"
#include "journals/title_level.h"
#include "journals/title_normalize.h"
#include "store/project_database.h"

namespace corvane::import {

namespace {

constexpr const char* kListing =
    "SELECT i.source_file_name, d.source_row, d.title, d.publication_year, COALESCE(d.source_title, ''), "
    "COALESCE(d.doi, ''), d.matched_on FROM import_duplicates d JOIN imports i ON i.id = d.import_id "
    "WHERE d.restored = 0 ORDER BY i.source_file_name, d.source_row, d.rowid";
constexpr const char* kKeptByDoi =
    "SELECT p.title, i.source_file_name FROM papers p JOIN imports i ON i.id = p.import_id WHERE p.doi = ?1 "
    "LIMIT 1";
constexpr const char* kKeptByYear =
    "SELECT p.title, i.source_file_name FROM papers p JOIN imports i ON i.id = p.import_id "
    "WHERE p.publication_year IS ?1";
// Two imports may share a file name (every Web of Science export is called
// savedrecs.txt): an open row is preferred, then the earliest, so that every
// listed duplicate can be restored.
constexpr const char* kRestoreLookup =
    "SELECT d.id, d.import_id, d.title, d.publication_year, d.source_title, d.doi, d.restored "
    "FROM import_duplicates d JOIN imports i ON i.id = d.import_id "
    "WHERE i.source_file_name = ?1 AND d.source_row = ?2 ORDER BY d.restored <> 0, d.rowid LIMIT 1";
constexpr const char* kRestoreInsert =
    "INSERT INTO papers(id, import_id, source_row, title, authors_raw, publication_year, source_title, doi, "
    "issn, citation_count, original_record_json) VALUES (?1, ?2, ?3, ?4, '', ?5, ?6, ?7, '', NULL, '{}')";
constexpr const char* kMarkRestored = "UPDATE import_duplicates SET restored = 1, restored_at = ?1 WHERE id = ?2";
constexpr const char* kCorrectCounts =
    "UPDATE imports SET record_count = record_count + 1, duplicates_skipped = MAX(duplicates_skipped - 1, 0) "
    "WHERE id = ?1";
constexpr const char* kOpenCount = "SELECT COUNT(*) FROM import_duplicates WHERE restored = 0";

Result<store::ProjectDatabase> open_ledger(const std::string& project_path, store::Access access) {
  auto opened = store::open_project_database(project_path, access);
  if (!opened) {
    return say(opened.failure(), {{FailureKind::NotFound, "Open a valid Corvane project first."},
                                  {FailureKind::Unavailable, "The project could not be opened."}});
  }
  return opened;
}

struct LedgerRow {
  std::string file_name;
  std::uint64_t source_row = 0;
  std::string title;
  std::optional<std::int32_t> year;
  std::string journal;
  std::string doi;
  std::string matched_on;
  std::optional<std::string> kept_title;
  std::optional<std::string> kept_file;
};

bool map_duplicate_row(const sql::Statement& s, LedgerRow& row) {
  return s.read_text(0, row.file_name) && s.read_u64(1, row.source_row) && s.read_text(2, row.title) &&
         s.read_optional_i32(3, row.year) && s.read_text(4, row.journal) && s.read_text(5, row.doi) &&
         s.read_text(6, row.matched_on);
}

struct Kept {
  std::string title, file;
};

// Papers of one publication year (or of none), keyed by their title key at
// the current level; the first paper the database returns owns a key.
using KeptByTitle = std::unordered_map<std::string, Kept>;

Result<const KeptByTitle*> kept_for_year(sql::Database& db, std::optional<std::int32_t> year,
                                         std::map<std::optional<std::int32_t>, KeptByTitle>& cache,
                                         std::uint8_t level) {
  if (auto it = cache.find(year); it != cache.end()) return &it->second;
  sql::Statement* query = db.prepare_cached(kKeptByYear);
  const bool bound = query && (year ? query->bind_int(1, *year) : query->bind_null(1));
  if (!bound) return fail("The duplicate ledger could not be resolved.");
  KeptByTitle& papers = cache[year];
  while (query->step() == sql::Statement::Step::Row) {
    Kept kept;
    if (!query->read_text(0, kept.title) || !query->read_text(1, kept.file)) continue;
    papers.try_emplace(normalize_title(kept.title, level), std::move(kept));
  }
  return &papers;
}

}  // namespace

Result<JsonText> list_import_duplicates(const std::string& project_path) {
  auto opened = open_ledger(project_path, store::Access::ReadCurrent);
  if (!opened) return opened.failure();
  sql::Database& db = opened->connection;

  auto listing = db.prepare(kListing);
  if (!listing) return fail("The duplicate ledger could not be read.");
  std::vector<LedgerRow> rows;
  while (true) {
    const auto step = listing->step();
    if (step == sql::Statement::Step::Done) break;
    LedgerRow row;
    if (step == sql::Statement::Step::Error || !map_duplicate_row(*listing, row)) {
      return fail("A duplicate record is damaged.");
    }
    rows.push_back(std::move(row));
  }

  const std::uint8_t level = title_matching_level();
  std::map<std::optional<std::int32_t>, KeptByTitle> by_year;
  for (LedgerRow& row : rows) {
    if (!row.doi.empty()) {
      sql::Statement* query = db.prepare_cached(kKeptByDoi);
      if (query && query->bind_text(1, row.doi) && query->step() == sql::Statement::Step::Row) {
        Kept kept;
        if (query->read_text(0, kept.title) && query->read_text(1, kept.file)) {
          row.kept_title = std::move(kept.title);
          row.kept_file = std::move(kept.file);
        }
      }
      continue;
    }
    auto papers = kept_for_year(db, row.year, by_year, level);
    if (!papers) return papers.failure();
    if (auto it = (*papers)->find(normalize_title(row.title, level)); it != (*papers)->end()) {
      row.kept_title = it->second.title;
      row.kept_file = it->second.file;
    }
  }

  std::string out;
  JsonWriter w(out);
  w.begin_array();
  for (const LedgerRow& row : rows) {
    w.begin_object()
        .field("fileName", row.file_name)
        .field("sourceRow", row.source_row)
        .field("title", row.title)
        .field("year", row.year)
        .field("journal", row.journal)
        .field("doi", row.doi)
        .field("matchedOn", row.matched_on)
        .field("keptTitle", row.kept_title)
        .field("keptFile", row.kept_file)
        .end_object();
  }
  w.end_array();
  return out;
}

Result<JsonText> restore_duplicate(const std::string& project_path, const std::string& file_name,
                                std::uint64_t source_row) {
  auto opened = open_ledger(project_path, store::Access::ReadWrite);
  if (!opened) return opened.failure();
  sql::Database& db = opened->connection;
  constexpr const char* kNotFound = "That duplicate record could not be found.";

  // Stored rows are signed 64-bit; a larger number names no row.
  if (source_row > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return fail(kNotFound);
  }
  auto lookup = db.prepare(kRestoreLookup);
  if (!lookup || !lookup->bind_text(1, file_name) || !lookup->bind_int(2, static_cast<std::int64_t>(source_row)) ||
      lookup->step() != sql::Statement::Step::Row) {
    return fail(kNotFound);
  }
  std::string id, import_id, title;
  std::optional<std::int64_t> year, restored;
  std::optional<std::string> source_title, doi;
  if (!lookup->read_text(0, id) || !lookup->read_text(1, import_id) || !lookup->read_text(2, title) ||
      !lookup->read_optional_i64(3, year) || !lookup->read_text_or_null(4, source_title) ||
      !lookup->read_text_or_null(5, doi) || !lookup->read_optional_i64(6, restored) || !restored) {
    return fail(kNotFound);
  }
  if (*restored != 0) return fail("That record has already been restored.");

  const std::string restored_at = rfc3339_now();
  sql::Transaction transaction;
  if (!transaction.begin(db)) return db.failure("Corvane could not begin restoring the record safely.");
  auto insert = db.prepare(kRestoreInsert);
  if (!insert || !insert->bind_text(1, new_uuid_v4()) || !insert->bind_text(2, import_id) ||
      !insert->bind_int(3, static_cast<std::int64_t>(source_row)) || !insert->bind_text(4, title) ||
      !insert->bind_optional_int(5, year) || !insert->bind_optional_text(6, source_title) ||
      !insert->bind_optional_text(7, doi) || !insert->run()) {
    return db.failure("The record could not be restored into the dataset.");
  }
  auto mark = db.prepare(kMarkRestored);
  if (!mark || !mark->bind_text(1, restored_at) || !mark->bind_text(2, id) || !mark->run()) {
    return db.failure("The restore could not be recorded.");
  }
  auto counts = db.prepare(kCorrectCounts);
  if (!counts || !counts->bind_text(1, import_id) || !counts->run()) {
    return db.failure("The import history could not be updated.");
  }
  if (!transaction.commit()) return db.failure("The restore could not be saved.");

  auto open_count = db.prepare(kOpenCount);
  std::uint64_t remaining = 0;
  if (!open_count || open_count->step() != sql::Statement::Step::Row || !open_count->read_u64(0, remaining)) {
    return fail("The duplicate ledger could not be re-read.");
  }
  return std::to_string(remaining);
}

}  // namespace corvane::import
