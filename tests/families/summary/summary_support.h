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
  const std::string project = dir / (name + ".corvane");
  const Answer answer = commit(sources, project);
  EXPECT_TRUE(answer.resolved) << answer.json;
  return answer.resolved ? project : std::string();
}

// Writes `<dir>/<name>.csv` (header added) and commits it alone.
inline std::string commit_csv(const TempDir& dir, const std::string& rows, const std::string& name = "study") {
  return make_project(dir, std::string(kCsvHeader) + rows, name);
}

inline std::string database_of(const std::string& project) { return project + "/dataset.db"; }

inline void run_sql(const std::string& project, const std::string& statements) { ProjectDb(project).exec(statements); }

inline Answer summarize(const std::string& project) {
  return invoke("project_summary", "{\"projectPath\":" + json_string(project) + "}");
}

}  // namespace corvane::testing
