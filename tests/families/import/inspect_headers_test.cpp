// The inspect_headers command: header row, first data row and proposed
// columns of each file, through the real dispatcher.
#include <gtest/gtest.h>

#include <filesystem>

#include "import/reader_dispatch.h"
#include "support/test_support.h"

using corvane::Json;
using corvane::testing::fixture;
using corvane::testing::invoke;
using corvane::testing::TempDir;
using corvane::testing::write_file;

namespace {

// Sends the paths as the JSON object the command expects and returns the raw answer, so a test can
// look at the exact text as well as the parsed value.
corvane::testing::Answer inspect(const std::vector<std::string>& paths) {
  Json args = {{"paths", paths}};
  return invoke("inspect_headers", args.dump());
}

// The check does not stop the test, so a refused command yields an empty array here instead of a
// call to value() on an answer that has none. Callers that assert the size next then stop before
// they index entries.
Json inspect_ok(const std::vector<std::string>& paths) {
  auto a = inspect(paths);
  EXPECT_TRUE(a.resolved) << a.json;
  return a.resolved ? a.value() : Json::array();
}

// Mirror of inspect_ok: if the command unexpectedly succeeds, the empty string returned also fails
// the caller's comparison with a sentence.
std::string inspect_error(const std::vector<std::string>& paths) {
  auto a = inspect(paths);
  EXPECT_FALSE(a.resolved) << a.json;
  return a.resolved ? "" : a.sentence();
}

// Builds the expected `detected` object with its seven keys in the order the command writes them.
// An empty string means that no column is proposed for that field.
Json detected(const char* title, const char* authors, const char* year, const char* journal,
              const char* citations, const char* doi, const char* issn) {
  Json d = Json::object();
  d["title"] = title;
  d["authors"] = authors;
  d["year"] = year;
  d["journal"] = journal;
  d["citations"] = citations;
  d["doi"] = doi;
  d["issn"] = issn;
  return d;
}

// Expected both for formats that have no columns to match and for tables in which no header is
// known.
const Json kNothing = detected("", "", "", "", "", "", "");

}  // namespace

TEST(InspectHeaders, AnswersInOrderForMixedFiles) {
  TempDir dir;
  write_file(dir / "scopus.csv",
             "Authors,Title,Year,Source title,Cited by,DOI,ISSN\nA. Author,A title,2020,J,3,10.1/x,1234-5678\n");
  // The content is not BibTeX, yet the command must succeed: the extension alone settles this
  // entry.
  write_file(dir / "refs.bib", "not even opened");
  auto a = inspect({dir / "scopus.csv", fixture("workbook/offset.xlsx"), dir / "refs.bib"});
  ASSERT_TRUE(a.resolved) << a.json;
  // The keys of each entry and of `detected` come in a fixed order.
  EXPECT_EQ(a.json.rfind(R"([{"fileName":"scopus.csv","sourceFormat":"Scopus CSV","headers":[)", 0), 0u);
  // Searched in the raw text, because key order is what is being checked. `recognized` has to
  // follow directly after `detected`.
  EXPECT_NE(a.json.find(R"("detected":{"title":"Title","authors":"Authors","year":"Year","journal":"Source title","citations":"Cited by","doi":"DOI","issn":"ISSN"},"recognized":true})"),
            std::string::npos);
  Json v = a.value();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0]["headers"], Json({"Authors", "Title", "Year", "Source title", "Cited by", "DOI", "ISSN"}));
  EXPECT_EQ(v[0]["sample"], Json({"A. Author", "A title", "2020", "J", "3", "10.1/x", "1234-5678"}));

  // Entries carry the bare file name, not the path given. Workbook cells arrive as text, so the
  // year is the string "2006".
  EXPECT_EQ(v[1]["fileName"], "offset.xlsx");
  EXPECT_EQ(v[1]["sourceFormat"], "Excel workbook");
  EXPECT_EQ(v[1]["headers"], Json({"Title", "Authors", "Year", "Journal"}));
  EXPECT_EQ(v[1]["sample"], Json({"Paper 6", "Author 6", "2006", "J"}));
  EXPECT_EQ(v[1]["detected"], detected("Title", "Authors", "Year", "Journal", "", "", ""));
  EXPECT_EQ(v[1]["recognized"], true);

  // `recognized` is true although nothing is detected: this format needs no column matching, so
  // empty headers are no reason to ask the user for one.
  EXPECT_EQ(v[2], Json({{"fileName", "refs.bib"}, {"sourceFormat", "BibTeX"}, {"headers", Json::array()},
                        {"sample", Json::array()}, {"detected", kNothing}, {"recognized", true}}));
}

