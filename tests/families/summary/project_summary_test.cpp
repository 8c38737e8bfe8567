// The project summary on small committed projects: every figure, the key
// order of the answer, the rankings and their ties, and each failure.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "base/sha256.h"
#include "families/summary/project_summary.h"
#include "families/summary/summary_support.h"
#include "store/project_database.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Rows "Author <i>,Title <i>,<year>,Journal <i>,<cited>," for a run of years.
std::string rows_for_years(const std::vector<std::pair<std::string, int>>& years) {
  // The counter n runs on across the years, so names never repeat: {"2019", 2}, {"2020", 1} gives
  // Title 0 and Title 1 in 2019 and Title 2 in 2020. Tests address rows by these titles. The year
  // is text so that it can be left blank, and the ISSN always is.
  std::string rows;
  int n = 0;
  for (const auto& [year, count] : years) {
    for (int i = 0; i < count; ++i, ++n) {
      const std::string k = std::to_string(n);
      rows += "Author " + k + ",Title " + k + "," + year + ",Journal " + k + ",1,\n";
    }
  }
  return rows;
}

// Full paths at every depth, in a set so that two listings compare equal whatever order the file
// system returns. It sees files come and go, not changes to their content.
std::set<std::string> folder_listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) names.insert(e.path().string());
  return names;
}

}  // namespace

TEST(ProjectSummary, AnswerHoldsEveryFigureInKeyOrder) {
  TempDir dir;
  // 10, none and 5 citations; author lists with blanks, the placeholder and
  // a repeated name; one journal matched by ISSN, one by title, one only on
  // the ABS/AJG list.
  const std::string project = commit_csv(dir,
                                         "\"Smith, J.; ; Doe, A. ;[No author name available]\",Paper A,2019,"
                                         "4OR,10,1619-4500\n"
                                         "\"Smith, J.; Smith, J.\",Paper B,2020,Academy of Management Annals,,\n"
                                         "\"smith, j.\",Paper C,2021,Accounting Review,5,0001-4826\n");
  ASSERT_FALSE(project.empty());
  {
    // Checks the starting state first: a blank count stored as 0 would give the same totals below,
    // and the NULL case would go untested. The braces end the connection's scope before the
    // summary runs.
    auto db = sql::Database::open(database_of(project), sql::OpenMode::ReadOnly);
    ASSERT_TRUE(db.ok());
    auto st = db->prepare("SELECT citation_count IS NULL FROM papers WHERE title = 'Paper B'");
    ASSERT_TRUE(st.ok());
    ASSERT_EQ(st->step(), sql::Statement::Step::Row);
    ASSERT_EQ(sqlite3_column_int(st->handle(), 0), 1) << "the blank count must be stored as NULL";
  }

  const Answer answer = summarize(project);
  ASSERT_TRUE(answer.resolved) << answer.json;
  // The whole text is compared, which also fixes key order and number format. Citations are 10 + 0
  // + 5 = 15, on average 5.0, and two of three papers are cited. "Smith, J." has 3 papers because
  // the repeated name in Paper B counts twice, while "smith, j." is another author. Annals is
  // unverified since only its title matched, and the one "Not listed" paper is in Accounting
  // Review, which has an ABS grade but no ABDC one.
  EXPECT_EQ(answer.json,
            R"({"documents":3,"yearMin":2019,"yearMax":2021,"sources":3,"authors":3,"totalCitations":15,)"
            R"("averageCitations":5.0,"citedShare":66.66666666666666,"annualGrowth":0.0,)"
            R"("documentsPerYear":{"2019":1,"2020":1,"2021":1},)"
            R"("topJournals":[)"
            R"({"journal":"4OR","papers":1,"citations":10,"abdc":"B","abs":null,"quartile":null,"verified":true},)"
            R"({"journal":"Accounting Review","papers":1,"citations":5,"abdc":null,"abs":"4*","quartile":null,)"
            R"("verified":true},)"
            R"({"journal":"Academy of Management Annals","papers":1,"citations":0,"abdc":"A*","abs":null,)"
            R"("quartile":null,"verified":false}],)"
            R"("topPapers":[)"
            R"({"title":"Paper A","authors":"Smith, J.; ; Doe, A. ;[No author name available]","year":2019,)"
            R"("journal":"4OR","citations":10},)"
            R"({"title":"Paper C","authors":"smith, j.","year":2021,"journal":"Accounting Review","citations":5},)"
            R"({"title":"Paper B","authors":"Smith, J.; Smith, J.","year":2020,)"
            R"("journal":"Academy of Management Annals","citations":0}],)"
            R"("topAuthors":[{"author":"Smith, J.","papers":3,"citations":10},)"
            R"({"author":"Doe, A.","papers":1,"citations":10},{"author":"smith, j.","papers":1,"citations":5}],)"
            R"("abdcDistribution":[["A*",1],["B",1],["Not listed",1]]})");
}

