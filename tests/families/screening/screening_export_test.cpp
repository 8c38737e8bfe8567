// The decisions export: its leading records, its rows and its refusals.
#include <gtest/gtest.h>

#include <filesystem>

#include "families/screening/screening_support.h"

namespace corvane::screening {
namespace {

using testing::invoke;
using testing::write_project;
using testing::open_db;
using testing::PaperSpec;
using testing::read_file;
using testing::TempDir;

// Screens small projects, exports the decisions to CSV and compares the files with the full
// expected text. A run must exist first, because its rule id selects the decisions and its time
// appears in the file's leading records. The refusal tests also look at what is on disk
// afterwards: an existing file has to keep its content, and a failed export may leave neither the
// file nor its ".creating" companion.
std::string jtext(const std::string& s) { return json_string(s); }

testing::Answer export_csv(const std::string& folder, const std::string& rule_id, const std::string& decision,
                           const std::string& destination) {
  return invoke("export_screening_csv", R"({"projectPath":)" + jtext(folder) + R"(,"ruleId":)" + jtext(rule_id) +
                                            R"(,"decision":)" + jtext(decision) + R"(,"destinationPath":)" +
                                            jtext(destination) + "}");
}

// What a test needs after a run: the first two members address it in an export, and the time is
// needed to build the expected header.
struct Screened {
  std::string folder;
  std::string rule_id;
  std::string created_at;
};

// Projects that share a directory need different names, which is what the last parameter is for.
Screened screened_project(const TempDir& dir, const std::vector<PaperSpec>& papers, const char* rule,
                          const char* label, const std::string& name = "review.corvane") {
  Screened s{write_project(dir, papers, name), "", ""};
  auto run = invoke("apply_quality_screening", R"({"projectPath":)" + jtext(s.folder) + R"(,"label":)" +
                                                   jtext(label) + R"(,"rule":)" + rule + "}");
  // ASSERT_TRUE returns without a value and so cannot be used in a function that returns one.
  // After a failed run the id and time stay empty and the failure is still recorded.
  EXPECT_TRUE(run.resolved) << run.json;
  if (run.resolved) {
    s.rule_id = run.value()["ruleId"];
    s.created_at = run.value()["createdAt"];
  }
  return s;
}

// Built from the current reference data versions, so the expected header follows the lists when
// they are updated.
const std::string kManifest =
    testing::reference_data_versions() + "; title matching: standard (& = and, leading 'The' ignored)";

// Chosen for the CSV quoting and the year limits: a title with a comma and quotes, authors split
// by a line break, a five-digit year and a negative one.
std::vector<PaperSpec> papers() {
  return {
      {.title = "One", .journal = "Management Science", .issn = "0025-1909", .year = 2019,
       .authors = "Smith, J.", .doi = "10.1/a"},
      {.title = "Two, \"quoted\"", .journal = "Unknown", .year = 1999, .authors = "Lee\nKim"},
      {.title = "Three", .year = 20201},
      {.title = "Four", .journal = "Management Science", .year = -7},
  };
}

TEST(ScreeningExport, WritesTheRunAndItsDecisionsInPaperOrder) {
  TempDir dir;
  auto s = screened_project(dir, papers(), R"({"ft50":true,"yearTo":2025})", "FT50, recent");
  // Each record has ten fields, so the leading ones are padded with commas: the first line has one
  // text and nine commas. The label is quoted for its comma, and the quotes inside the rule's JSON
  // are doubled.
  const std::string header =
      "# Corvane Studio screening export,,,,,,,,,\n"
      "# Rule,\"FT50, recent\",,,,,,,,\n"
      "# Definition,\"{\"\"abdc\"\":null,\"\"abs\"\":null,\"\"scopus\"\":null,\"\"ft50\"\":true,\"\"yearFrom\"\":null,"
      "\"\"yearTo\"\":2025,\"\"documentTypes\"\":[],\"\"languages\"\":[]}\",,,,,,,,\n"
      "# Data,\"" + kManifest + "\",,,,,,,,\n"
      "# Run at," + s.created_at + ",,,,,,,,\n"
      "Decision,Title,Authors,Year,Source title,ISSN,DOI,Qualifying list,Qualifying grade,Reason\n";

  const std::string all = dir / "all.csv";
  auto a = export_csv(s.folder, s.rule_id, "all", all);
  ASSERT_TRUE(a.resolved) << a.json;
  // The answer is the bare number of decisions written; the six leading records are not counted.
  EXPECT_EQ(a.json, "4");
  // Year 20201 is compared as a number and lies after 2025, while -7 passes because no first year
  // is set. The line break in the authors stays inside its quotes, and missing values become empty
  // fields.
  EXPECT_EQ(read_file(all),
            header +
                "included,One,\"Smith, J.\",2019,Management Science,0025-1909,10.1/a,FT50,FT50,The journal is on the "
                "FT50 list\n"
                "excluded,\"Two, \"\"quoted\"\"\",\"Lee\nKim\",1999,Unknown,,,,,No enabled ranking list met its "
                "threshold for this journal\n"
                "excluded,Three,,20201,,,,,,\"Published 20201, after 2025\"\n"
                "included,Four,,-7,Management Science,,,FT50,FT50,The journal is on the FT50 list\n");
  // The export uses this second name while it works; after success just the final file may remain.
  EXPECT_FALSE(std::filesystem::exists(dir / "all.csv.creating"));

  // The destination is used as given, with no extension added.
  const std::string included = dir / "included";
  auto i = export_csv(s.folder, s.rule_id, "included", included);
  ASSERT_TRUE(i.resolved) << i.json;
  EXPECT_EQ(i.json, "2");
  EXPECT_EQ(read_file(included),
            header +
                "included,One,\"Smith, J.\",2019,Management Science,0025-1909,10.1/a,FT50,FT50,The journal is on the "
                "FT50 list\n"
                "included,Four,,-7,Management Science,,,FT50,FT50,The journal is on the FT50 list\n");

  // A filter that matches nothing leaves the six leading records alone.
  auto s2 = screened_project(dir, {{.title = "x", .journal = "Unknown"}}, R"({"ft50":true})", "none", "other.corvane");
  const std::string empty = dir / "empty.csv";
  auto e = export_csv(s2.folder, s2.rule_id, "included", empty);
  ASSERT_TRUE(e.resolved) << e.json;
  EXPECT_EQ(e.json, "0");
  const std::string text = read_file(empty);
  EXPECT_TRUE(text.starts_with("# Corvane Studio screening export,,,,,,,,,\n# Rule,none,,,,,,,,\n")) << text;
  // The text ends straight after the column names, with no blank record.
  EXPECT_TRUE(text.ends_with("Qualifying grade,Reason\n"));
}

TEST(ScreeningExport, RefusalsInTheirOrder) {
  TempDir dir;
  auto s = screened_project(dir, papers(), R"({"ft50":true})", "run");
  const std::string existing = dir / "existing.csv";
  testing::write_file(existing, "keep");

  // The cases fix the order of the checks: filter, project, destination, run, then creating the
  // file. Each early case also breaks a later check. The first has a bad filter, no project and a
  // taken filename, yet the filter's sentence is the one returned.
  struct Case {
    std::string folder, rule_id, decision, destination;
    const char* sentence;
  } cases[] = {
      {"/nonexistent/x.corvane", "r", "ALL", existing, "The decision filter must be all, included or excluded."},
      {"/nonexistent/x.corvane", "r", "all", existing, "Open a valid Corvane project before screening."},
      {s.folder, "no-such-run", "all", existing, "Choose a new filename for this export."},
      {s.folder, "no-such-run", "all", dir.path(), "Choose a new filename for this export."},
      {s.folder, "no-such-run", "all", dir / "new.csv", "That screening run no longer exists in this project."},
      {s.folder, s.rule_id, "all", dir / "missing-folder/new.csv",
       "The export file could not be created at that location."},
  };
  for (const auto& c : cases) {
    auto a = export_csv(c.folder, c.rule_id, c.decision, c.destination);
    ASSERT_FALSE(a.resolved) << c.destination;
    EXPECT_EQ(a.sentence(), c.sentence) << c.destination;
  }
  EXPECT_EQ(read_file(existing), "keep");
  // The unknown run was asked for with this free filename, so the refusal must come without
  // leaving either file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "new.csv"));
  EXPECT_FALSE(std::filesystem::exists(dir / "new.csv.creating"));
}

TEST(ScreeningExport, ADamagedValueLeavesNoFile) {
  // The damage is always to the second of four papers, so a good row comes before it and the
  // export has to be undone as a whole. A blob is refused for its type, not its content: x'41' is
  // the byte of the letter A and still counts as damaged. The year 4000000000 is a number but
  // exceeds the 32-bit limit of 2147483647.
  struct Case {
    const char* damage;
    const char* sentence;
  } cases[] = {
      // Text columns turn numbers into text: a blob is what damages them.
      {"UPDATE papers SET publication_year = 'x' WHERE id = 'p2'", "A year value is damaged."},
      {"UPDATE papers SET publication_year = 4000000000 WHERE id = 'p2'", "A year value is damaged."},
      {"UPDATE papers SET title = x'ff' WHERE id = 'p2'", "A title value is damaged."},
      {"UPDATE papers SET authors_raw = x'41' WHERE id = 'p2'", "An author value is damaged."},
      {"UPDATE papers SET source_title = x'00' WHERE id = 'p2'", "A journal value is damaged."},
      {"UPDATE papers SET issn = x'41' WHERE id = 'p2'", "An ISSN value is damaged."},
      {"UPDATE papers SET doi = x'' WHERE id = 'p2'", "A DOI value is damaged."},
      {"UPDATE paper_screening SET decision = x'41' WHERE paper_id = 'p2'", "A decision value is damaged."},
      {"UPDATE paper_screening SET qualifying_list = x'41' WHERE paper_id = 'p2'", "A list value is damaged."},
      {"UPDATE paper_screening SET qualifying_grade = x'41' WHERE paper_id = 'p2'", "A grade value is damaged."},
      {"UPDATE paper_screening SET reason = x'41' WHERE paper_id = 'p2'", "A reason value is damaged."},
      // The year is read first.
      {"UPDATE papers SET publication_year = 'x', title = x'ff' WHERE id = 'p2'", "A year value is damaged."},
  };
  for (const auto& c : cases) {
    // Each case gets a new directory and project, so neither the damage nor any file carries over
    // to the next.
    TempDir dir;
    auto s = screened_project(dir, papers(), R"({"ft50":true})", "run");
    {
      // The handle goes out of scope here, before the export opens the project.
      auto db = open_db(s.folder);
      ASSERT_TRUE(db.exec(c.damage)) << c.damage;
    }
    // A leftover of an earlier export is removed as well.
    testing::write_file(dir / "out.csv.creating", "leftover");
    // The leftover must not block the export: the expected error is the damaged value, not a
    // filename already in use.
    auto a = export_csv(s.folder, s.rule_id, "all", dir / "out.csv");
    ASSERT_FALSE(a.resolved) << c.damage;
    EXPECT_EQ(a.sentence(), c.sentence) << c.damage;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.csv")) << c.damage;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.csv.creating")) << c.damage;
  }
}

}  // namespace
}  // namespace corvane::screening
