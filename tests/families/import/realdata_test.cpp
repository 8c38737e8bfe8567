// The import road on real exports (read in place from the shared folder).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "families/import/import_support.h"
#include "journals/title_level.h"

using namespace corvane;
using corvane::testing::TempDir;

namespace {

// Directory order is not fixed, so the paths are sorted: each file then keeps the same project
// number from run to run. SOURCES.md is passed over.
std::vector<std::string> realdata_files() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(CORVANE_REALDATA_DIR)) {
    if (e.is_regular_file() && e.path().filename() != "SOURCES.md") out.push_back(e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Captures standard output alone and drops the exit status, so a failing script shows up only as
// missing or different text, which the caller has to check.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace

TEST(RealData, EveryFileCommitsAndOpensWithTheSameCounts) {
  if (!corvane::testing::realdata_present()) GTEST_SKIP() << "shared/realdata is absent";
  set_title_matching_level(1);
  TempDir dir;
  int committed = 0;
  for (const std::string& file : realdata_files()) {
    SCOPED_TRACE(file);
    // Three views of one file are compared: the inspection, the commit's answer and the project
    // opened afterwards. A count that changes on the way to the database or back fails here.
    auto inspected = corvane::testing::inspect({file});
    // The number goes up for refused files too, so no two files share a project path.
    const std::string project = dir / ("p" + std::to_string(committed++) + ".corvane");
    auto saved = corvane::testing::commit({file}, project);
    if (!inspected.resolved) {
      // A file the readers refuse is refused the same way by the commit.
      EXPECT_FALSE(saved.resolved);
      EXPECT_EQ(saved.sentence(), inspected.sentence());
      continue;
    }
    ASSERT_TRUE(saved.resolved) << saved.json;
    const Json in = inspected.value();
    const Json info = saved.value();
    EXPECT_EQ(info["recordCount"], in["combined"]["readyRecords"]);
    EXPECT_EQ(info["duplicatesSkipped"], in["duplicateRecords"]);
    const Json opened = corvane::testing::open_project(project).value();
    EXPECT_EQ(opened["dataset"]["totalRecords"], in["combined"]["readyRecords"]);
    EXPECT_EQ(opened["dataset"]["years"], in["combined"]["years"]);
    EXPECT_EQ(opened["dataset"]["uniqueJournals"], in["combined"]["uniqueJournals"]);
    EXPECT_EQ(opened["project"]["recordCount"], info["recordCount"]);
    EXPECT_EQ(opened["project"]["duplicatesSkipped"], info["duplicatesSkipped"]);
    EXPECT_EQ(opened["project"]["recordsSkipped"], info["recordsSkipped"]);
  }
}

TEST(RealData, OneSearchFromTwoDatabasesFindsTheIndependentDuplicates) {
  if (!corvane::testing::realdata_present()) GTEST_SKIP() << "shared/realdata is absent";
  set_title_matching_level(1);
  const std::string scopus = corvane::testing::realdata("litsearchr/scopus.csv");
  const std::string wos = corvane::testing::realdata("litsearchr/WoS_corecollection.txt");
  // The script prints one line per duplicate, file name, tab and source row, in the order of the
  // query below: by import, then by row. The comparison is on text, so a change in that order
  // fails too.
  const std::string expected = run("/usr/bin/python3 " + std::string(CORVANE_SOURCE_DIR) +
                                   "/tests/families/import/independent_duplicates.py '" + scopus + "' '" + wos + "'");
  // Without this, a script that failed silently would match an import that found no duplicates.
  ASSERT_FALSE(expected.empty());

  TempDir dir;
  const std::string project = dir / "search.corvane";
  ASSERT_TRUE(corvane::testing::commit({scopus, wos}, project).resolved);
  std::string found;
  {
    // The inner block ends this connection before restore_duplicate writes to the same project.
    corvane::testing::ProjectDb db(project);
    for (const auto& row : db.rows("SELECT i.source_file_name, d.source_row FROM import_duplicates d JOIN imports i "
                                   "ON i.id = d.import_id ORDER BY i.rowid, d.source_row")) {
      found += row[0] + "\t" + row[1] + "\n";
    }
  }
  EXPECT_EQ(found, expected);

  auto ledger = corvane::testing::invoke("list_import_duplicates", Json{{"projectPath", project}}.dump());
  const Json rows = ledger.value();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(std::count(expected.begin(), expected.end(), '\n')));
  for (const auto& row : rows) EXPECT_FALSE(row["keptTitle"].is_null()) << row.dump();
  auto restored = corvane::testing::invoke(
      "restore_duplicate",
      Json{{"projectPath", project}, {"fileName", rows[0]["fileName"]}, {"sourceRow", rows[0]["sourceRow"]}}.dump());
  // One restored, so one fewer is open than the listing had.
  EXPECT_EQ(restored.json, std::to_string(rows.size() - 1));
  // The restored paper has to show in both numbers, the dataset's total and the project's record
  // count.
  EXPECT_EQ(corvane::testing::open_project(project).value()["dataset"]["totalRecords"],
            corvane::testing::open_project(project).value()["project"]["recordCount"]);
}