TEST(ProjectSummary, AnnualGrowthUsesOnlyTheFirstAndLastYear) {
  // Growth is the yearly compound rate in percent. From 4 papers in 2019 to 9 in 2021 it is (9 /
  // 4) ^ (1 / 2) - 1 = 0.5, so 50.0; the 30 papers of 2020 change nothing, nor does the order of
  // the rows. One year alone has no span, which gives null.
  struct Case {
    std::vector<std::pair<std::string, int>> years;
    const char* growth;  // as written in the answer
    // Held as Json so that a case can expect null as well as a number.
    Json year_min, year_max;
  };
  const Case cases[] = {
      {{{"2019", 4}, {"2021", 9}}, "50.0", 2019, 2021},
      {{{"2019", 4}, {"2020", 30}, {"2021", 9}}, "50.0", 2019, 2021},
      {{{"2021", 9}, {"2019", 4}}, "50.0", 2019, 2021},
      {{{"2018", 10}, {"2019", 5}}, "-50.0", 2018, 2019},
      {{{"2020", 3}}, "null", 2020, 2020},
      {{{"", 3}}, "null", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string project = commit_csv(dir, rows_for_years(c.years));
    ASSERT_FALSE(project.empty());
    const Answer answer = summarize(project);
    ASSERT_TRUE(answer.resolved) << answer.json;
    SCOPED_TRACE(answer.json);
    // The closing comma is part of the search, so "50.0" cannot match the start of a longer number
    // such as 50.05.
    EXPECT_NE(answer.json.find(std::string("\"annualGrowth\":") + c.growth + ","), std::string::npos);
    const Json v = answer.value();
    EXPECT_EQ(v["yearMin"], c.year_min);
    EXPECT_EQ(v["yearMax"], c.year_max);
    // Papers without a year are still summarized, but they add no key to the yearly counts.
    if (c.year_min.is_null()) {
      EXPECT_NE(answer.json.find("\"documentsPerYear\":{},"), std::string::npos);
    }
  }
}

TEST(ProjectSummary, AnnualGrowthSpanOfExtremeYearsDoesNotOverflow) {
  using summary::annual_growth;
  // The span is 4294967295 years, which does not fit an int, so it has to be taken in a wider
  // type. Equal counts at both ends give exactly zero.
  EXPECT_EQ(annual_growth({{INT_MIN, 1}, {INT_MAX, 1}}), 0.0);
  // 4 ^ (1 / 4294967295) - 1 is about 3.2e-10, or 3.2e-8 percent: tiny but still above zero, hence
  // bounds in place of an exact value.
  const auto wide = annual_growth({{INT_MIN, 1}, {INT_MAX, 4}});
  ASSERT_TRUE(wide.has_value());
  EXPECT_GT(*wide, 0.0);
  EXPECT_LT(*wide, 1e-6);
  // A span of 2147483648, one more than the largest int, tests the overflow at its edge.
  EXPECT_EQ(annual_growth({{-1, 1}, {INT_MAX, 1}}), 0.0);
  EXPECT_EQ(annual_growth({{2020, 7}}), std::nullopt);
  EXPECT_EQ(annual_growth({}), std::nullopt);

  // The same through a project holding both extreme years.
  TempDir dir;
  const std::string project = commit_csv(dir, rows_for_years({{"2000", 2}}));
  ASSERT_FALSE(project.empty());
  // The years are written straight into the table, one paper at each end of the accepted range, so
  // the growth is again zero.
  run_sql(project, "UPDATE papers SET publication_year = -2147483648 WHERE title = 'Title 0';"
                   "UPDATE papers SET publication_year = 2147483647 WHERE title = 'Title 1';");
  const Answer answer = summarize(project);
  ASSERT_TRUE(answer.resolved) << answer.json;
  EXPECT_NE(answer.json.find(R"("yearMin":-2147483648,"yearMax":2147483647,)"), std::string::npos);
  EXPECT_NE(answer.json.find(R"("annualGrowth":0.0,)"), std::string::npos) << answer.json;
}

TEST(ProjectSummary, YearKeysFollowNumericOrder) {
  TempDir dir;
  const std::string project = commit_csv(dir, rows_for_years({{"2000", 4}}));
  ASSERT_FALSE(project.empty());
  // Sorted as text, the keys would run "-5", "10", "9"; only numeric order puts 9 before 10.
  run_sql(project, "UPDATE papers SET publication_year = 10 WHERE title IN ('Title 0', 'Title 3');"
                   "UPDATE papers SET publication_year = -5 WHERE title = 'Title 1';"
                   "UPDATE papers SET publication_year = 9 WHERE title = 'Title 2';");
  const Answer answer = summarize(project);
  ASSERT_TRUE(answer.resolved) << answer.json;
  EXPECT_NE(answer.json.find(R"("yearMin":-5,"yearMax":10,)"), std::string::npos) << answer.json;
  EXPECT_NE(answer.json.find(R"("documentsPerYear":{"-5":1,"9":1,"10":2},)"), std::string::npos) << answer.json;
  // (2 / 1) ^ (1 / 15), less one, in percent.
  EXPECT_EQ(answer.value()["annualGrowth"].get<double>(), (std::pow(2.0, 1.0 / 15.0) - 1.0) * 100.0);
}

TEST(ProjectSummary, AuthorNamesAreTrimmedAndPlaceholdersAreNobody) {
  TempDir dir;
  // Four plain papers, Title 0 to Title 3, whose authors and counts the SQL below replaces.
  const std::string project = commit_csv(dir, rows_for_years({{"2020", 4}}));
  ASSERT_FALSE(project.empty());
  // U+00A0 and U+3000 around names are white space; commas, "and" and "&"
  // stay inside a name of a list split at ";"; case is kept; a bracketed
  // placeholder is no author in any case.
  run_sql(project,
          "UPDATE papers SET citation_count = 2, authors_raw = 'Smith, J.; Smith, J.' WHERE title = 'Title 0';"
          "UPDATE papers SET citation_count = 3, authors_raw = '" "\xC2\xA0" "Smith, J." "\xE3\x80\x80"
          ";;  ;[No author name available];Lee and Park & Co' WHERE title = 'Title 1';"
          "UPDATE papers SET citation_count = 7, authors_raw = 'smith, j.;[no author name available]' "
          "WHERE title = 'Title 2';"
          "UPDATE papers SET citation_count = NULL, authors_raw = NULL WHERE title = 'Title 3';");
  const Answer answer = summarize(project);
  ASSERT_TRUE(answer.resolved) << answer.json;
  const Json v = answer.value();
  EXPECT_EQ(v["authors"], 3);
  // A name earns the paper's citations each time it is listed: "Smith, J." gets 2 + 2 from Title 0
  // and 3 from Title 1, so 7 over 3 entries. "smith, j." ties on citations but comes second with
  // one paper.
  const Json want = Json::parse(R"([
    {"author":"Smith, J.","papers":3,"citations":7},
    {"author":"smith, j.","papers":1,"citations":7},
    {"author":"Lee and Park & Co","papers":1,"citations":3}])");
  EXPECT_EQ(v["topAuthors"], want);
  // A row without authors is still a paper, with an empty author text.
  EXPECT_EQ(v["documents"], 4);
  // Title 3 comes last of four because its NULL count ranks as 0, after 7, 3 and 2.
  EXPECT_EQ(v["topPapers"][3]["authors"], "");
  EXPECT_EQ(v["topPapers"][3]["citations"], 0);
}

