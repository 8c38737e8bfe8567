// The duplicate ledger: listing with the kept record, and restoring.
#include <gtest/gtest.h>

#include "families/import/import_support.h"
#include "journals/title_level.h"

using namespace corvane;
using corvane::testing::invoke;
using corvane::testing::TempDir;
using corvane::testing::write_file;

namespace {

corvane::testing::Answer list(const std::string& project) {
  return invoke("list_import_duplicates", Json{{"projectPath", project}}.dump());
}

// The row is 64 bits wide so that a test can send 18446744073709551615 as it stands; a narrower
// parameter would cut it down before the command saw it.
corvane::testing::Answer restore(const std::string& project, const std::string& file, std::uint64_t row) {
  return invoke("restore_duplicate", Json{{"projectPath", project}, {"fileName", file}, {"sourceRow", row}}.dump());
}

}  // namespace

TEST(Ledger, ListsOpenRowsWithTheirKeptRecords) {
  // The matching level is not part of a project, so it outlasts this test. Row 12 below counts as
  // a duplicate because level 1 looks past case, punctuation and a leading "The".
  set_title_matching_level(1);
  TempDir dir;
  write_file(dir / "a.csv", corvane::testing::kScopusHeader + "Kept by DOI,A,2020,J,,10.1/x,\nThe Kept Title,A,2019,J,,,\n"
                                                    "Undated,A,,J,,,\n");
  std::string b = corvane::testing::kScopusHeader;
  // The header is row 1, so nine fillers take rows 2 to 10 and the copies land on 11, 12 and 13.
  // Each filler has its own number in the title, so none is a duplicate itself.
  for (int i = 2; i <= 10; ++i) b += "Filler " + std::to_string(i) + ",B,2000,J,,,\n";
  b += "Copy,B,2021,J2,,doi:10.1/X,\n";          // row 11: same DOI
  b += "kept title!,B,2019,J,,,\n";               // row 12: same title and year
  b += "undated,B,,J,,,\n";                        // row 13: no year meets no year
  write_file(dir / "a2.csv", b);
  write_file(dir / "B.csv", corvane::testing::kScopusHeader + "Kept by DOI again,C,2020,J,,10.1/x,\n");
  const std::string project = dir / "p.corvane";
  ASSERT_TRUE(corvane::testing::commit({dir / "a.csv", dir / "a2.csv", dir / "B.csv"}, project).resolved);

  auto a = list(project);
  ASSERT_TRUE(a.resolved) << a.json;
  const Json rows = a.value();
  ASSERT_EQ(rows.size(), 4u);
  // File-name order (upper case first), then numeric source-row order.
  EXPECT_EQ(rows[0]["fileName"], "B.csv");
  EXPECT_EQ(rows[1]["sourceRow"], 11);
  EXPECT_EQ(rows[2]["sourceRow"], 12);
  EXPECT_EQ(rows[3]["sourceRow"], 13);
  EXPECT_EQ(rows[1]["doi"], "10.1/x");
  EXPECT_EQ(rows[1]["matchedOn"], "Same DOI");
  EXPECT_EQ(rows[1]["keptTitle"], "Kept by DOI");
  EXPECT_EQ(rows[1]["keptFile"], "a.csv");
  EXPECT_EQ(rows[2]["keptTitle"], "The Kept Title");
  EXPECT_EQ(rows[3]["keptTitle"], "Undated");
  EXPECT_TRUE(rows[3]["year"].is_null());
  EXPECT_NE(a.json.find(R"({"fileName":"B.csv","sourceRow":2,"title":"Kept by DOI again","year":2020,)"
                        R"("journal":"J","doi":"10.1/x","matchedOn":"Same DOI","keptTitle":"Kept by DOI",)"
                        R"("keptFile":"a.csv"})"),
            std::string::npos);

  // At the exact level the title duplicate no longer finds its kept record.
  set_title_matching_level(0);
  // Nothing is committed again here. The same saved row comes back without its kept record, so
  // that record is looked up during listing with the level then in force.
  const Json exact = list(project).value();
  EXPECT_TRUE(exact[2]["keptTitle"].is_null());
  EXPECT_TRUE(exact[2]["keptFile"].is_null());
  set_title_matching_level(1);
}

