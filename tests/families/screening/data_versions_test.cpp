// The data versions that a run stores and its decisions export prints come
// from the lists the program embeds: the default build (the reference
// edition) and a build with the lists that corvane-lists makes from
// ../shared/journaldata (corvane-invoke-journaldata, tests/scripts/lists.cmake)
// each record their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "families/screening/screening_support.h"
#include "journals/datasets.h"

namespace corvane::screening {
namespace {

using testing::write_project;
using testing::open_db;
using testing::PaperSpec;
using testing::read_file;
using testing::short_digest;
using testing::TempDir;
using testing::query_value;

using Invoke = std::function<testing::Answer(const std::string& name, const std::string& args)>;

// The editions that the records of an ABDC list carry, oldest first.
std::string editions_of(std::string_view abdc_json) {
  auto abdc = parse_abdc_entries(abdc_json);
  EXPECT_TRUE(abdc.ok());
  std::set<std::string> editions;
  if (abdc) {
    for (const AbdcEntry& e : *abdc) {
      for (const auto& [edition, grade] : e.r) editions.insert(edition);
    }
  }
  std::string out;
  for (const auto& e : editions) out += (out.empty() ? "" : ", ") + e;
  return out;
}

// Screens a small project with `invoke`, exports its decisions and checks
// that the run row and the export both carry `versions`.
void expect_run_records(const Invoke& invoke, const std::string& versions) {
  TempDir dir;
  const std::string folder =
      write_project(dir, {{.title = "One", .journal = "MIS Quarterly", .year = 2020},
                         {.title = "Two", .journal = "Journal of Finance", .year = 2021}});
  auto run = invoke("apply_quality_screening", R"({"projectPath":)" + json_string(folder) +
                                                   R"(,"label":"FT50","rule":{"ft50":true}})");
  ASSERT_TRUE(run.resolved) << run.json;
  const std::string expected = versions + "; title matching: standard (& = and, leading 'The' ignored)";
  auto db = open_db(folder);
  EXPECT_EQ(query_value(db, "SELECT data_manifest FROM screening_rules"), expected);

  const std::string csv = dir / "decisions.csv";
  auto exported = invoke("export_screening_csv", R"({"projectPath":)" + json_string(folder) + R"(,"ruleId":)" +
                                                     json_string(run.value()["ruleId"].get<std::string>()) +
                                                     R"(,"decision":"all","destinationPath":)" + json_string(csv) + "}");
  ASSERT_TRUE(exported.resolved) << exported.json;
  EXPECT_NE(read_file(csv).find("\n# Data,\"" + expected + "\",,,,,,,,\n"), std::string::npos) << read_file(csv);
}

TEST(DataVersions, TheReferenceEditionSaysWhatItHolds) {
  EXPECT_EQ(editions_of(journal_data::abdc_json()), "2019, 2022, 2025");
  expect_run_records([](const std::string& name, const std::string& args) { return testing::invoke(name, args); },
                     testing::reference_data_versions());
}

#ifdef CORVANE_INVOKE_JOURNALDATA
// One command through the other program, in its batch mode.
testing::Answer invoke_journaldata(const std::string& name, const std::string& args) {
  TempDir dir;
  testing::write_file(dir / "in.txt", name + " " + args + "\n");
  const std::string command = std::string("'") + CORVANE_INVOKE_JOURNALDATA + "' --batch < '" + (dir / "in.txt") +
                              "' > '" + (dir / "out.txt") + "'";
  if (std::system(command.c_str()) == -1) return {false, "\"not started\""};
  std::string out = read_file(dir / "out.txt");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  if (out.starts_with("ok ")) return {true, out.substr(3)};
  return {false, out.starts_with("err ") ? out.substr(4) : out};
}
#endif

TEST(DataVersions, ABuildWithOtherListsSaysWhatThoseHold) {
#ifndef CORVANE_INVOKE_JOURNALDATA
  GTEST_SKIP() << "../shared/journaldata is absent";
#else
  const std::string lists = CORVANE_JOURNALDATA_LISTS;
  auto digest = [&](const char* file) { return short_digest(read_file(lists + "/" + file)); };
  // The published files give the ABDC editions, the guide's year in its
  // grade column and the FT50 year in its list column; the Scopus file has
  // no year.
  EXPECT_EQ(editions_of(read_file(lists + "/abdc.json")), "2010, 2013, 2016, 2019, 2022");
  const std::string versions = "ABDC editions 2010, 2013, 2016, 2019, 2022 (sha256 " + digest("abdc.json") +
                               "); ABS/AJG 2024 (sha256 " + digest("abs_ajg_2024.json") + "); Scopus (sha256 " +
                               digest("scopus_sources.json") + "); FT50 2026 (sha256 " + digest("ft50.json") + ")";
  EXPECT_NE(versions, testing::reference_data_versions());
  expect_run_records(invoke_journaldata, versions);
#endif
}

// A rule may name only an edition the build's ABDC list holds grades for,
// and the build says which those are, newest first, for the panel to offer.
void expect_editions(const Invoke& invoke, const std::vector<std::string>& held, const std::string& missing) {
  auto status = invoke("get_system_status", "{}");
  ASSERT_TRUE(status.resolved) << status.json;
  EXPECT_EQ(status.value()["abdcEditions"], Json(held));

  TempDir dir;
  const std::string folder = write_project(dir, {{.title = "One", .journal = "MIS Quarterly", .year = 2020}});
  auto rule = [&](const std::string& edition) {
    return R"({"projectPath":)" + json_string(folder) + R"(,"label":"ABDC","rule":{"abdc":{"edition":")" + edition +
           R"(","minGrade":"C"}}})";
  };
  auto refused = invoke("apply_quality_screening", rule(missing));
  ASSERT_FALSE(refused.resolved) << refused.json;
  EXPECT_EQ(refused.sentence(), "ABDC edition " + missing + " is not available.");
  auto db = open_db(folder);
  EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM screening_rules"), "0");
  auto run = invoke("apply_quality_screening", rule(held.front()));
  EXPECT_TRUE(run.resolved) << run.json;
}

TEST(DataVersions, RulesNameOnlyTheEditionsTheListsHold) {
  expect_editions([](const std::string& name, const std::string& args) { return testing::invoke(name, args); },
                  {"2025", "2022", "2019"}, "2016");
#ifdef CORVANE_INVOKE_JOURNALDATA
  expect_editions(invoke_journaldata, {"2022", "2019", "2016", "2013", "2010"}, "2025");
#endif
}

}  // namespace
}  // namespace corvane::screening
