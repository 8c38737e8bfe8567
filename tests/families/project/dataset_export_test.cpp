// The dataset and project exports: columns, cells, the screening run's
// decisions, source fields, the openings and every refusal.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "families/project/project_support.h"
#include "store/csv_file.h"

namespace {

using corvane::Json;
using corvane::testing::read_file;
using corvane::testing::TempDir;
using corvane::testing::write_file;
using corvane::testing::ProjectDb;
using corvane::testing::export_dataset;
using corvane::testing::export_project;

namespace fs = std::filesystem;

// The core columns open each export's header here, seven of them, so the other groups start at
// index 7; the tests below cut them off with begin() + 7. Adding a core column means changing that
// number in each place.
const std::vector<std::string> kCore = {"Title", "Authors", "Year", "Source title", "Cited by", "DOI", "ISSN"};
const std::vector<std::string> kRatings = {"ABDC 2025", "ABS/AJG 2024", "FT50", "Scopus CiteScore",
                                           "CiteScore quartile", "SNIP", "SJR", "Publisher", "Ranking matched by"};
// Present whenever a run is named, even one that was never saved. The cells come in another order
// than in the paper_screening table, where the reason stands before the list and the grade.
const std::vector<std::string> kScreening = {"Screening decision", "Qualifying list", "Qualifying grade",
                                             "Screening reason"};

// Journals of the embedded reference lists: one found by ISSN, one by title
// with Scopus metrics, one found nowhere.
const std::string kPapers =
    corvane::testing::kScopusHeader +
    "\"Costs, \"\"hidden\"\" and real\",\"Smith, J.; Doe, A.\",2020,Accounting Review,12,10.1/ABC,0001-4826\n"
    "Northern lights,Berg,2019,1700-tal: Nordic Journal for Eighteenth-Century Studies,0,,\n"
    "\"Two\nlines\",,,Unknown Journal of Nothing,,,\n"
    " Spaced ,#hash,1999,Accounting Review,3,,0001-4826\n";

// The file as Python's csv module reads it.
Json read_csv(const std::string& path) {
  // Standard error is folded into the output, so a Python error message reaches the parse below
  // and ends up in the failure text instead of being lost.
  const std::string command = "/usr/bin/python3 '" + corvane::testing::fixture("exports/read_csv.py") + "' '" +
                              path + "' 2>&1";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    ::pclose(pipe);
  }
  // With exceptions switched off, text that is not JSON gives a discarded value, which is reported
  // with the raw output. The same report covers a pipe that did not open, since the output is then
  // empty.
  auto parsed = Json::parse(out, nullptr, false);
  if (parsed.is_discarded()) ADD_FAILURE() << "csv reader: " << out;
  return parsed;
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Rows of a standard reader, checked for the dialect's shape on the way.
std::vector<std::vector<std::string>> rows_of(const std::string& path) {
  // Besides the rows the script reports the raw shape of the file: no byte order mark, LF line
  // ends and a final LF. The width check matters to column() and the lambdas below, which index by
  // position.
  const Json file = read_csv(path);
  EXPECT_FALSE(file["bom"].get<bool>()) << path;
  EXPECT_FALSE(file["crlf"].get<bool>()) << path;
  EXPECT_TRUE(file["endsWithLf"].get<bool>()) << path;
  auto rows = file["rows"].get<std::vector<std::vector<std::string>>>();
  for (const auto& row : rows) EXPECT_EQ(row.size(), rows.at(0).size()) << path;
  return rows;
}

std::vector<std::string> column(const std::vector<std::vector<std::string>>& rows, const std::string& name) {
  std::vector<std::string> out;
  const auto& header = rows.at(0);
  // A missing name makes the index equal to the header's length, and at() then throws instead of
  // reading past the row. The header itself is left out of the result, so element 0 is the first
  // paper.
  const auto at = std::find(header.begin(), header.end(), name) - header.begin();
  for (std::size_t i = 1; i < rows.size(); ++i) out.push_back(rows[i].at(static_cast<std::size_t>(at)));
  return out;
}

// Sorted because directory order is not fixed. Comparing whole listings also catches a temporary
// file that an export left next to its destination.
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Gives each test its own project with the four papers above and an empty output folder. The
// folder is apart from the project, so its listing shows what the test and its exports put there
// and nothing else.
class Export : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = corvane::testing::make_project(dir_, kPapers);
    fs::create_directory(out_);
  }
  std::string out(const std::string& name) const { return out_ + "/" + name; }
  TempDir dir_;
  std::string project_;
  // Initialised from dir_, so it has to be declared after it: members are built in the order of
  // declaration.
  std::string out_ = dir_ / "out";
};