TEST(ProjectSummary, JournalIsOneGroupPerTitleKeyUnderItsMostFrequentSpelling) {
  TempDir dir;
  const std::string project = commit_csv(dir, rows_for_years({{"2020", 8}}));
  ASSERT_FALSE(project.empty());
  // Titles 0, 1, 2 and 5 differ in case, leading space and ISSN but share one key. The backslashes
  // between the question marks keep them from forming a trigraph with the closing quote.
  run_sql(project,
          "UPDATE papers SET source_title = 'JOURNAL OF X', issn = '12345678', citation_count = 4 "
          "WHERE title = 'Title 0';"
          "UPDATE papers SET source_title = 'Journal of X', issn = NULL, citation_count = 3 WHERE title = 'Title 1';"
          "UPDATE papers SET source_title = ' Journal of X', issn = '', citation_count = 2 WHERE title = 'Title 2';"
          "UPDATE papers SET source_title = 'Journal of X', issn = '87654321', citation_count = 1 "
          "WHERE title = 'Title 5';"
          // Punctuation alone has no title key: the text stands for itself.
          "UPDATE papers SET source_title = '?\?\?', citation_count = 0 WHERE title IN ('Title 6', 'Title 7');"
          // Blank in the Unicode sense: no journal, but still a paper.
          "UPDATE papers SET source_title = ' \xE2\x80\x83\t', citation_count = 99 WHERE title = 'Title 3';"
          "UPDATE papers SET source_title = NULL, citation_count = 1 WHERE title = 'Title 4';");
  const Answer answer = summarize(project);
  ASSERT_TRUE(answer.resolved) << answer.json;
  const Json v = answer.value();
  EXPECT_EQ(v["sources"], 2);
  ASSERT_EQ(v["topJournals"].size(), 2u);
  EXPECT_EQ(v["topJournals"][0]["journal"], "Journal of X");
  EXPECT_EQ(v["topJournals"][0]["papers"], 4);
  // 4 + 3 + 2 + 1 over the four spellings.
  EXPECT_EQ(v["topJournals"][0]["citations"], 10);
  EXPECT_EQ(v["topJournals"][1]["journal"], "???");
  EXPECT_EQ(v["topJournals"][1]["papers"], 2);
  // The 4 + 2 papers with a journal. The two without one are left out of the distribution, not put
  // under "Not listed".
  EXPECT_EQ(v["abdcDistribution"], Json::parse(R"([["Not listed",6]])"));
  // The list of papers shows the journal text as stored, even where it is too blank to count as a
  // source.
  EXPECT_EQ(v["topPapers"][0]["journal"], " \xE2\x80\x83\t");
  EXPECT_EQ(v["topPapers"][0]["citations"], 99);
  // 4 + 3 + 2 + 1 + 0 + 0 + 99 + 1: papers without a journal still add to the total.
  EXPECT_EQ(v["totalCitations"], 110);
}

