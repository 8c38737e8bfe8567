// The project database "dataset.db": its schema, built up by numbered
// migrations recorded in `schema_migrations`, and the ways a command opens it.
//
// A failure to open says what failed by its kind; the caller words it. A
// migration's failures carry their own sentence, which callers pass on.
//
// A connection belongs to the one command that opened it and is closed when
// that command returns; nothing here caches or shares a connection.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"
#include "base/sqlite.h"

namespace corvane::store {

inline constexpr std::uint32_t kCurrentSchemaVersion = 7;
inline constexpr const char* kDatabaseFileName = "dataset.db";

inline constexpr const char* kNewerSchemaSentence =
    "This project was created by a newer version of Corvane Studio. Update the app to open it.";

// One step of the built-in migration table: the statements that bring a
// database from the previous version to `version`.
struct Migration {
  std::uint32_t version;
  const char* statements;
};

// Versions 1 to 7, ascending.
std::span<const Migration> migrations();

// The indexes beside the versioned schema, settled. Those that only make
// reading faster are added: the journal groups of a project (its papers
// grouped by title, ISSN and electronic ISSN) read from an index of their
// own instead of every row of the papers, which is why the electronic ISSN
// column must be there first (add_eissn_column). One that the versioned
// schema made in vain is dropped: the decisions' index by run alone, whose
// column leads the index by run and decision, which serves every search by
// run as well, while every decision saved paid for both. A database has the
// same version either way, so a build that does not know this opens it as
// before (and keeps the indexes it finds up to date as it writes). New
// projects are made settled and older ones are settled the first time they
// are opened for writing. Failures carry the engine's kind; a project that
// cannot be settled reads the same, only slower.
Status settle_indexes(sql::Database& db);

// Creates `schema_migrations` when missing and answers the largest recorded
// version (0 for none).
Result<std::uint32_t> read_schema_version(sql::Database& db);

// Applies every migration newer than the database, each in its own
// transaction together with its row; refuses a database newer than the
// current version without changing it (Invalid, with kNewerSchemaSentence).
// Answers the version reached. Every failure carries the user's sentence and is never
// NotFound or Unavailable.
Result<std::uint32_t> migrate_project_database(sql::Database& db);

// The paper's electronic ISSN, `papers.eissn TEXT`, as its ISSN key; NULL
// when the record gave none beside its ISSN, or the same one. The column is
// no version: a database has the same version with it or without it, and a
// build that does not know it opens it as before (its inserts name their
// columns). New projects are made with it and older ones gain it the first
// time they are opened for writing; nothing rewrites their rows, so their
// papers keep NULL. A project that cannot gain it (read-only, or on a full
// disk) is read as it is: its readers take every paper's as NULL
// (papers_have_eissn). Failures carry the engine's kind.
Status add_eissn_column(sql::Database& db);

// Whether `papers` has its `eissn` column; false too when that cannot be told.
bool papers_have_eissn(sql::Database& db);

inline constexpr const char* kReadOnlyProjectSentence =
    "This project is read-only, so this change cannot be saved. Copy the project to a folder you can write "
    "to and open it from there.";
inline constexpr const char* kReadOnlyOlderProjectSentence =
    "This project is read-only and must be upgraded before it can be opened. Copy the project to a folder "
    "you can write to and open it from there.";

// A project is read-only when its folder or its database cannot be written
// (read-only media, or no write permission): then no command may write it,
// and commands that only read open it as it is.
enum class Access {
  ReadWrite,    // brought to the current schema, to be written; a read-only project is refused
  WriteMany,    // as ReadWrite, for a transaction of many pages, whose log a helper thread writes
  ReadCurrent,  // read at the current schema: brought to it, unless the project is read-only, when it is
                // read as it is provided it already is at the current schema
  ReadOnly,     // read as it is: no migration, no statement
};

struct ProjectDatabase {
  sql::Database connection;
  // The version after migration; none for a read-only opening, which never
  // examines the schema.
  std::optional<std::uint32_t> schema_version;
};

std::string database_path(const std::string& project_folder);

// Opens the "dataset.db" of an existing project. Fails as NotFound when it
// is not a regular file, as Unavailable when the engine cannot open it, as
// ReadOnly (with kReadOnlyProjectSentence, or kReadOnlyOlderProjectSentence
// for an older read-only project read at the current schema) when the
// project is read-only and `access` needs it written, and with a
// migration's failure otherwise. On a full disk ReadOnly and ReadCurrent
// still read a project (ReadCurrent one at the current schema) without
// writing anything, and whatever must write fails as NoSpace. An opening that
// may write adds the electronic ISSN column (add_eissn_column) and settles
// the indexes (settle_indexes).
Result<ProjectDatabase> open_project_database(const std::string& project_folder, Access access);

// Creates "dataset.db" inside a new project folder, with the write-ahead log
// switched on; the caller migrates it. Fails as Unavailable when the engine
// cannot make the file, with the engine's kind when the log cannot be set.
Result<sql::Database> create_project_database(const std::string& project_folder);

// Filling a new project's database in one go. A new project is built in a
// staging folder that one rename activates (store/project_folder.h), so the
// folder, not the engine's journal, is what makes it all-or-nothing: while
// it is filled, the database needs no write-ahead log, need not wait for the
// disk, and may hold a larger share of itself in memory.
//
//   auto load = BulkLoad::begin(db, bytes); BEGIN; ...inserts...; COMMIT; load->end();
//
// begin sets the connection up for that, for sources of `source_bytes` in
// all (the page cache is sized from it). References between the rows are
// not checked while loading: the loader writes every row that a row refers
// to within the same transaction. end, after the loading transaction has
// committed, gives the file back the state every project keeps: write-ahead
// log mode, with everything written on the disk, and references checked
// again. The file's schema and persistent settings are those the migrations
// made. Failures carry the engine's kind.
//
// Every row touches each index of its table somewhere, while its own pages
// are written once: once the indexes outgrow the page cache, nearly every
// row would write some index page out and read it back. The loader tells
// how large the indexes have grown (fit_indexes), and the cache grows to
// hold them.
class BulkLoad {
 public:
  static Result<BulkLoad> begin(sql::Database& db, std::uint64_t source_bytes);
  // Room in the page cache for indexes of about `bytes` in all; the cache
  // never shrinks. A failure only costs speed.
  void fit_indexes(std::uint64_t bytes);
  Status end();

 private:
  BulkLoad(sql::Database& db, std::uint64_t cache_kib) : db_(&db), cache_kib_(cache_kib) {}
  sql::Database* db_;
  std::uint64_t cache_kib_;
};

}  // namespace corvane::store