TEST_F(Export, CoreColumnsByteForByte) {
  auto a = export_project(project_, out("project.csv"));
  ASSERT_TRUE(a.resolved) << a.json;
  EXPECT_EQ(a.json, Json({{"destinationPath", out("project.csv")}, {"recordCount", 4}}).dump());
  // Three papers cover the quoting: a comma or a line break puts the cell in quotes, and quotes
  // inside are doubled. DOI and ISSN come out in saved form, 10.1/abc for 10.1/ABC and 00014826
  // for 0001-4826. The fourth paper is checked apart.
  const std::string expected =
      "Title,Authors,Year,Source title,Cited by,DOI,ISSN\n"
      "\"Costs, \"\"hidden\"\" and real\",\"Smith, J.; Doe, A.\",2020,Accounting Review,12,10.1/abc,00014826\n"
      "Northern lights,Berg,2019,1700-tal: Nordic Journal for Eighteenth-Century Studies,0,,\n"
      "\"Two\nlines\",,,Unknown Journal of Nothing,,,\n";
  const std::string file = read_file(out("project.csv"));
  EXPECT_EQ(file.substr(0, expected.size()), expected);
  // The import trims what it saves; the export writes it as saved.
  const auto rows = rows_of(out("project.csv"));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], kCore);
  EXPECT_EQ(rows[4], (std::vector<std::string>{ProjectDb(project_).one("SELECT title FROM papers WHERE rowid = 4"),
                                                "#hash", "1999", "Accounting Review", "3", "", "00014826"}));

  // The dataset export without options writes the same file.
  auto d = export_dataset(project_, out("dataset.csv"), false, false);
  ASSERT_TRUE(d.resolved) << d.json;
  EXPECT_EQ(d.value()["recordCount"], 4);
  EXPECT_EQ(read_file(out("dataset.csv")), file);
  EXPECT_EQ(entries(out_), (std::vector<std::string>{"dataset.csv", "project.csv"}));
}

TEST_F(Export, RatingColumnsFromTheJournalMatch) {
  auto a = export_dataset(project_, out("r.csv"), true, false);
  ASSERT_TRUE(a.resolved) << a.json;
  const auto rows = rows_of(out("r.csv"));
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], concat({kCore, kRatings}));
  const auto ratings = [&](std::size_t i) { return std::vector<std::string>(rows[i].begin() + 7, rows[i].end()); };
  // Found by ISSN in the ABS/AJG list, on the FT50 list by title.
  EXPECT_EQ(ratings(1), (std::vector<std::string>{"", "4*", "Yes", "", "", "", "", "", "ISSN"}));
  // Found by title in the Scopus list; its publisher is not known.
  EXPECT_EQ(ratings(2), (std::vector<std::string>{"", "", "", "0.2", "Q3", "0.509", "0.101", "", "Normalized title"}));
  // Found nowhere: every cell empty, "Unmatched" included.
  EXPECT_EQ(ratings(3), std::vector<std::string>(9, ""));
  EXPECT_EQ(ratings(4), ratings(1));
}

