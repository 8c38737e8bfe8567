// Journal decisions against small lists, and whole runs stored in a project.
#include <gtest/gtest.h>

#include <map>

#include "families/screening/journal_decision.h"
#include "families/screening/screening_run.h"
#include "journals/journal_index.h"
#include "journals/title_level.h"
#include "screening/screening_support.h"

namespace corvane {
namespace {

using testing::make_project;
using testing::open_db;
using testing::PaperSpec;
using testing::rows_of;
using testing::TempDir;
using testing::value_of;

// Alpha is on every list. Beta's ISSN leads to a C record although its
// title leads to an A* record; Delta has no 2025 grade; Epsilon's grade is
// no grade of the scale.
constexpr const char* kAbdc =
    R"([{"t":"Journal of Alpha","issn":"1111-1111","issn2":"","r":{"2025":"A*","2022":"A"}},)"
    R"({"t":"Beta Letters","issn":"2222-2222","r":{"2025":"C"}},)"
    R"({"t":"Gamma Review","issn":"","r":{"2025":"A*"}},)"
    R"({"t":"Delta Studies","issn":"3333-3333","r":{"2019":"A"}},)"
    R"({"t":"Epsilon","issn":"","r":{"2025":"a*"}}])";
// The ISSN fields decide which path a case takes. Beta's 2222-2222 stands only in eissn, so
// finding it shows that this field is searched too. Gamma and Delta have no ISSN here, so they can
// only be reached by title: Delta's 3333-3333 matches nothing in this list and its title then
// gives 4*.
constexpr const char* kAbs =
    R"([{"t":"Journal of Alpha","r":"4","issn":"1111-1111","eissn":""},)"
    R"({"t":"Beta Letters","r":"1","issn":"","eissn":"2222-2222"},)"
    R"({"t":"Gamma Review","r":"3","issn":"","eissn":""},)"
    R"({"t":"Delta Studies","r":"4*","issn":"","eissn":""}])";
// The order of the two iota rows matters: Q3 comes first and Q1 second, and the cases expect Q3 to
// count. Eta has no quartile, and Theta's Q5 lies outside Q1 to Q4, so neither can qualify through
// this list whatever the minimum.
constexpr const char* kScopus =
    R"([{"normalizedTitle":"journal of alpha","ambiguousTitle":false,"title":"Journal of Alpha","citeScore":9.0,"citeScoreQuartile":"Q1"},)"
    R"({"normalizedTitle":"eta quarterly","ambiguousTitle":false,"title":"Eta Quarterly","citeScore":1.0},)"
    R"({"normalizedTitle":"theta","ambiguousTitle":false,"title":"Theta","citeScore":1.0,"citeScoreQuartile":"Q5"},)"
    R"({"normalizedTitle":"iota","ambiguousTitle":false,"title":"Iota","citeScore":1.0,"citeScoreQuartile":"Q3"},)"
    R"({"normalizedTitle":"iota","ambiguousTitle":false,"title":"IOTA","citeScore":1.0,"citeScoreQuartile":"Q1"}])";
// Eta and Theta are repeated here so that a rule with both Scopus and FT50 on has something to
// fall through to. Alpha is left out on purpose of the cases: an FT50-only rule must refuse it
// although the other lists hold it.
constexpr const char* kFt50 = R"(["Eta Quarterly","Theta","Management Science"])";
constexpr const char* kMap = R"({})";

std::shared_ptr<const JournalIndex> fixture_index(std::uint8_t level = 1) {
  // Static, so the lists are constructed once, on the first call, and indexes of any level are
  // built from the same object. The five texts are passed by position and share one type, so
  // swapping two of them would still compile.
  static JournalLists lists(JournalLists::Texts{kFt50, kScopus, kAbs, kAbdc, kMap});
  return build_journal_index(lists, level);
}

// A refused rule is recorded as a failure together with its JSON, and a default rule is returned,
// so a table of cases runs on instead of stopping at the first bad entry.
QualityRule rule_of(const char* json) {
  auto rule = read_quality_rule_value(Json::parse(json));
  EXPECT_TRUE(rule.ok()) << json;
  return rule ? *rule : QualityRule{};
}

JournalDecision decide(const QualityRule& rule, std::string_view title, std::string_view issn,
                       std::uint8_t level = 1) {
  // This pointer has to stay in scope until decide_journal returns, because the callback below
  // hands out a reference to the index it owns.
  const auto index = fixture_index(level);
  // The index goes in as a callback, not as a value. The written return type is needed: without it
  // the lambda would deduce a plain JournalIndex and return a copy.
  return decide_journal(rule, title, issn, [&]() -> const JournalIndex& { return *index; });
}

// Flattens a decision into one line, so that a case can state all five fields at once and a
// mismatch prints them together. An absent list or grade shows as "-", as in "out|...|-|-|None".
std::string describe(const JournalDecision& d) {
  return std::string(d.included ? "in" : "out") + "|" + d.reason + "|" + d.qualifying_list.value_or("-") + "|" +
         d.qualifying_grade.value_or("-") + "|" + d.match_method;
}

// The cases fix the order ABDC, ABS, Scopus, FT50: the first enabled list that meets its minimum
// supplies the reason, grade and match method, and later ones are not reported. As an example,
// "THE THETA" matches "Theta" once case and the leading article are ignored; its Scopus quartile
// Q5 is no grade of the scale, so the decision comes from FT50.
TEST(JournalDecisions, ListsInOrderWithTheirLookups) {
  const char* kNone = "out|No enabled ranking list met its threshold for this journal|-|-|None";
  struct Case {
    const char* rule;
    const char* title;
    const char* issn;
    std::string expected;
  } cases[] = {
      {R"({"abdc":{"edition":"2025","minGrade":"A"}})", "Anything", "1111-1111",
       "in|ABDC 2025 grade A* meets the minimum A|ABDC|A*|ISSN"},
      {R"({"abdc":{"edition":"2022","minGrade":"A"}})", "The Journal of Alpha", "",
       "in|ABDC 2022 grade A meets the minimum A|ABDC|A|Title"},
      {R"({"abdc":{"edition":"2022","minGrade":"A*"}})", "Journal of Alpha", "", kNone},
      // The ISSN's record is below the minimum: the title's record is not tried.
      {R"({"abdc":{"edition":"2025","minGrade":"B"}})", "Gamma Review", "2222 2222", kNone},
      {R"({"abdc":{"edition":"2025","minGrade":"B"}})", "Gamma Review", "", "in|ABDC 2025 grade A* meets the minimum B|ABDC|A*|Title"},
      // ... and ABS/AJG is tried next, by the same ISSN.
      {R"({"abdc":{"edition":"2025","minGrade":"B"},"abs":{"minGrade":"1"}})", "Gamma Review", "22222222",
       "in|ABS/AJG grade 1 meets the minimum 1|ABS|1|ISSN"},
      // A record without a grade for the edition does not qualify.
      {R"({"abdc":{"edition":"2025","minGrade":"C"},"abs":{"minGrade":"4"}})", "Delta Studies", "3333-3333",
       "in|ABS/AJG grade 4* meets the minimum 4|ABS|4*|Title"},
      {R"({"abdc":{"edition":"2025","minGrade":"C"}})", "Epsilon", "", kNone},
      // Both lists qualify: ABDC decides.
      {R"({"abdc":{"edition":"2025","minGrade":"C"},"abs":{"minGrade":"1"},"ft50":true})", "Journal of Alpha",
       "", "in|ABDC 2025 grade A* meets the minimum C|ABDC|A*|Title"},
      {R"({"abs":{"minGrade":"3"}})", "Gamma  Review", "", "in|ABS/AJG grade 3 meets the minimum 3|ABS|3|Title"},
      {R"({"abs":{"minGrade":"4"}})", "Gamma Review", "", kNone},
      {R"({"scopus":{"minQuartile":"Q1"}})", "Journal of Alpha", "x",
       "in|Scopus CiteScore quartile Q1 meets the minimum Q1|Scopus|Q1|Title"},
      // Only the first source of a title counts.
      {R"({"scopus":{"minQuartile":"Q2"}})", "Iota", "", kNone},
      {R"({"scopus":{"minQuartile":"Q4"}})", "iota", "", "in|Scopus CiteScore quartile Q3 meets the minimum Q4|Scopus|Q3|Title"},
      // No quartile, or one outside the scale: FT50 decides.
      {R"({"scopus":{"minQuartile":"Q4"},"ft50":true})", "Eta Quarterly", "",
       "in|The journal is on the FT50 list|FT50|FT50|Title"},
      {R"({"scopus":{"minQuartile":"Q4"},"ft50":true})", "THE THETA", "",
       "in|The journal is on the FT50 list|FT50|FT50|Title"},
      {R"({"scopus":{"minQuartile":"Q4"}})", "Theta", "", kNone},
      {R"({"ft50":true})", "Journal of Alpha", "", kNone},
      {R"({"ft50":true})", "Management Science: A Journal", "", kNone},
      {R"({"yearFrom":2000})", "Unknown Journal", "", "in|No journal-quality criterion applied|-|-|None"},
      {R"({"yearFrom":2000})", " \t", "1111-1111",
       "out|The paper has no journal title, so quality lists cannot be checked|-|-|None"},
      {R"({"abdc":{"edition":"2025","minGrade":"C"}})", "", "1111-1111",
       "out|The paper has no journal title, so quality lists cannot be checked|-|-|None"},
  };
  for (const auto& c : cases) {
    // The cases share one assertion, so the rule and title are printed to tell which one failed.
    EXPECT_EQ(describe(decide(rule_of(c.rule), c.title, c.issn)), c.expected) << c.rule << " " << c.title;
  }
  // At the extended level the part before the colon is tried as well.
  EXPECT_EQ(describe(decide(rule_of(R"({"ft50":true})"), "Management Science: A Journal", "", 2)),
            "in|The journal is on the FT50 list|FT50|FT50|Title");
  // Level 0 compares titles exactly, so the leading "The" keeps this one from matching "Theta". At
  // the default level 1 the same words did match in the table above.
  EXPECT_EQ(describe(decide(rule_of(R"({"ft50":true})"), "The Theta", "", 0)), kNone);
}

// Runs a screening with the fixture lists on a connection of its own, which is gone when the
// function returns. The tests then read through a new connection, so what they see is what the run
// committed, not its pending changes.
Result<ScreeningRunResult> run(const std::string& folder, const char* rule_json, const std::string& label = "run") {
  auto db = open_db(folder);
  return run_quality_screening(db, label, rule_of(rule_json), [] { return fixture_index(); });
}

// A run over no papers is a success and not an error: it still stores its rule, with both counts
// at zero.
TEST(ScreeningRun, AProjectWithoutPapers) {
  TempDir dir;
  const auto folder = make_project(dir, {});
  auto result = run(folder, R"({"ft50":true})");
  ASSERT_TRUE(result.ok()) << result.error();
  std::string json;
  JsonWriter w(json);
  write_screening_run_result(w, *result);
  // The whole text is compared, so key names, key order and the empty array for no reasons are all
  // fixed. Only the id and the time differ between runs, and they are spliced in from the result.
  EXPECT_EQ(json, R"({"ruleId":")" + result->rule_id + R"(","label":"run","included":0,"excluded":0,)"
                  R"("excludedMissingJournal":0,"createdAt":")" + result->created_at + R"(","exclusionReasons":[]})");
  auto db = open_db(folder);
  EXPECT_EQ(rows_of(db, "SELECT included_count, excluded_count FROM screening_rules"),
            (std::vector<std::vector<std::string>>{{"0", "0"}}));
}

// Papers get their ids by position, so a is p1 and h is p8. The pair p2 and p3 shows the ISSN rule
// at work in a full run: both are Gamma Review, but p2's ISSN leads to Beta's grade C, below the
// minimum B, while p3 has no ISSN and is included by its title's A*.
TEST(ScreeningRun, StoresTheRuleAndOneDecisionPerPaper) {
  TempDir dir;
  const auto folder = make_project(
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
  // The key "x" belongs to no criterion; it is accepted here and does not appear in the stored
  // rule below. The blank label checks that a label is kept as given, neither trimmed nor
  // replaced.
  auto result = run(folder, R"({"abdc":{"edition":"2025","minGrade":"B"},"yearFrom":2010,"x":1})", "  ");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->label, "  ");
  // The two included papers are p1, by ISSN, and p3, by title.
  EXPECT_EQ(result->included, 2u);
  EXPECT_EQ(result->excluded, 6u);
  EXPECT_EQ(result->excluded_missing_journal, 2u);  // e by its journal, f by its year
  using Reasons = std::vector<std::pair<std::string, std::uint64_t>>;
  // Reasons are sorted by count, highest first, and equal counts by text, which fixes the order of
  // the four single ones. The counts 2+1+1+1+1 add up to the six excluded papers. Since a paper
  // has one reason, p6 appears under its year although it also lacks a journal.
  EXPECT_EQ(result->exclusion_reasons,
            (Reasons{{"No enabled ranking list met its threshold for this journal", 2},
                     {"No publication year recorded", 1},
                     {"Published 2004, before 2010", 1},
                     {"Published 2005, before 2010", 1},
                     {"The paper has no journal title, so quality lists cannot be checked", 1}}));

  auto db = open_db(folder);
  // The rule is stored in full form, not as it was typed: criteria that were not given are written
  // out as null, false or an empty list. A new criterion would therefore change this text even for
  // rules that do not use it.
  EXPECT_EQ(rows_of(db, "SELECT id, label, rule_json, data_manifest, created_at, included_count, excluded_count "
                        "FROM screening_rules"),
            (std::vector<std::vector<std::string>>{
                {result->rule_id, "  ",
                 R"({"abdc":{"edition":"2025","minGrade":"B"},"abs":null,"scopus":null,"ft50":false,"yearFrom":2010,"yearTo":null,"documentTypes":[],"languages":[]})",
                 testing::reference_data_versions() + "; title matching: standard (& = and, leading 'The' ignored)",
                 result->created_at, "2", "6"}}));
  // The ids are sorted as text, which matches the insertion order only while there are fewer than
  // ten papers: "p10" would come before "p2".
  EXPECT_EQ(rows_of(db, "SELECT paper_id, decision, reason, qualifying_list, qualifying_grade, match_method "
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
  // Every decision carries the rule's id and the rule's own creation time, so a run has a single
  // timestamp however long it takes.
  EXPECT_EQ(value_of(db, "SELECT COUNT(*) FROM paper_screening WHERE rule_id = '" + result->rule_id +
                             "' AND decided_at = '" + result->created_at + "'"),
            "8");
  // The stored totals are the stored decisions.
  EXPECT_EQ(value_of(db, "SELECT COUNT(*) FROM paper_screening WHERE decision = 'included'"), "2");
  // The id has the length of a UUID in text form with hyphens. Index 14 is the first character of
  // the third group, where the version digit stands; 4 marks a random UUID.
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
  const auto folder = make_project(dir, papers);
  // An empty language list means no language test. These papers have no language recorded, so a
  // list that counted as a filter could have brought in another reason.
  auto result = run(folder, R"({"yearFrom":2010,"languages":[]})");
  ASSERT_TRUE(result.ok()) << result.error();
  // Three papers for 2001, two each for 2003 and 2007, and one for each of the other seven years
  // make 14.
  EXPECT_EQ(result->excluded, 14u);
  std::vector<std::string> texts;
  for (const auto& [reason, count] : result->exclusion_reasons) texts.push_back(reason + "=" + std::to_string(count));
  // The ties at one are ordered by text, which for these sentences is by year, so 2008 and 2009
  // are the two that drop out. The eight lines cover 12 of the 14 exclusions, so their sum must
  // not be taken for the total.
  EXPECT_EQ(texts, (std::vector<std::string>{"Published 2001, before 2010=3", "Published 2003, before 2010=2",
                                             "Published 2007, before 2010=2", "Published 2000, before 2010=1",
                                             "Published 2002, before 2010=1", "Published 2004, before 2010=1",
                                             "Published 2005, before 2010=1", "Published 2006, before 2010=1"}));
  auto db = open_db(folder);
  // The limit of eight applies to the returned summary only; the stored decisions keep all ten
  // reasons.
  EXPECT_EQ(value_of(db, "SELECT COUNT(DISTINCT reason) FROM paper_screening"), "10");
}

// A paper is tested by document type, then language, then journal, and the first failure gives the
// reason. Paper b fails on both type and language and reports the type; d and e show that a
// missing value fails just as a wrong one does, each with a sentence of its own.
TEST(ScreeningRun, PaperTestsComeBeforeTheJournal) {
  TempDir dir;
  const auto folder = make_project(
      dir, {
               {.title = "a", .journal = "Journal of Alpha", .document_type = "Review Article", .language = "English"},
               {.title = "b", .journal = "Journal of Alpha", .document_type = "Editorial", .language = "French"},
               {.title = "c", .journal = "Journal of Alpha", .document_type = "Article", .language = "French"},
               {.title = "d", .journal = "Journal of Alpha", .document_type = "Article"},
               {.title = "e", .document_type = "Article", .language = "english"},
           });
  // The letter case differs from the papers' on purpose: "article" admits both "Article" and
  // "Review Article", and "English" admits "english". That is why e gets as far as the journal
  // test.
  auto result = run(folder, R"({"scopus":{"minQuartile":"Q2"},"documentTypes":["article"],"languages":["English"]})");
  ASSERT_TRUE(result.ok()) << result.error();
  auto db = open_db(folder);
  EXPECT_EQ(rows_of(db, "SELECT decision, reason, match_method FROM paper_screening ORDER BY paper_id"),
            (std::vector<std::vector<std::string>>{
                {"included", "Scopus CiteScore quartile Q1 meets the minimum Q2", "Title"},
                {"excluded", "Document type: Editorial", "None"},
                {"excluded", "Language: French", "None"},
                {"excluded", "No language recorded", "None"},
                {"excluded", "The paper has no journal title, so quality lists cannot be checked", "None"},
            }));
  // Only e has no journal. The papers refused for type or language do have one and are not counted
  // here.
  EXPECT_EQ(result->excluded_missing_journal, 1u);
}

TEST(ScreeningRun, ADamagedRowRollsTheRunBack) {
  // Each statement breaks one stored value of the middle paper, p2. The years are a text, a number
  // above the 32-bit limit of 2147483647, and a fraction. The blob x'41' would be a valid letter,
  // but its storage type is wrong; the cast value has the text type, but its byte FF cannot occur
  // in UTF-8. Year and document type lead to the paper sentence, journal title and ISSN to the
  // journal one.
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
    const auto folder = make_project(dir, {{.title = "a", .journal = "J", .year = 2015},
                                           {.title = "b", .journal = "J", .year = 2016},
                                           {.title = "c", .journal = "J", .year = 2017}});
    {
      // This connection lives only inside the block, so it is gone before the run opens its own.
      auto db = open_db(folder);
      ASSERT_TRUE(db.exec(c.damage)) << c.damage;
    }
    auto result = run(folder, R"({"yearFrom":2000})");
    ASSERT_FALSE(result.ok()) << c.damage;
    EXPECT_EQ(result.error(), c.sentence) << c.damage;
    auto db = open_db(folder);
    // The rule row must be gone as well as the decisions; a rule left without its decisions would
    // look like a finished run.
    EXPECT_EQ(value_of(db, "SELECT COUNT(*) FROM screening_rules"), "0") << c.damage;
    EXPECT_EQ(value_of(db, "SELECT COUNT(*) FROM paper_screening"), "0") << c.damage;
    EXPECT_FALSE(db.in_transaction());
  }
}

// Papers are found by their stored rows, whatever the gaps between row numbers. One number is
// above the 32-bit range and one is below zero, so a run that counted up from 1, or kept its
// position in a 32-bit integer, would miss a paper or stop early.
TEST(ScreeningRun, PapersFarApartInStorageAreEachDecided) {
  TempDir dir;
  const auto folder = make_project(dir, {{.title = "a", .journal = "Journal of Alpha", .year = 2001},
                                         {.title = "b", .journal = "Gamma Review", .year = 2002},
                                         {.title = "c", .year = 2003}});
  {
    auto db = open_db(folder);
    // The text id stays the same while SQLite's own row number moves, which changes where the
    // paper lies in the table but not what refers to it.
    ASSERT_TRUE(db.exec("UPDATE papers SET rowid = 9000000000 WHERE id = 'p2'"));
    ASSERT_TRUE(db.exec("UPDATE papers SET rowid = -5 WHERE id = 'p3'"));
  }
  // The papers end in three different ways, so each row below proves that its paper was really
  // read: p1 fails on its year, p2 passes by its title's ABS grade 3, and p3 passes on its year
  // but has no journal.
  auto result = run(folder, R"({"abs":{"minGrade":"3"},"yearFrom":2002})");
  ASSERT_TRUE(result.ok()) << result.error();
  auto db = open_db(folder);
  EXPECT_EQ(rows_of(db, "SELECT paper_id, reason FROM paper_screening ORDER BY paper_id"),
            (std::vector<std::vector<std::string>>{
                {"p1", "Published 2001, before 2002"},
                {"p2", "ABS/AJG grade 3 meets the minimum 3"},
                {"p3", "The paper has no journal title, so quality lists cannot be checked"}}));
}

TEST(ScreeningRun, TheManifestNamesTheLevel) {
  // Levels 0 and 2 are checked here; the wording for level 1 is part of the stored rule compared
  // in the full run above. The part before the semicolon is the same for each level.
  EXPECT_EQ(screening_data_manifest(0), testing::reference_data_versions() + "; title matching: exact");
  EXPECT_EQ(screening_data_manifest(2),
            testing::reference_data_versions() + "; title matching: extended (colon subtitles ignored)");
}

}  // namespace
}  // namespace corvane
