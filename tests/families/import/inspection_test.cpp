// Import inspection over one or several files: counts, issues, duplicates,
// samples and journal groups.
#include <gtest/gtest.h>

#include <algorithm>

#include "families/import/import_support.h"
#include "journals/title_level.h"

using namespace corvane;
using corvane::testing::TempDir;
using corvane::testing::write_file;
using corvane::testing::inspect;

namespace {

// Rows follow the Scopus header: title, authors, year, journal, citations, DOI, ISSN. The DOI
// joins prefix and index, so csv_rows(2, "a") gives 10.1/a0 and 10.1/a1. Rows are therefore
// distinct within one call, and a duplicate arises when the same prefix or file is used again.
std::string csv_rows(int n, const std::string& prefix) {
  std::string out = corvane::testing::kScopusHeader;
  for (int i = 0; i < n; ++i) {
    out += prefix + " paper " + std::to_string(i) + ",Author A,2020,Journal X,1,10.1/" + prefix +
           std::to_string(i) + ",\n";
  }
  return out;
}

// Keeps the order of the report, so comparing with a list checks the order of the issues as well
// as their presence.
std::vector<std::string> issue_kinds(const Json& summary) {
  std::vector<std::string> kinds;
  for (const auto& issue : summary["issues"]) kinds.push_back(issue["kind"]);
  return kinds;
}

}  // namespace

TEST(Inspection, RefusesNothingToInspect) {
  TempDir dir;
  EXPECT_EQ(inspect({}).sentence(), "Choose at least one source file to import.");
  // Both files have a usable header and no rows, which gets a different sentence from an empty
  // selection.
  write_file(dir / "empty.csv", corvane::testing::kScopusHeader);
  write_file(dir / "empty2.csv", "Title,Authors\n");
  EXPECT_EQ(inspect({dir / "empty.csv", dir / "empty2.csv"}).sentence(),
            "The selected files contain no research records.");
  write_file(dir / "a.csv", csv_rows(2, "a"));
  // The unrecognizable file stands between two good ones. It must refuse the whole import, and the
  // sentence must name it.
  write_file(dir / "b.csv", "Name,Writers\nx,y\n");
  write_file(dir / "c.csv", csv_rows(2, "c"));
  EXPECT_EQ(inspect({dir / "a.csv", dir / "b.csv", dir / "c.csv"}).sentence(),
            "b.csv: Corvane could not tell which columns hold the title, authors or journal. Use \xE2\x80\x9C"
            "Match columns\xE2\x80\x9D to point them out \xE2\x80\x94 any spreadsheet can be imported once its "
            "columns are named.");
}

TEST(Inspection, TitlelessRecordsAreCountedNotRefused) {
  TempDir dir;
  // Both rows have an empty title. The second has eight cells under the seven-column header, so
  // one file raises two kinds of issue.
  write_file(dir / "t.csv", corvane::testing::kScopusHeader + ",A,2020,J,1,,\n,B,2021,J,2,,,extra\n");
  auto a = inspect({dir / "t.csv"});
  ASSERT_TRUE(a.resolved) << a.json;
  const Json s = a.value()["combined"];
  // Titleless records stay in the total but are not ready, and they feed none of the lists below.
  // The rows do give 2020 and 2021, yet the year range is null because it covers ready records.
  EXPECT_EQ(s["totalRecords"], 2);
  EXPECT_EQ(s["readyRecords"], 0);
  EXPECT_EQ(issue_kinds(s), (std::vector<std::string>{"Missing title", "Extra columns"}));
  EXPECT_TRUE(s["papers"].empty());
  EXPECT_TRUE(s["journals"].empty());
  EXPECT_TRUE(s["years"].empty());
  EXPECT_TRUE(s["yearMin"].is_null());
  EXPECT_TRUE(s["yearMax"].is_null());
}