// Pairs share sets of rating cells inside the export; each paper must still
// get the cells of its own pair, as an export of that paper alone gives them.
TEST_F(Export, RatingCellsOfEachPairWhateverThePairsBeforeIt) {
  // A pair is a journal title with an ISSN. A and F have the same pair; C has its title with no
  // ISSN and G its title with another ISSN; D has G's ISSN with another title. Cells shared by
  // title alone or by ISSN alone could go to the wrong paper.
  const std::vector<std::string> papers = {
      "A,X,2020,Accounting Review,1,,0001-4826\n",
      "B,X,2020,Unknown Journal of Nothing,1,,\n",
      "C,X,2020,Accounting Review,1,,\n",
      "D,X,2020,Another Unknown Journal,1,,1234-5679\n",
      "E,X,2020,1700-tal: Nordic Journal for Eighteenth-Century Studies,1,,\n",
      "F,X,2020,Accounting Review,1,,0001-4826\n",
      "G,X,2020,Accounting Review,1,,1234-5679\n",
  };
  std::string all = corvane::testing::kScopusHeader;
  for (const auto& paper : papers) all += paper;
  TempDir dir;
  ASSERT_TRUE(export_dataset(corvane::testing::make_project(dir, all), out("all.csv"), true, false).resolved);
  const auto rows = rows_of(out("all.csv"));
  ASSERT_EQ(rows.size(), papers.size() + 1);
  std::set<std::vector<std::string>> distinct;
  for (std::size_t i = 0; i < papers.size(); ++i) {
    // A folder of its own gives each paper a project in which no pair came before it, so its row
    // is the reference for the joint export.
    TempDir alone;
    const std::string file = out("alone" + std::to_string(i) + ".csv");
    const std::string project = corvane::testing::make_project(alone, corvane::testing::kScopusHeader + papers[i]);
    ASSERT_TRUE(export_dataset(project, file, true, false).resolved);
    EXPECT_EQ(rows[i + 1], rows_of(file).at(1)) << papers[i];
    // Collects the rating cells only. If all seven papers had the same cells, say all empty, the
    // comparison above would pass without proving anything.
    distinct.insert(std::vector<std::string>(rows[i + 1].begin() + 7, rows[i + 1].end()));
  }
  EXPECT_GE(distinct.size(), 3u);  // the pairs do not all share one set
}

TEST_F(Export, SourceFieldColumnsInByteOrder) {
  TempDir dir;
  // The lower-case author column is there for the sort: in bytes, capitals come before small
  // letters, and É, which starts with byte C3 in UTF-8, comes after both.
  const std::string project =
      corvane::testing::make_project(dir, "Title,Authors,DOI,author\nFirst,Ann,10.1/a,low\nSecond,Bob,,\nThird,Cy,,\n");
  ProjectDb db(project);
  // Records of other forms add no names and give empty cells; a name given
  // twice keeps its last value.
  db.exec(R"(UPDATE papers SET original_record_json = '{"Zeta":1,"Title":"x"}' WHERE rowid = 2)");
  // Title is given twice, so the expected cell is b. Étude appears in this record alone, yet adds
  // a column for the whole file, empty for the other papers.
  db.exec(R"(INSERT INTO papers(id, import_id, source_row, title, original_record_json)
             SELECT 'p4', import_id, 4, 'Fourth', '{"Title":"a","Title":"b","Étude":"é"}' FROM papers LIMIT 1)");
  db.exec(R"(INSERT INTO papers(id, import_id, source_row, title, original_record_json)
             SELECT 'p5', import_id, 5, 'Fifth', 'not json' FROM papers LIMIT 1)");
  db.exec(R"(INSERT INTO papers(id, import_id, source_row, title, original_record_json)
             SELECT 'p6', import_id, 6, 'Sixth', '["Title","t"]' FROM papers LIMIT 1)");
  db.exec(R"(INSERT INTO papers(id, import_id, source_row, title, original_record_json)
             SELECT 'p7', import_id, 7, 'Seventh', '{"Title":null}' FROM papers LIMIT 1)");
  auto a = export_dataset(project, dir / "s.csv", false, true);
  ASSERT_TRUE(a.resolved) << a.json;
  const auto rows = rows_of(dir / "s.csv");
  // Zeta is missing: its value is a number, and one value that is not a string takes the whole
  // record out, its Title of x included. That is why row 2 has five empty cells below.
  EXPECT_EQ(rows[0], concat({kCore, {"Source: Authors", "Source: DOI", "Source: Title", "Source: author",
                                     "Source: Étude"}}));
  const auto source = [&](std::size_t i) { return std::vector<std::string>(rows[i].begin() + 7, rows[i].end()); };
  EXPECT_EQ(source(1), (std::vector<std::string>{"Ann", "10.1/a", "First", "low", ""}));
  EXPECT_EQ(source(2), std::vector<std::string>(5, ""));
  EXPECT_EQ(source(3), (std::vector<std::string>{"Cy", "", "Third", "", ""}));
  EXPECT_EQ(source(4), (std::vector<std::string>{"", "", "b", "", "é"}));
  // Rows 5 to 7 are plain text, an array and an object with a null. None of them stops the export;
  // they read as empty, unlike the wrong storage type or broken UTF-8 tested further down, which
  // refuse it.
  for (std::size_t i = 5; i <= 7; ++i) EXPECT_EQ(source(i), std::vector<std::string>(5, "")) << i;
  EXPECT_EQ(column(rows, "Title"), (std::vector<std::string>{"First", "Second", "Third", "Fourth", "Fifth",
                                                             "Sixth", "Seventh"}));
}

