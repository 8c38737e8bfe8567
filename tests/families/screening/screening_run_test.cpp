// Whole runs stored in a project.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "families/screening/journal_decision.h"
#include "families/screening/screening_run.h"
#include "families/screening/screening_support.h"
#include "journals/journal_index.h"
#include "journals/title_level.h"

namespace corvane::screening {
namespace {

using testing::fixture_index;
using testing::rule_of;
using testing::write_project;
using testing::open_db;
using testing::PaperSpec;
using testing::query_rows;
using testing::TempDir;
using testing::query_value;

// Runs whole screenings against small project databases and checks both the returned result and
// the rows left in screening_rules and paper_screening. Most tests write a project, call this
// helper and then open a new connection, so they see only what was committed. Tests about the
// connection itself, such as its open transaction or its foreign key setting, call
// run_quality_screening on their own connection instead. The failure tests expect all or nothing:
// a run that returns an error leaves neither its rule nor any decision behind.
Result<ScreeningRunResult> run(const std::string& folder, const char* rule_json, const std::string& label = "run") {
  auto db = open_db(folder);
  return run_quality_screening(db, label, rule_of(rule_json), [] { return fixture_index(); });
}

// With no papers the run still succeeds and stores its rule with both totals at zero. The reasons
// are written as an empty array, not left out.
TEST(ScreeningRun, AProjectWithoutPapers) {
  TempDir dir;
  const auto folder = write_project(dir, {});
  auto result = run(folder, R"({"ft50":true})");
  ASSERT_TRUE(result.ok()) << result.error();
  std::string json;
  JsonWriter w(json);
  write_screening_run_result(w, *result);
  // The rule id and the time are made by the run, so the expected text takes them from the result.
  EXPECT_EQ(json, R"({"ruleId":")" + result->rule_id + R"(","label":"run","included":0,"excluded":0,)"
                  R"("excludedMissingJournal":0,"createdAt":")" + result->created_at + R"(","exclusionReasons":[]})");
  auto db = open_db(folder);
  EXPECT_EQ(query_rows(db, "SELECT included_count, excluded_count FROM screening_rules"),
            (std::vector<std::vector<std::string>>{{"0", "0"}}));
}

// The eight papers cover the ways a decision can fall under one rule: a match by ISSN, a match by
// title, a grade too low, an unlisted journal, a blank or missing journal, and a year too early or
// missing.
TEST(ScreeningRun, StoresTheRuleAndOneDecisionPerPaper) {
  TempDir dir;
  // The second paper has the title of an A* journal but the ISSN of Beta Letters, which is graded
  // C. It is excluded, so the ISSN decides and the title is not tried after it. The third has the
  // same title without an ISSN and gets in.
  const auto folder = write_project(
      dir, {
               {.title = "a", .journal = "Journal of Alpha", .issn = "1111-1111", .year = 2015},
               {.title = "b", .journal = "Gamma Review", .issn = "2222-2222", .year = 2016},
               {.title = "c", .journal = "Gamma Review", .year = 2016},
               {.title = "d", .journal = "Gamma Review", .year = 2004},
               {.title = "e", .journal = "  ", .year = 2016},
               {.title = "f", .year = 2005},
               {.title = "g", .journal = "Unknown", .year = 2017},
               {.title = "h", .journal = "Unknown"},
           });
  // The rule carries an unknown key "x" and the label is two spaces. The key is dropped from the
  // stored rule, while the label is kept untrimmed.
  auto result = run(folder, R"({"abdc":{"edition":"2025","minGrade":"B"},"yearFrom":2010,"x":1})", "  ");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->label, "  ");
  EXPECT_EQ(result->included, 2u);
  EXPECT_EQ(result->excluded, 6u);
  // This total counts papers without a journal whatever their stated reason, so it can exceed the
  // count of the missing-journal reason below, which is 1.
  EXPECT_EQ(result->excluded_missing_journal, 2u);  // e by its journal, f by its year
  using Reasons = std::vector<std::pair<std::string, std::uint64_t>>;
  // The most frequent reason comes first, and reasons with equal counts follow in text order. The
  // counts 2 + 1 + 1 + 1 + 1 add up to the six excluded papers.
  EXPECT_EQ(result->exclusion_reasons,
            (Reasons{{"No enabled ranking list met its threshold for this journal", 2},
                     {"No publication year recorded", 1},
                     {"Published 2004, before 2010", 1},
                     {"Published 2005, before 2010", 1},
                     {"The paper has no journal title, so quality lists cannot be checked", 1}}));

