// Small projects written straight into a database, for the screening tests.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/sha256.h"
#include "base/sqlite.h"
#include "journals/embedded_data.h"
#include "store/project_database.h"
#include "support/test_support.h"

namespace corvane::testing {

// Builds small project databases for the screening tests and reads them back as text. make_project
// creates the folder and the tables, adds one import and inserts a row for each PaperSpec; open_db
// opens the result for a run or a check, and rows_of and value_of turn query results into strings
// to compare. Fields left unset in a PaperSpec are stored as NULL, which is how the tests describe
// missing data. reference_data_versions rebuilds the start of a run's manifest from the embedded
// lists.
struct PaperSpec {
  std::string title{};
  std::optional<std::string> journal{};
  std::optional<std::string> issn{};
  std::optional<std::int64_t> year{};
  std::optional<std::string> document_type{};
  std::optional<std::string> language{};
  std::optional<std::string> authors{};
  std::optional<std::string> doi{};
  std::optional<std::int64_t> citations{};
};

// A project folder "<name>" in `dir` whose database holds one import and the
// papers in the order given, with ids "p1", "p2", ...
inline std::string make_project(const TempDir& dir, const std::vector<PaperSpec>& papers,
                                const std::string& name = "review.corvane") {
  const std::string folder = dir / name;
  std::filesystem::create_directories(folder);
  auto created = store::create_project_database(folder);
  EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error());
  // The failure is already recorded above; returning here avoids using a database that was never
  // created.
  if (!created) return folder;
  sql::Database& db = *created;
  EXPECT_TRUE(store::migrate_project_database(db).ok());
  // The import row goes in before the papers because each of them names 'i1' as its import. Its
  // record_count stays 0 however many papers follow.
  EXPECT_TRUE(db.exec("INSERT INTO imports (id, source_file_name, source_sha256, source_format, imported_at, "
                      "record_count) VALUES ('i1', 'x.csv', 'abc', 'CSV', '2025-01-01T00:00:00+00:00', 0)"));
  auto insert = db.prepare(
      "INSERT INTO papers (id, import_id, source_row, title, authors_raw, publication_year, source_title, doi, "
      "issn, citation_count, original_record_json, document_type, language) "
      "VALUES (?1, 'i1', ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, '{}', ?10, ?11)");
  EXPECT_TRUE(insert.ok());
  int n = 0;
  for (const auto& p : papers) {
    ++n;
    // SQLite refuses new bindings on a statement that has run and was not reset, so this must come
    // before the binds.
    insert->reset();
    insert->bind_text(1, "p" + std::to_string(n));
    insert->bind_int(2, n);
    insert->bind_text(3, p.title);
    insert->bind_optional_text(4, p.authors);
    insert->bind_optional_int(5, p.year);
    insert->bind_optional_text(6, p.journal);
    insert->bind_optional_text(7, p.doi);
    insert->bind_optional_text(8, p.issn);
    insert->bind_optional_int(9, p.citations);
    insert->bind_optional_text(10, p.document_type);
    insert->bind_optional_text(11, p.language);
    EXPECT_TRUE(insert->run()) << db.last_error();
  }
  return folder;
}

inline sql::Database open_db(const std::string& folder) {
  auto db = sql::Database::open(store::database_path(folder), sql::OpenMode::ReadWrite);
  EXPECT_TRUE(db.ok());
  // On failure the caller gets an empty Database, and the failed expectation above marks the test.
  return db ? std::move(db).value() : sql::Database();
}

// Every row of a query, each value as text ("NULL" for NULL).
inline std::vector<std::vector<std::string>> rows_of(sql::Database& db, const std::string& query) {
  std::vector<std::vector<std::string>> out;
  auto st = db.prepare(query);
  EXPECT_TRUE(st.ok()) << query;
  if (!st) return out;
  while (st->step() == sql::Statement::Step::Row) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(st->handle()); ++i) {
      const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(st->handle(), i));
      // The type is checked because the text pointer is null for a NULL value and must not reach
      // the string. The bytes are copied at once, since SQLite may release them at the next step.
      // A stored text "NULL" looks the same as a real NULL here.
      row.emplace_back(sqlite3_column_type(st->handle(), i) == SQLITE_NULL ? "NULL" : v);
    }
    out.push_back(std::move(row));
  }
  return out;
}

inline std::string value_of(sql::Database& db, const std::string& query) {
  auto rows = rows_of(db, query);
  // The marker keeps an empty result apart from a stored empty text, so a comparison with ""
  // cannot pass by accident.
  return rows.empty() || rows[0].empty() ? "<no row>" : rows[0][0];
}

inline std::string short_digest(std::string_view bytes) { return Sha256::of(bytes).substr(0, 12); }

// The data versions that a build with the reference edition (app/data)
// stores with every run, before the title-matching level.
inline std::string reference_data_versions() {
  // The digests are computed from the embedded data and follow it when it changes, but the edition
  // years are literal and must be updated by hand. Runs on the fixture lists store this same text.
  return "ABDC editions 2019, 2022, 2025 (sha256 " + short_digest(journal_data::abdc_json()) +
         "); ABS/AJG 2024 (sha256 " + short_digest(journal_data::abs_json()) + "); Scopus (sha256 " +
         short_digest(journal_data::scopus_json()) + "); FT50 (sha256 " + short_digest(journal_data::ft50_json()) +
         ") \u2014 reference edition, not the official lists";
}

}  // namespace corvane::testing
