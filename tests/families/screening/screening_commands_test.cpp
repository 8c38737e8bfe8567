// The screening commands through the dispatcher, on the embedded lists.
#include <gtest/gtest.h>

#include "families/screening/screening_support.h"

namespace corvane::screening {
namespace {

using testing::invoke;
using testing::write_project;
using testing::open_db;
using testing::PaperSpec;
using testing::TempDir;

// Sends hand-built JSON requests to the screening commands and compares the answers, in places
// byte for byte. A run has to be made before its decisions can be listed, since the listing is
// addressed by the rule id from the run's answer. Paths to a project that does not exist show
// which checks come before the project is opened. Some values are changed directly in the database
// between commands, to see how the listings answer to damaged rows.
std::string jtext(const std::string& s) { return json_string(s); }

// The rule goes in as raw JSON while folder and label are quoted, so a test can send an object, an
// array or a value of the wrong type.
testing::Answer screen(const std::string& folder, const char* rule, const std::string& label = "run") {
  return invoke("apply_quality_screening",
                R"({"projectPath":)" + jtext(folder) + R"(,"label":)" + jtext(label) + R"(,"rule":)" + rule + "}");
}

// The sort is pasted in raw: a caller writes "null" for no sort and must supply the quotes itself
// for a named one.
testing::Answer decisions(const std::string& folder, const std::string& rule_id, const std::string& decision,
                          const std::string& query, const std::string& sort, std::uint64_t limit,
                          std::uint64_t offset) {
  return invoke("list_screening_decisions", R"({"projectPath":)" + jtext(folder) + R"(,"ruleId":)" +
                                                jtext(rule_id) + R"(,"decision":)" + jtext(decision) +
                                                R"(,"query":)" + jtext(query) + R"(,"sort":)" + sort +
                                                R"(,"limit":)" + std::to_string(limit) + R"(,"offset":)" +
                                                std::to_string(offset) + "}");
}

// The page is kept in a local so that its rows outlive the loop, whatever kind of value the call
// returns.
std::vector<std::string> titles(const testing::Answer& a) {
  std::vector<std::string> out;
  const Json page = a.value();
  for (const auto& row : page["rows"]) out.push_back(row["title"].get<std::string>());
  return out;
}

// Under a plain FT50 rule the two Management Science papers are included and the other three
// excluded. The titles mix upper and lower case to show how sorting treats it, one holds a comma
// and quotes, and the years include a missing and a negative one. The citation count 4294967295 is
// the largest that fits 32 unsigned bits.
std::vector<PaperSpec> sample_papers() {
  return {
      {.title = "beta paper", .journal = "Management Science", .issn = "0025-1909", .year = 2019,
       .document_type = "Article", .language = "English", .authors = "Smith, J.; O'Neil, K.", .doi = "10.1/xyz",
       .citations = 12},
      {.title = "Alpha paper", .journal = "Journal of Nothing", .year = 2019, .authors = "Brown, A.", .citations = 40},
      {.title = "gamma, \"quoted\"", .year = std::nullopt},
      {.title = "delta paper", .journal = "Management Science", .issn = "0025-1909", .year = 2021,
       .citations = 4294967295},
      {.title = "Epsilon paper", .journal = "Quarterly of Things", .year = -12},
  };
}

// The project path is wrong in each case, so a sentence about the rule proves that the rule was
// checked first. The last case has a valid rule and gets as far as the project. Grades are
// compared with their letter case: "a*" is refused.
TEST(ScreeningCommands, ValidationComesBeforeTheProject) {
  for (const auto& [rule, sentence] : std::vector<std::pair<const char*, const char*>>{
           {"{}", "Set at least one criterion \u2014 a publication window, document type, language, or ranking list."},
           {R"({"abdc":["2024","A"]})", "ABDC edition 2024 is not available."},
           {R"([["2022","a*"],null,null])", "ABDC grade a* is not recognized."},
           {R"({"abs":{"minGrade":"5"}})", "ABS grade 5 is not recognized."},
           {R"([null,null,["Q0"]])", "Scopus quartile Q0 is not recognized."},
           {R"({"ft50":true})", "Open a valid Corvane project before screening."},
       }) {
    auto a = screen("/nonexistent/x.corvane", rule);
    ASSERT_FALSE(a.resolved) << rule;
    EXPECT_EQ(a.sentence(), sentence) << rule;
  }
  // A value of the wrong type is refused while the arguments are decoded, with a message naming
  // the argument and the command rather than one of the sentences above.
  auto refused = screen("/nonexistent/x.corvane", R"({"yearFrom":"2010"})");
  ASSERT_FALSE(refused.resolved);
  EXPECT_EQ(refused.sentence(),
            "invalid args `rule` for command `apply_quality_screening`: invalid type: string \"2010\", expected i32");
}

TEST(ScreeningCommands, RunListAndPageDecisions) {
  TempDir dir;
  const auto folder = write_project(dir, sample_papers());
  // A project that has never been screened answers with an empty list, not an error.
  auto empty = invoke("list_screening_rules", R"({"projectPath":)" + jtext(folder) + "}");
  ASSERT_TRUE(empty.resolved) << empty.json;
  EXPECT_EQ(empty.json, "[]");

  auto first = screen(folder, R"({"ft50":true})", "first");
  ASSERT_TRUE(first.resolved) << first.json;
  // The array form sets fields by position: three null criteria, then FT50 on, then 2000 as the
  // first year.
  auto second = screen(folder, R"([null,null,null,true,2000])", "second, with comma");
  ASSERT_TRUE(second.resolved) << second.json;
  const std::string first_id = first.value()["ruleId"];
  const std::string second_id = second.value()["ruleId"];

  // The result keeps its keys in order.
  const auto& r = second.value();
  // The papers of 2019 and 2021 in Management Science pass. Of the others, one fails the list, one
  // has no year and one has year -12, so each reason counts 1 and the expected text also fixes the
  // order of ties. The paper without a year is also the one without a journal, which gives the
  // missing-journal count of 1.
  EXPECT_EQ(second.json, R"({"ruleId":")" + second_id + R"(","label":"second, with comma","included":2,)"
                         R"("excluded":3,"excludedMissingJournal":1,"createdAt":")" +
                             r["createdAt"].get<std::string>() +
                             R"(","exclusionReasons":[["No enabled ranking list met its threshold for this journal",1],)"
                             R"(["No publication year recorded",1],)"
                             R"(["Published -12, before 2000",1]]})");