TEST_F(Export, AProjectWithoutPapersGivesTheHeaderAlone) {
  // Source names are collected from the papers, so with none left there are no such columns
  // although they are asked for. Rating and screening columns do not depend on papers and stay.
  ProjectDb(project_).exec("DELETE FROM papers");
  auto a = export_dataset(project_, out("empty.csv"), true, true, "some run");
  ASSERT_TRUE(a.resolved) << a.json;
  EXPECT_EQ(a.value()["recordCount"], 0);
  EXPECT_EQ(rows_of(out("empty.csv")), (std::vector<std::vector<std::string>>{concat({kCore, kRatings, kScreening})}));
  auto p = export_project(project_, out("empty-project.csv"));
  ASSERT_TRUE(p.resolved) << p.json;
  EXPECT_EQ(read_file(out("empty-project.csv")), "Title,Authors,Year,Source title,Cited by,DOI,ISSN\n");
}

TEST_F(Export, DecisionColumnsOfOneRun) {
  ProjectDb db(project_);
  for (const char* run : {"run-1", "run-2"}) {
    db.exec(std::string("INSERT INTO screening_rules VALUES ('") + run +
            "', 'label', '{}', '{}', '2024-01-01T00:00:00+00:00', 1, 1)");
  }
  // Decisions written out of paper order; the third paper has none in run-1.
  db.exec("INSERT INTO paper_screening SELECT id, 'run-1', 'excluded', 'Below the ABS threshold', NULL, NULL, "
          "'None', 't' FROM papers WHERE rowid = 4");
  db.exec("INSERT INTO paper_screening SELECT id, 'run-1', 'included', 'Meets the rule', 'ABS', '4*', 'ISSN', "
          "'t' FROM papers WHERE rowid = 1");
  db.exec("INSERT INTO paper_screening SELECT id, 'run-1', 'excluded', 'Has, a comma', 'Scopus', 'Q3', 'Title', "
          "'t' FROM papers WHERE rowid = 2");
  // run-2 decides all four papers, also the third. A query that forgot the run would fill that
  // paper's cells or write papers twice in the export of run-1.
  db.exec("INSERT INTO paper_screening SELECT id, 'run-2', 'included', 'other run', 'ABDC', 'A', 'ISSN', 't' "
          "FROM papers");

  auto a = export_dataset(project_, out("run.csv"), false, false, "run-1");
  ASSERT_TRUE(a.resolved) << a.json;
  auto rows = rows_of(out("run.csv"));
  EXPECT_EQ(rows[0], concat({kCore, kScreening}));
  // Holds rows by reference, so after rows is filled again from unknown.csv the same lambda reads
  // the new file.
  const auto decision = [&](std::size_t i) { return std::vector<std::string>(rows[i].begin() + 7, rows[i].end()); };
  EXPECT_EQ(decision(1), (std::vector<std::string>{"included", "ABS", "4*", "Meets the rule"}));
  EXPECT_EQ(decision(2), (std::vector<std::string>{"excluded", "Scopus", "Q3", "Has, a comma"}));
  // A paper without a decision stays in the export with empty cells; the run adds columns and does
  // not choose papers. The NULL list and grade of paper 4 become empty cells in the same way.
  EXPECT_EQ(decision(3), std::vector<std::string>(4, ""));
  EXPECT_EQ(decision(4), (std::vector<std::string>{"excluded", "", "", "Below the ABS threshold"}));
  EXPECT_EQ(column(rows, "Title")[1], "Northern lights");  // saved order, whatever the decisions

  // A run that was never saved: four empty columns.
  ASSERT_TRUE(export_dataset(project_, out("unknown.csv"), false, false, "no such run").resolved);
  rows = rows_of(out("unknown.csv"));
  EXPECT_EQ(rows[0], concat({kCore, kScreening}));
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(decision(i), std::vector<std::string>(4, ""));

  // No run, or an empty one: no decision columns.
  for (const Json& none : {Json(nullptr), Json("")}) {
    const std::string name = none.is_null() ? "null.csv" : "blank.csv";
    ASSERT_TRUE(export_dataset(project_, out(name), false, false, none).resolved);
    EXPECT_EQ(rows_of(out(name))[0], kCore);
  }
  auto absent = corvane::testing::invoke("export_dataset_csv",
                                Json{{"projectPath", project_}, {"destinationPath", out("absent.csv")},
                                     {"includeRankings", false}, {"includeOriginal", false}}
                                    .dump());
  ASSERT_TRUE(absent.resolved) << absent.json;
  EXPECT_EQ(rows_of(out("absent.csv"))[0], kCore);

  // A stored decision value of another type is damaged.
  db.exec("UPDATE paper_screening SET qualifying_grade = X'41' WHERE rule_id = 'run-1' AND decision = 'included'");
  // X'41' is the letter A as a blob. SQLite keeps the blob type in the column, and the export goes
  // by type, so a value that looks like a good grade is refused.
  auto damaged = export_dataset(project_, out("damaged.csv"), false, false, "run-1");
  ASSERT_FALSE(damaged.resolved);
  EXPECT_EQ(damaged.sentence(), "A grade value is damaged.");
  // ... but only when the run's columns are read.
  EXPECT_TRUE(export_dataset(project_, out("other.csv"), false, false, "run-2").resolved);
}

