// The screening run's two passes: papers written by another connection
// between them, and a project with enough journals to decide them on
// helper threads.
#include <gtest/gtest.h>

#include "families/screening/journal_decision.h"
#include "families/screening/screening_run.h"
#include "families/screening/screening_support.h"
#include "journals/journal_index.h"

namespace corvane::screening {
namespace {

using testing::write_project;
using testing::open_db;
using testing::query_rows;
using testing::TempDir;
using testing::query_value;
using testing::rule_of;

// Checks that a screening run stays consistent although it reads the papers twice: first to decide
// each distinct journal, then to decide each paper from those journal decisions. The index of a
// few tiny lists is handed to the run through a callback. The first test uses that callback as its
// hook: a second connection changes the database inside it, after the journals were read and
// before the papers are decided. The second test fills a project with 9000 papers and compares
// each stored row with decide_journal called directly on the same journal.
constexpr const char* kAbdc = R"([{"t":"Journal of Alpha","issn":"1111-1111","issn2":"","r":{"2025":"A*"}},)"
                              R"({"t":"Beta Letters","issn":"2222-2222","r":{"2025":"C"}}])";
// Beta Letters has grade C in the ABDC list but 3 here, so under the second test's rule (ABDC at
// least B, ABS at least 3) its title qualifies through this list alone.
constexpr const char* kAbs = R"([{"t":"Beta Letters","r":"3","issn":"","eissn":""}])";
constexpr const char* kScopus =
    R"([{"normalizedTitle":"gamma review","ambiguousTitle":false,"title":"Gamma Review","citeScore":2.0,"citeScoreQuartile":"Q2"}])";
constexpr const char* kFt50 = R"(["Delta Quarterly"])";

std::shared_ptr<const JournalIndex> lists_index() {
  // The lists are parsed once and shared by later calls, while the index is built anew on each
  // call. The texts go in the order FT50, Scopus, ABS, ABDC, map; they are all plain strings, so a
  // swapped pair would still compile.
  static JournalLists lists(JournalLists::Texts{kFt50, kScopus, kAbs, kAbdc, "{}"});
  return build_journal_index(lists, 1);
}

// Plain SQL on another connection.
void write_elsewhere(const std::string& folder, const std::string& sql) {
  sqlite3* db = nullptr;
  // A failed ASSERT leaves only this helper, not the test that called it; the run then continues
  // without the write.
  ASSERT_EQ(sqlite3_open((folder + "/dataset.db").c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  // The write has to succeed while the run's own connection is open. If the run held a write lock
  // at this point, SQLite would report the database as busy and this check would fail.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// The texts are pasted into the SQL unescaped, so an id or journal must not contain a single
// quote. The import id 'i1' is the one that write_project creates.
std::string paper_row(const char* id, int row, const char* journal, int year) {
  return std::string(
             "INSERT INTO papers (id, import_id, source_row, title, publication_year, source_title, "
             "original_record_json) VALUES ('") +
         id + "', 'i1', " + std::to_string(row) + ", 'late', " + std::to_string(year) + ", '" + journal +
         "', '{}');";
}

// No list but ABDC is enabled, so a grade of B or better there is the one way in, and a paper from
// before 2000 is excluded by its year.
constexpr const char* kRule = R"({"abdc":{"edition":"2025","minGrade":"B"},"yearFrom":2000})";

// Runs kRule; `between` is written by another connection once the journal
// pass has read the papers' journals (the index is asked for then).
Result<ScreeningRunResult> run_with_write_between(const std::string& folder, const std::string& between) {
  auto db = open_db(folder);
  return run_quality_screening(db, "run", rule_of(kRule), [&] {
    // An empty string means no write at all, which gives the undisturbed run that others are
    // compared with.
    if (!between.empty()) write_elsewhere(folder, between);
    return lists_index();
  });
}

std::vector<std::vector<std::string>> stored(const std::string& folder) {
  auto db = open_db(folder);
  // A fresh connection sees only what the run committed. The ids sort as text, which matches their
  // number as long as there are fewer than ten papers.
  return query_rows(db,
                 "SELECT paper_id, decision, reason, qualifying_list, qualifying_grade, match_method "
                 "FROM paper_screening ORDER BY paper_id");
}

TEST(ScreeningRunPasses, PapersWrittenBetweenThePassesAreDecidedOrRefused) {
  const std::vector<testing::PaperSpec> papers = {{.title = "a", .journal = "Journal of Alpha", .year = 2010},
                                                  {.title = "b", .journal = "Other", .year = 2010}};
  // The paper carries no ISSN, so its journal is found by title and the match method is "Title".
  const std::vector<std::string> alpha = {"p1",   "included", "ABDC 2025 grade A* meets the minimum B",
                                          "ABDC", "A*",       "Title"};
  const std::string kNoList = "No enabled ranking list met its threshold for this journal";

  // A paper of a journal already decided, and one the paper tests exclude
  // before its journal is looked at: both are decided.
  {
    TempDir dir;
    const auto folder = write_project(dir, papers);
    // p3 shares the journal "Other" with p2, so a decision for it exists already. p4 has the
    // unseen journal "New", but 1990 is before 2000 and settles it without a journal decision.
    auto result =
        run_with_write_between(folder, paper_row("p3", 3, "Other", 2012) + paper_row("p4", 4, "New", 1990));
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->included, 1u);
    EXPECT_EQ(result->excluded, 3u);
    EXPECT_EQ(stored(folder),
              (std::vector<std::vector<std::string>>{
                  alpha,
                  {"p2", "excluded", kNoList, "NULL", "NULL", "None"},
                  {"p3", "excluded", kNoList, "NULL", "NULL", "None"},
                  {"p4", "excluded", "Published 1990, before 2000", "NULL", "NULL", "None"}}));
  }
  // A paper of a journal the journal pass never saw: nothing is stored.
  {
    TempDir dir;
    const auto folder = write_project(dir, papers);
    // The same unseen journal, now with the year 2012: the paper passes the year test, needs a
    // decision for "New" and finds none. The run must fail as a whole, without even the rule row
    // or the decisions for p1 and p2.
    auto result = run_with_write_between(folder, paper_row("p3", 3, "New", 2012));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "A paper's journal decision is missing.");
    auto db = open_db(folder);
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM screening_rules"), "0");
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM paper_screening"), "0");
  }
  // A write that leaves the papers alone: the same decisions as without it.
  {
    TempDir dir;
    const auto folder = write_project(dir, papers);
    auto result = run_with_write_between(folder, "UPDATE imports SET record_count = 2");
    ASSERT_TRUE(result.ok()) << result.error();
    TempDir quiet_dir;
    const auto quiet = write_project(quiet_dir, papers);
    ASSERT_TRUE(run_with_write_between(quiet, "").ok());
    // Rule ids and times differ between two runs, so only the columns that stored() selects are
    // compared.
    EXPECT_EQ(stored(folder), stored(quiet));
    EXPECT_EQ(stored(folder)[0], alpha);
  }
  // Read again after such a write, a paper known by an electronic ISSN is
  // still the journal the journal pass decided.
  {
    TempDir dir;
    // The title "Other" is on no list, so the paper can get in only by its electronic ISSN. It is
    // written without the hyphen and still has to match 1111-1111 in the list.
    const auto folder = write_project(dir, {{.title = "e", .journal = "Other", .year = 2010, .eissn = "11111111"}});
    auto result = run_with_write_between(folder, "UPDATE imports SET record_count = 1");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(stored(folder), (std::vector<std::vector<std::string>>{
                                  {"p1", "included", "ABDC 2025 grade A* meets the minimum B", "ABDC", "A*", "ISSN"}}));
  }
}

TEST(ScreeningRunPasses, ManyJournalsAreEachDecidedAsOnTheirOwn) {
  TempDir dir;
  const auto folder = write_project(dir, {});
  // Enough distinct journals to be shared out among helper threads, with
  // listed journals (by title and by ISSN) scattered among unlisted ones.
  const char* listed[] = {"Journal of Alpha",
                          "journal of alpha",
                          "Beta Letters",
                          "Gamma Review",
                          "Delta Quarterly",
                          "The Delta Quarterly",
                          "",
                          "  "};
  const int kPapers = 9000;
  {
    auto db = open_db(folder);
    // One transaction around all the inserts spares SQLite a commit for each of the 9000 rows.
    ASSERT_TRUE(db.exec("BEGIN"));
    auto insert = db.prepare(
        "INSERT INTO papers (id, import_id, source_row, title, publication_year, source_title, issn, eissn, "
        "original_record_json) VALUES (?1, 'i1', ?2, 't', 2010, ?3, ?4, ?5, '{}')");
    ASSERT_TRUE(insert.ok());
    for (int i = 0; i < kPapers; ++i) {
      insert->reset();
      insert->bind_text(1, "p" + std::to_string(i));
      insert->bind_int(2, i);
      // Every seventh paper takes the next of the eight listed entries, blank titles included, and
      // the others get a title of their own. Paper 42 gets the empty title (42 / 7 = 6), and paper
      // 56 starts again at "Journal of Alpha".
      insert->bind_text(3, i % 7 == 0 ? listed[(i / 7) % 8] : "Journal " + std::to_string(i));
      // The steps 7, 11 and 13 share no factor, so titles and ISSNs meet in many combinations.
      // Paper 77, for example, is titled "Gamma Review" but carries the ISSN of Journal of Alpha.
      insert->bind_text(4, i % 11 == 0 ? "11111111" : std::to_string(i));
      // Some papers are known by an electronic ISSN too, a listed one or not.
      if (i % 13 == 0) {
        insert->bind_text(5, i % 26 == 0 ? "22222222" : "11111111");
      } else {
        // SQLite keeps bound values across a reset, so the parameter is bound on this branch too;
        // otherwise the ISSN of an earlier paper could be carried over.
        insert->bind_null(5);
      }
      ASSERT_TRUE(insert->run());
    }
    ASSERT_TRUE(db.exec("COMMIT"));
  }
  const char* rule_json =
      R"({"abdc":{"edition":"2025","minGrade":"B"},"abs":{"minGrade":"3"},"scopus":{"minQuartile":"Q2"},"ft50":true})";
  const QualityRule rule = rule_of(rule_json);
  auto db = open_db(folder);
  auto result = run_quality_screening(db, "many", rule, [] { return lists_index(); });
  ASSERT_TRUE(result.ok()) << result.error();

  const auto index = lists_index();
  std::uint64_t included = 0;
  // Each row brings the journal fields it was decided from, so the order of the rows does not
  // matter. COALESCE turns a missing electronic ISSN into the empty string that decide_journal is
  // given below.
  const auto rows =
      query_rows(db,
              "SELECT p.source_title, p.issn, s.decision, s.reason, s.qualifying_list, "
              "s.qualifying_grade, s.match_method, COALESCE(p.eissn, '') FROM paper_screening s JOIN papers p ON "
              "p.id = s.paper_id");
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kPapers));
  for (const auto& row : rows) {
    // The reference decision is made for one journal at a time on this thread, from the stored
    // fields and an index built from the same lists.
    const JournalDecision d =
        decide_journal(rule, row[0], row[1], row[7], [&]() -> const JournalIndex& { return *index; });
    // The values stand in the order of the selected columns. The three journal fields are copied
    // from the row itself, so that a mismatch prints which journal it was.
    const std::vector<std::string> expected = {row[0],
                                               row[1],
                                               d.included ? "included" : "excluded",
                                               d.reason,
                                               d.qualifying_list.value_or("NULL"),
                                               d.qualifying_grade.value_or("NULL"),
                                               d.match_method,
                                               row[7]};
    EXPECT_EQ(row, expected);
    included += d.included ? 1 : 0;
  }
  EXPECT_EQ(result->included, included);
  // Without this check, a run that excluded every paper could agree with the reference and still
  // prove little.
  EXPECT_GT(included, 0u);
  EXPECT_EQ(result->included + result->excluded, static_cast<std::uint64_t>(kPapers));
}

}  // namespace
}  // namespace corvane::screening