TEST(ProjectSummary, ListsStopAtTenAndTiesKeepTheOrderRead) {
  TempDir dir;
  // Twelve uncited papers, each with its own author and journal.
  const std::string project = commit_csv(dir, rows_for_years({{"2020", 12}}));
  ASSERT_FALSE(project.empty());
  // The rows are created with one citation each; zero makes all twelve tie and the cited share
  // 0.0.
  run_sql(project, "UPDATE papers SET citation_count = 0;");
  const Answer first = summarize(project);
  ASSERT_TRUE(first.resolved) << first.json;
  const Json v = first.value();
  // The counts cover all twelve even though the lists below stop at ten.
  EXPECT_EQ(v["sources"], 12);
  EXPECT_EQ(v["authors"], 12);
  EXPECT_EQ(v["citedShare"], 0.0);
  ASSERT_EQ(v["topPapers"].size(), 10u);
  ASSERT_EQ(v["topAuthors"].size(), 10u);
  ASSERT_EQ(v["topJournals"].size(), 10u);
  // With every figure equal, read order decides. An alphabetical tie-break would put "Title 10"
  // right after "Title 1" and fail here.
  for (int i = 0; i < 10; ++i) {
    const std::string k = std::to_string(i);
    EXPECT_EQ(v["topPapers"][i]["title"], "Title " + k);
    EXPECT_EQ(v["topAuthors"][i]["author"], "Author " + k);
    EXPECT_EQ(v["topJournals"][i]["journal"], "Journal " + k);
  }
  EXPECT_EQ(v["abdcDistribution"], Json::parse(R"([["Not listed",12]])"));
  // Repeated runs must give the same bytes, so ties may not depend on hashing or on how work is
  // scheduled.
  for (int run = 0; run < 3; ++run) EXPECT_EQ(summarize(project).json, first.json);

  // More papers first, then more citations; the read order only among equals.
  run_sql(project, "UPDATE papers SET citation_count = 5, source_title = 'Journal 11', authors_raw = 'Author 11' "
                   "WHERE title = 'Title 11';"
                   "UPDATE papers SET citation_count = 1, source_title = 'Journal 11', authors_raw = 'Author 11' "
                   "WHERE title = 'Title 10';"
                   "UPDATE papers SET citation_count = 2 WHERE title = 'Title 9';");
  // Journal 11 now has two papers with 5 + 1 citations and leads on papers. Journal 9 has one
  // paper but 2 citations, which puts it ahead of the uncited ones, where Journal 0 was read
  // first.
  const Json w = summarize(project).value();
  EXPECT_EQ(w["topJournals"][0], Json::parse(R"({"journal":"Journal 11","papers":2,"citations":6,)"
                                             R"("abdc":null,"abs":null,"quartile":null,"verified":false})"));
  EXPECT_EQ(w["topJournals"][1]["journal"], "Journal 9");
  EXPECT_EQ(w["topJournals"][2]["journal"], "Journal 0");
  EXPECT_EQ(w["topAuthors"][0]["author"], "Author 11");
  EXPECT_EQ(w["topAuthors"][1]["author"], "Author 9");
  // Single papers rank by citations alone, 5, 2, 1 and then 0, so Title 9 passes Title 10.
  EXPECT_EQ(w["topPapers"][0]["title"], "Title 11");
  EXPECT_EQ(w["topPapers"][1]["title"], "Title 9");
  EXPECT_EQ(w["topPapers"][2]["title"], "Title 10");
  EXPECT_EQ(w["topPapers"][3]["title"], "Title 0");
}

