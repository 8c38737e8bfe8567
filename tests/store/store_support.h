// Small helpers shared by the project-store tests.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "base/sqlite.h"

namespace corvane::testing {

using Rows = std::vector<std::vector<std::string>>;

// Every row of a query, each value as text ("NULL" for NULL).
inline Rows query_rows(sql::Database& db, const std::string& query) {
  Rows out;
  auto st = db.prepare(query);
  // The error becomes a row, so a comparison with expected rows fails and shows the reason.
  if (!st) return {{"prepare failed: " + st.error()}};
  while (st->step() == sql::Statement::Step::Row) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(st->handle()); ++i) {
      // NULL is tested first because its text is a null pointer, from which no string may be
      // built.
      if (sqlite3_column_type(st->handle(), i) == SQLITE_NULL) {
        row.emplace_back("NULL");
      } else {
        row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st->handle(), i)));
      }
    }
    out.push_back(std::move(row));
  }
  return out;
}

// Only the first column of the first row is returned; a failed prepare gives its message instead.
inline std::string query_value(sql::Database& db, const std::string& query) {
  Rows rows = query_rows(db, query);
  return rows.empty() || rows[0].empty() ? "<no row>" : rows[0][0];
}

// A failed open gives a default-constructed database rather than an error.
inline sql::Database open_raw(const std::string& path) {
  auto db = sql::Database::open(path, sql::OpenMode::ReadWrite);
  if (!db) return sql::Database();
  return std::move(db).value();
}

}  // namespace corvane::testing
