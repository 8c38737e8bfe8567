// Screening a project committed from real exports: every paper decided once,
// the totals adding up, and every reason naming the rule that decided it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "families/screening/screening_support.h"

namespace corvane::screening {
namespace {

using testing::invoke;
using testing::open_db;
using testing::query_rows;
using testing::TempDir;
using testing::query_value;

// Imports those of the listed real exports that exist into one temporary project, then screens
// that project once for each entry of a criteria table. Each run is checked from three sides: the
// command's answer, the rows it stored, and the reason patterns of the table. The commit has to
// come first, because its paper count is the total that each run is measured against. All runs
// share the one project, so the queries on decisions filter on the rule id that the run returned.
const char* const kSources[] = {"pybibx/scopus.bib",          "pybibx/wos.bib",
                                "litsearchr/scopus.csv",      "litsearchr/scopus_final.bib",
                                "litsearchr/WoS_corecollection_final_1.txt", "litstudy/scopus.csv"};

// Compared with the stored reason by equality, so the wording has to match the command's text
// exactly.
constexpr const char* kBlank = "The paper has no journal title, so quality lists cannot be checked";
// Serves twice: as the pattern for excluded papers, and as the mark by which the test recognises a
// rule that uses a ranking list.
constexpr const char* kNoList = "No enabled ranking list met its threshold for this journal";
constexpr const char* kNoCriterion = "No journal-quality criterion applied";

// One screening run and what it may say. The name becomes the run's label and is pasted between
// quotes unescaped, so it must hold no quote or backslash; the rule is pasted in as raw JSON.
struct Criterion {
  const char* name;
  const char* rule;
  // The reasons an included and an excluded paper may carry under the rule
  // (besides the blank-journal reason for an excluded paper).
  const char* included;
  // Matched against the whole reason, not a part of it. A capture group, where there is one, must
  // enclose the paper's year, because the test compares it with the stored year.
  const char* excluded;
};

// The window entry has one group for each bound: "Published 2012, before 2015" fills the first
// with 2012, and "Published 2022, after 2020" fills the second. A grade's star is escaped so that
// it stands for itself in the pattern.
const Criterion kCriteria[] = {
    {"window", R"({"yearFrom":2015,"yearTo":2020})", kNoCriterion,
     "No publication year recorded|Published (-?[0-9]+), before 2015|Published (-?[0-9]+), after 2020"},
    {"types", R"({"documentTypes":["article","Review"]})", kNoCriterion,
     "No document type recorded|Document type: .*"},
    {"languages", R"({"languages":["english"]})", kNoCriterion, "No language recorded|Language: .*"},
    {"abs", R"({"abs":{"minGrade":"3"}})", "ABS/AJG grade (3|4|4\\*) meets the minimum 3", kNoList},
    {"scopus", R"({"scopus":{"minQuartile":"Q1"}})", "Scopus CiteScore quartile Q1 meets the minimum Q1", kNoList},
    {"ft50", R"({"ft50":true})", "The journal is on the FT50 list", kNoList},
    {"abdc", R"({"abdc":{"edition":"2025","minGrade":"B"}})", "ABDC 2025 grade (A\\*|A|B) meets the minimum B",
     kNoList},
};

TEST(ScreeningRealData, EveryPaperDecidedOnceByItsRule) {
  if (!testing::realdata_present()) GTEST_SKIP() << "the real exports folder is absent";
  Json sources = Json::array();
  for (const char* relative : kSources) {
    if (std::filesystem::exists(testing::realdata(relative))) sources.push_back(testing::realdata(relative));
  }
  // With no sources there is nothing to commit, so the test is skipped rather than failed.
  if (sources.empty()) GTEST_SKIP() << "none of the chosen real exports is present";
  TempDir dir;
  const std::string project = dir / "real.corvane";
  auto commit = invoke("commit_import_many", Json{{"sourcePaths", sources}, {"projectPath", project}}.dump());
  ASSERT_TRUE(commit.resolved) << commit.json;

  auto db = open_db(project);
  const std::uint64_t papers = std::stoull(query_value(db, "SELECT COUNT(*) FROM papers"));
  // Keeps the checks below from passing on a nearly empty import.
  ASSERT_GT(papers, 1000u);

  for (const auto& c : kCriteria) {
    SCOPED_TRACE(c.name);
    auto answer = invoke("apply_quality_screening",
                         R"({"projectPath":)" + json_string(project) + R"(,"label":")" + c.name + R"(","rule":)" +
                             c.rule + "}");
    ASSERT_TRUE(answer.resolved) << answer.json;
    const Json result = answer.value();
    const std::string id = result["ruleId"];
    const std::uint64_t included = result["included"], excluded = result["excluded"];
    EXPECT_EQ(included + excluded, papers);
    std::cout << "[ screening ] " << c.name << ": " << included << " included, " << excluded << " excluded, "
              << result["excludedMissingJournal"] << " without a journal\n";

    // One decision per paper, none without a paper, stored totals as answered.
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM papers p WHERE NOT EXISTS (SELECT 1 FROM paper_screening s "
                           "WHERE s.paper_id = p.id AND s.rule_id = '" + id + "')"),
              "0");
    // The query above shows that each paper has at least one decision. With as many decisions as
    // papers, none can have a second one and none can belong to an unknown paper.
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM paper_screening WHERE rule_id = '" + id + "'"),
              std::to_string(papers));
    EXPECT_EQ(query_rows(db, "SELECT included_count, excluded_count FROM screening_rules WHERE id = '" + id + "'"),
              (std::vector<std::vector<std::string>>{{std::to_string(included), std::to_string(excluded)}}));
    // The whole run carries a single time: each stored decision repeats the one given in the
    // answer.
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM paper_screening WHERE rule_id = '" + id +
                               "' AND decided_at != '" + result["createdAt"].get<std::string>() + "'"),
              "0");

    // The reasons of the answer are the most frequent stored ones.
    std::map<std::string, std::uint64_t> stored;
    for (const auto& row : query_rows(db, "SELECT reason, COUNT(*) FROM paper_screening WHERE rule_id = '" + id +
                                           "' AND decision = 'excluded' GROUP BY reason")) {
      stored[row[0]] = std::stoull(row[1]);
    }
    std::uint64_t listed = 0;
    for (const auto& pair : result["exclusionReasons"]) {
      // A reason that was never stored is looked up as 0, so a positive count in the answer then
      // fails.
      EXPECT_EQ(stored[pair[0].get<std::string>()], pair[1].get<std::uint64_t>());
      listed += pair[1].get<std::uint64_t>();
    }
    // The answer lists at most eight reasons, and fewer when fewer were stored.
    EXPECT_EQ(result["exclusionReasons"].size(), std::min<std::size_t>(stored.size(), 8));
    // The listed counts add up to the excluded total only when no reason was cut off. With ten
    // stored reasons, the two left out would be missing from the sum.
    if (stored.size() <= 8) { EXPECT_EQ(listed, excluded); }

    const std::regex in_reason(c.included), out_reason(c.excluded);
    std::map<std::pair<std::string, std::string>, std::string> by_journal;
    std::uint64_t blank = 0;
    // COALESCE turns a missing value into empty text, so the checks below can compare plain
    // strings. They address the columns by position: 4 is the journal title, 5 the ISSN and 6 the
    // year.
    for (const auto& row : query_rows(db,
                                   "SELECT s.decision, s.reason, COALESCE(s.qualifying_list, ''), s.match_method, "
                                   "COALESCE(p.source_title, ''), COALESCE(p.issn, ''), "
                                   "COALESCE(p.publication_year, ''), COALESCE(p.document_type, ''), "
                                   "COALESCE(p.language, '') FROM paper_screening s JOIN papers p ON p.id = "
                                   "s.paper_id WHERE s.rule_id = '" + id + "'")) {
      const std::string& decision = row[0];
      const std::string& reason = row[1];
      // A title made up of spaces, tabs or line ends counts as blank, the same as an empty one.
      const bool blank_journal = row[4].find_first_not_of(" \t\r\n") == std::string::npos;
      if (decision == "included") {
        EXPECT_TRUE(std::regex_match(reason, in_reason)) << reason;
        // This holds for the window, type and language rules too: a paper without a journal is not
        // included even when no ranking list is asked for.
        EXPECT_FALSE(blank_journal);
      } else {
        ASSERT_EQ(decision, "excluded");
        std::smatch m;
        if (reason == kBlank) {
          EXPECT_TRUE(blank_journal);
        } else {
          EXPECT_TRUE(std::regex_match(reason, m, out_reason)) << reason;
          // A window reason carries the paper's own year.
          if (m.size() > 1 && m[1].matched) { EXPECT_EQ(m[1].str(), row[6]); }
          if (m.size() > 2 && m[2].matched) { EXPECT_EQ(m[2].str(), row[6]); }
          if (reason == "No publication year recorded") { EXPECT_EQ(row[6], ""); }
        }
        // Counted whatever the reason says. A paper lacking both year and journal may be excluded
        // for its year and still belongs to the missing-journal total.
        if (blank_journal) ++blank;
        // The prefix is 15 characters long, so the rest is the paper's type. A type containing
        // "article" would have met the rule, which accepts a listed type anywhere inside the
        // paper's.
        if (reason.starts_with("Document type: ")) {
          EXPECT_EQ(reason.substr(15).find("article"), std::string::npos);
        }
      }
      // Journal decisions are made once per (title, ISSN) pair.
      if (std::string(c.excluded) == kNoList) {
        // The first paper of a pair records its reason; emplace leaves that entry alone for later
        // papers, which must then carry the same reason.
        auto [it, fresh] = by_journal.emplace(std::pair{row[4], row[5]}, reason);
        if (!fresh) { EXPECT_EQ(it->second, reason) << row[4]; }
      }
      // A decision names a match method exactly when it names a qualifying list. Papers included
      // without any journal criterion therefore have neither.
      EXPECT_EQ(row[3] == "None", row[2].empty()) << reason;
    }
    EXPECT_EQ(blank, result["excludedMissingJournal"].get<std::uint64_t>());
  }
}

}  // namespace
}  // namespace corvane::screening