// Enough names that they are tallied on several threads: every name is
// counted once over all of them, and equals still keep the order read.
TEST(ProjectSummary, ManyNamesKeepTheirCountsAndTheOrderRead) {
  TempDir dir;
  const std::string project = commit_csv(dir, rows_for_years({{"2020", 12}}));
  ASSERT_FALSE(project.empty());
  // Paper k: "Author k", 6,000 names of its own, and "Shared" in all twelve.
  std::string sql = "UPDATE papers SET citation_count = 0;";
  // Each paper lists 6,002 names: its own "Author k", 6,000 numbered ones and "Shared" at the end,
  // about 72,000 in all.
  for (int k = 0; k < 12; ++k) {
    const std::string key = std::to_string(k);
    std::string authors = "Author " + key;
    for (int i = 0; i < 6000; ++i) authors += "; Name " + key + "." + std::to_string(i);
    sql += "UPDATE papers SET authors_raw = '" + authors + "; Shared' WHERE title = 'Title " + key + "';";
  }
  run_sql(project, sql);
  const Answer answer = summarize(project);
  ASSERT_TRUE(answer.resolved) << answer.json;
  const Json v = answer.value();
  // 6,001 names unique to each of the twelve papers, plus "Shared" once. A name counted separately
  // by two threads would raise this number.
  EXPECT_EQ(v["authors"], 12 * 6001 + 1);
  // "Shared" leads with 12 papers although it is read last in each list. The others tie at one
  // paper and no citations, so the remaining nine places go to the first names of Title 0, in list
  // order.
  std::vector<std::string> leaders = {"Shared", "Author 0"};
  for (int i = 0; i < 8; ++i) leaders.push_back("Name 0." + std::to_string(i));
  ASSERT_EQ(v["topAuthors"].size(), leaders.size());
  for (std::size_t i = 0; i < leaders.size(); ++i) EXPECT_EQ(v["topAuthors"][i]["author"], leaders[i]) << i;
  EXPECT_EQ(v["topAuthors"][0]["papers"], 12);
  // A second run must agree to the byte, however the threads happened to finish.
  EXPECT_EQ(summarize(project).json, answer.json);
}

