// Committed projects for the summary tests: small CSV files imported through
// the real command, then adjusted with SQL where a case needs stored values
// that no import writes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "base/sqlite.h"
#include "support/test_support.h"

namespace corvane::testing {

inline constexpr const char* kCsvHeader = "Authors,Title,Year,Source title,Cited by,ISSN\n";

// Commits `sources` together into `<dir>/<name>.corvane`; empty on failure
// (the failure is recorded).
inline std::string commit_project(const TempDir& dir, const std::vector<std::string>& sources,
                                  const std::string& name = "study") {
  std::string paths = "[";
  for (std::size_t i = 0; i < sources.size(); ++i) paths += (i ? "," : "") + json_string(sources[i]);
  paths += "]";
  const std::string project = dir / (name + ".corvane");
  const Answer answer = invoke("commit_import_many", "{\"sourcePaths\":" + paths +
                                                         ",\"projectPath\":" + json_string(project) +
                                                         ",\"mapping\":null}");
  EXPECT_TRUE(answer.resolved) << answer.json;
  return answer.resolved ? project : std::string();
}

// Writes `<dir>/<name>.csv` (header added) and commits it alone.
inline std::string commit_csv(const TempDir& dir, const std::string& rows, const std::string& name = "study") {
  const std::string csv = dir / (name + ".csv");
  write_file(csv, std::string(kCsvHeader) + rows);
  return commit_project(dir, {csv}, name);
}

inline std::string database_of(const std::string& project) { return project + "/dataset.db"; }

// Runs statements on the project's database with a connection of its own.
inline void run_sql(const std::string& project, const std::string& statements) {
  auto db = sql::Database::open(database_of(project), sql::OpenMode::ReadWrite);
  ASSERT_TRUE(db.ok()) << db.error();
  ASSERT_TRUE(db->exec(statements.c_str())) << db->last_error() << "\n" << statements;
}

inline Answer summarize(const std::string& project) {
  return invoke("project_summary", "{\"projectPath\":" + json_string(project) + "}");
}

}  // namespace corvane::testing