TEST_F(Export, AllColumnGroupsTogetherStayInOrder) {
  ProjectDb(project_).exec("INSERT INTO screening_rules VALUES ('r', 'l', '{}', '{}', 't', 0, 0)");
  auto a = export_dataset(project_, out("all.csv"), true, true, "r");
  ASSERT_TRUE(a.resolved) << a.json;
  const auto rows = rows_of(out("all.csv"));
  EXPECT_EQ(rows[0], concat({kCore, kRatings, kScreening,
                             {"Source: Authors", "Source: Cited by", "Source: DOI", "Source: ISSN",
                              "Source: Source title", "Source: Title", "Source: Year"}}));
  EXPECT_EQ(rows[1].back(), "2020");
  EXPECT_EQ(rows[1][rows[1].size() - 2], "Costs, \"hidden\" and real");
  EXPECT_EQ(rows[1][rows[1].size() - 4], "0001-4826");  // the source's own text
}

TEST_F(Export, ExportingTwiceToOnePathIsRefused) {
  ASSERT_TRUE(export_dataset(project_, out("twice.csv"), true, true).resolved);
  const std::string first = read_file(out("twice.csv"));
  write_file(out("folder-name.csv"), "");
  fs::create_directory(out("a-folder"));
  for (const char* name : {"twice.csv", "folder-name.csv", "a-folder"}) {
    for (const auto& a : {export_dataset(project_, out(name), true, true), export_project(project_, out(name))}) {
      ASSERT_FALSE(a.resolved);
      EXPECT_EQ(a.sentence(), "Choose a new filename for this export.");
    }
  }
  EXPECT_EQ(read_file(out("twice.csv")), first);
  EXPECT_EQ(entries(out_), (std::vector<std::string>{"a-folder", "folder-name.csv", "twice.csv"}));
}

TEST_F(Export, RefusalsBeforeAnyFileIsWritten) {
  fs::create_directory(dir_ / "empty.corvane");
  fs::create_directories(dir_ / "folder.corvane/dataset.db");
  // The destination is taken on purpose. Both refusals would apply in the loop, so the sentence
  // shows which check runs first.
  write_file(out("exists.csv"), "x");
  for (const char* folder : {"empty.corvane", "folder.corvane", "missing.corvane"}) {
    // The project is checked before the destination.
    for (const auto& a : {export_dataset(dir_ / folder, out("exists.csv"), false, false),
                          export_project(dir_ / folder, out("exists.csv"))}) {
      ASSERT_FALSE(a.resolved);
      EXPECT_EQ(a.sentence(), "Open a valid Corvane project before exporting.") << folder;
    }
  }
  for (const auto& a : {export_dataset(project_, dir_ / "no/such/folder.csv", false, false),
                        export_project(project_, dir_ / "no/such/folder.csv")}) {
    ASSERT_FALSE(a.resolved);
    EXPECT_EQ(a.sentence(), "The export file could not be created at that location.");
  }
  EXPECT_FALSE(fs::exists(dir_ / "no"));

  // A file that is no database: the upgrade cannot start, the plain read cannot prepare.
  fs::create_directory(dir_ / "junk.corvane");
  // The path passes the first check, since dataset.db is a plain file, and the damage shows only
  // at the first database step. That step differs between the exports, and so does the sentence.
  write_file(dir_ / "junk.corvane/dataset.db", std::string(4096, 'j'));
  auto d = export_dataset(dir_ / "junk.corvane", out("junk.csv"), false, false);
  ASSERT_FALSE(d.resolved);
  EXPECT_EQ(d.sentence(), "The project version history could not be prepared.");
  auto p = export_project(dir_ / "junk.corvane", out("junk.csv"));
  ASSERT_FALSE(p.resolved);
  EXPECT_EQ(p.sentence(), "The project records could not be prepared for export.");
  EXPECT_EQ(entries(out_), std::vector<std::string>{"exists.csv"});
}