  auto db = open_db(folder);
  // The rule is stored in its full form, with each setting that was not given written out as null,
  // false or an empty list. The manifest records the list versions and the title matching used.
  EXPECT_EQ(query_rows(db, "SELECT id, label, rule_json, data_manifest, created_at, included_count, excluded_count "
                        "FROM screening_rules"),
            (std::vector<std::vector<std::string>>{
                {result->rule_id, "  ",
                 R"({"abdc":{"edition":"2025","minGrade":"B"},"abs":null,"scopus":null,"ft50":false,"yearFrom":2010,"yearTo":null,"documentTypes":[],"languages":[]})",
                 testing::reference_data_versions() + "; title matching: standard (& = and, leading 'The' ignored)",
                 result->created_at, "2", "6"}}));
  EXPECT_EQ(query_rows(db, "SELECT paper_id, decision, reason, qualifying_list, qualifying_grade, match_method "
                        "FROM paper_screening ORDER BY paper_id"),
            (std::vector<std::vector<std::string>>{
                {"p1", "included", "ABDC 2025 grade A* meets the minimum B", "ABDC", "A*", "ISSN"},
                {"p2", "excluded", "No enabled ranking list met its threshold for this journal", "NULL", "NULL", "None"},
                {"p3", "included", "ABDC 2025 grade A* meets the minimum B", "ABDC", "A*", "Title"},
                {"p4", "excluded", "Published 2004, before 2010", "NULL", "NULL", "None"},
                {"p5", "excluded", "The paper has no journal title, so quality lists cannot be checked", "NULL", "NULL", "None"},
                {"p6", "excluded", "Published 2005, before 2010", "NULL", "NULL", "None"},
                {"p7", "excluded", "No enabled ranking list met its threshold for this journal", "NULL", "NULL", "None"},
                {"p8", "excluded", "No publication year recorded", "NULL", "NULL", "None"},
            }));
  // All eight decisions carry the rule's id and its exact creation time, so the run takes one
  // timestamp and uses it throughout.
  EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM paper_screening WHERE rule_id = '" + result->rule_id +
                             "' AND decided_at = '" + result->created_at + "'"),
            "8");
  // The stored totals are the stored decisions.
  EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM paper_screening WHERE decision = 'included'"), "2");
  // A version 4 UUID in text form has 36 characters, with the version digit at index 14.
  EXPECT_EQ(result->rule_id.size(), 36u);
  EXPECT_EQ(result->rule_id[14], '4');
}

TEST(ScreeningRun, AtMostEightReasonsMostFrequentFirst) {
  TempDir dir;
  std::vector<PaperSpec> papers;
  // Years 2000..2009 before a window from 2010: ten reasons; 2003 and 2007
  // twice, 2001 three times.
  for (int y : {2000, 2001, 2001, 2001, 2002, 2003, 2003, 2004, 2005, 2006, 2007, 2007, 2008, 2009}) {
    papers.push_back({.title = "t", .journal = "J", .year = y});
  }
  const auto folder = write_project(dir, papers);
  auto result = run(folder, R"({"yearFrom":2010,"languages":[]})");
  ASSERT_TRUE(result.ok()) << result.error();
  // The total covers all 14 papers, although the eight reasons listed below account for only 3 + 2
  // + 2 + 5 = 12.
  EXPECT_EQ(result->excluded, 14u);
  std::vector<std::string> texts;
  for (const auto& [reason, count] : result->exclusion_reasons) texts.push_back(reason + "=" + std::to_string(count));
  // Among the reasons with one paper each, the text order decides which are kept, so 2008 and 2009
  // fall off the end.
  EXPECT_EQ(texts, (std::vector<std::string>{"Published 2001, before 2010=3", "Published 2003, before 2010=2",
                                             "Published 2007, before 2010=2", "Published 2000, before 2010=1",
                                             "Published 2002, before 2010=1", "Published 2004, before 2010=1",
                                             "Published 2005, before 2010=1", "Published 2006, before 2010=1"}));
  auto db = open_db(folder);
  // The limit applies to the returned summary; the stored decisions keep all ten reasons.
  EXPECT_EQ(query_value(db, "SELECT COUNT(DISTINCT reason) FROM paper_screening"), "10");
}

