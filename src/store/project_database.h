// The project database "dataset.db": its schema, built up by numbered
// migrations recorded in `schema_migrations`, and the ways a command opens it.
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

namespace corvane::schema {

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

// Creates `schema_migrations` when missing and answers the largest recorded
// version (0 for none).
Result<std::uint32_t> read_schema_version(sql::Database& db);

// Applies every migration newer than the database, each in its own
// transaction together with its row; refuses a database newer than the
// current version without changing it. Answers the version reached.
Result<std::uint32_t> migrate_project_database(sql::Database& db);

enum class DatabaseMode {
  ReadWrite,  // existing file, brought to the current schema
  Creating,   // new file: write-ahead log switched on, then migrated
  ReadOnly,   // existing file read as it is: no migration, no statement
};

struct ProjectDatabase {
  sql::Database connection;
  // The version after migration; none for a read-only opening, which never
  // examines the schema.
  std::optional<std::uint32_t> schema_version;
};

// The caller's own sentences for the steps it words itself. Migration
// failures always pass on the migration's sentence unchanged.
struct OpenSentences {
  const char* missing = "";         // read-write, read-only: dataset.db is not a regular file
  const char* open_failed = "";     // the engine could not open the file
  const char* prepare_failed = "";  // creating: the journal-mode statements failed
};

std::string database_path(const std::string& project_folder);

// Opens "dataset.db" inside `project_folder` in the given mode.
Result<ProjectDatabase> open_project_database(const std::string& project_folder, DatabaseMode mode,
                                              const OpenSentences& sentences);

// The read-write opening shared by the screening and PRISMA-report commands.
Result<ProjectDatabase> open_screening_database(const std::string& project_folder);

}  // namespace corvane::schema