TEST(ProjectSummary, GradeDistributionKeepsItsOrderAndLeavesOutEmptyGrades) {
  TempDir dir;
  // Two different ISSNs appear under the title 4OR, and one journal is on no list.
  const std::string project = commit_csv(dir,
                                         "A,P1,2020,4OR,1,1619-4500\n"
                                         "A,P2,2020,4OR,1,1619-4500\n"
                                         "A,P3,2020,Unknown Journal,1,\n"
                                         "A,P4,2020,4OR,1,1614-2411\n");
  ASSERT_FALSE(project.empty());
  const Json v = summarize(project).value();
  // 4OR under two ISSNs is one journal, rated B.
  EXPECT_EQ(v["sources"], 2);
  // Grades A*, A and C have no papers here and are missing altogether, not listed with 0.
  EXPECT_EQ(v["abdcDistribution"], Json::parse(R"([["B",3],["Not listed",1]])"));
  EXPECT_EQ(v["topJournals"][0]["verified"], true);
}

TEST(ProjectSummary, RefusesWhatIsNoProject) {
  TempDir dir;
  // A folder named dataset.db: a check that the path merely exists would let it through.
  const std::string folder_db = dir / "folder.corvane";
  std::filesystem::create_directories(folder_db + "/dataset.db");
  const std::string not_sqlite = dir / "text.corvane";
  std::filesystem::create_directories(not_sqlite);
  write_file(not_sqlite + "/dataset.db", "this is not a database\n");
  const std::string empty_db = dir / "empty.corvane";
  std::filesystem::create_directories(empty_db);
  write_file(empty_db + "/dataset.db", "");

  const std::string missing = "Open a valid Corvane project first.";
  const std::string unprepared = "The project records could not be prepared.";
  // "Missing" covers every path without a regular dataset.db, the existing but bare folder
  // included. "Unprepared" is for a file that is there but from which no papers can be queried.
  const std::pair<std::string, std::string> cases[] = {
      {dir / "nowhere.corvane", missing},
      {dir.path(), missing},
      {folder_db, missing},
      {"", missing},
      {not_sqlite, unprepared},
      // An empty file is an empty database: it has no table of papers.
      {empty_db, unprepared},
  };
  // EXPECT is used so that one wrong case does not hide the others, and the sentence is read only
  // after a refusal.
  for (const auto& [path, sentence] : cases) {
    const Answer answer = summarize(path);
    EXPECT_FALSE(answer.resolved) << path;
    if (!answer.resolved) {
      EXPECT_EQ(answer.sentence(), sentence) << path;
    }
  }
  // A refused file must stay as it was. In particular the empty one must not be turned into a new
  // database.
  EXPECT_EQ(read_file(not_sqlite + "/dataset.db"), "this is not a database\n");
  EXPECT_EQ(read_file(empty_db + "/dataset.db"), "");
}

TEST(ProjectSummary, UnreadableDatabaseCannotBeOpened) {
  // Root reads the file whatever its mode, so the failure could not be provoked.
  if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the superuser";
  TempDir dir;
  const std::string project = commit_csv(dir, rows_for_years({{"2020", 1}}));
  ASSERT_FALSE(project.empty());
  ASSERT_EQ(chmod(database_of(project).c_str(), 0), 0);
  const Answer answer = summarize(project);
  // The mode is restored before the ASSERT below, which can leave the test early.
  chmod(database_of(project).c_str(), 0644);
  ASSERT_FALSE(answer.resolved);
  EXPECT_EQ(answer.sentence(), "The project could not be opened.");
}

TEST(ProjectSummary, EmptyOrMissingTableOfPapers) {
  TempDir dir;
  const std::string project = commit_csv(dir, rows_for_years({{"2020", 2}}));
  ASSERT_FALSE(project.empty());
  // The table stays but has no rows, a case with its own sentence, unlike a missing table.
  run_sql(project, "DELETE FROM papers;");
  Answer answer = summarize(project);
  ASSERT_FALSE(answer.resolved);
  EXPECT_EQ(answer.sentence(), "This project contains no records to summarize.");

  // Without its table the query cannot even be prepared, so the answer changes to the one for an
  // unusable database.
  run_sql(project, "PRAGMA foreign_keys = OFF; DROP TABLE paper_screening; DROP TABLE papers;");
  answer = summarize(project);
  ASSERT_FALSE(answer.resolved);
  EXPECT_EQ(answer.sentence(), "The project records could not be prepared.");
}