TEST_F(Export, SchemaVersionsUpgradedByOneExportAndLeftByTheOther) {
  // An older project whose last step cannot be applied again.
  ProjectDb(project_).exec("DELETE FROM schema_migrations WHERE version = 7");
  // Only the record of version 7 is gone; its tables and columns are still there. The project
  // export neither needs nor restores the record, which the count of 0 afterwards shows.
  auto p = export_project(project_, out("old.csv"));
  ASSERT_TRUE(p.resolved) << p.json;
  EXPECT_EQ(ProjectDb(project_).one("SELECT COUNT(*) FROM schema_migrations WHERE version = 7"), "0");
  // The dataset export upgrades first and tries step 7 again. What the step creates is already
  // there, so it fails, and the export stops with no file written.
  auto d = export_dataset(project_, out("old-dataset.csv"), false, false);
  ASSERT_FALSE(d.resolved);
  EXPECT_EQ(d.sentence(), "The project could not be upgraded to version 7.");

  // A project of a newer version: refused by one, exported by the other.
  ProjectDb(project_).exec("INSERT INTO schema_migrations VALUES (7, 't'), (8, 't')");
  // Versions 7 and 8 are recorded now, and 8 is above what the dataset export knows. Both refused
  // files are missing from the listing at the end.
  auto newer = export_dataset(project_, out("new-dataset.csv"), false, false);
  ASSERT_FALSE(newer.resolved);
  EXPECT_EQ(newer.sentence(),
            "This project was created by a newer version of Corvane Studio. Update the app to open it.");
  EXPECT_TRUE(export_project(project_, out("new.csv")).resolved);
  EXPECT_EQ(entries(out_), (std::vector<std::string>{"new.csv", "old.csv"}));
}

TEST_F(Export, ADatasetExportUpgradesAnOlderProject) {
  // Take the project back to version 6 by hand.
  ProjectDb db(project_);
  // The indexes go before the columns because SQLite does not drop a column that an index uses.
  // The version record goes too, or the upgrade would find nothing to do.
  db.exec("DROP TABLE prisma_report; DROP INDEX idx_papers_document_type; DROP INDEX idx_papers_language;"
          "ALTER TABLE papers DROP COLUMN document_type; ALTER TABLE papers DROP COLUMN language;"
          "DELETE FROM schema_migrations WHERE version = 7");
  // The order matters: this export leaves the project at 6, so the dataset export after it still
  // has the step to run. Equal files then show that the upgrade left the core columns' values
  // alone.
  ASSERT_TRUE(export_project(project_, out("before.csv")).resolved);
  EXPECT_EQ(db.one("SELECT MAX(version) FROM schema_migrations"), "6");
  ASSERT_TRUE(export_dataset(project_, out("after.csv"), false, false).resolved);
  EXPECT_EQ(db.one("SELECT MAX(version) FROM schema_migrations"), "7");
  EXPECT_EQ(read_file(out("before.csv")), read_file(out("after.csv")));
}

