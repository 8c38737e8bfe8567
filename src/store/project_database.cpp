#include "store/project_database.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/files.h"
#include "base/paths.h"
#include "base/time.h"

namespace corvane::store {

namespace {

// Statements that create something are guarded; the column additions are
// not, so a database whose history was lost stops at the first step it
// already holds instead of silently skipping it.
constexpr std::array<Migration, 7> kMigrations = {{
    {1, R"sql(
CREATE TABLE IF NOT EXISTS imports (
  id TEXT PRIMARY KEY,
  source_file_name TEXT NOT NULL,
  source_sha256 TEXT NOT NULL,
  source_format TEXT NOT NULL,
  imported_at TEXT NOT NULL,
  record_count INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS papers (
  id TEXT PRIMARY KEY,
  import_id TEXT NOT NULL REFERENCES imports(id),
  source_row INTEGER NOT NULL,
  title TEXT NOT NULL,
  authors_raw TEXT,
  publication_year INTEGER,
  source_title TEXT,
  doi TEXT,
  issn TEXT,
  citation_count INTEGER,
  original_record_json TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_papers_year ON papers(publication_year);
CREATE INDEX IF NOT EXISTS idx_papers_source_title ON papers(source_title);
CREATE INDEX IF NOT EXISTS idx_papers_doi ON papers(doi);
CREATE INDEX IF NOT EXISTS idx_papers_issn ON papers(issn);
)sql"},
    {2, R"sql(
CREATE TABLE IF NOT EXISTS screening_rules (
  id TEXT PRIMARY KEY,
  label TEXT NOT NULL,
  rule_json TEXT NOT NULL,
  data_manifest TEXT NOT NULL,
  created_at TEXT NOT NULL,
  included_count INTEGER NOT NULL,
  excluded_count INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS paper_screening (
  paper_id TEXT NOT NULL REFERENCES papers(id),
  rule_id TEXT NOT NULL REFERENCES screening_rules(id),
  decision TEXT NOT NULL,
  reason TEXT NOT NULL,
  qualifying_list TEXT,
  qualifying_grade TEXT,
  match_method TEXT NOT NULL,
  decided_at TEXT NOT NULL,
  PRIMARY KEY (paper_id, rule_id)
);
CREATE INDEX IF NOT EXISTS idx_screening_rule ON paper_screening(rule_id);
CREATE INDEX IF NOT EXISTS idx_screening_decision ON paper_screening(rule_id, decision);
)sql"},
    {3, R"sql(
ALTER TABLE imports ADD COLUMN duplicates_skipped INTEGER NOT NULL DEFAULT 0;
)sql"},
    {4, R"sql(
CREATE TABLE IF NOT EXISTS import_duplicates (
  id TEXT PRIMARY KEY,
  import_id TEXT NOT NULL REFERENCES imports(id),
  source_row INTEGER NOT NULL,
  title TEXT NOT NULL,
  publication_year INTEGER,
  source_title TEXT,
  doi TEXT,
  matched_on TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_import_duplicates_import ON import_duplicates(import_id);
)sql"},
    {5, R"sql(
ALTER TABLE import_duplicates ADD COLUMN restored INTEGER NOT NULL DEFAULT 0;
ALTER TABLE import_duplicates ADD COLUMN restored_at TEXT;
ALTER TABLE papers ADD COLUMN excluded_by_user INTEGER NOT NULL DEFAULT 0;
)sql"},
    {6, R"sql(
ALTER TABLE imports ADD COLUMN records_skipped INTEGER NOT NULL DEFAULT 0;
)sql"},
    {7, R"sql(
ALTER TABLE papers ADD COLUMN document_type TEXT;
ALTER TABLE papers ADD COLUMN language TEXT;
CREATE INDEX IF NOT EXISTS idx_papers_document_type ON papers(document_type);
CREATE INDEX IF NOT EXISTS idx_papers_language ON papers(language);
CREATE TABLE IF NOT EXISTS prisma_report (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  report_json TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
)sql"},
}};

// The electronic ISSN rides in the journal groups' index, rather than in one
// of its own, so that every paper's title, ISSN and e-ISSN come from one
// pass: it costs a byte a paper that has none, and nothing is repeated for
// one that has one.
constexpr const char* kSettledIndexes =
    "CREATE INDEX IF NOT EXISTS idx_papers_journal_issns ON papers(source_title, issn, eissn);"
    "DROP INDEX IF EXISTS idx_screening_rule;";

constexpr const char* kCreateHistory =
    "CREATE TABLE IF NOT EXISTS schema_migrations (\n"
    "  version INTEGER PRIMARY KEY,\n"
    "  applied_at TEXT NOT NULL\n"
    ");";

constexpr const char* kVersionUnreadable = "The project version could not be read.";

constexpr const char* kAddEissn = "ALTER TABLE papers ADD COLUMN eissn TEXT";
constexpr const char* kHasEissn = "SELECT COUNT(*) FROM pragma_table_info('papers') WHERE name = 'eissn'";

std::string numbered(const char* before, std::uint32_t version, const char* after) {
  return std::string(before) + std::to_string(version) + after;
}

// The newest version the history records (0 for none), the history table
// being there.
Result<std::uint32_t> newest_recorded_version(sql::Database& db) {
  auto query = db.prepare("SELECT MAX(version) FROM schema_migrations");
  if (!query || query->step() != sql::Statement::Step::Row) return db.failure(kVersionUnreadable);
  if (query->is_null(0)) return std::uint32_t{0};
  std::uint32_t version = 0;
  if (!query->read_u32(0, version)) return fail(FailureKind::Damaged, kVersionUnreadable);
  return version;
}

}  // namespace

std::span<const Migration> migrations() { return kMigrations; }

Status settle_indexes(sql::Database& db) {
  if (!db.exec(kSettledIndexes)) return db.failure(db.last_error());
  return {};
}

Result<std::uint32_t> read_schema_version(sql::Database& db) {
  if (!db.exec(kCreateHistory)) return db.failure("The project version history could not be prepared.");
  return newest_recorded_version(db);
}

Result<std::uint32_t> migrate_project_database(sql::Database& db) {
  auto found = read_schema_version(db);
  if (!found) return found.failure();
  const std::uint32_t start = *found;
  if (start > kCurrentSchemaVersion) return fail(FailureKind::Invalid, kNewerSchemaSentence);

  // Every version of one run carries the same time.
  const std::string applied_at = rfc3339_now();
  for (const Migration& step : kMigrations) {
    if (step.version <= start) continue;
    sql::Transaction transaction;
    if (!transaction.begin(db)) return db.failure("Corvane could not begin upgrading the project safely.");
    if (!db.exec(step.statements)) {
      Failure failed = db.failure(numbered("The project could not be upgraded to version ", step.version, "."));
      transaction.rollback();
      return failed;
    }
    auto record = db.prepare("INSERT INTO schema_migrations(version, applied_at) VALUES (?1, ?2)");
    if (!record || !record->bind_int(1, step.version) || !record->bind_text(2, applied_at) ||
        !record->run()) {
      Failure failed = db.failure(numbered("Project version ", step.version, " could not be recorded."));
      transaction.rollback();
      return failed;
    }
    if (!transaction.commit()) {
      return db.failure(numbered("The upgrade to version ", step.version, " could not be saved."));
    }
  }
  return read_schema_version(db);
}

bool papers_have_eissn(sql::Database& db) {
  auto count = db.prepare(kHasEissn);
  std::int64_t n = 0;
  return count && count->step() == sql::Statement::Step::Row && count->read_i64(0, n) && n > 0;
}

Status add_eissn_column(sql::Database& db) {
  // Asked first, so that a project that has the column is not written to.
  if (papers_have_eissn(db)) return {};
  if (!db.exec(kAddEissn)) return db.failure(db.last_error());
  return {};
}

std::string database_path(const std::string& project_folder) {
  return paths::join(project_folder, kDatabaseFileName);
}

namespace {

// The largest recorded version, read without creating anything (0 when no
// version was ever recorded).
Result<std::uint32_t> peek_schema_version(sql::Database& db) {
  auto history = db.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'");
  std::uint32_t tables = 0;
  if (!history || history->step() != sql::Statement::Step::Row || !history->read_u32(0, tables)) {
    return db.failure(kVersionUnreadable);
  }
  if (tables == 0) return std::uint32_t{0};
  return newest_recorded_version(db);
}

bool project_writable(const std::string& project_folder) {
  return files::writable(project_folder) && files::writable(database_path(project_folder));
}

}  // namespace

namespace {

// A project read at the current schema as it is, without writing anything:
// one at an older schema fails as `older` says, since it would have to be
// upgraded first.
Result<ProjectDatabase> read_current_as_it_is(const std::string& path, const Failure& older) {
  auto opened = sql::Database::open(path, sql::OpenMode::ReadOnly);
  if (!opened) return opened.failure();
  ProjectDatabase project{std::move(opened).value(), std::nullopt};
  auto version = peek_schema_version(project.connection);
  if (!version) return version.failure();
  if (*version > kCurrentSchemaVersion) return fail(FailureKind::Invalid, kNewerSchemaSentence);
  if (*version < kCurrentSchemaVersion) return older;
  project.schema_version = *version;
  return project;
}

}  // namespace

Result<ProjectDatabase> open_project_database(const std::string& project_folder, Access access) {
  const std::string path = database_path(project_folder);
  // The read-write flags would create a missing file: this test is what keeps
  // a folder that is not a project from receiving an empty database.
  if (!files::is_regular_file(path)) return fail(FailureKind::NotFound, path + " is not a file");
  if (access != Access::ReadOnly && !project_writable(project_folder)) {
    if (access == Access::ReadWrite || access == Access::WriteMany) {
      return fail(FailureKind::ReadOnly, kReadOnlyProjectSentence);
    }
    return read_current_as_it_is(path, fail(FailureKind::ReadOnly, kReadOnlyOlderProjectSentence));
  }

  auto opened = sql::Database::open(path, access == Access::ReadOnly    ? sql::OpenMode::ReadOnly
                                          : access == Access::WriteMany ? sql::OpenMode::ReadWriteBehind
                                                                        : sql::OpenMode::ReadWrite);
  if (!opened) return opened.failure();
  ProjectDatabase project{std::move(opened).value(), std::nullopt};
  if (access == Access::ReadOnly) return project;

  auto version = migrate_project_database(project.connection);
  if (!version) {
    // On a full disk nothing can be written, not even the readers' index
    // that a read-write connection sets up, but a project already at the
    // current schema is still read, as it is.
    if (access == Access::ReadCurrent && version.kind() == FailureKind::NoSpace) {
      project.connection.close();
      return read_current_as_it_is(path, version.failure());
    }
    return version.failure();
  }
  project.schema_version = *version;
  // Once per older project; a failure (a full disk, say) leaves it as it
  // was, read the same way, only slower without the index. The index holds
  // the column, so the column comes first.
  (void)add_eissn_column(project.connection);
  (void)settle_indexes(project.connection);
  return project;
}

Result<sql::Database> create_project_database(const std::string& project_folder) {
  auto opened = sql::Database::open(database_path(project_folder), sql::OpenMode::ReadWrite);
  if (!opened) return opened.failure();
  if (!opened->exec("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL;")) {
    return opened->failure(opened->last_error());
  }
  return opened;
}

Result<BulkLoad> BulkLoad::begin(sql::Database& db, std::uint64_t source_bytes) {
  // The cache holds the pages of the keys and indexes that a load touches
  // all over, while the rows' pages go to the file once: an eighth of the
  // sources' size, from 2 to 64 MiB, keeps it fast and the memory a small
  // share of what is read.
  const std::uint64_t cache_kib = std::clamp<std::uint64_t>(source_bytes / 8 / 1024, 2048, 65536);
  const std::string settings =
      "PRAGMA foreign_keys = OFF; PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; "
      "PRAGMA cache_size = -" + std::to_string(cache_kib) + ";";
  if (!db.exec(settings.c_str())) return db.failure(db.last_error());
  return BulkLoad(db, cache_kib);
}

void BulkLoad::fit_indexes(std::uint64_t bytes) {
  // Half as much again for the room in the pages of indexes filled at
  // random places, and a little for the rows' own pages on their way to the
  // file.
  const std::uint64_t wanted_kib = bytes / 1024 * 3 / 2 + 8192;
  if (wanted_kib <= cache_kib_) return;
  // Grown by a quarter at least, so that it is set a few times, not for every row.
  cache_kib_ = std::max(wanted_kib, cache_kib_ + cache_kib_ / 4);
  (void)db_->exec(("PRAGMA cache_size = -" + std::to_string(cache_kib_) + ";").c_str());
}

Status BulkLoad::end() {
  sql::Database& db = *db_;
  // The change of journal mode is written with the file's own journal and
  // waits for the disk: everything the load left to the system's cache is on
  // the disk when it returns.
  if (!db.exec("PRAGMA synchronous = FULL; PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;")) {
    return db.failure(db.last_error());
  }
  return {};
}

}  // namespace corvane::store