TEST(Inspection, TabFilesRaiseOnlyTheIssuesTheyHave) {
  TempDir dir;
  // The older export ends every row with an empty cell its header lacks.
  const std::string wos = corvane::testing::fixture("import/wos_search_tab.txt");
  // That extra cell is empty, so it must not raise "Extra columns"; the next step puts text into
  // it.
  auto plain = inspect({wos});
  ASSERT_TRUE(plain.resolved) << plain.json;
  EXPECT_EQ(plain.value()["combined"]["totalRecords"], 5);
  EXPECT_TRUE(plain.value()["combined"]["issues"].empty()) << plain.json;

  std::string text = corvane::testing::read_file(wos);
  // The inner search finds the end of the header line, and the outer one, starting just past it,
  // the end of the first data row. Text inserted there lands in the trailing cell of that one row,
  // hence a count of 1.
  const std::size_t second_row_end = text.find("\r\n", text.find("\r\n") + 2);
  text.insert(second_row_end, "stray");
  write_file(dir / "savedrecs.txt", text);
  const Json extra = inspect({dir / "savedrecs.txt"}).value()["combined"];
  EXPECT_EQ(issue_kinds(extra), std::vector<std::string>{"Extra columns"});
  EXPECT_EQ(extra["issues"][0]["count"], 1);

  // Quoted cells that run over a line end are named, row by row.
  std::string sheet = "Title\tJournal\n";
  for (int row = 2; row <= 14; ++row) {
    sheet += row == 2 ? "Plain\tJ\n" : "\"Over\ntwo lines " + std::to_string(row) + "\"\tJ\n";
  }
  write_file(dir / "sheet.txt", sheet);
  write_file(dir / "small.txt", "Title\tJournal\nPlain\tJ\n\"Over\ntwo\"\tJ\n");
  const std::string guidance =
      "In these rows a cell opens with a quotation mark and runs past a line end or a tab, so it may hold the "
      "text of the rows after it. Check ";
  // The last case has 1 + 12 = 13 affected rows. The sentence names ten, small.txt row 3 and
  // sheet.txt rows 3 to 11, and sums up the other 3, while the count stays at 13.
  struct Case {
    std::vector<std::string> files;
    int count;
    std::string rows;
  } cases[] = {
      {{dir / "small.txt"}, 1, "small.txt row 3"},
      {{dir / "small.txt", dir / "small.txt"}, 2, "small.txt row 3 and small.txt row 3"},  // duplicates too
      {{dir / "small.txt", dir / "sheet.txt"},
       13,
       "small.txt row 3, sheet.txt row 3, sheet.txt row 4, sheet.txt row 5, sheet.txt row 6, sheet.txt row 7, "
       "sheet.txt row 8, sheet.txt row 9, sheet.txt row 10, sheet.txt row 11 and 3 more rows"},
  };
  for (const auto& c : cases) {
    const Json issues = inspect(c.files).value()["combined"]["issues"];
    // Looked up by kind, since these files also lack year and authors columns and raise other
    // issues in the same list.
    const auto quoted_at = std::find_if(issues.begin(), issues.end(),
                                        [](const Json& issue) { return issue["kind"] == "Quoted cells across rows"; });
    ASSERT_NE(quoted_at, issues.end()) << issues.dump();
    const Json& quoted = *quoted_at;
    EXPECT_EQ(quoted["count"], c.count);
    EXPECT_EQ(quoted["guidance"], guidance + c.rows + " in the source file before saving.");
  }
}