TEST_F(Export, DamagedValuesNameTheFirstInEachExportsOrder) {
  // damage is the SET part of an UPDATE, the others the expected sentences; a null project means
  // that export must succeed.
  struct Case {
    const char* damage;
    const char* dataset;
    const char* project;
  };
  // The text and number cases are chosen close to good values. CAST(X'C3' AS TEXT) has the right
  // type but is half a UTF-8 character; 2147483648 is one above the largest signed 32-bit year.
  // The last two cases damage two columns: the dataset export names title and author first, the
  // project export year and citation.
  const Case cases[] = {
      {"title = X'41'", "A title value is damaged.", "A title value is damaged."},
      {"authors_raw = CAST(X'C3' AS TEXT)", "An author value is damaged.", "An author value is damaged."},
      {"publication_year = 'soon'", "A year value is damaged.", "A year value is damaged."},
      {"publication_year = 2147483648", "A year value is damaged.", "A year value is damaged."},
      {"source_title = X'00'", "A journal value is damaged.", "A journal value is damaged."},
      {"citation_count = -1", "A citation value is damaged.", "A citation value is damaged."},
      {"citation_count = 1.5", "A citation value is damaged.", "A citation value is damaged."},
      {"doi = X'31'", "A DOI value is damaged.", "A DOI value is damaged."},
      {"issn = X'31'", "An ISSN value is damaged.", "An ISSN value is damaged."},
      // Read by the dataset export even when its columns are not written.
      {"original_record_json = X'7B7D'", "A source record is damaged.", nullptr},
      // Several damaged values: each export names the first in its own order.
      {"title = X'41', publication_year = 'x'", "A title value is damaged.", "A year value is damaged."},
      {"authors_raw = X'41', citation_count = 'x'", "An author value is damaged.", "A citation value is damaged."},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string project = corvane::testing::make_project(dir, kPapers);
    ProjectDb(project).exec(std::string("UPDATE papers SET ") + c.damage + " WHERE rowid = 3");
    auto d = export_dataset(project, dir / "d.csv", false, false);
    ASSERT_FALSE(d.resolved) << c.damage;
    EXPECT_EQ(d.sentence(), c.dataset) << c.damage;
    auto p = export_project(project, dir / "p.csv");
    if (c.project) {
      ASSERT_FALSE(p.resolved) << c.damage;
      EXPECT_EQ(p.sentence(), c.project) << c.damage;
    } else {
      EXPECT_TRUE(p.resolved) << c.damage;
    }
    // Nothing at the destination and no temporary file.
    EXPECT_FALSE(fs::exists(dir / "d.csv")) << c.damage;
    EXPECT_FALSE(fs::exists(dir / "d.csv.creating")) << c.damage;
    EXPECT_FALSE(fs::exists(dir / "p.csv.creating")) << c.damage;
  }
}

TEST_F(Export, TheSourceFieldPassFailsBeforeAnyFileExists) {
  // Byte FF occurs nowhere in UTF-8, so the text is damaged, not merely bad JSON. It sits in the
  // last paper: the column names need a pass over all records before the header can be written, so
  // the failure comes before any file.
  ProjectDb(project_).exec("UPDATE papers SET original_record_json = CAST(X'7BFF7D' AS TEXT) WHERE rowid = 4");
  auto a = export_dataset(project_, out("s.csv"), false, true);
  ASSERT_FALSE(a.resolved);
  EXPECT_EQ(a.sentence(), "A source record is damaged.");
  EXPECT_TRUE(entries(out_).empty());
}

TEST_F(Export, NumbersAndYearsAsWritten) {
  // Both numbers are odd but within range: a negative year is written as it is, and 4294967295 is
  // the largest unsigned 32-bit count. Contrast the cases above, where a citation count of -1 is
  // refused.
  ProjectDb(project_).exec("UPDATE papers SET publication_year = -5, citation_count = 4294967295 WHERE rowid = 1");
  // NULL becomes an empty cell, not 0. The third paper came in without year or citations, so two
  // empty cells follow each other in both columns.
  ProjectDb(project_).exec("UPDATE papers SET publication_year = NULL, citation_count = NULL WHERE rowid = 2");
  ASSERT_TRUE(export_project(project_, out("n.csv")).resolved);
  const auto rows = rows_of(out("n.csv"));
  EXPECT_EQ(column(rows, "Year"), (std::vector<std::string>{"-5", "", "", "1999"}));
  EXPECT_EQ(column(rows, "Cited by"), (std::vector<std::string>{"4294967295", "", "", "3"}));
}

