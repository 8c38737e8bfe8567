// The stored PRISMA report: saved and returned whole.
#include <gtest/gtest.h>

#include <filesystem>

#include "store/project_database.h"
#include "support/test_support.h"

namespace {

using corvane::Json;
using corvane::testing::TempDir;
using corvane::testing::ProjectDb;
using corvane::testing::invoke;

corvane::testing::Answer load(const std::string& project) {
  return invoke("load_prisma_report", Json{{"projectPath", project}}.dump());
}
corvane::testing::Answer save(const std::string& project, const std::string& report) {
  // The report travels as a JSON string inside the JSON arguments, so dump() escapes its quotes
  // and line breaks and the report itself need not be JSON.
  return invoke("save_prisma_report", Json{{"projectPath", project}, {"reportJson", report}}.dump());
}

class Prisma : public ::testing::Test {
 protected:
  void SetUp() override { project_ = corvane::testing::make_project(dir_, corvane::testing::kScopusHeader + "A paper,An author,2020,J,,,\n"); }
  TempDir dir_;
  std::string project_;
};

TEST_F(Prisma, ANeverSavedReportLoadsAsTheEmptyText) {
  auto a = load(project_);
  ASSERT_TRUE(a.resolved) << a.json;
  // The raw answer is compared here: a JSON string of length zero, not null.
  EXPECT_EQ(a.json, "\"\"");
}

TEST_F(Prisma, TextsComeBackByteForByte) {
  const std::string texts[] = {
      R"({"identifiedDatabases":"120","excludedAutomation":""})",
      "  not JSON at all, with \"quotes\" and é – “curly” \n",
      "{\"a\":\"\\u0000\"}",
      "",
  };
  for (const auto& text : texts) {
    auto s = save(project_, text);
    ASSERT_TRUE(s.resolved) << s.json;
    EXPECT_EQ(s.json, "null");
    auto a = load(project_);
    ASSERT_TRUE(a.resolved) << a.json;
    EXPECT_EQ(a.value(), text);
  }
}

TEST_F(Prisma, ASecondSaveReplacesTheOneRow) {
  ASSERT_TRUE(save(project_, "first").resolved);
  ProjectDb db(project_);
  // Backdating the row makes the later check independent of the clock's resolution, since two
  // quick saves could otherwise carry the same time.
  db.exec("UPDATE prisma_report SET updated_at = '2000-01-01T00:00:00+00:00'");
  ASSERT_TRUE(save(project_, "second").resolved);
  EXPECT_EQ(db.one("SELECT COUNT(*) FROM prisma_report"), "1");
  EXPECT_EQ(db.one("SELECT report_json FROM prisma_report WHERE id = 1"), "second");
  const std::string at = db.one("SELECT updated_at FROM prisma_report");
  // Comparing as text orders the times because both are written year first; the next check pins
  // the offset to UTC.
  EXPECT_GT(at, "2000-01-01T00:00:00+00:00");
  EXPECT_EQ(at.substr(at.size() - 6), "+00:00");
}

TEST_F(Prisma, AnUnreadableStoredValueLoadsAsTheEmptyText) {
  ProjectDb db(project_);
  // The first value is a blob holding the bytes of "{}", so only its storage type is wrong. The
  // second is typed as text, but its middle byte FF never occurs in UTF-8.
  for (const char* stored : {"X'7B7D'", "CAST(X'7BFF7D' AS TEXT)"}) {
    db.exec(std::string("INSERT OR REPLACE INTO prisma_report VALUES (1, ") + stored + ", 't')");
    auto a = load(project_);
    ASSERT_TRUE(a.resolved) << stored;
    EXPECT_EQ(a.json, "\"\"") << stored;
  }
}

TEST_F(Prisma, AFailedSaveKeepsThePreviousRow) {
  ASSERT_TRUE(save(project_, "kept").resolved);
  // The trigger fires on UPDATE alone, so the first save must already have made the row, and the
  // second has to reach it by an update for this failure to occur.
  ProjectDb(project_).exec("CREATE TRIGGER no_update BEFORE UPDATE ON prisma_report BEGIN SELECT RAISE(ABORT, 'no'); END");
  auto s = save(project_, "lost");
  ASSERT_FALSE(s.resolved);
  EXPECT_EQ(s.sentence(), "The PRISMA figures could not be saved.");
  EXPECT_EQ(load(project_).value(), "kept");
}

TEST(PrismaOpening, AFolderWithoutDatabaseFailsWithTheOpeningSentence) {
  TempDir dir;
  std::filesystem::create_directory(dir / "empty.corvane");
  for (const auto& a : {load(dir / "empty.corvane"), save(dir / "empty.corvane", "x")}) {
    ASSERT_FALSE(a.resolved);
    EXPECT_EQ(a.sentence(), "Open a valid Corvane project before screening.");
  }
  // Neither call may leave a new database behind, as SQLite's default open mode would.
  EXPECT_FALSE(std::filesystem::exists(dir / "empty.corvane/dataset.db"));
}

TEST_F(Prisma, LoadingUpgradesAnOlderProject) {
  ProjectDb db(project_);
  // This takes the schema back to before version 7. The indexes go first because SQLite refuses to
  // drop a column that is still indexed.
  db.exec("DROP TABLE prisma_report; DROP INDEX idx_papers_document_type; DROP INDEX idx_papers_language;"
          "ALTER TABLE papers DROP COLUMN document_type; ALTER TABLE papers DROP COLUMN language;"
          "DELETE FROM schema_migrations WHERE version = 7");
  auto a = load(project_);
  ASSERT_TRUE(a.resolved) << a.json;
  EXPECT_EQ(a.json, "\"\"");
  EXPECT_EQ(db.one("SELECT MAX(version) FROM schema_migrations"), "7");
  EXPECT_EQ(db.one("SELECT COUNT(*) FROM sqlite_master WHERE name = 'prisma_report'"), "1");

  // A newer project is refused with the migration's sentence.
  db.exec("INSERT INTO schema_migrations VALUES (9, 't')");
  // Version 9 is above the 7 that the upgrade just reached.
  auto newer = load(project_);
  ASSERT_FALSE(newer.resolved);
  EXPECT_EQ(newer.sentence(), corvane::store::kNewerSchemaSentence);
}

}  // namespace