  auto runs = invoke("list_screening_rules", R"({"projectPath":)" + jtext(folder) + "}");
  ASSERT_TRUE(runs.resolved) << runs.json;
  const Json list = runs.value();
  ASSERT_EQ(list.size(), 2u);
  // The newest run comes first. The times are compared as text and must differ, so two runs made
  // in quick succession still need distinct times.
  ASSERT_GT(list[0]["createdAt"].get<std::string>(), list[1]["createdAt"].get<std::string>());
  EXPECT_EQ(list[0]["ruleId"], second_id);
  EXPECT_EQ(list[1]["ruleId"], first_id);
  // The rule is a JSON text held inside a JSON string, which is why its quotes appear escaped.
  EXPECT_TRUE(runs.json.starts_with(R"([{"ruleId":")" + second_id + R"(","label":"second, with comma","ruleJson":"{\"abdc\":null,)"))
      << runs.json;
  // The run was given five array elements, yet the stored rule names each field: what was left off
  // appears as null or as an empty list.
  EXPECT_NE(runs.json.find(R"(\"ft50\":true,\"yearFrom\":2000,\"yearTo\":null,\"documentTypes\":[],\"languages\":[]}","dataManifest":"ABDC editions )"),
            std::string::npos);
  // The text itself contains a closing parenthesis followed by a quote, which would end a plain
  // raw string early; the x delimiter prevents that.
  EXPECT_NE(runs.json.find(R"x(title matching: standard (& = and, leading 'The' ignored)","createdAt":")x"), std::string::npos);
  EXPECT_EQ(list[0]["included"], 2);
  EXPECT_EQ(list[1]["excluded"], 3);

  // One row with every key, in order.
  auto page = decisions(folder, first_id, "included", "smith", "null", 1, 0);
  ASSERT_TRUE(page.resolved) << page.json;
  EXPECT_EQ(page.json,
            R"({"total":1,"rows":[{"title":"beta paper","authors":"Smith, J.; O'Neil, K.","year":2019,)"
            R"("journal":"Management Science","issn":"0025-1909","doi":"10.1/xyz","citations":12,)"
            R"("decision":"included","reason":"The journal is on the FT50 list","qualifyingList":"FT50",)"
            R"("qualifyingGrade":"FT50","matchMethod":"Title"}]})");
  // A query of blanks filters nothing, so the total stays 3. "Year" with a capital is not a known
  // sort and leaves the papers in project order: Alpha, gamma, Epsilon, of which offset 1 skips
  // Alpha. Sorting by year would have put Epsilon before gamma.
  auto bare = decisions(folder, second_id, "excluded", " \t", "\"Year\"", 1000, 1);
  ASSERT_TRUE(bare.resolved) << bare.json;
  EXPECT_EQ(bare.json,
            R"({"total":3,"rows":[{"title":"gamma, \"quoted\"","authors":"","year":null,"journal":"","issn":"",)"
            R"("doi":"","citations":null,"decision":"excluded","reason":"No publication year recorded",)"
            R"("qualifyingList":null,"qualifyingGrade":null,"matchMethod":"None"},)"
            R"({"title":"Epsilon paper","authors":"","year":-12,"journal":"Quarterly of Things","issn":"","doi":"",)"
            R"("citations":null,"decision":"excluded","reason":"Published -12, before 2000","qualifyingList":null,)"
            R"("qualifyingGrade":null,"matchMethod":"None"}]})");
  // The largest unsigned 32-bit count must come back whole, not wrapped to a negative number.
  EXPECT_NE(decisions(folder, first_id, "all", "", "null", 5, 0).json.find(R"("citations":4294967295)"),
            std::string::npos);