// Writes that the file system refuses while the records stream out.
TEST(ExportWriteFailure, ARefusedWriteLeavesNothingBehind) {
  TempDir dir;
  std::string csv = corvane::testing::kScopusHeader;
  // Each exported row takes more than 100 bytes, so 2000 rows make over 200,000, about twice the
  // limit of 96 * 1024 = 98,304 below. The limit is therefore reached partway through the records,
  // not at the start.
  for (int i = 0; i < 2000; ++i) csv += "Paper number " + std::to_string(i) + std::string(80, 'x') + ",A,2020,J,1,,\n";
  const std::string project = corvane::testing::make_project(dir, csv);
  fs::create_directory(dir / "out");
  for (const bool dataset : {false, true}) {
    const std::string dest = dir / (dataset ? "out/d.csv" : "out/p.csv");
    const std::string answer = corvane::testing::run_with_file_limit(96 * 1024, [&] {
      auto a = dataset ? export_dataset(project, dest, true, true) : export_project(project, dest);
      return a.resolved ? std::string("resolved") : a.sentence();
    });
    EXPECT_EQ(answer, "A project record could not be exported.") << dest;
  }
  EXPECT_TRUE(entries(dir / "out").empty());
  // Without the limit the same exports go through.
  auto a = export_project(project, dir / "out/p.csv");
  ASSERT_TRUE(a.resolved) << a.json;
  EXPECT_EQ(a.value()["recordCount"], 2000);
}

}  // namespace

namespace {

// Papers whose titles name their project, enough that exports overlap.
std::string papers_of(int project) {
  // Titles carry the project's number, so files exported from two projects differ and the bytes
  // tell which process wrote a file.
  std::string csv = corvane::testing::kScopusHeader;
  for (int i = 0; i < 1500; ++i) {
    csv += "Project " + std::to_string(project) + " paper " + std::to_string(i) + ",A,2020,J,1,,\n";
  }
  return csv;
}

// Lines "ok JSON" / "err JSON" of one process's output.
std::vector<std::string> lines_of(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = output.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(output.substr(from, end - from));
  }
  return lines;
}

}  // namespace

// Processes exporting different projects to one file name at once: each
// name ends up holding exactly the export of the one process that answered
// success, and every other process answers with a sentence.
TEST(ExportConcurrency, ExportsToOneNameGiveOneCompleteFileOrASentence) {
  TempDir dir;
  constexpr int kProcesses = 4;
  constexpr int kRounds = 8;
  std::vector<std::string> projects, expected;
  for (int p = 0; p < kProcesses; ++p) {
    projects.push_back(corvane::testing::make_project(dir, papers_of(p), "p" + std::to_string(p)));
    ASSERT_TRUE(export_project(projects.back(), dir / ("ref" + std::to_string(p) + ".csv")).resolved);
    expected.push_back(read_file(dir / ("ref" + std::to_string(p) + ".csv")));
  }
  fs::create_directory(dir / "out");
  std::vector<std::string> inputs(kProcesses);
  for (int p = 0; p < kProcesses; ++p) {
    // All processes get the same destinations in the same order, each with its own project, so
    // they compete for round0.csv, then round1.csv and so on.
    for (int r = 0; r < kRounds; ++r) {
      const Json args{{"projectPath", projects[p]}, {"destinationPath", dir / ("out/round" + std::to_string(r) + ".csv")}};
      inputs[p] += "export_project_csv " + args.dump() + "\n";
    }
  }
  std::vector<std::vector<std::string>> answers;
  // Output p has to belong to input p: the winner's number picks the expected file below.
  for (const std::string& output : corvane::testing::run_invoke_batches(inputs)) answers.push_back(lines_of(output));

  // What a loser may answer, as JSON strings with their quotes, to match the rest of an err line.
  // Which of them comes depends on how far the winner was, so all are allowed.
  const std::set<std::string> sentences = {"\"Choose a new filename for this export.\"",
                                           "\"The export file could not be activated.\"",
                                           Json(corvane::store::kExportUnderWay).dump()};
  for (int r = 0; r < kRounds; ++r) {
    int winner = -1;
    for (int p = 0; p < kProcesses; ++p) {
      ASSERT_EQ(answers[p].size(), static_cast<std::size_t>(kRounds)) << "process " << p;
      const std::string& line = answers[p][r];
      if (line.rfind("ok ", 0) == 0) {
        EXPECT_EQ(winner, -1) << "round " << r << ": two exports answered success";
        winner = p;
      } else {
        EXPECT_TRUE(sentences.count(line.substr(4))) << line;
      }
    }
    ASSERT_NE(winner, -1) << "round " << r;
    // Comparing whole files catches one mixed from two exports or cut short, which an answer of
    // success alone would hide.
    EXPECT_EQ(read_file(dir / ("out/round" + std::to_string(r) + ".csv")), expected[winner]) << "round " << r;
  }
  EXPECT_EQ(entries(dir / "out").size(), static_cast<std::size_t>(kRounds));  // no temporary file left
}