// Files that pass inspection without a year or an authors column: the report
// names the field and the files, and counts the records that lack it.
TEST(Inspection, FilesWithoutAYearOrAuthorsColumnSaySo) {
  TempDir dir;
  // Shaped like the exports: Dimensions names the year "PubYear", Lens the
  // authors "Author/s", a CSV made from a BibTeX library them "author".
  write_file(dir / "dimensions.csv",
             "\"Rank\",\"Publication ID\",\"DOI\",\"Title\",\"Source title\",\"PubYear\",\"Authors\",\"Times cited\"\n"
             "\"1\",\"pub.1\",\"10.1/d1\",\"Fire and birds\",\"Ibis\",\"2019\",\"Doe, Jane; Roe, Rick\",\"3\"\n"
             "\"2\",\"pub.2\",\"10.1/d2\",\"Nests after fire\",\"Auk\",\"2020\",\"Roe, Rick\",\"1\"\n"
             "\"3\",\"pub.3\",\"10.1/d2\",\"Nests after fire\",\"Auk\",\"2020\",\"Roe, Rick\",\"1\"\n");
  // The year column is known here and the authors column is not, the reverse of dimensions.csv.
  // library.csv lacks both.
  write_file(dir / "lens.csv",
             "Lens ID,Title,Publication Year,Source Title,Author/s,DOI\n"
             "020-1,Birds of burnt forests,2018,Ibis,Jane Doe; Rick Roe,10.1/l1\n");
  write_file(dir / "library.csv",
             "\"ID\",\"ENTRYTYPE\",\"author\",\"title\",\"journal\"\n"
             "\"a\",\"article\",\"Deng, Chaoqun and Roe, Rick\",\"Trust online\",\"MISQ\"\n");
  // Rebuilds the whole guidance sentence. `field` and `lacking` are separate because the wording
  // differs for the year: "publication year" names the column, "year" what the records lack.
  const auto guidance = [](const std::string& files, const std::string& field, const std::string& lacking) {
    return "No column of " + files + " was recognized as the " + field + ", so these records have no " + lacking +
           ". Use \xE2\x80\x9CMatch columns\xE2\x80\x9D to point it out before saving.";
  };
  const auto year = [&](int count, const std::string& files) {
    return Json{{"kind", "Unrecognized year column"}, {"count", count},
                {"guidance", guidance(files, "publication year", "year")}};
  };
  const auto authors = [&](int count, const std::string& files) {
    return Json{{"kind", "Unrecognized authors column"}, {"count", count},
                {"guidance", guidance(files, "authors", "authors")}};
  };
  // Drops issues this test is not about, such as the duplicates in dimensions.csv. The leading
  // space and the singular matter: "Extra columns" does not end in " column" and is left out.
  const auto only_column_issues = [](const Json& issues) {
    Json out = Json::array();
    for (const Json& issue : issues) {
      if (issue["kind"].get<std::string>().ends_with(" column")) out.push_back(issue);
    }
    return out;
  };
  // In the combined case the counts add up over the files that lack the field: the year gives 2 +
  // 1 = 3 and the authors 1 + 1 = 2. A file is named just under the field it lacks, so lens.csv is
  // absent from the year issue.
  struct Case {
    std::vector<std::string> files;
    Json issues;
  } cases[] = {
      {{dir / "dimensions.csv"}, Json::array({year(2, "dimensions.csv")})},  // the duplicate is not counted
      {{dir / "lens.csv"}, Json::array({authors(1, "lens.csv")})},
      {{dir / "library.csv"}, Json::array({year(1, "library.csv"), authors(1, "library.csv")})},
      {{corvane::testing::fixture("workbook/title-doi-journal.xlsx")},
       Json::array({year(1, "title-doi-journal.xlsx"), authors(1, "title-doi-journal.xlsx")})},
      {{dir / "dimensions.csv", dir / "library.csv", dir / "lens.csv"},
       Json::array({year(3, "dimensions.csv and library.csv"), authors(2, "library.csv and lens.csv")})},
  };
  for (const auto& c : cases) {
    // Puts the first file of the case into any failure message, as the loop gives no other hint of
    // which case failed.
    SCOPED_TRACE(c.files.front());
    auto answer = inspect(c.files);
    ASSERT_TRUE(answer.resolved) << answer.json;
    EXPECT_EQ(only_column_issues(answer.value()["combined"]["issues"]), c.issues);
  }
  // Columns the user matched are the user's choice: no issue, year or not.
  Json mapping = {{"title", "title"}, {"authors", "author"}, {"journal", "journal"}};
  // Calls the dispatcher directly because the shared helper sends no mapping. The year is left
  // unmapped on purpose.
  auto mapped = corvane::testing::invoke(
      "inspect_import_many", Json{{"paths", {dir / "library.csv"}}, {"mapping", mapping}}.dump());
  ASSERT_TRUE(mapped.resolved) << mapped.json;
  EXPECT_EQ(only_column_issues(mapped.value()["combined"]["issues"]), Json::array());
}