// The order of the tests shows in the reason given: document type, then language, then the
// journal. No paper here has a year, which excludes none of them because the rule sets no year
// limit.
TEST(ScreeningRun, PaperTestsComeBeforeTheJournal) {
  TempDir dir;
  const auto folder = write_project(
      dir, {
               {.title = "a", .journal = "Journal of Alpha", .document_type = "Review Article", .language = "English"},
               {.title = "b", .journal = "Journal of Alpha", .document_type = "Editorial", .language = "French"},
               {.title = "c", .journal = "Journal of Alpha", .document_type = "Article", .language = "French"},
               {.title = "d", .journal = "Journal of Alpha", .document_type = "Article"},
               {.title = "e", .document_type = "Article", .language = "english"},
           });
  // Both filters ignore case, and "article" also accepts "Review Article". The second paper fails
  // on type and language alike and reports its type, the first test it fails.
  auto result = run(folder, R"({"scopus":{"minQuartile":"Q2"},"documentTypes":["article"],"languages":["English"]})");
  ASSERT_TRUE(result.ok()) << result.error();
  auto db = open_db(folder);
  EXPECT_EQ(query_rows(db, "SELECT decision, reason, match_method FROM paper_screening ORDER BY paper_id"),
            (std::vector<std::vector<std::string>>{
                {"included", "Scopus CiteScore quartile Q1 meets the minimum Q2", "Title"},
                {"excluded", "Document type: Editorial", "None"},
                {"excluded", "Language: French", "None"},
                {"excluded", "No language recorded", "None"},
                {"excluded", "The paper has no journal title, so quality lists cannot be checked", "None"},
            }));
  // Only the last paper lacks a journal. It passes both filters first, since "english" matches
  // "English".
  EXPECT_EQ(result->excluded_missing_journal, 1u);
}

// Each case spoils one field of the middle paper of three, so there are sound papers on both sides
// of it. The message tells whether the journal fields or the other paper fields could not be read.
TEST(ScreeningRun, ADamagedRowRollsTheRunBack) {
  // The damage is a wrong type, a number outside the 32-bit range, a fraction, or text that is not
  // valid UTF-8. The value x'41' is the byte for the letter A, but it is stored as a blob and is
  // refused for its type.
  struct Case {
    const char* damage;
    const char* sentence;
  } cases[] = {
      {"UPDATE papers SET publication_year = 'abc' WHERE id = 'p2'", "A paper record is damaged."},
      {"UPDATE papers SET publication_year = 3000000000 WHERE id = 'p2'", "A paper record is damaged."},
      {"UPDATE papers SET publication_year = 2015.5 WHERE id = 'p2'", "A paper record is damaged."},
      {"UPDATE papers SET document_type = x'00ff' WHERE id = 'p2'", "A paper record is damaged."},
      {"UPDATE papers SET source_title = x'41' WHERE id = 'p2'", "A journal record is damaged."},
      {"UPDATE papers SET issn = CAST(x'ff00' AS TEXT) WHERE id = 'p2'", "A journal record is damaged."},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto folder = write_project(dir, {{.title = "a", .journal = "J", .year = 2015},
                                           {.title = "b", .journal = "J", .year = 2016},
                                           {.title = "c", .journal = "J", .year = 2017}});
    {
      auto db = open_db(folder);
      ASSERT_TRUE(db.exec(c.damage)) << c.damage;
    }
    // The rule tests nothing but the year, yet a damaged document type, title or ISSN still fails
    // the run: fields are checked even when the rule does not use them.
    auto result = run(folder, R"({"yearFrom":2000})");
    ASSERT_FALSE(result.ok()) << c.damage;
    EXPECT_EQ(result.error(), c.sentence) << c.damage;
    auto db = open_db(folder);
    // Neither table may keep a row, not even the decision of a sound paper.
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM screening_rules"), "0") << c.damage;
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM paper_screening"), "0") << c.damage;
    EXPECT_FALSE(db.in_transaction());
  }
}

TEST(ScreeningRun, PapersFarApartInStorageAreEachDecided) {
  TempDir dir;
  const auto folder = write_project(dir, {{.title = "a", .journal = "Journal of Alpha", .year = 2001},
                                         {.title = "b", .journal = "Gamma Review", .year = 2002},
                                         {.title = "c", .year = 2003}});
  {
    auto db = open_db(folder);
    // The new row ids lie beyond 32 bits and below zero. In storage order the papers are now p3,
    // p1, p2, with billions of unused ids between the last two, so the run cannot rely on ids that
    // are small, positive or close together.
    ASSERT_TRUE(db.exec("UPDATE papers SET rowid = 9000000000 WHERE id = 'p2'"));
    ASSERT_TRUE(db.exec("UPDATE papers SET rowid = -5 WHERE id = 'p3'"));
  }
  auto result = run(folder, R"({"abs":{"minGrade":"3"},"yearFrom":2002})");
  ASSERT_TRUE(result.ok()) << result.error();
  auto db = open_db(folder);
  // One paper is decided by its year, one by its journal and one by having no journal, so a mix-up
  // between rows would show. Grade 3 against a minimum of 3 also shows that the minimum itself is
  // enough.
  EXPECT_EQ(query_rows(db, "SELECT paper_id, reason FROM paper_screening ORDER BY paper_id"),
            (std::vector<std::vector<std::string>>{
                {"p1", "Published 2001, before 2002"},
                {"p2", "ABS/AJG grade 3 meets the minimum 3"},
                {"p3", "The paper has no journal title, so quality lists cannot be checked"}}));
}