TEST(ProjectSummary, DamagedValueFailsTheWholeSummary) {
  // Each entry breaks one column in one way: a number just outside its range, a fraction, text or
  // a blob where a number belongs, a blob in place of text, or text that is not valid UTF-8. Among
  // the last are a sequence cut short and one above U+10FFFF. 4294967296 and 2147483648 lie one
  // past the largest accepted count and year.
  const char* damage[] = {
      "citation_count = -1",
      "citation_count = 4294967296",
      "citation_count = 2.5",
      "citation_count = 'many'",
      "citation_count = x'05'",
      "publication_year = 'n.d.'",
      "publication_year = 2019.5",
      "publication_year = 2147483648",
      "publication_year = -2147483649",
      "publication_year = x'07e3'",
      "title = x'41'",
      "title = CAST(x'ff41' AS TEXT)",
      "authors_raw = x'41'",
      "authors_raw = CAST(x'c328' AS TEXT)",
      "source_title = x'41'",
      "source_title = CAST(x'ed9f' AS TEXT)",
      "issn = x'31'",
      "issn = CAST(x'f4908080' AS TEXT)",
  };
  TempDir dir;
  const std::string project = commit_csv(dir, rows_for_years({{"2020", 3}}));
  ASSERT_FALSE(project.empty());
  int n = 0;
  for (const char* change : damage) {
    SCOPED_TRACE(change);
    // Each change in a copy of the clean project.
    const std::string copy = dir / ("damaged" + std::to_string(n++) + ".corvane");
    std::filesystem::create_directories(copy);
    std::filesystem::copy_file(database_of(project), database_of(copy));
    // One bad row in three is enough: the summary must fail as a whole, not leave the row out.
    run_sql(copy, "UPDATE papers SET " + std::string(change) + " WHERE title = 'Title 2';");
    const Answer answer = summarize(copy);
    ASSERT_FALSE(answer.resolved) << answer.json;
    EXPECT_EQ(answer.sentence(), "A project record is damaged.");
  }
  // The boundaries themselves are read.
  run_sql(project, "UPDATE papers SET citation_count = 4294967295, publication_year = -2147483648 "
                   "WHERE title = 'Title 2';");
  const Answer answer = summarize(project);
  ASSERT_TRUE(answer.resolved) << answer.json;
  // The largest count plus 1 + 1 from the other two papers. The sum no longer fits 32 bits, so the
  // total needs a wider type than a single count.
  EXPECT_EQ(answer.value()["totalCitations"], 4294967297ULL);
}

TEST(ProjectSummary, CorruptPagesFailAsUnreadOrDamaged) {
  // A table on several pages: the first step fails when its root page is
  // corrupt, a later step when the page of its last rows is.
  for (const bool first_page : {true, false}) {
    SCOPED_TRACE(first_page ? "first page" : "last page");
    TempDir dir;
    const std::string project = commit_csv(dir, rows_for_years({{"2020", 1}}));
    ASSERT_FALSE(project.empty());
    std::int64_t page_size = 0, page = 0;
    {
      auto db = sql::Database::open(database_of(project), sql::OpenMode::ReadWrite);
      ASSERT_TRUE(db.ok());
      // Rollback journaling keeps the content in the main file, whose bytes are edited below. The
      // 400 added rows have titles of 300 characters, some 120,000 bytes, which spreads the table
      // over many pages.
      ASSERT_TRUE(db->exec("PRAGMA journal_mode = DELETE;"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                           "INSERT INTO papers(id, import_id, source_row, title, original_record_json) "
                           "SELECT 'extra-' || i, import_id, i, printf('%.300c', 'x'), '{}' FROM papers, n;"));
      auto size = db->prepare("PRAGMA page_size");
      ASSERT_TRUE(size.ok() && size->step() == sql::Statement::Step::Row && size->read_i64(0, page_size));
      // The root of the table, or the leaf that holds its last rows.
      auto where = db->prepare(first_page ? "SELECT rootpage FROM sqlite_schema WHERE name = 'papers'"
                                          : "SELECT pageno FROM dbstat WHERE name = 'papers' AND "
                                            "pagetype = 'leaf' ORDER BY path DESC LIMIT 1");
      // dbstat is an optional part of SQLite; without it the last leaf cannot be located.
      if (!where.ok()) GTEST_SKIP() << "this engine has no dbstat table";
      ASSERT_EQ(where->step(), sql::Statement::Step::Row);
      ASSERT_TRUE(where->read_i64(0, page));
    }
    std::string bytes = read_file(database_of(project));
    // Makes sure the page lies within the file before a byte of it is overwritten.
    ASSERT_GE(static_cast<std::int64_t>(bytes.size()), page * page_size);
    // A page type that no b-tree page has.
    bytes[static_cast<std::size_t>((page - 1) * page_size)] = '\x01';
    write_file(database_of(project), bytes);
    const Answer answer = summarize(project);
    ASSERT_FALSE(answer.resolved) << answer.json;
    // A bad root stops the very first step, before any row is read. A bad last leaf shows only
    // after good rows have come back, and that counts as damage.
    EXPECT_EQ(answer.sentence(),
              first_page ? "The project records could not be read." : "A project record is damaged.");
  }
}

