// Small helpers for the import-road tests: source files written on the fly,
// commands called through the dispatcher, and the project database read back.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "support/test_support.h"

namespace road {

using corvane::Json;

inline std::string scopus_header() { return "Title,Authors,Year,Source title,Cited by,DOI,ISSN\n"; }

inline Json args_paths(const std::vector<std::string>& paths) { return Json{{"paths", paths}}; }

inline corvane::testing::Answer inspect(const std::vector<std::string>& paths) {
  return corvane::testing::invoke("inspect_import_many", Json{{"paths", paths}}.dump());
}

inline corvane::testing::Answer commit(const std::vector<std::string>& paths, const std::string& project) {
  return corvane::testing::invoke("commit_import_many",
                                  Json{{"sourcePaths", paths}, {"projectPath", project}}.dump());
}

inline corvane::testing::Answer open(const std::string& project) {
  return corvane::testing::invoke("open_project", Json{{"projectPath", project}}.dump());
}

// Runs SQL on a project's database outside the commands (to prepare odd
// stored values or read what was written).
class Db {
 public:
  explicit Db(const std::string& project) {
    sqlite3_open((project + "/dataset.db").c_str(), &db_);
  }
  ~Db() { sqlite3_close(db_); }
  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error(msg + " in " + sql);
    }
  }
  // Every row as texts ("NULL" for null).
  std::vector<std::vector<std::string>> rows(const std::string& sql) {
    std::vector<std::vector<std::string>> out;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sql);
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        const auto* t = sqlite3_column_text(s, i);
        row.push_back(sqlite3_column_type(s, i) == SQLITE_NULL ? "NULL" : reinterpret_cast<const char*>(t));
      }
      out.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    return out;
  }
  std::string one(const std::string& sql) { return rows(sql).at(0).at(0); }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace road
