// The list builder over small tables: header rows found wherever they sit,
// ABDC runs of editions and their order, the ABS/AJG grade rule, Scopus
// ambiguity and metrics, and the title-to-ISSN map's keys. Every output is
// read back through the same strict readers as the embedded lists.
#include "lists/list_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "journals/datasets.h"
#include "lists/table_reader.h"
#include "support/test_support.h"

namespace corvane {
namespace {

using lists::AbdcSheet;
using lists::TableSheet;

// Both arguments are taken by value and moved, so a test can write its rows as nested brace
// literals, the header row among them, without a named variable.
TableSheet table(std::string name, lists::TableRows rows) { return TableSheet{std::move(name), std::move(rows)}; }

// Builds the list and hands back what the strict reader makes of its JSON, so the tests see
// records as a consumer would, not the builder's own state. The checks are EXPECT because ASSERT
// needs a void function. A failed build or parse returns an empty list, and the caller's own size
// assertion then stops that test before it indexes anything.
AbdcList abdc_of(const std::vector<AbdcSheet>& sheets, std::vector<std::string>* notes = nullptr) {
  auto built = lists::build_abdc_list(sheets);
  EXPECT_TRUE(built.ok()) << built.error();
  if (!built) return {};
  // Copied before the JSON is parsed, so the notes reach the caller even when the reader refuses
  // the output.
  if (notes) *notes = built->notes;
  auto parsed = parse_abdc_entries(built->json);
  EXPECT_TRUE(parsed.ok()) << parsed.error();
  return parsed ? *parsed : AbdcList{};
}

// Flattens the runs to "edition=grade" in their stored order, so one vector comparison checks
// years, grades and order together. An empty grade leaves the equals sign bare, as in "2022=".
std::vector<std::string> editions_of(const AbdcEntry& e) {
  std::vector<std::string> out;
  for (const auto& [edition, grade] : e.r) out.push_back(edition + "=" + grade);
  return out;
}

TEST(TableReader, ReadsEveryWorksheetOfAWorkbookAndLeavesEmptyOnesOut) {
  auto sheets = lists::read_table_sheets(testing::fixture("lists/abdc_two_editions.xlsx"));
  ASSERT_TRUE(sheets.ok()) << sheets.error();
  ASSERT_EQ(sheets->size(), 3u);
  EXPECT_EQ((*sheets)[0].name, "Read me");
  EXPECT_EQ((*sheets)[1].name, "2022 JQL");
  EXPECT_EQ((*sheets)[2].name, "2019 JQL");
  // Rows start at the first row with a value; blank rows are dropped.
  const auto& newer = (*sheets)[1].rows;
  // Six rows are a title line, one more line, the header at index 2 and three journals. The
  // assertion is fatal because the checks below index up to row 3.
  ASSERT_EQ(newer.size(), 6u);
  EXPECT_EQ(newer[0][0], "2022 Journal Quality List");
  EXPECT_EQ(newer[2][6], "2022 rating");
  EXPECT_EQ(newer[3][2], "1234-5679");  // the published trailing tab is gone
  EXPECT_EQ(newer[3][5], "3501");
  // The ISSN stands in column 1 here and in column 2 of the newer sheet, so the builder has to
  // find columns by their header, not by position. A number cell comes back as its plain digits,
  // without a hyphen.
  EXPECT_EQ((*sheets)[2].rows[3][1], "12345678");

  // A file that cannot be opened comes back as a failed result to test, not as an exception or an
  // empty set of sheets.
  auto missing = lists::read_table_sheets(testing::fixture("lists/no-such-file.xlsx"));
  EXPECT_FALSE(missing.ok());
}

TEST(AbdcList, EditionSheetsOfAWorkbookBecomeRunsNewestFirst) {
  auto sheets = lists::read_table_sheets(testing::fixture("lists/abdc_two_editions.xlsx"));
  ASSERT_TRUE(sheets.ok()) << sheets.error();
  std::vector<AbdcSheet> abdc_sheets;
  // Every sheet goes in, the explanatory "Read me" too, since telling edition sheets from the rest
  // is the builder's work. Each one carries its file name because editions are compared within and
  // across files.
  for (const auto& s : *sheets) abdc_sheets.push_back(AbdcSheet{"abdc_two_editions.xlsx", s});
  std::vector<std::string> notes;
  const AbdcList list = abdc_of(abdc_sheets, &notes);
  // Three journals come from 2022. Of the three 2019 rows, Alpha's joins its 2022 record and the
  // other two open records, which makes five.
  ASSERT_EQ(list.size(), 5u);

  // The same title with the same ISSNs (in the other order, with a lower-case
  // check character) continues one record over both editions.
  EXPECT_EQ(list[0].t, "Alpha Review");
  // The joined record keeps the ISSNs in the order of the 2022 sheet and writes the check
  // character as a capital X. Matching therefore treats the pair as a set and ignores letter case.
  EXPECT_EQ(list[0].issn, "1234-5679");
  EXPECT_EQ(list[0].issn2, "2345-678X");
  EXPECT_EQ(editions_of(list[0]), (std::vector<std::string>{"2022=A*", "2019=A"}));
  // A changed title opens a record of its own, after every 2022 record.
  EXPECT_EQ(list[1].t, "Beta Journal");
  EXPECT_EQ(list[2].t, "Gamma Letters");
  EXPECT_EQ(list[3].t, "Beta Journal: Letters");
  EXPECT_EQ(editions_of(list[3]), (std::vector<std::string>{"2019=B"}));
  // Cells as published: a lower-case grade, an ISSN written as a number.
  EXPECT_EQ(list[4].t, "Delta Studies");
  EXPECT_EQ(list[4].issn, "12345678");
  EXPECT_EQ(editions_of(list[4]), (std::vector<std::string>{"2019=c"}));

  ASSERT_FALSE(notes.empty());
  // This note gives the editions newest first, while the data versions table of the manifest,
  // tested at the end, gives the same two as "2019, 2022".
  EXPECT_EQ(notes.front(), "ABDC editions: 2022, 2019.");
  bool skipped_notes_sheet = false;
  // The skipped sheet may be named in any note, so the loop gathers a match over all of them
  // instead of fixing a position.
  for (const auto& n : notes) skipped_notes_sheet |= n.find("Read me") != std::string::npos;
  EXPECT_TRUE(skipped_notes_sheet);
}

TEST(AbdcList, RunsBreakWhereTheIssnsChangeOrAnEditionIsMissing) {
  // Puts the same header above each edition's rows, so the editions in this test differ only in
  // their journals and a broken run can't come from differing columns.
  auto edition = [](const char* name, lists::TableRows rows) {
    lists::TableRows all{{"Journal Title", "ISSN", "ISSN Online", "Rating"}};
    for (auto& r : rows) all.push_back(std::move(r));
    return AbdcSheet{"list.xlsx", table(name, std::move(all))};
  };
  const AbdcList list = abdc_of({
      edition("2022", {{"Labour", "1000-0001", "1000-0002", "B"}, {"Kept", "1111-1111", "", "A"}}),
      edition("2019", {{"Labour", "2000-0001", "2000-0002", "B"}}),
      edition("2016", {{"Kept", "1111-1111", "", "B"}}),
  });
  // Four rows go in and four records come out, so nothing was joined. Labour has one title but no
  // ISSN in common between 2022 and 2019. Kept has the same title and ISSN in 2022 and 2016, but
  // 2019 lies between them.
  ASSERT_EQ(list.size(), 4u);
  // Two journals of one title keep their own ISSNs.
  EXPECT_EQ(list[0].t, "Labour");
  EXPECT_EQ(list[0].issn, "1000-0001");
  // Records follow the edition that opened them: indexes 0 and 1 are from 2022, 2 is from 2019 and
  // 3 from 2016.
  EXPECT_EQ(list[2].t, "Labour");
  EXPECT_EQ(list[2].issn, "2000-0001");
  // Absent from 2019, the journal's 2016 grade is a record of its own.
  EXPECT_EQ(editions_of(list[1]), (std::vector<std::string>{"2022=A"}));
  EXPECT_EQ(editions_of(list[3]), (std::vector<std::string>{"2016=B"}));
}

TEST(AbdcList, EditionYearsAndCompetingSheets) {
  // One journal without an ISSN is enough here: its title alone links the editions, and the sheet
  // name and grade column are the two places a year can come from.
  auto edition = [](std::string file, std::string name, std::string grade_title, std::string grade) {
    return AbdcSheet{std::move(file), table(std::move(name), {{"Journal Name", "ISSN", grade_title}, {"Omega", "", grade}})};
  };
  // The year comes from the sheet's name, else from the rating column.
  const AbdcList named = abdc_of({edition("a.xlsx", "JQL", "ABDC List 2013", "A"),
                                  edition("a.xlsx", "2010 JQL", "ABDC Ranking", "B")});
  // "JQL" has no year, so 2013 is read from "ABDC List 2013", while the second sheet gets 2010
  // from its name. The two join although years lie between them: a run breaks only at an edition
  // that is among the input, as 2019 was in the test above.
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(editions_of(named[0]), (std::vector<std::string>{"2013=A", "2010=B"}));

  // One file with an edition twice cannot be read; no year at all neither.
  EXPECT_FALSE(lists::build_abdc_list({edition("a.xlsx", "2019 JQL", "Rating", "A"),
                                       edition("a.xlsx", "Sheet2", "2019 Rating", "B")}).ok());
  // With no year in the sheet name or the rating column, the build fails instead of producing an
  // edition without a label.
  EXPECT_FALSE(lists::build_abdc_list({edition("a.xlsx", "JQL", "Rating", "A")}).ok());
  // A sheet without a header row is skipped when others are usable, as "Read me" was, but when
  // nothing usable remains the build fails.
  EXPECT_FALSE(lists::build_abdc_list({AbdcSheet{"a.xlsx", table("Notes", {{"nothing here"}})}}).ok());

  // Across files, the release with the newest edition provides a shared one.
  std::vector<std::string> notes;
  const AbdcList shared = abdc_of({edition("old.xlsx", "ABDC_JQL_2019", "2019 Rating", "C"),
                                   edition("new.xlsx", "2022 JQL", "2022 rating", "A"),
                                   edition("new.xlsx", "2019 JQL", "2019 Rating", "B")},
                                  &notes);
  // Both files hold 2019. The one that also has 2022 wins, so the grade is B and not C. The losing
  // file is passed first, which shows that input order doesn't decide. One record results, since
  // the winning file's editions join as usual.
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(editions_of(shared[0]), (std::vector<std::string>{"2022=A", "2019=B"}));
  bool noted = false;
  // Dropping a sheet in favour of another file is reported by file name, so the maintainer can see
  // which source was not used.
  for (const auto& n : notes) noted |= n.find("old.xlsx") != std::string::npos;
  EXPECT_TRUE(noted);
}

TEST(AbdcList, RowsWithoutAUsableTitleOrRepeatingTheHeaderAreLeftOut) {
  const AbdcList list = abdc_of({AbdcSheet{
      "a.xlsx", table("2022", {{"Journal Title", "2022 rating"},
                               {"Journal Title", "2022 rating"},
                               {"---", "B"},
                               {"The", "B"},
                               {"", "A"},
                               {"Kept", ""}})}});
  // Of the five rows under the header, four go: the header repeated, a title without letters, a
  // title that is only an article, and an empty title even though it has a grade. A missing grade
  // alone doesn't remove a row.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].t, "Kept");
  // An empty grade is kept as published.
  EXPECT_EQ(editions_of(list[0]), (std::vector<std::string>{"2022="}));
}

TEST(AbsList, GradesIssnsAndColumnsInAnyOrder) {
  auto built = lists::build_abs_list(table(
      "AJG2024.csv", {{"AJG guide"},
                      {"Field", "Journal Title", "E-ISSN", "AJG 2024", "Print ISSN"},
                      {"ACCOUNT", " Accounting Review ", "1558-7967", "4*", "0001-4826"},
                      {"ECON", "No Print", "1234-5679", "2", ""},
                      {"ECON", "Neither", "", "1", ""},
                      {"ECON", "Junk", "", "AJG A\n2021 20", ""},
                      {"ECON", "Ungraded", "", "", ""}}));
  ASSERT_TRUE(built.ok()) << built.error();
  // Compared as exact text to fix the key order and the omission of absent ISSNs: "No Print" has
  // no issn key at all, not an empty one. Columns are matched by header, so the online ISSN
  // standing before the print one still lands in eissn, and the spaces around the first title are
  // trimmed.
  EXPECT_EQ(built->json,
            R"([{"t":"Accounting Review","r":"4*","issn":"0001-4826","eissn":"1558-7967","f":"ACCOUNT"},)"
            R"({"t":"No Print","r":"2","eissn":"1234-5679","f":"ECON"},{"t":"Neither","r":"1","f":"ECON"}])");
  auto parsed = parse_abs_entries(built->json);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  // The omitted key reads back as an empty string, so users of the parsed list need no separate
  // test for absence.
  EXPECT_EQ((*parsed)[1].issn, "");
  // Five rows lie under the header and three are kept. The two counted are "Junk", whose grade
  // cell holds stray text, and "Ungraded", whose cell is empty. The "AJG guide" line above the
  // header is not counted.
  ASSERT_EQ(built->notes.size(), 1u);
  EXPECT_NE(built->notes[0].find("2 ABS/AJG rows left out"), std::string::npos) << built->notes[0];

  // A table without a grade column is refused, since no row in it could be graded.
  EXPECT_FALSE(lists::build_abs_list(table("x.csv", {{"Title", "Publisher"}, {"A", "B"}})).ok());
}

TEST(Ft50List, TitlesAsPublished) {
  auto built = lists::build_ft50_list(table(
      "FT50.csv", {{"Journal title", "List"}, {"The Accounting Review", "FT50"}, {"Manufacturing & Service Operations Management", "FT50"}}));
  ASSERT_TRUE(built.ok()) << built.error();
  auto parsed = parse_ft50_titles(built->json);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  // The leading article and the ampersand stay as written. Titles are not normalised in this list,
  // unlike the normalizedTitle of the Scopus records.
  EXPECT_EQ(*parsed, (Ft50Titles{"The Accounting Review", "Manufacturing & Service Operations Management"}));
  // Not fifty: said, not refused.
  ASSERT_FALSE(built->notes.empty());
  EXPECT_NE(built->notes.back().find("2 journals"), std::string::npos);
}

TEST(ScopusList, AmbiguityByPublisherAndTheMetricsTheFileHas) {
  auto built = lists::build_scopus_list(
      table("journals.xlsx", {{"Title", "ISSN", "Score", "Quartile", "SNIP", "SJR", "Publisher"},
                              {"Harbour studies", "1000-0001", "0.6", "Q3", "0.593", "0.268", "North Press"},
                              {"Harbour Studies", "1000-0002", "0.5", "q4", "", "0.167", "South Press"},
                              {"Economia", "1", "", "Q5", "-", "x1", "Anpec"},
                              {"ECONOMIA", "2", "1", "Q1", "1", "1", " anpec "},
                              {"Lone Title", "", "2", "Q2", "1.5", "0.5", ""},
                              {"Lone  Title", "", "3", "Q2", "1.5", "0.5", "Somebody"}}),
      "journals.xlsx");
  ASSERT_TRUE(built.ok()) << built.error();
  auto parsed = parse_scopus_sources(built->json);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const ScopusList& list = *parsed;
  // Six rows give six records: rows that share a title are marked, never merged or dropped.
  ASSERT_EQ(list.size(), 6u);
  // Different publishers: both marked. The same publisher (letter case and
  // spaces aside): one journal written twice, not marked. An unknown
  // publisher cannot tell two journals apart: marked.
  EXPECT_TRUE(list[0].ambiguous_title && list[1].ambiguous_title);
  EXPECT_FALSE(list[2].ambiguous_title || list[3].ambiguous_title);
  // These two titles differ only by a double space, so they share a normalised title and count as
  // the same one.
  EXPECT_TRUE(list[4].ambiguous_title && list[5].ambiguous_title);
  EXPECT_EQ(list[0].normalized_title, "harbour studies");
  EXPECT_EQ(list[0].title, "Harbour studies");
  // The metrics are optional values, so their presence is asserted before they are dereferenced
  // below.
  ASSERT_TRUE(list[0].cite_score && list[0].snip && list[0].sjr);
  EXPECT_DOUBLE_EQ(*list[0].cite_score, 0.6);
  EXPECT_DOUBLE_EQ(*list[0].snip, 0.593);
  EXPECT_EQ(list[0].publisher, "North Press");
  // The file has "q4"; quartiles are written in upper case.
  EXPECT_EQ(list[1].cite_score_quartile, "Q4");
  EXPECT_FALSE(list[1].snip);
  // What the file does not have, or does not have as a number, is null.
  EXPECT_FALSE(list[0].highest_percentile);
  // The row holds an empty score, "Q5", "-" and "x1". A quartile outside Q1 to Q4 is dropped like
  // a metric that isn't a number, and the row itself stays.
  EXPECT_FALSE(list[2].cite_score || list[2].cite_score_quartile || list[2].snip || list[2].sjr);
  EXPECT_FALSE(list[4].publisher);
  // The fourteen keys of the data, in their order.
  EXPECT_EQ(built->json.rfind(R"([{"normalizedTitle":"harbour studies","variant":1,"ambiguousTitle":true,)"
                              R"("title":"Harbour studies","citeScore":0.6,"highestPercentile":null,)"
                              R"("citeScoreQuartile":"Q3","citations2022_2025":null,"documents2022_2025":null,)"
                              R"("percentCited":null,"snip":0.593,"sjr":0.268,"publisher":"North Press",)"
                              R"("sourceFiles":["journals.xlsx"]},)",
                              0),
            0u)
      << built->json;
  // The variant counts the rows that share a normalised title, in file order, and each keeps its
  // own spelling in the title.
  EXPECT_NE(built->json.find(R"("variant":2,"ambiguousTitle":true,"title":"Harbour Studies")"), std::string::npos);
}

TEST(ScopusList, ThreeLinePercentilesAndCountsOfASourcesExport) {
  auto built = lists::build_scopus_list(
      table("export.csv", {{"Source title", "CiteScore", "Highest percentile", "Citations 2022-25",
                            "Documents 2022-25", "% Cited", "SNIP", "SJR", "Publisher"},
                           {"1700-tal: Nordic Journal", "0.2", "33.0%\n465/697\nVisual Arts", "12", "60", "25%",
                            "0.509", "0.101", "Society"}}),
      "export.csv");
  ASSERT_TRUE(built.ok()) << built.error();
  auto parsed = parse_scopus_sources(built->json);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  ASSERT_EQ(parsed->size(), 1u);
  // The percentile cell stays text with its line breaks, because rank and subject area are part of
  // it.
  EXPECT_EQ((*parsed)[0].highest_percentile, "33.0%\n465/697\nVisual Arts");
  // The hyphen and the colon each act as a space, and the colon with the space after it leaves
  // just one.
  EXPECT_EQ((*parsed)[0].normalized_title, "1700 tal nordic journal");
  // Counts are written as decimals, so 12 becomes 12.0. The percent sign is dropped without
  // scaling: "25%" becomes 25.0, not 0.25.
  EXPECT_NE(built->json.find(R"("citations2022_2025":12.0,"documents2022_2025":60.0,"percentCited":25.0)"),
            std::string::npos)
      << built->json;
}

TEST(ListVersions, TheYearAFileStates) {
  struct Case {
    const char* list;
    TableSheet sheet;
    const char* holds;
  };
  // The year may come from a column header, from the sheet's name when the header has none, or,
  // for FT50, from the cells. With several years the newest is expected: 2021 over 2018 in the
  // headers, 2026 over 2016 in the dates. Without a year the field is empty and the build still
  // succeeds.
  const Case cases[] = {
      {"ABS/AJG", table("abs.csv", {{"Journal Title", "AJG 2021", "AJG 2018"}, {"A", "3", "2"}}), "2021"},
      {"ABS/AJG", table("AJG2024.csv", {{"Journal Title", "AJG"}, {"A", "3"}}), "2024"},
      {"ABS/AJG", table("guide.csv", {{"Journal Title", "ABS rating"}, {"A", "3"}}), ""},
      {"Scopus", table("Sheet1", {{"Title", "CiteScore 2023"}, {"A", "1.5"}}), "2023"},
      {"Scopus", table("journals", {{"Title", "Score"}, {"A", "1.5"}}), ""},
      {"FT50", table("FT50.csv", {{"Journal title", "Effective date"}, {"A", "2016-09-12"}, {"B", "2026-04-29"}}),
       "2026"},
      {"FT50", table("FT50.csv", {{"Journal title", "List"}, {"A", "FT50 2016"}}), "2016"},
      {"FT50", table("ft50.csv", {{"Journal title"}, {"A"}}), ""},
  };
  for (const Case& c : cases) {
    // The assertion in the loop ends the whole test, so the trace is what tells which case failed.
    SCOPED_TRACE(std::string(c.list) + " " + c.sheet.name);
    // A string_view makes the comparisons below compare text; with the const char* itself, ==
    // would compare addresses.
    const std::string_view list = c.list;
    auto built = list == "ABS/AJG" ? lists::build_abs_list(c.sheet)
                 : list == "Scopus" ? lists::build_scopus_list(c.sheet, c.sheet.name + ".xlsx")
                                    : lists::build_ft50_list(c.sheet);
    ASSERT_TRUE(built.ok()) << built.error();
    EXPECT_EQ(built->holds, c.holds);
  }
  auto scopus = lists::build_scopus_list(table("journals", {{"Title", "Score"}, {"A", "1.5"}}), "scopus_2022.csv");
  ASSERT_TRUE(scopus.ok());
  EXPECT_EQ(scopus->holds, "2022");  // the file's name, when the sheet says nothing
}

TEST(TitleIssnMap, LowerCaseTitlesToCompactIssns) {
  // Each row tries one rule: an unreadable ISSN gives way to the EISSN, a title without either is
  // left out, and the two Harbour journals share a key but no ISSN. Lower-casing must also reach
  // letters outside ASCII, as in the second title.
  const TableSheet scopus = table(
      "journals.xlsx", {{"Title", "ISSN", "EISSN", "Publisher"},
                        {"20 & 21: Revue d'Histoire", "2649-664X", "", "P"},
                        {"ÉTUDES RURALES", "not an issn", "1234-5679", "P"},
                        {"Without", "", "", "P"},
                        {"Harbour studies", "1000-0001", "1000-0002", "P"},
                        {"Harbour Studies", "2000-0001", "2000-0002", "Q"},
                        {"Journal of X and Y", "1111-1111", "", "P"}});
  // Two of these titles match Scopus ones once letter case and punctuation are ignored and "&" is
  // read as "and". The third is new and has only an eISSN.
  const TableSheet wos = table("SSCI.csv", {{"Journal title", "ISSN", "eISSN"},
                                            {"JOURNAL OF X & Y", "2222-2222", "1111-1111"},
                                            {"20 AND 21 - REVUE D HISTOIRE", "2649-664X", ""},
                                            {"NEW ONE", "", "3333-3333"}});
  // The sheets are passed by address in order of priority, and an earlier one wins over a later
  // one.
  auto built = lists::build_title_issn_map({&scopus, &wos});
  ASSERT_TRUE(built.ok()) << built.error();
  auto parsed = parse_title_issn_map(built->json);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  // The later list's titles with the same key add nothing; titles that two
  // journals of other ISSNs share are left out altogether.
  EXPECT_EQ(*parsed, (TitleIssnMap{{"20 & 21: revue d'histoire", "2649664x"},
                                   {"études rurales", "12345679"},
                                   {"journal of x and y", "11111111"},
                                   {"new one", "33333333"}}));
  // Six Scopus rows less "Without" and both Harbour rows leave three, and the second list adds
  // only "new one".
  EXPECT_EQ(built->records, 4u);

  // The order of the lists decides which title of one journal stays.
  auto reversed = lists::build_title_issn_map({&wos, &scopus});
  ASSERT_TRUE(reversed.ok()) << reversed.error();
  // With the second list first, its spelling with "&" becomes the key and its print ISSN the
  // value, although the row also has an eISSN.
  EXPECT_NE(reversed->json.find(R"("journal of x & y":"22222222")"), std::string::npos) << reversed->json;
  const TableSheet no_issn = table("x.csv", {{"Title", "Publisher"}, {"A", "B"}});
  // A sheet without any ISSN column fails the build instead of quietly adding nothing.
  EXPECT_FALSE(lists::build_title_issn_map({&no_issn}).ok());
}

TEST(ListFolder, FilesRecognisedByNameAndWrittenWithTheirManifest) {
  testing::TempDir downloads;
  testing::write_file(downloads / "AJG2024.csv", "Journal Title,AJG 2024,Print ISSN\nAccounting Review,4*,0001-4826\n");
  testing::write_file(downloads / "FT50.csv", "\"Journal title\"\n\"The Accounting Review\"\n");
  // Another list of titles with the same layout as FT50.csv. It must not count as a second FT50
  // candidate, or the search below would fail as ambiguous.
  testing::write_file(downloads / "utd24.csv", "\"Journal title\"\n\"Accounting Review\"\n");
  testing::write_file(downloads / "abdc.xlsx", testing::read_file(testing::fixture("lists/abdc_two_editions.xlsx")));
  std::filesystem::create_directory(downloads / "scopus");
  // Neither the name nor the header holds a year, so the Scopus row of the data versions table
  // ends in an empty cell.
  testing::write_file(downloads / "scopus/journals.csv", "Title,ISSN,Score,Publisher\nAccounting Review,0001-4826,5.1,AAA\n");

  auto sources = lists::find_list_sources(downloads.path());
  ASSERT_TRUE(sources.ok()) << sources.error();
  EXPECT_EQ(sources->abdc, (std::vector<std::string>{downloads / "abdc.xlsx"}));
  EXPECT_EQ(sources->ajg, downloads / "AJG2024.csv");
  EXPECT_EQ(sources->ft50, downloads / "FT50.csv");
  EXPECT_EQ(sources->scopus, downloads / "scopus/journals.csv");  // found by its folder

  testing::TempDir out;
  // The test doesn't create this folder, so writing the lists has to.
  const std::string folder = out / "lists";
  auto report = lists::write_journal_lists(*sources, folder);
  ASSERT_TRUE(report.ok()) << report.error();
  const std::string manifest = testing::read_file(folder + "/MANIFEST.md");
  // The size of each file on disk is looked up in its manifest row, so the manifest must describe
  // the bytes really written. The grade list carries its year in its file name.
  for (const char* name : {"ft50.json", "scopus_sources.json", "abs_ajg_2024.json", "abdc.json", "title_issn_map.json"}) {
    const std::string bytes = testing::read_file(folder + "/" + name);
    EXPECT_NE(manifest.find(std::string("| ") + name + " | " + std::to_string(bytes.size()) + " | "), std::string::npos)
        << name;
  }
  EXPECT_NE(manifest.find("| ABS/AJG | AJG2024.csv |"), std::string::npos) << manifest;
  // What the build makes the data versions of every screening run from.
  EXPECT_NE(manifest.find("\n## Data versions\n\n| list | file | editions or year |\n|---|---|---|\n"
                          "| ABDC | abdc.json | 2019, 2022 |\n| ABS/AJG | abs_ajg_2024.json | 2024 |\n"
                          "| Scopus | scopus_sources.json |  |\n| FT50 | ft50.json |  |\n"),
            std::string::npos)
      << manifest;
  auto map = parse_title_issn_map(testing::read_file(folder + "/title_issn_map.json"));
  ASSERT_TRUE(map.ok()) << map.error();
  // The AJG and Scopus files both give this journal the ISSN 0001-4826, and it appears once, in
  // compact form.
  EXPECT_EQ(*map, (TitleIssnMap{{"accounting review", "00014826"}}));

  // Two candidates for one list: the maintainer names one.
  testing::write_file(downloads / "ajg2021.csv", "Journal Title,AJG 2021\nAccounting Review,4*\n");
  auto ambiguous = lists::find_list_sources(downloads.path());
  // Names are matched without regard to case: "ajg2021.csv" competes with "AJG2024.csv", and the
  // search fails instead of choosing the newer.
  ASSERT_FALSE(ambiguous.ok());
  // The error has to name the option that settles the choice.
  EXPECT_NE(ambiguous.error().find("--ajg"), std::string::npos) << ambiguous.error();
  lists::ListSources named;
  // A path set beforehand takes the place of the search for that list, so the same folder is now
  // accepted, even with the older file.
  named.ajg = downloads / "ajg2021.csv";
  auto chosen = lists::find_list_sources(downloads.path(), named);
  ASSERT_TRUE(chosen.ok()) << chosen.error();
  EXPECT_EQ(chosen->ajg, downloads / "ajg2021.csv");
}

}  // namespace
}  // namespace corvane