TEST(Inspection, SameFileTwiceMakesEveryTitledRecordADuplicate) {
  TempDir dir;
  // The three rows cover the three outcomes on a second reading: one meets its DOI, one without a
  // DOI meets its title and year, and one has no title and so is not compared.
  write_file(dir / "a.csv", corvane::testing::kScopusHeader + "One,A,2020,J,1,10.1/x,\nTwo,B,2021,J,2,,\n,C,2022,J,,,\n");
  auto a = inspect({dir / "a.csv", dir / "a.csv"});
  ASSERT_TRUE(a.resolved);
  const Json r = a.value();
  // The second file's 3 records are 0 kept, 2 duplicates and 1 without a title, which belongs to
  // neither of the other counts.
  EXPECT_EQ(r["files"][1]["keptRecords"], 0);
  EXPECT_EQ(r["files"][1]["duplicateRecords"], 2);
  EXPECT_EQ(r["files"][1]["totalRecords"], 3);
  EXPECT_EQ(r["duplicateRecords"], 2);
  EXPECT_EQ(r["duplicateSamples"][0]["matchedOn"], "Same DOI");
  EXPECT_EQ(r["duplicateSamples"][1]["matchedOn"], "Same title and year");
  // Several files get a collective name and format, even when they are the same file twice, while
  // the path is that of the first.
  EXPECT_EQ(r["combined"]["fileName"], "2 source files");
  EXPECT_EQ(r["combined"]["sourceFormat"], "Merged import");
  EXPECT_EQ(r["combined"]["sourcePath"], dir / "a.csv");
  // Duplicates come ahead of the missing titles; the guidance check below relies on that position.
  EXPECT_EQ(issue_kinds(r["combined"]), (std::vector<std::string>{"Duplicate records", "Missing title"}));
  EXPECT_EQ(r["combined"]["issues"][0]["guidance"],
            "Rows sharing a DOI \xE2\x80\x94 or, without a DOI, the same title and year \xE2\x80\x94 with an "
            "earlier row. The first occurrence is kept; every duplicate is listed for review and recorded in "
            "the project.");
}

TEST(Inspection, DuplicateRuleAcrossRecords) {
  TempDir dir;
  // Nine rows, of which two are duplicates. One prefix is removed from a DOI, so row A becomes
  // 10.1/abc while row B becomes doi:10.1/abc and is kept.
  write_file(dir / "d.csv", corvane::testing::kScopusHeader +
                                "A,X,2020,J,,HTTPS://DOI.ORG/10.1/ABC,\n"
                                "A again, X,2020,J,,  doi:10.1/abc ,\n"          // same DOI
                                "B,X,2020,J,,https://doi.org/doi:10.1/abc,\n"   // inner prefix stays
                                "C,X,2020,J,,10.1/c,\n"
                                "C,X,2020,J,,,\n"                               // DOI vs no DOI: not the same
                                "D,X,2020,J,,10.1/d1,\n"
                                "D,X,2020,J,,10.1/d2,\n"                        // two DOIs: not the same
                                "E,X,,J,,,\n"
                                "e!,X,,J,,,\n");                                 // both without year
  const Json r = inspect({dir / "d.csv"}).value();
  EXPECT_EQ(r["duplicateRecords"], 2);
  // The later row of a pair is the one listed, here "A again" and not "A".
  EXPECT_EQ(r["duplicateSamples"][0]["title"], "A again");
  // The blanks around the cell are gone but the prefix is still there: the normalised DOI serves
  // for comparing, not for showing.
  EXPECT_EQ(r["duplicateSamples"][0]["doi"], "doi:10.1/abc");  // as read
  // "E" and "e!" meet because case and punctuation do not count in a title, and two missing years
  // count as equal. The sample still shows the year as null, not as 0.
  EXPECT_EQ(r["duplicateSamples"][1]["title"], "e!");
  EXPECT_TRUE(r["duplicateSamples"][1]["year"].is_null());
}