TEST(ProjectSummary, ReadsWithoutChangingTheProject) {
  TempDir dir;
  const std::string project = commit_csv(dir, rows_for_years({{"2019", 2}, {"2020", 1}}));
  ASSERT_FALSE(project.empty());
  const auto before_files = folder_listing(project);
  const std::string before = read_file(database_of(project));
  // Twice, so that anything a first run leaves behind would also meet a second.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(summarize(project).resolved);
  EXPECT_EQ(read_file(database_of(project)), before);
  // The engine's own side files of a write-ahead-log database may stay
  // behind a read-only connection, with nothing in the log.
  auto after_files = folder_listing(project);
  after_files.erase(database_of(project) + "-shm");
  // erase tells whether a log was there; one that exists must be empty, since pages in it would
  // mean that something was written.
  if (after_files.erase(database_of(project) + "-wal")) {
    EXPECT_EQ(std::filesystem::file_size(database_of(project) + "-wal"), 0u);
  }
  EXPECT_EQ(after_files, before_files);
}

TEST(ProjectSummary, OlderSchemaIsReadAsItIs) {
  // A database of the first schema version only: nothing is migrated.
  TempDir dir;
  const std::string folder = dir / "old.corvane";
  std::filesystem::create_directories(folder);
  {
    auto db = sql::Database::open(folder + "/dataset.db", sql::OpenMode::ReadWrite);
    ASSERT_TRUE(db.ok());
    // Only the first migration is run, so tables and columns of later ones do not exist. The
    // INSERTs below name no columns and depend on the column order of this version.
    ASSERT_TRUE(db->exec(store::migrations()[0].statements));
    ASSERT_TRUE(db->exec("INSERT INTO imports VALUES ('i', 'f.csv', 'x', 'CSV', 't', 2);"
                         "INSERT INTO papers VALUES ('a', 'i', 1, 'Old A', 'Roe, B.', 2001, 'J', NULL, NULL, 3, '{}');"
                         "INSERT INTO papers VALUES ('b', 'i', 2, 'Old B', 'Roe, B.', 2003, 'J', NULL, NULL, 0, '{}');"));
  }
  const std::string before = read_file(folder + "/dataset.db");
  const Answer answer = summarize(folder);
  ASSERT_TRUE(answer.resolved) << answer.json;
  const Json v = answer.value();
  EXPECT_EQ(v["documents"], 2);
  // One of the two papers has citations.
  EXPECT_EQ(v["citedShare"], 50.0);
  EXPECT_EQ(v["topAuthors"], Json::parse(R"([{"author":"Roe, B.","papers":2,"citations":3}])"));
  // Equal bytes show that reading did not bring the old schema up to date.
  EXPECT_EQ(read_file(folder + "/dataset.db"), before);
}

TEST(ProjectSummary, RatingsFollowTheTitleMatchingLevel) {
  TempDir dir;
  // Matched only through a title variant that the exact level does not make.
  const std::string project = commit_csv(dir, "A,P1,2020,The Academy of Management Annals,1,\n");
  ASSERT_FALSE(project.empty());
  // Summarizes anew at each call, so a change of level shows in the next grade.
  auto grade = [&] { return summarize(project).value()["topJournals"][0]["abdc"]; };
  EXPECT_EQ(grade(), "A*");
  // The call names no project: the level is kept outside it and would carry over to later
  // summaries.
  ASSERT_TRUE(invoke("set_title_matching", R"({"level":0})").resolved);
  // The grade is stored first and checked only after the level is back at 1, so a failed check
  // does not leave level 0 behind.
  const Json exact = grade();
  ASSERT_TRUE(invoke("set_title_matching", R"({"level":1})").resolved);
  EXPECT_EQ(exact, nullptr);
}