TEST(Ledger, RestoreMovesOneRowBack) {
  TempDir dir;
  write_file(dir / "a.csv", corvane::testing::kScopusHeader + "One,A,2020,J,3,10.1/x,1234-5678\n");
  // Row 2 repeats the DOI of a.csv, and row 4 repeats row 3 of the same file. The import of b.csv
  // therefore starts with one record and two duplicates.
  write_file(dir / "b.csv", corvane::testing::kScopusHeader + "One again,B,2020,J2,7,10.1/X,1111-2222\nTwo,B,2021,J,,,\nTwo,B,2021,J,,,\n");
  const std::string project = dir / "p.corvane";
  ASSERT_TRUE(corvane::testing::commit({dir / "a.csv", dir / "b.csv"}, project).resolved);

  auto restored = restore(project, "b.csv", 2);
  ASSERT_TRUE(restored.resolved) << restored.json;
  // The answer is the number of duplicates still open: two before, one after.
  EXPECT_EQ(restored.json, "1");
  corvane::testing::ProjectDb db(project);
  // The paper is rebuilt from the ledger row, which gives back less than the file had: author B, 7
  // citations and ISSN 1111-2222 do not return, while title, year, journal, DOI and source row do.
  EXPECT_EQ(db.rows("SELECT title, authors_raw, publication_year, source_title, doi, issn, citation_count, "
                    "original_record_json, document_type, language, source_row FROM papers WHERE title = 'One again'")[0],
            (std::vector<std::string>{"One again", "", "2020", "J2", "10.1/x", "", "NULL", "{}", "NULL", "NULL", "2"}));
  EXPECT_EQ(db.rows("SELECT record_count, duplicates_skipped FROM imports WHERE source_file_name = 'b.csv'")[0],
            (std::vector<std::string>{"2", "1"}));
  // The row is stamped, not deleted. That is what lets the second restore say the record was
  // already restored, where an unknown file or row gets the other sentence.
  EXPECT_NE(db.one("SELECT restored_at FROM import_duplicates WHERE source_row = 2"), "NULL");

  EXPECT_EQ(restore(project, "b.csv", 2).sentence(), "That record has already been restored.");
  EXPECT_EQ(restore(project, "c.csv", 2).sentence(), "That duplicate record could not be found.");
  EXPECT_EQ(restore(project, "b.csv", 99).sentence(), "That duplicate record could not be found.");
  // The largest unsigned 64-bit number does not fit SQLite's signed integers, and must count as a
  // row not found rather than wrap round to -1.
  EXPECT_EQ(restore(project, "b.csv", 18446744073709551615u).sentence(), "That duplicate record could not be found.");
  EXPECT_EQ(list(project).value().size(), 1u);
  EXPECT_EQ(restore(dir.path(), "b.csv", 2).sentence(), "Open a valid Corvane project first.");
  EXPECT_EQ(list(dir / "nowhere").sentence(), "Open a valid Corvane project first.");
}

TEST(Ledger, TwoImportsWithOneFileNameCanBothBeRestored) {
  TempDir dir;
  std::filesystem::create_directories(dir / "x");
  std::filesystem::create_directories(dir / "y");
  write_file(dir / "base.csv", corvane::testing::kScopusHeader + "Paper,A,2020,J,,10.1/p,\n");
  // Both files give the same name and row 2, and the command has nothing else to tell them apart.
  // So each call takes one row that is still open, and the third call finds none.
  write_file(dir / "x/savedrecs.txt", "Title\tAuthors\tYear\tSource title\tDOI\nPaper\tA\t2020\tJ\t10.1/p\n");
  write_file(dir / "y/savedrecs.txt", "Title\tAuthors\tYear\tSource title\tDOI\nPaper\tA\t2020\tJ\t10.1/p\n");
  const std::string project = dir / "p.corvane";
  ASSERT_TRUE(corvane::testing::commit({dir / "base.csv", dir / "x/savedrecs.txt", dir / "y/savedrecs.txt"}, project).resolved);
  ASSERT_EQ(list(project).value().size(), 2u);
  EXPECT_EQ(restore(project, "savedrecs.txt", 2).json, "1");
  EXPECT_EQ(restore(project, "savedrecs.txt", 2).json, "0");
  EXPECT_EQ(restore(project, "savedrecs.txt", 2).sentence(), "That record has already been restored.");
  corvane::testing::ProjectDb db(project);
  // Each restore is counted in its own import. Were both put on one of them, the last two rows
  // would read 2 and 0 records instead of 1 and 1.
  EXPECT_EQ(db.rows("SELECT record_count, duplicates_skipped FROM imports ORDER BY rowid"),
            (std::vector<std::vector<std::string>>{{"1", "0"}, {"1", "0"}, {"1", "0"}}));
}