TEST(Inspection, SamplesAreCappedButCountsAreNot) {
  TempDir dir;
  // 120 rows exceed both limits: 100 papers and 50 duplicate samples. Reading the file twice gives
  // 120 ready records and 120 duplicates, so each list is seen to be cut while its count is not.
  write_file(dir / "a.csv", csv_rows(120, "p"));
  const Json r = inspect({dir / "a.csv", dir / "a.csv"}).value();
  EXPECT_EQ(r["combined"]["readyRecords"], 120);
  EXPECT_EQ(r["combined"]["papers"].size(), 100u);
  // The sample is the first hundred in file order, so its last entry is the row with index 99.
  EXPECT_EQ(r["combined"]["papers"][99]["title"], "p paper 99");
  EXPECT_EQ(r["duplicateRecords"], 120);
  EXPECT_EQ(r["duplicateSamples"].size(), 50u);
}

TEST(Inspection, JournalGroupsYearsAndConfidence) {
  TempDir dir;
  // "2021-05" and "2021.0" are not accepted as years, while -5, 9 and 10 are. P5 also has no
  // journal, so it joins no group.
  write_file(dir / "j.csv", "Title,Authors,Year,Source title,ISSN\n"
                            "P1,A,2021,Zeta,\nP2,A,-5,Zeta,1234-5678\nP3,A,10,Alpha,\nP4,A,9,ZETA,\n"
                            "P5,A,2021-05,,\nP6,A,2021.0,Alpha,\n");
  write_file(dir / "few.csv", "Title,Source title,Year,Authors\nQ,Beta,2000,A\n");
  auto a = inspect({dir / "j.csv"});
  const Json s = a.value()["combined"];
  // One group per title key, under its most frequent spelling, with the
  // ISSN one of its records gives.
  EXPECT_EQ(s["uniqueJournals"], 2);
  ASSERT_EQ(s["journals"].size(), 2u);
  // Alpha comes ahead of Zeta although it appears later in the file and has fewer papers, so
  // neither of these sets the order.
  EXPECT_EQ(s["journals"][0]["journal"], "Alpha");
  EXPECT_EQ(s["journals"][0]["papers"], 2);
  EXPECT_EQ(s["journals"][0]["issn"], "");
  // P1, P2 and P4 share one group. "Zeta" is written twice and "ZETA" once, so the first spelling
  // wins, and the ISSN comes from P2, the one row that has it.
  EXPECT_EQ(s["journals"][1]["journal"], "Zeta");
  EXPECT_EQ(s["journals"][1]["papers"], 3);
  EXPECT_EQ(s["journals"][1]["issn"], "1234-5678");
  // Numeric order of the year keys, as written (a parsed object would sort them as text).
  EXPECT_NE(a.json.find(R"("years":{"-5":1,"9":1,"10":1,"2021":1})"), std::string::npos);
  EXPECT_EQ(s["yearMin"], -5);
  EXPECT_EQ(s["yearMax"], 2021);
  EXPECT_EQ(issue_kinds(s), (std::vector<std::string>{"Unrecognized year", "Missing source title"}));
  // Counts P5 and P6. P6 has a title and a journal, so it still adds to Alpha's two papers, but
  // its year is missing from `years`, where 2021 counts P1 alone.
  EXPECT_EQ(s["issues"][0]["count"], 2);
  // j.csv has title, authors, year, journal and ISSN, which is 5 fields and "High"; few.csv lacks
  // the ISSN, and 4 fields give "Medium".
  EXPECT_EQ(s["mappedFields"], 5);
  EXPECT_EQ(s["confidence"], "High");
  EXPECT_EQ(s["fileName"], "j.csv");
  EXPECT_EQ(s["sourceFormat"], "CSV");
  const Json few = inspect({dir / "few.csv"}).value()["combined"];
  EXPECT_EQ(few["mappedFields"], 4);
  EXPECT_EQ(few["confidence"], "Medium");
  // few.csv goes first here, so the merged confidence is not simply that of the first file, nor
  // the lowest of the two.
  EXPECT_EQ(inspect({dir / "few.csv", dir / "j.csv"}).value()["combined"]["confidence"], "High");
}