TEST(InspectHeaders, ProposalsAreHeaderTextsAsRead) {
  TempDir dir;
  write_file(dir / "blanks.csv", " Title ,Authors\nT,A\n");
  // None of these three names is known. The headers and the sample still come back, since the user
  // needs them to match the columns by hand.
  write_file(dir / "own.csv", "Name,Writers,Outlet\nN,W,O\n");
  // Two fields are proposed here, yet the file stays unrecognized: a title with an ISSN is not
  // enough, and a partial proposal is reported all the same.
  write_file(dir / "issn.csv", "Title,ISSN\nT,1\n");
  // The data row is one cell wider than the header; the sample must keep "extra" rather than be
  // cut to two cells.
  write_file(dir / "wide.csv", "Title,Authors\nT,A,extra\n");
  write_file(dir / "header-only.csv", "Title,Authors\n");
  Json v = inspect_ok({dir / "blanks.csv", dir / "own.csv", dir / "issn.csv", dir / "wide.csv",
                       dir / "header-only.csv"});
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0]["detected"]["title"], " Title ");
  EXPECT_EQ(v[1]["detected"], kNothing);
  EXPECT_EQ(v[1]["recognized"], false);
  EXPECT_EQ(v[1]["headers"], Json({"Name", "Writers", "Outlet"}));
  EXPECT_EQ(v[1]["sample"], Json({"N", "W", "O"}));
  EXPECT_EQ(v[2]["detected"], detected("Title", "", "", "", "", "", "ISSN"));
  EXPECT_EQ(v[2]["recognized"], false);
  EXPECT_EQ(v[3]["sample"], Json({"T", "A", "extra"}));
  EXPECT_EQ(v[4]["sample"], Json::array());

  // The proposed text, blanks and all, finds the same column when it comes
  // back as the user's mapping.
  corvane::ColumnMapping mapping;
  // Fields are set by position: 0 is the title and 1 the authors, as in the order of `detected`.
  // The blanks around "Title" are deliberate, since a trimmed text would not test the round trip.
  mapping.fields[0] = " Title ";
  mapping.fields[1] = "Authors";
  auto parsed = corvane::parse_source_file(dir / "blanks.csv", mapping);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->records.at(0).title, "T");
}

TEST(InspectHeaders, FormatsByExtensionAndContent) {
  TempDir dir;
  // The upper-case extension must be treated like .txt. This file and tagged.txt share that
  // extension, so their different formats come from the content.
  write_file(dir / "data.TXT", "Title\tAuthors\tJournal\nT\tA\tJ\n");
  write_file(dir / "tagged.txt", "FN Web of Science\nVR 1.0\nPT J\nAU A\nTI T\nSO S\nER\nEF\n");
  write_file(dir / "empty.csv", "");
  write_file(dir / "empty.tsv", "");
  Json v = inspect_ok({dir / "data.TXT", dir / "tagged.txt", dir / "empty.csv", dir / "empty.tsv"});
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0]["sourceFormat"], "Tab-delimited text");
  EXPECT_EQ(v[0]["recognized"], true);
  EXPECT_EQ(v[1]["sourceFormat"], "Web of Science plain text");
  EXPECT_EQ(v[1]["headers"], Json::array());
  EXPECT_EQ(v[1]["detected"], kNothing);
  EXPECT_EQ(v[1]["recognized"], true);
  // An empty file is no error for this command. It has no headers to recognize, and its format
  // name falls back on the extension, as the two checks after the loop show.
  for (int i : {2, 3}) {
    EXPECT_EQ(v[i]["headers"], Json::array());
    EXPECT_EQ(v[i]["sample"], Json::array());
    EXPECT_EQ(v[i]["detected"], kNothing);
    EXPECT_EQ(v[i]["recognized"], false);
  }
  EXPECT_EQ(v[2]["sourceFormat"], "CSV");
  EXPECT_EQ(v[3]["sourceFormat"], "Tab-delimited text");
  // No paths give an empty answer here, whereas inspect_import_many refuses an empty list.
  EXPECT_EQ(inspect_ok({}), Json::array());
}

TEST(InspectHeaders, FirstFailureEndsTheCommand) {
  TempDir dir;
  write_file(dir / "b.csv", "Title,Authors\nT,A\n");
  // The quotation mark is never closed, so the header row itself cannot be read. In bad-sample.csv
  // the same damage sits one row lower, where it is tolerated.
  write_file(dir / "bad-header.csv", "\"Title,Authors\nT,A\n");
  write_file(dir / "bad-sample.csv", "Title,Authors\n\"T,A\n");
  // A folder with a .csv name exists as a path but cannot be read as a file; it must give the same
  // sentence as a missing file.
  std::filesystem::create_directory(dir / "folder.csv");
  // Neither missing.csv nor c.csv exists, and the sentence names the earlier one. The readable
  // b.csv before them does not save the command: there is no partial answer.
  EXPECT_EQ(inspect_error({dir / "b.csv", dir / "missing.csv", dir / "c.csv"}), "missing.csv could not be read.");
  EXPECT_EQ(inspect_error({dir / "folder.csv"}), "folder.csv could not be read.");
  EXPECT_EQ(inspect_error({dir / "bad-header.csv"}), "bad-header.csv: the header row is missing or damaged.");
  EXPECT_EQ(inspect_error({dir / "missing.txt"}), "missing.txt could not be read.");
  EXPECT_EQ(inspect_error({fixture("workbook/damaged-sheet.xlsx")}),
            "damaged-sheet.xlsx: worksheet \xE2\x80\x9C" "Broken\xE2\x80\x9D could not be read.");
  // A missing workbook has its own sentence, unlike the missing text files above.
  EXPECT_EQ(inspect_error({dir / "missing.xlsx"}), "missing.xlsx could not be opened as an Excel workbook.");

  // A first data row that cannot be read is no failure: the sample is empty.
  Json v = inspect_ok({dir / "bad-sample.csv"});
  EXPECT_EQ(v[0]["sample"], Json::array());
  EXPECT_EQ(v[0]["headers"], Json({"Title", "Authors"}));
}

