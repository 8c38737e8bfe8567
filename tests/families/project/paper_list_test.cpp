// The paper list: search, the four orders, paging, and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "families/project/project_support.h"

namespace {

using corvane::Json;
using corvane::testing::TempDir;
using corvane::testing::write_file;
using corvane::testing::list_papers;

// Saved in this order. Titles differ in letter case on purpose.
const std::string kPapers = corvane::testing::kScopusHeader +
                            "beta Trials,\"SMITH, J.; Doe, A.\",2020,J One,3,10.1/aa,1234-5678\n"
                            "alpha methods,Lee,2018,J Two,12,,\n"
                            "Gamma 50 ways,,,,,,\n"
                            "Alpha Zeta,Kim,2020,J One,3,10.1/b50x,\n"
                            "Ünïcode Épreuve,Müller,2021,Revue,12,,\n"
                            "Issn only,Park,2019,Other,1,,9999-8888\n";

// Takes the titles in the order of the page, so one comparison against a list of names checks
// which papers came back and how they were sorted. The named copy keeps the parsed page alive for
// the whole loop.
std::vector<std::string> titles(const corvane::testing::Answer& a) {
  std::vector<std::string> out;
  const Json page = a.value();
  for (const auto& row : page["rows"]) out.push_back(row["title"]);
  return out;
}

// Every test gets its own folder holding a new project with the six papers above, so a test may
// damage or alter the database without touching the others. The tests that write SQL rely on the
// saved order as rowid: 1 is "beta Trials", 2 is "alpha methods".
class PaperList : public ::testing::Test {
 protected:
  void SetUp() override { project_ = corvane::testing::make_project(dir_, kPapers); }
  TempDir dir_;
  std::string project_;
};

TEST_F(PaperList, RowsCarryTheSevenValuesInOrderWithEmptyTextsAndNulls) {
  auto a = list_papers(project_, "", nullptr, 3);
  ASSERT_TRUE(a.resolved) << a.json;
  // Comparing the raw text pins the key order and the difference between an empty text and null,
  // which a comparison of parsed values could blur. Missing numbers are null, missing texts are
  // "", and the ISSN 1234-5678 comes back without its hyphen. The total stays 6 although the limit
  // is 3.
  EXPECT_EQ(a.json,
            R"({"total":6,"rows":[)"
            R"({"title":"beta Trials","authors":"SMITH, J.; Doe, A.","year":2020,"journal":"J One","citations":3,"doi":"10.1/aa","issn":"12345678"},)"
            R"({"title":"alpha methods","authors":"Lee","year":2018,"journal":"J Two","citations":12,"doi":"","issn":""},)"
            R"({"title":"Gamma 50 ways","authors":"","year":null,"journal":"","citations":null,"doi":"","issn":""}]})");
}

TEST_F(PaperList, SortKeysAndTheSavedOrder) {
  const std::vector<std::string> saved = {"beta Trials", "alpha methods", "Gamma 50 ways",
                                          "Alpha Zeta",  "Ünïcode Épreuve", "Issn only"};
  struct Case {
    Json sort;
    std::vector<std::string> order;
  };
  // Citations and years run from high to low with missing numbers last, and titles run upwards
  // without regard to ASCII case. Equal numbers are settled by title, not by saved order: with 3
  // citations each, "Alpha Zeta" precedes "beta Trials" although it was saved later. "Ü" sorts
  // after the ASCII letters. A key that is null, absent, unknown or in another letter case
  // ("Year") gives the saved order instead of an error.
  const Case cases[] = {
      {"citations",
       {"alpha methods", "Ünïcode Épreuve", "Alpha Zeta", "beta Trials", "Issn only", "Gamma 50 ways"}},
      {"title", {"alpha methods", "Alpha Zeta", "beta Trials", "Gamma 50 ways", "Issn only", "Ünïcode Épreuve"}},
      {"year", {"Ünïcode Épreuve", "Alpha Zeta", "beta Trials", "Issn only", "alpha methods", "Gamma 50 ways"}},
      {nullptr, saved},
      {Json(Json::value_t::discarded), saved},  // key absent
      {"Year", saved},
      {"source", saved},
      {"", saved},
  };
  for (const auto& c : cases) {
    auto a = list_papers(project_, "", c.sort);
    ASSERT_TRUE(a.resolved) << a.json;
    EXPECT_EQ(titles(a), c.order) << c.sort.dump();
    // A search keeps the order among the papers it finds ("e" misses only
    // the paper without authors, journal and DOI), and pages within it.
    std::vector<std::string> found = c.order;
    // The erase needs the title to be present, so every order in the table has to name all six
    // papers.
    found.erase(std::find(found.begin(), found.end(), "Gamma 50 ways"));
    auto searched = list_papers(project_, "E", c.sort);
    ASSERT_TRUE(searched.resolved) << searched.json;
    EXPECT_EQ(titles(searched), found) << c.sort.dump();
    // Limit 2 and offset 2 count within the five papers found, not within all six. For "citations"
    // the page is "Alpha Zeta" and "beta Trials", the third and fourth that match.
    auto middle = list_papers(project_, "e", c.sort, 2, 2);
    EXPECT_EQ(titles(middle), std::vector<std::string>(found.begin() + 2, found.begin() + 4)) << c.sort.dump();
    EXPECT_EQ(middle.value()["total"], 5);
  }
}

TEST_F(PaperList, SearchCoversTitleAuthorsJournalAndDoiWithAsciiCaseFolding) {
  struct Case {
    const char* query;
    std::vector<std::string> found;
  };
  // The trimmed query is matched as a pattern anywhere inside a field. "a_p" finds the "alp" of
  // "alpha", and "50%" finds both a title and the DOI 10.1/b50x. Blanks alone trim to nothing and
  // so find every paper. "MüLLER" matches because only its L, E and R need folding, while "mÜller"
  // fails because "Ü" and "ü" stay different.
  const Case cases[] = {
      {"smith", {"beta Trials"}},                      // authors, any ASCII case
      {"   ", {"beta Trials", "alpha methods", "Gamma 50 ways", "Alpha Zeta", "Ünïcode Épreuve", "Issn only"}},
      {"\t j one \u3000", {"beta Trials", "Alpha Zeta"}},  // journal; Unicode white space trimmed
      {"50%", {"Gamma 50 ways", "Alpha Zeta"}},      // "%" is a wildcard; the DOI is searched
      {"10.1/b", {"Alpha Zeta"}},
      {"a_p", {"alpha methods", "Alpha Zeta"}},      // "_" is any one character
      {"9999", {}},                                   // the ISSN is not searched
      {"MüLLER", {"Ünïcode Épreuve"}},
      {"mÜller", {}},                                 // only A-Z fold
      {"épreuve", {}},
      {"Épreuve", {"Ünïcode Épreuve"}},
  };
  for (const auto& c : cases) {
    auto a = list_papers(project_, c.query, nullptr);
    ASSERT_TRUE(a.resolved) << a.json;
    EXPECT_EQ(titles(a), c.found) << c.query;
    // The row count can equal the total here because the default limit of 100 is far above the six
    // papers.
    EXPECT_EQ(a.value()["total"], c.found.size()) << c.query;
  }
}

TEST_F(PaperList, TheTotalIgnoresLimitAndOffset) {
  struct Case {
    std::uint32_t limit, offset;
    std::vector<std::string> rows;
  };
  // Limit 0 gives no rows but still counts. Offset 5 reaches the last paper and offset 6 is the
  // first one past the end, which is an empty page and no error. 4000000000 and 4294967295 do not
  // fit a signed 32-bit integer, so a narrowing on the way to the query would show up as a wrong
  // page.
  const Case cases[] = {
      {0, 0, {}},
      {2, 1, {"alpha methods", "Gamma 50 ways"}},
      {10, 5, {"Issn only"}},
      {10, 6, {}},
      {10, 4000000000u, {}},
      {4294967295u, 0, {"beta Trials", "alpha methods", "Gamma 50 ways", "Alpha Zeta", "Ünïcode Épreuve", "Issn only"}},
  };
  for (const auto& c : cases) {
    auto a = list_papers(project_, "", nullptr, c.limit, c.offset);
    ASSERT_TRUE(a.resolved) << a.json;
    EXPECT_EQ(a.value()["total"], 6);
    EXPECT_EQ(titles(a), c.rows) << c.limit << " " << c.offset;
  }
}

TEST(PaperListCap, APageHoldsAtMostFiveHundredRows) {
  TempDir dir;
  std::string csv = corvane::testing::kScopusHeader;
  for (int i = 0; i < 620; ++i) csv += "Paper " + std::to_string(i) + ",Author,2020,J,1,,\n";
  const std::string project = corvane::testing::make_project(dir, csv);
  // The limit of 1000 is cut to 500 without an error, and the total still tells the caller that
  // 620 papers exist.
  auto a = list_papers(project, "", "title", 1000);
  ASSERT_TRUE(a.resolved) << a.json;
  EXPECT_EQ(a.value()["total"], 620);
  EXPECT_EQ(a.value()["rows"].size(), 500u);
  // An offset of 500 reaches what the first page left out: 620 - 500 = 120 rows. It uses the saved
  // order, where index 500 is "Paper 500"; sorted by title, the numbers would compare as text and
  // "Paper 10" would come before "Paper 2".
  auto rest = list_papers(project, "paper", nullptr, 1000, 500);
  EXPECT_EQ(rest.value()["rows"].size(), 120u);
  EXPECT_EQ(rest.value()["rows"][0]["title"], "Paper 500");
}

TEST_F(PaperList, ReadsWithoutMigratingOrChangingTheProject) {
  // A project whose history lacks the last version: an opening that migrates
  // would try that step again and fail on the columns it already has.
  corvane::testing::ProjectDb(project_).exec("DELETE FROM schema_migrations WHERE version = 7");
  auto a = list_papers(project_, "", nullptr);
  ASSERT_TRUE(a.resolved) << a.json;
  EXPECT_EQ(a.value()["total"], 6);
  // The deleted row must still be missing after the read, which shows that listing neither ran the
  // step nor recorded it again.
  EXPECT_EQ(corvane::testing::ProjectDb(project_).one("SELECT COUNT(*) FROM schema_migrations WHERE version = 7"), "0");
}

TEST(PaperListRefusals, FoldersThatAreNoProject) {
  TempDir dir;
  std::filesystem::create_directory(dir / "empty.corvane");
  std::filesystem::create_directories(dir / "folder.corvane/dataset.db");
  // In turn: a folder without a database, one whose dataset.db is itself a folder, and no folder
  // at all. They share one sentence.
  for (const char* folder : {"empty.corvane", "folder.corvane", "missing.corvane"}) {
    auto a = list_papers(dir / folder, "", nullptr);
    ASSERT_FALSE(a.resolved);
    EXPECT_EQ(a.sentence(), "Open a valid Corvane project first.") << folder;
  }
  std::filesystem::create_directory(dir / "junk.corvane");
  // A regular file under the right name gets past the check of the folder, so the failure appears
  // only when the papers are counted, and with a different sentence.
  write_file(dir / "junk.corvane/dataset.db", std::string(4096, 'j'));
  auto junk = list_papers(dir / "junk.corvane", "", nullptr);
  ASSERT_FALSE(junk.resolved);
  EXPECT_EQ(junk.sentence(), "The project records could not be counted.");
}

TEST_F(PaperList, ADamagedValueFailsTheWholePage) {
  // Years must be whole numbers in the signed 32-bit range and citations in the unsigned one:
  // 2147483648 is 2^31 and 4294967296 is 2^32, each one past its largest value. The X'..' literals
  // store blobs, which are refused even where their bytes would read as plain text.
  const char* damage[] = {
      "UPDATE papers SET title = X'41' WHERE rowid = 2",  // a blob, not a text
      "UPDATE papers SET authors_raw = CAST(X'FF' AS TEXT) WHERE rowid = 2",  // not UTF-8
      "UPDATE papers SET publication_year = '2020' || 'x' WHERE rowid = 2",
      "UPDATE papers SET publication_year = 2147483648 WHERE rowid = 2",
      "UPDATE papers SET publication_year = 2019.5 WHERE rowid = 2",
      "UPDATE papers SET citation_count = -1 WHERE rowid = 2",
      "UPDATE papers SET citation_count = 4294967296 WHERE rowid = 2",
      "UPDATE papers SET source_title = X'00' WHERE rowid = 2",
      "UPDATE papers SET issn = X'35' WHERE rowid = 2",
  };
  for (const char* sql : damage) {
    // Each statement needs a new project, since damage left by an earlier one would make the later
    // cases fail for the wrong reason.
    TempDir dir;
    const std::string project = corvane::testing::make_project(dir, kPapers);
    corvane::testing::ProjectDb(project).exec(sql);
    // Row 2 has an "e" in both its title and its author, so the search still finds it when one of
    // the two is damaged and has to meet the bad value.
    for (const char* query : {"", "e"}) {
      auto a = list_papers(project, query, nullptr);
      ASSERT_FALSE(a.resolved) << sql;
      EXPECT_EQ(a.sentence(), "A project record is damaged.") << sql;
    }
    // A page that does not reach the damaged row is fine.
    auto first = list_papers(project, "", nullptr, 1);
    // The damaged row is still counted in the total, but its values are not read, because limit 1
    // stops at row 1.
    EXPECT_TRUE(first.resolved) << sql;
  }
  // The widest values that still fit are read.
  corvane::testing::ProjectDb(project_).exec(
      "UPDATE papers SET publication_year = -2147483648, citation_count = 4294967295 WHERE rowid = 1");
  auto a = list_papers(project_, "", nullptr, 1);
  ASSERT_TRUE(a.resolved) << a.json;
  EXPECT_EQ(a.value()["rows"][0]["year"], -2147483648LL);
  EXPECT_EQ(a.value()["rows"][0]["citations"], 4294967295LL);
}

}  // namespace