// Thousands of papers cross many of the batches handed between the deciding
// and the inserting thread: every paper is stored once, with its own
// decision, in the order of the paper ids.
TEST(ScreeningRun, ManyPapersAreStoredInTheOrderOfTheirIds) {
  TempDir dir;
  std::vector<PaperSpec> papers;
  std::vector<std::vector<std::string>> expected;
  for (int i = 1; i <= 2500; ++i) {
    // Every third paper is too early, so neighbouring papers have different reasons and a decision
    // stored under the wrong id would be noticed.
    const bool early = i % 3 == 0;
    papers.push_back({.title = "t", .journal = "Unknown", .year = early ? 1990 : 2010});
    expected.push_back({"p" + std::to_string(i), early ? "Published 1990, before 2000"
                                                       : "No enabled ranking list met its threshold for this journal"});
  }
  // The ids sort as text, not by number: p1, p10, p100, p1000, p1001 and so on.
  std::sort(expected.begin(), expected.end());
  const auto folder = write_project(dir, papers);
  auto result = run(folder, R"({"ft50":true,"yearFrom":2000})");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->excluded, 2500u);
  auto db = open_db(folder);
  // Ordering by rowid reads the rows in the order they were inserted; ordering by paper_id would
  // hide a wrong order.
  EXPECT_EQ(query_rows(db, "SELECT paper_id, reason FROM paper_screening ORDER BY rowid"), expected);
}

// A decision refused partway through a run of several statements: nothing
// of the run is kept, and the connection is left as it was.
TEST(ScreeningRun, ARefusedDecisionRollsTheWholeRunBack) {
  TempDir dir;
  const auto folder = write_project(dir, std::vector<PaperSpec>(450, {.title = "t", .journal = "J", .year = 2010}));
  auto db = open_db(folder);
  // The trigger makes SQLite refuse one particular paper. In text order p400 is the 336th of the
  // 450 ids (111 each begin with 1, 2 and 3, then come p4 and p40), so 335 decisions come before
  // it.
  ASSERT_TRUE(db.exec("CREATE TRIGGER refuse BEFORE INSERT ON paper_screening WHEN NEW.paper_id = 'p400' "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  auto result = run_quality_screening(db, "run", rule_of(R"({"ft50":true})"), [] { return fixture_index(); });
  ASSERT_FALSE(result.ok());
  // The caller gets the run's own sentence, not the text raised by the trigger.
  EXPECT_EQ(result.error(), "A screening decision could not be saved.");
  // This is the connection the run used, so an unfinished rollback would show here as an open
  // transaction.
  EXPECT_FALSE(db.in_transaction());
  EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM screening_rules"), "0");
  EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM paper_screening"), "0");
  // SQLite ignores a change of this setting inside a transaction, so it can be switched back on
  // only after the rollback has ended.
  EXPECT_EQ(query_value(db, "PRAGMA foreign_keys"), "1");
}

// The run's own rows go unchecked, but the connection checks foreign keys
// again afterwards, whether the run was stored or refused.
TEST(ScreeningRun, TheConnectionChecksForeignKeysAfterARun) {
  // The loop covers both ways out of a run: one that is stored, and one refused because of a
  // damaged year.
  for (const bool damaged : {false, true}) {
    TempDir dir;
    const auto folder = write_project(dir, {{.title = "a", .journal = "J", .year = 2015}});
    auto db = open_db(folder);
    if (damaged) {
      ASSERT_TRUE(db.exec("UPDATE papers SET publication_year = 'abc' WHERE id = 'p1'"));
    }
    // The run gets the test's own connection because the foreign key setting belongs to a
    // connection; a new one would say nothing about what the run left behind.
    auto result = run_quality_screening(db, "run", rule_of(R"({"yearFrom":2000})"), [] { return fixture_index(); });
    EXPECT_EQ(result.ok(), !damaged);
    EXPECT_EQ(query_value(db, "PRAGMA foreign_keys"), "1") << damaged;
    // The row names a paper and a rule that do not exist. Its refusal shows the check at work,
    // beyond the setting read above.
    EXPECT_FALSE(db.exec("INSERT INTO paper_screening (paper_id, rule_id, decision, reason, match_method, decided_at) "
                         "VALUES ('nobody', 'none', 'included', '', 'None', '')"));
  }
}

// Levels 0 and 2 are checked here; the wording for level 1, the level of the fixture index, is
// checked with the stored rule above. The part before the title matching is the same at each
// level.
TEST(ScreeningRun, TheManifestNamesTheLevel) {
  EXPECT_EQ(screening_data_manifest(0), testing::reference_data_versions() + "; title matching: exact");
  EXPECT_EQ(screening_data_manifest(2),
            testing::reference_data_versions() + "; title matching: extended (colon subtitles ignored)");
}

}  // namespace
}  // namespace corvane::screening