// Matching columns cannot help a file in another encoding: wherever its
// first character that is not UTF-8 stands, the command says so. UTF-16
// with its mark is read.
TEST(InspectHeaders, TextThatIsNotUtf8IsTold) {
  TempDir dir;
  std::string rows;
  // Thirty plain rows, more than 500 bytes, put the bad bytes far behind the header and first data
  // row that the command returns. A check of just those two rows would miss them.
  for (int i = 0; i < 30; ++i) rows += "J\tDoe, J\tPaper " + std::to_string(i) + "\r\n";
  write_file(dir / "resaved.txt", "PT\tAU\tTI\r\n" + rows + "J\tM\xFCller, K\tBirds of K\xF6ln\r\n");
  // Here the bad byte is in the header: \xED opens a three-byte UTF-8 sequence, but a plain "t"
  // follows it.
  write_file(dir / "header.csv", "T\xEDtulo,Authors\nT,A\n");
  write_file(dir / "tagged.txt", "FN x\nVR 1.0\nPT J\nAU M\xFCller, K\nTI Birds\nER\n");
  // The length is given because the text holds zero bytes and would otherwise end at the first
  // one: 2 bytes of mark plus 10 characters of 2 bytes make 22. Rows end in a lone carriage
  // return.
  write_file(dir / "win.txt", std::string("\xFF\xFEP\0T\0\t\0T\0I\0\r\0J\0\t\0\xE9\0\r\0", 22));
  const std::string sentence =
      " is not in UTF-8, the text encoding Corvane reads. Save it again as UTF-8 (a spreadsheet program offers "
      "\xE2\x80\x9C" "CSV UTF-8\xE2\x80\x9D; a text editor, the encoding \xE2\x80\x9C" "UTF-8\xE2\x80\x9D) and import "
      "the saved file.";
  // The readable win.txt goes first each time, so the sentence must name the file at fault and not
  // simply the first in the list.
  for (const char* name : {"resaved.txt", "header.csv", "tagged.txt"}) {
    EXPECT_EQ(inspect_error({dir / "win.txt", dir / name}), name + sentence);
  }
  Json v = inspect_ok({dir / "win.txt"});
  EXPECT_EQ(v[0]["headers"], Json({"PT", "TI"}));
  EXPECT_EQ(v[0]["sample"], Json({"J", "\xC3\xA9"}));
}

TEST(InspectHeaders, WorkbookSampleIsTheFirstDataRowKept) {
  // The blank row under the header is dropped by the workbook reader, so
  // the sample is the first row with content.
  Json v = inspect_ok({fixture("workbook/same-table.xls"), fixture("workbook/one-row.xlsx"),
                       fixture("workbook/title-doi.xlsx")});
  // The three entries differ in what they lack: the first is complete but for an ISSN, the second
  // has no data row to show, and the third has just a title and a DOI, which does not make it
  // recognized.
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0]["sample"][0], "Deep learning for reviews");
  EXPECT_EQ(v[0]["detected"], detected("Title", "Authors", "Year", "Source title", "Cited by", "DOI", ""));
  EXPECT_EQ(v[1]["sample"], Json::array());
  EXPECT_EQ(v[2]["detected"], detected("Title", "", "", "", "", "DOI", ""));
  EXPECT_EQ(v[2]["recognized"], false);
}

// A Web of Science tab export's first row is shown as the import reads it:
// quotes are text there.
TEST(InspectHeaders, FieldTagTablesShowTheirFirstRowAsItStands) {
  TempDir dir;
  // If quotes were honoured, the mark before "Open fund" would run on through the tab and the line
  // end into the next row. Each data row also ends in a tab, which makes a fifth cell under a
  // four-column header.
  write_file(dir / "savedrecs.txt", "PT\tTI\tSO\tFU\r\nJ\t\"Just a tool\"? Birds\tIBIS\t\"Open fund\t\r\nJ\tNext\tAUK\t\t\r\n");
  Json v = inspect_ok({dir / "savedrecs.txt"});
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0]["sourceFormat"], "Web of Science TXT");
  // Quotation marks stay in the text, and the empty fifth cell is kept as well.
  EXPECT_EQ(v[0]["sample"], Json({"J", "\"Just a tool\"? Birds", "IBIS", "\"Open fund", ""}));
  EXPECT_EQ(v[0]["detected"], detected("TI", "", "", "SO", "", "", ""));
}