  // The total counts what matches the filter and query before paging, so limit 0 or an offset past
  // the end still gives 5 with no rows. In a query, % and _ act as wildcards: "_lpha" finds "Alpha
  // paper". Sorting by title ignores case. Sorting by citations runs from high to low, with
  // missing counts last and ordered by title, while a blank journal sorts first.
  struct Case {
    const char* decision;
    const char* query;
    const char* sort;
    std::uint64_t limit, offset;
    std::uint64_t total;
    std::vector<std::string> titles;
  } cases[] = {
      {"all", "", "null", 50, 0, 5,
       {"beta paper", "Alpha paper", "gamma, \"quoted\"", "delta paper", "Epsilon paper"}},
      {"all", "", "\"title\"", 50, 0, 5,
       {"Alpha paper", "beta paper", "delta paper", "Epsilon paper", "gamma, \"quoted\""}},
      // 2021 before 2019, titles ascending within one year, no year last.
      {"all", "", "\"year\"", 50, 0, 5,
       {"delta paper", "Alpha paper", "beta paper", "Epsilon paper", "gamma, \"quoted\""}},
      {"all", "", "\"journal\"", 50, 0, 5,
       {"gamma, \"quoted\"", "Alpha paper", "beta paper", "delta paper", "Epsilon paper"}},
      {"all", "", "\"citations\"", 50, 0, 5,
       {"delta paper", "Alpha paper", "beta paper", "Epsilon paper", "gamma, \"quoted\""}},
      {"all", "", "\"Year\"", 2, 1, 5, {"Alpha paper", "gamma, \"quoted\""}},
      {"excluded", "", "null", 50, 0, 3, {"Alpha paper", "gamma, \"quoted\"", "Epsilon paper"}},
      {"included", "MANAGEMENT", "null", 50, 0, 2, {"beta paper", "delta paper"}},
      {"all", "%", "null", 0, 0, 5, {}},
      {"all", "_lpha", "null", 50, 0, 1, {"Alpha paper"}},
      {"all", "10.1/xyz", "null", 50, 0, 0, {}},  // the DOI is not searched
      {"all", "quarterly of", "null", 50, 0, 1, {"Epsilon paper"}},
      {"all", "", "null", 50, 5, 5, {}},
      {"all", "", "null", 50, 4294967295, 5, {}},
  };
  // Each case reads the first run, which used FT50 alone, so the excluded filter yields three
  // papers.
  for (const auto& c : cases) {
    auto a = decisions(folder, first_id, c.decision, c.query, c.sort, c.limit, c.offset);
    ASSERT_TRUE(a.resolved) << a.json;
    EXPECT_EQ(a.value()["total"], c.total) << c.decision << " " << c.query << " " << c.sort;
    EXPECT_EQ(titles(a), c.titles) << c.decision << " " << c.query << " " << c.sort;
  }
  // Listing an unknown run gives an empty page, unlike the export, which refuses it.
  auto none = decisions(folder, "no-such-run", "all", "", "null", 10, 0);
  ASSERT_TRUE(none.resolved);
  EXPECT_EQ(none.json, R"({"total":0,"rows":[]})");
}

// The filter must match exactly: capitals, a leading space and empty text are refused. As the
// project does not exist, that sentence also shows the filter is checked first.
TEST(ScreeningCommands, DecisionFilterIsCheckedBeforeOpening) {
  for (const char* decision : {"Included", " all", "ALL", ""}) {
    auto a = decisions("/nonexistent/x.corvane", "r", decision, "", "null", 10, 0);
    ASSERT_FALSE(a.resolved);
    EXPECT_EQ(a.sentence(), "The decision filter must be all, included or excluded.");
  }
  // With a valid filter the same request fails on the project instead.
  auto a = decisions("/nonexistent/x.corvane", "r", "all", "", "null", 10, 0);
  EXPECT_EQ(a.sentence(), "Open a valid Corvane project before screening.");
  auto runs = invoke("list_screening_rules", R"({"projectPath":"/nonexistent/x.corvane"})");
  EXPECT_EQ(runs.sentence(), "Open a valid Corvane project before screening.");
}

TEST(ScreeningCommands, PageCapAndDamagedRows) {
  TempDir dir;
  // One paper more than the largest page, so that the cap shows.
  std::vector<PaperSpec> papers(1001, PaperSpec{.title = "t", .journal = "Management Science"});
  const auto folder = write_project(dir, papers);
  auto run = screen(folder, R"({"ft50":true})");
  ASSERT_TRUE(run.resolved) << run.json;
  const std::string id = run.value()["ruleId"];
  // The limit of 5000 is cut to 1000 rows without an error, while the total still reports all
  // 1001.
  auto page = decisions(folder, id, "all", "", "null", 5000, 0);
  ASSERT_TRUE(page.resolved);
  EXPECT_EQ(page.value()["total"], 1001);
  EXPECT_EQ(page.value()["rows"].size(), 1000u);

  {
    // The block ends the life of the test's own database handle before the next command opens the
    // project.
    auto db = open_db(folder);
    // A count cannot be negative, so -1 makes the third paper unreadable. A page of five includes
    // it and fails as a whole; a page of two stops before it.
    ASSERT_TRUE(db.exec("UPDATE papers SET citation_count = -1 WHERE id = 'p3'"));
  }
  auto damaged = decisions(folder, id, "all", "", "null", 5, 0);
  EXPECT_EQ(damaged.sentence(), "A screening decision is damaged.");
  EXPECT_TRUE(decisions(folder, id, "all", "", "null", 2, 0).resolved);  // the damaged row is not on the page
  {
    auto db = open_db(folder);
    ASSERT_TRUE(db.exec("UPDATE screening_rules SET excluded_count = -1"));
  }
  // Listing the runs fails as a whole on a negative count instead of leaving the run out.
  auto runs = invoke("list_screening_rules", R"({"projectPath":)" + jtext(folder) + "}");
  EXPECT_EQ(runs.sentence(), "A screening record is damaged.");
}

}  // namespace
}  // namespace corvane::screening