// Web of Science spreadsheets give many records only an electronic ISSN: it
// groups and matches the journal as the ISSN would, and a journal's two
// ISSNs are both its own when the lists know only the electronic one.
TEST(Inspection, ElectronicIssnsGroupAndMatchTheirJournal) {
  TempDir dir;
  // P1 and P2 have no print ISSN, P3 has one that differs from its electronic ISSN, and P4 holds
  // two ISSNs in one quoted cell.
  write_file(dir / "savedrecs.csv",
             "Article Title,Source Title,ISSN,eISSN,Publication Year,Author Full Names\n"
             "P1,ACCOUNTING REVIEW,,1558-7967,2020,A\n"
             "P2,Accounting Review,,1558-7967,2021,A\n"
             "P3,Accounting Review Two,9999-9994,1558-7967,2021,A\n"
             "P4,Other Journal,\"14398516; 14397617\",,2019,A\n");
  const Json s = inspect({dir / "savedrecs.csv"}).value()["combined"];
  // P3 shares its electronic ISSN with P1 and P2 but keeps a group of its own, because groups
  // follow the title.
  ASSERT_EQ(s["journals"].size(), 3u);
  // The two spellings occur once each, and the tie goes to the one read first.
  EXPECT_EQ(s["journals"][0]["journal"], "ACCOUNTING REVIEW");
  EXPECT_EQ(s["journals"][0]["papers"], 2);
  EXPECT_EQ(s["journals"][0]["issn"], "1558-7967");
  EXPECT_EQ(s["journals"][0]["matchedBy"], "ISSN");
  EXPECT_EQ(s["journals"][0]["abs"], "4*");
  EXPECT_EQ(s["journals"][1]["issn"], "1558-7967");  // found by its electronic ISSN
  EXPECT_EQ(s["journals"][1]["matchedBy"], "ISSN");
  // Of "14398516; 14397617" the first number is used, written as in the file without a hyphen. The
  // paper entry shows the same value as its journal group.
  EXPECT_EQ(s["journals"][2]["issn"], "14398516");
  EXPECT_EQ(s["papers"][3]["issn"], "14398516");
}

TEST(Inspection, InspectImportAnswersTheCombinedSummaryOnly) {
  TempDir dir;
  write_file(dir / "a.csv", csv_rows(3, "a"));
  // This command takes a single `path` instead of a list. Its answer must equal the `combined`
  // part of the other command, without the file list and the duplicate samples.
  auto one = corvane::testing::invoke("inspect_import", Json{{"path", dir / "a.csv"}}.dump());
  ASSERT_TRUE(one.resolved);
  EXPECT_EQ(one.value(), inspect({dir / "a.csv"}).value()["combined"]);
}

TEST(Inspection, LevelChangesTitleDuplicates) {
  TempDir dir;
  write_file(dir / "l.csv", corvane::testing::kScopusHeader + "R&D in practice,A,2020,J,,,\nR and D in practice,A,2020,J,,,\n");
  // The level is set outside the command and applies to the inspections that follow, so it is set
  // before each one. Neither row has a DOI, which leaves the title to decide: "&" and "and" differ
  // at level 0 and are the same at level 1.
  set_title_matching_level(0);
  EXPECT_EQ(inspect({dir / "l.csv"}).value()["duplicateRecords"], 0);
  set_title_matching_level(1);
  EXPECT_EQ(inspect({dir / "l.csv"}).value()["duplicateRecords"], 1);
}

TEST(Inspection, TheSameTableInFiveWorkbookKindsInspectsAlike) {
  // Holds the summary of the first kind, .xlsx, against which the other four are compared.
  std::optional<Json> first;
  for (const char* kind : {"xlsx", "xlsm", "xlsb", "xls", "ods"}) {
    auto a = inspect({corvane::testing::fixture(std::string("workbook/same-table.") + kind)});
    ASSERT_TRUE(a.resolved) << kind << ": " << a.json;
    Json combined = a.value()["combined"];
    EXPECT_EQ(combined["sourceFormat"], "Excel workbook");
    // Without this check, five equally empty summaries would pass the comparison below.
    EXPECT_GT(combined["readyRecords"].get<int>(), 0);
    // The path and the name contain the extension, so they differ between the kinds by nature and
    // are removed before comparing.
    combined.erase("sourcePath");
    combined.erase("fileName");
    if (!first) first = combined;
    EXPECT_EQ(combined, *first) << kind;
  }
}
