// The workbook reader: the first sheet of xlsx, xlsm, xlsb, xls and ods
// files as a header record and data records.
#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "import/workbook/cells.h"
#include "import/workbook/formats.h"
#include "import/workbook/reader.h"
#include "import/workbook/sheet.h"
#include "import/workbook_reader.h"
#include "support/test_support.h"

using namespace corvane;
using namespace corvane::workbook;
using corvane::testing::fixture;
using corvane::testing::TempDir;

namespace {

using Record = std::vector<std::string>;

std::string wb(const std::string& name) { return fixture("workbook/" + name); }

// A failed read is recorded without stopping the test, and the caller gets empty rows. Callers
// that index into the rows therefore check the size with ASSERT first.
WorkbookRows read_ok(const std::string& path) {
  auto r = read_workbook_rows(path);
  EXPECT_TRUE(r.ok()) << path << ": " << (r.ok() ? "" : r.error());
  return r.ok() ? r.value() : WorkbookRows{};
}

// The counterpart of read_ok: an unexpected success is recorded and returns an empty string, which
// then also fails the caller's comparison with a sentence.
std::string read_error(const std::string& path) {
  auto r = read_workbook_rows(path);
  EXPECT_FALSE(r.ok()) << path;
  return r.ok() ? "" : r.error();
}

// One of the reader's four sentences about the file named `file`.
bool is_reader_message(const std::string& m, const std::string& file) {
  // The sheet name inside the fourth sentence may be anything, so only its beginning and its last
  // 22 bytes are compared: 3 for the closing quotation mark and 19 for the words. The size check
  // comes before the subtraction, which would wrap around on a shorter message.
  return m == file + " could not be opened as an Excel workbook." || m == file + " contains no worksheets." ||
         m == file + " is empty." ||
         (m.rfind(file + ": worksheet \xE2\x80\x9C", 0) == 0 &&
          m.size() > 22 && m.substr(m.size() - 22) == "\xE2\x80\x9D could not be read.");
}

// Giving a fixture another name lets a test pair any contents with any extension. copy_file throws
// if the target exists, so a name can be used once per directory.
std::string copy_as(const TempDir& dir, const std::string& from, const std::string& name) {
  std::string to = dir / name;
  std::filesystem::copy_file(from, to);
  return to;
}

}  // namespace

// Every record has the header's ten columns, with empty strings where the sheet has no value. The
// row holding just "0" stays, because a zero is content and not a blank.
TEST(WorkbookReader, SameTableReadsIdenticallyInFiveKinds) {
  const Record header = {"Title", "Authors", "Year", "Source title", "Cited by", "DOI", "Score",
                         "Formula text", "Formula number", "Formula error"};
  const std::vector<Record> rows = {
      {"Deep learning for reviews", "Smith, J.; Doe, A.", "2021", "Journal of Tests", "12",
       "10.1000/xyz", "12.5", "Review", "5", "#DIV/0!"},
      // the blank row and the row of blanks between are dropped
      {"\xC3\x9Cn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE6\x96\x87\xE7\x8C\xAE",
       "Ng, K.", "2019", "Revue", "0", "", "0.1", "a", "1.5", "#N/A"},
      {"0", "", "", "", "", "", "", "", "", ""},
      {"Big", "Z", "-44", "S", "7", "", "100000000000000000000", "", "", ""},
  };
  for (const char* ext : {"xlsx", "xlsm", "xlsb", "xls", "ods"}) {
    SCOPED_TRACE(ext);
    WorkbookRows got = read_ok(wb(std::string("same-table.") + ext));
    EXPECT_EQ(got.header, header);
    EXPECT_EQ(got.rows, rows);
  }
}

// Numbers are written in plain decimal form, never with an exponent: 1.5e-7 becomes "0.00000015",
// 42.0 loses its fraction and -0.0 its sign. Ordinary text is trimmed, including no-break and
// ideographic spaces, but ISO date and time text is passed through as it is, so " PT1H " keeps its
// spaces.
TEST(WorkbookReader, CellToTextFollowsTheKindOfEachCell) {
  struct Case {
    Cell cell;
    std::string text;
  } cases[] = {
      {Cell::of_integer(-17), "-17"},
      {Cell::of_float(42.0), "42"},
      {Cell::of_float(-0.0), "0"},
      {Cell::of_float(0.1), "0.1"},
      {Cell::of_float(12.5), "12.5"},
      {Cell::of_float(1e20), "100000000000000000000"},
      {Cell::of_float(1e15), "1000000000000000"},
      {Cell::of_float(999999999999999.0), "999999999999999"},
      {Cell::of_float(1.5e-7), "0.00000015"},
      {Cell::of_text(" \xC2\xA0spaced\xE3\x80\x80 "), "spaced"},
      {Cell::of_text("   "), ""},
      {Cell::of_iso_text("2024-01-01T12:00:00"), "2024-01-01T12:00:00"},
      {Cell::of_iso_text(" PT1H "), " PT1H "},
      {Cell::of_boolean(true), "true"},
      {Cell::of_boolean(false), "false"},
      {Cell::of_error("#DIV/0!"), "#DIV/0!"},
      {Cell::empty(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cell_to_text(c.cell), c.text) << c.text;
}

// Some formats store an error as a byte and others as text. Both ways must end in the same names,
// so the text "#GETTING_DATA" becomes the "#DATA!" that code 0x2B gives.
TEST(WorkbookReader, ErrorNames) {
  const std::pair<std::uint8_t, const char*> codes[] = {
      {0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"}, {0x17, "#REF!"},
      {0x1D, "#NAME?"}, {0x24, "#NUM!"},   {0x2A, "#N/A"},    {0x2B, "#DATA!"}};
  for (const auto& [code, name] : codes) EXPECT_EQ(error_name_for_code(code), name);
  // An unknown code gives an empty name, not a made-up one.
  EXPECT_EQ(error_name_for_code(0x99), "");
  EXPECT_EQ(error_name_for_text("#GETTING_DATA"), "#DATA!");
  EXPECT_EQ(error_name_for_text("#N/A"), "#N/A");
}

// This rule decides which rows are dropped. A cell counts as blank after Unicode spaces are
// trimmed as well, so a no-break space followed by a tab is nothing, while "0" is content.
TEST(WorkbookReader, RowHasContent) {
  EXPECT_FALSE(row_has_content({}));
  EXPECT_FALSE(row_has_content({"", " ", "\xC2\xA0\t"}));
  EXPECT_TRUE(row_has_content({"", "0"}));
  EXPECT_TRUE(row_has_content({" x "}));
}

TEST(WorkbookReader, OfficeXmlStringsAndCellTypes) {
  // Sheet order comes from the workbook part, not from the part names; the
  // first sheet's rectangle starts at row 2 and, because row 4's cells carry
  // no references, at column A.
  WorkbookRows got = read_ok(wb("crafted.xlsx"));
  // Column A has no header text, yet it stays in every record because a value further down, the
  // "7", falls into it.
  EXPECT_EQ(got.header, (Record{"", "Title", "Inline", "Computed", "Kind"}));
  const std::vector<Record> rows = {
      // rich runs joined, phonetic run skipped; escapes decoded, an escaped
      // underscore kept literal, a surrogate pair joined
      {"", "Rich text", "a\tb_x0041_c\xF0\x9F\x98\x80", "true", "#N/A"},
      {"7", "next", "", "", ""},
      {"", "#DATA!", "2024-01-01T00:00:00", "0.0015", "spaced"},
      // row 6 holds an empty string and a styled cell without value: blank
      {"", "", "0", "false", ""},
      {"", "", "", "", "45292.5"},
  };
  EXPECT_EQ(got.rows, rows);
}

TEST(WorkbookReader, OpenDocumentRepeatsAndValueTypes) {
  WorkbookRows got = read_ok(wb("crafted.ods"));
  // Two repeated empty rows and two repeated empty columns lie before the
  // table: they are not part of it.
  EXPECT_EQ(got.header, (Record{"Title", "Authors", "Year", "When", "Time", "Flag", "Err", "Note"}));
  const std::vector<Record> rows = {
      {"A  study\tx", "2021", "2024-01-01", "PT12H30M00S", "true", "#N/A", "line1\nline2", ""},
      // a row repeated three times, after a million repeated empty rows
      {"Same", "0.25", "", "", "", "", "", ""},
      {"Same", "0.25", "", "", "", "", "", ""},
      {"Same", "0.25", "", "", "", "", "", ""},
      {"r", "r", "r", "false", "0", "", "", ""},
  };
  // Dates and times keep the ISO text of the file and are not turned into numbers. Double spaces,
  // tabs and line breaks inside a text survive, since trimming touches only its ends.
  EXPECT_EQ(got.rows, rows);
}

// The Excel formats store a date as a count of days and the time as a fraction of a day, and the
// reader hands that number on: 45292 is 2024-01-01, and 45292.5 is noon on that day. OpenDocument
// holds the same moment as ISO text, so the two families differ for one table.
TEST(WorkbookReader, DatesAreSerialNumbersExceptInOpenDocument) {
  const Record header = {"Title", "Flag", "Published", "Stamp"};
  for (const char* ext : {"xlsx", "xlsb", "xls"}) {
    SCOPED_TRACE(ext);
    WorkbookRows got = read_ok(wb(std::string("typed.") + ext));
    EXPECT_EQ(got.header, header);
    EXPECT_EQ(got.rows, (std::vector<Record>{{"a", "true", "45292", "45292.5"},
                                             {"b", "false", "43890", "43890.25"}}));
  }
  WorkbookRows ods = read_ok(wb("typed.ods"));
  // The size is asserted because the next lines index into the rows, which are empty after a
  // failed read.
  ASSERT_EQ(ods.rows.size(), 2u);
  EXPECT_EQ(ods.rows[0][2], "2024-01-01");
  EXPECT_EQ(ods.rows[0][3], "2024-01-01T12:00:00");
}

TEST(WorkbookReader, TableAwayFromTheCorner) {
  WorkbookRows got = read_ok(wb("offset.xlsx"));
  EXPECT_EQ(got.header, (Record{"Title", "Authors", "Year", "Journal"}));
  ASSERT_EQ(got.rows.size(), 14u);  // rows 6 to 20 without the blank row 10
  EXPECT_EQ(got.rows[0], (Record{"Paper 6", "Author 6", "2006", "J"}));
  // Papers 6 to 9 take indexes 0 to 3. Row 10 is dropped, so index 4 is Paper 11.
  EXPECT_EQ(got.rows[4][0], "Paper 11");
}

// One value in the last possible column makes every record 16,384 fields wide, the header
// included. The table itself still starts at index 0 and no row is added.
TEST(WorkbookReader, StrayFarCellWidensTheRecordsOnly) {
  WorkbookRows got = read_ok(wb("stray.xlsx"));
  ASSERT_EQ(got.header.size(), 16384u);
  EXPECT_EQ(got.header[0], "Title");
  EXPECT_EQ(got.header[1], "Authors");
  ASSERT_EQ(got.rows.size(), 2u);
  EXPECT_EQ(got.rows[0][0], "x");
  EXPECT_EQ(got.rows[1].size(), 16384u);
  EXPECT_EQ(got.rows[1].back(), "far");
}

// The reader does not search for a sheet with data: when the first one is empty, that is the
// answer. A hidden sheet counts as the first like any other.
TEST(WorkbookReader, FirstSheetOnly) {
  EXPECT_EQ(read_error(wb("first-empty.xlsx")), "first-empty.xlsx is empty.");
  EXPECT_EQ(read_error(wb("first-empty.ods")), "first-empty.ods is empty.");
  EXPECT_EQ(read_error(wb("chart-first.xlsx")), "chart-first.xlsx is empty.");
  WorkbookRows hidden = read_ok(wb("hidden-first.xlsx"));
  EXPECT_EQ(hidden.rows, (std::vector<Record>{{"hidden row", "h"}}));
  WorkbookRows one = read_ok(wb("one-row.xlsx"));
  // A single row becomes the header and leaves no data rows. That is a success, unlike a sheet
  // with no content at all.
  EXPECT_EQ(one.header, (Record{"Title", "Authors", "Year"}));
  EXPECT_TRUE(one.rows.empty());
}

// A sentence that names a worksheet means the file was opened and its first sheet found before
// reading failed. Each sentence begins with the bare file name, without its directory.
TEST(WorkbookReader, Messages) {
  TempDir dir;
  EXPECT_EQ(read_error(wb("no-sheets.xlsx")), "no-sheets.xlsx contains no worksheets.");
  EXPECT_EQ(read_error(wb("damaged-sheet.xlsx")),
            "damaged-sheet.xlsx: worksheet \xE2\x80\x9C" "Broken\xE2\x80\x9D could not be read.");
  EXPECT_EQ(read_error(wb("too-big.ods")),
            "too-big.ods: worksheet \xE2\x80\x9C" "Big\xE2\x80\x9D could not be read.");
  EXPECT_EQ(read_error(wb("encrypted.xls")), "encrypted.xls could not be opened as an Excel workbook.");

  // Plain text, a missing file, a folder and a file of zero bytes all end in the same sentence, so
  // callers need no separate case for them.
  corvane::testing::write_file(dir / "refs.xlsx", "Title,Authors\nA,B\n");
  EXPECT_EQ(read_error(dir / "refs.xlsx"), "refs.xlsx could not be opened as an Excel workbook.");
  EXPECT_EQ(read_error(dir / "missing.xlsx"), "missing.xlsx could not be opened as an Excel workbook.");
  std::filesystem::create_directory(dir / "folder.xlsx");
  EXPECT_EQ(read_error(dir / "folder.xlsx"), "folder.xlsx could not be opened as an Excel workbook.");
  corvane::testing::write_file(dir / "empty.ods", "");
  EXPECT_EQ(read_error(dir / "empty.ods"), "empty.ods could not be opened as an Excel workbook.");

  // The kind follows the extension: a workbook of another kind is refused.
  for (const auto& [from, as] : std::vector<std::pair<std::string, std::string>>{
           {"same-table.xlsx", "a.xls"}, {"same-table.ods", "b.xlsx"}, {"same-table.xlsb", "c.xlsx"},
           {"same-table.xlsx", "d.xlsb"}, {"same-table.xls", "e.ods"}, {"encrypted.xls", "f.xlsx"}}) {
    EXPECT_EQ(read_error(copy_as(dir, wb(from), as)), as + " could not be opened as an Excel workbook.");
  }
}

// Each kind must read the same under a capital extension as under a small one. The file named
// "noextension" gives no hint at all, so its contents alone have to identify it.
TEST(WorkbookReader, OtherExtensionsTryEveryKind) {
  TempDir dir;
  const WorkbookRows expected = read_ok(wb("same-table.xlsx"));
  for (const char* ext : {"xlsx", "xlsm", "xlsb", "xls", "ods"}) {
    std::string upper = std::string("report.") + ext;
    // The whole name is raised to capitals, and the next line puts the small "report" back, giving
    // for example "report.XLSX". The cast to unsigned char is needed because toupper is undefined
    // for negative values.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    upper.replace(0, 6, "report");
    SCOPED_TRACE(upper);
    WorkbookRows got = read_ok(copy_as(dir, wb(std::string("same-table.") + ext), upper));
    EXPECT_EQ(got.header, expected.header);
    EXPECT_EQ(got.rows, expected.rows);
  }
  EXPECT_TRUE(read_workbook_rows(copy_as(dir, wb("same-table.ods"), "noextension")).ok());
  corvane::testing::write_file(dir / "text.XLSX", "Title\n");
  EXPECT_EQ(read_error(dir / "text.XLSX"), "text.XLSX could not be opened as an Excel workbook.");
}

// The strings run on from one record into the next, so the reader has to carry a string, and its
// 8-bit or 16-bit width, across the boundary. Every title contains its own number, which makes a
// string that is lost, doubled or shifted show at once.
TEST(WorkbookReader, LegacySharedStringsAcrossContinueRecords) {
  // 800 titles, alternately 8-bit and 16-bit strings, fill the shared
  // string table well past one record.
  WorkbookRows got = read_ok(wb("sst-continue.xls"));
  EXPECT_EQ(got.header, (Record{"Title", "Number"}));
  ASSERT_EQ(got.rows.size(), 800u);
  // The header is kept apart from the rows, so title i is at index i - 1. ASSERT stops at the
  // first mismatch, as one slip would spoil all the titles after it.
  for (int i = 1; i <= 800; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%04d", i);
    std::string title = i % 2 == 0
        ? "Paper number " + std::string(number) + " about structured reviews and more words here"
        : "\xE8\xAB\x96\xE6\x96\x87 " + std::string(number) +
              " \xE2\x80\x94 systematic mapping \xC3\xA9tude \xC3\xBCn\xC3\xAF" "code";
    ASSERT_EQ(got.rows[i - 1][0], title) << i;
    // The expected text comes from the reader's own number formatter, so this line checks the
    // stored values and not how they are written.
    ASSERT_EQ(got.rows[i - 1][1], format_plain_double(i * 1.5)) << i;
  }
}

// Success is accepted too, since damage may fall on bytes that do not matter. What may not happen
// is a crash or a message outside the reader's own set.
TEST(WorkbookReader, DamagedBytesGiveAMessageNotACrash) {
  // Every fixture cut short and with bytes overwritten: the answer is a
  // result or one of the reader's sentences.
  for (const auto& entry : std::filesystem::directory_iterator(fixture("workbook"))) {
    const std::string path = entry.path().string();
    const std::string bytes = corvane::testing::read_file(path);
    // The reader takes the extension without its dot. substr throws on an empty string, so each
    // file in the fixture folder must have an extension.
    const std::string ext = entry.path().extension().string().substr(1);
    // A zip archive keeps its directory at the end, so even the cut of a single byte touches what
    // the reader needs first.
    for (std::size_t cut : {bytes.size() / 2, bytes.size() - 1, bytes.size() * 9 / 10}) {
      std::string damaged = bytes.substr(0, cut);
      auto r = read_workbook_bytes(damaged, ext, "x");
      if (!r.ok()) {
        EXPECT_TRUE(is_reader_message(r.error(), "x")) << r.error();
      }
    }
    for (std::size_t step : {97u, 1009u}) {
      std::string damaged = bytes;
      // The first 512 bytes stay intact, so the file still looks like its kind and the damage
      // reaches the deeper parsing. XOR with a value other than zero changes each chosen byte.
      for (std::size_t i = 512; i < damaged.size(); i += step) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
      auto r = read_workbook_bytes(damaged, ext, "x");
      if (!r.ok()) {
        EXPECT_TRUE(is_reader_message(r.error(), "x")) << r.error();
      }
    }
  }
}

TEST(WorkbookReader, SparseSheetStaysWithinTheCellLimit) {
  // Width times kept rows is what the records cost: over the limit, the
  // sheet is refused instead of laid out.
  SheetBuilder small(100);
  // Only 12 cells are added, but 6 rows by 20 columns make 120, which is over the limit of 100.
  // Each add succeeds, and it is finish that refuses.
  for (int r = 0; r < 6; ++r) {
    ASSERT_TRUE(small.add_text(r, 0, "a"));
    ASSERT_TRUE(small.add_text(r, 19, "b"));
  }
  WorkbookRows out;
  EXPECT_FALSE(small.finish(out));

  SheetBuilder fits(100);
  // The rows lie 200,000 apart and only the last reaches column 19. Five kept rows by 20 columns
  // make exactly 100, which is allowed: gaps between rows cost nothing, and the limit itself is
  // still within bounds.
  for (int r = 0; r < 5; ++r) ASSERT_TRUE(fits.add_text(r * 200000, r == 4 ? 19 : 0, "a"));
  ASSERT_TRUE(fits.finish(out));
  EXPECT_EQ(out.rows.size(), 4u);
  EXPECT_EQ(out.header.size(), 20u);

  // Blank rows below the first are let go as they are met: a million of
  // them cost nothing.
  SheetBuilder blanks(10);
  ASSERT_TRUE(blanks.add_text(0, 0, "Title"));
  // Two kept rows by two columns make 4, well under the limit of 10. Were the blank rows counted,
  // the sheet would be refused.
  for (int r = 1; r < 1000000; ++r) ASSERT_TRUE(blanks.add_text(r, 0, " "));
  ASSERT_TRUE(blanks.add_text(1000000, 1, "x"));
  ASSERT_TRUE(blanks.finish(out));
  EXPECT_EQ(out.header, (Record{"Title", ""}));
  EXPECT_EQ(out.rows, (std::vector<Record>{{"", "x"}}));
}

// Cells come in any order from unusual writers: rows and cells are put in
// order, the last cell written at a position wins, and a blank row is
// dropped wherever it came.
TEST(WorkbookReader, CellsInAnyOrderAreLaidOutByPosition) {
  // Row 1 is the lowest row used and so becomes the header, although row 3 was written first.
  // Column 1 has no header text and gets an empty name.
  SheetBuilder sheet;
  ASSERT_TRUE(sheet.add_text(3, 1, "b3"));
  ASSERT_TRUE(sheet.add_text(1, 2, "Year"));
  ASSERT_TRUE(sheet.add_text(1, 0, "Title"));
  ASSERT_TRUE(sheet.add_text(2, 0, " "));
  ASSERT_TRUE(sheet.add_text(3, 0, "first"));
  ASSERT_TRUE(sheet.add_text(4, 0, "a4"));
  // The empty text replaces "a4" and leaves row 4 blank, so it is dropped. Whether a row is blank
  // can therefore be settled only by the last value of each cell.
  ASSERT_TRUE(sheet.add_text(4, 0, ""));
  ASSERT_TRUE(sheet.add_text(3, 0, "a3"));
  WorkbookRows out;
  ASSERT_TRUE(sheet.finish(out));
  EXPECT_EQ(out.header, (Record{"Title", "", "Year"}));
  EXPECT_EQ(out.rows, (std::vector<Record>{{"a3", "b3", ""}}));
}

// A sheet has at most 1,048,576 rows and 16,384 columns: a cell beyond them
// is refused, the last one inside them is not.
TEST(WorkbookReader, CellsBeyondTheLastRowOrColumnAreRefused) {
  // Rows and columns count from zero, so the maximum itself is already outside. The row 2^32
  // guards against narrowing: cut to 32 bits it would become row 0 and be accepted.
  struct Case {
    std::uint64_t row, col;
    bool added;
  } cases[] = {
      {kMaxRows - 1, kMaxColumns - 1, true},
      {kMaxRows, 0, false},
      {0, kMaxColumns, false},
      {std::uint64_t{1} << 32, 0, false},
  };
  for (const auto& c : cases) {
    SheetBuilder sheet;
    EXPECT_EQ(sheet.add_text(c.row, c.col, "x"), c.added) << c.row << "," << c.col;
  }
  SheetBuilder repeated;
  ASSERT_TRUE(repeated.add_text(kMaxRows - 3, 0, "x"));
  // The count is of further copies: two more after row kMaxRows - 3 end on the last row, kMaxRows
  // - 1. One copy after that row would lie outside.
  EXPECT_TRUE(repeated.repeat_row(kMaxRows - 3, 2));
  EXPECT_FALSE(repeated.repeat_row(kMaxRows - 1, 1));
  SheetBuilder across;
  // Here the count includes the first cell, unlike in repeat_row: two cells from kMaxColumns - 2
  // fill the last two columns, and a third would be one too many.
  EXPECT_TRUE(across.add_repeated(0, kMaxColumns - 2, 2, Cell::of_text("x")));
  EXPECT_FALSE(across.add_repeated(1, kMaxColumns - 2, 3, Cell::of_text("x")));
}

namespace {

// A worksheet of `rows` rows of one cell each, streamed into the zip as it
// is compressed: millions of rows take a few megabytes on the disk.
struct RepeatedRows {
  std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  // Neither the row nor the cell carries a reference, so the reader has to count rows itself to
  // find where the sheet ends.
  std::string row = "<row><c><v>1</v></c></row>";
  std::string tail = "</sheetData></worksheet>";
  // Set this before the workbook is written, because size() and at() both depend on it.
  std::uint64_t rows = 0;
  std::uint64_t position = 0;  // in bytes of the whole part

  std::uint64_t size() const { return head.size() + rows * row.size() + tail.size(); }
  // Computes one byte of the part without building the part; i must be below size(). A row has 26
  // bytes, so with two or more rows the byte 27 past the head is row[27 % 26], the "r" of the
  // second row's opening tag.
  char at(std::uint64_t i) const {
    if (i < head.size()) return head[i];
    i -= head.size();
    if (i < rows * row.size()) return row[i % row.size()];
    return tail[i - rows * row.size()];
  }
};

// The callback through which libzip pulls the sheet's bytes; data is the RepeatedRows given to
// zip_source_function. A negative result reports an error.
zip_int64_t stream_rows(void* data, void* out, zip_uint64_t length, zip_source_cmd_t command) {
  auto* part = static_cast<RepeatedRows*>(data);
  switch (command) {
    // Going back to the start lets the part be read again, and lets a test write the same struct
    // into a second workbook.
    case ZIP_SOURCE_OPEN: part->position = 0; return 0;
    case ZIP_SOURCE_READ: {
      // The request is cut to what is left, so at the end n is 0, which tells libzip that the data
      // is finished.
      const std::uint64_t n = std::min<std::uint64_t>(length, part->size() - part->position);
      auto* bytes = static_cast<char*>(out);
      for (std::uint64_t i = 0; i < n; ++i) bytes[i] = part->at(part->position + i);
      part->position += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(out);
      zip_stat_init(st);
      st->size = part->size();
      // Only fields marked valid are believed, and the size is the one fact this source can state.
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    // Nothing is released, because the struct belongs to the caller.
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
      // The list of commands takes a variable number of arguments and ends at the -1.
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
    default: return -1;
  }
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves this function only, and
// the calling test goes on.
void write_repeated_rows_workbook(const std::string& path, RepeatedRows& sheet) {
  // These are the parts the reader follows to reach the sheet: the package relationships lead to
  // xl/workbook.xml, whose sheet "Rows" points through rId1 to worksheets/sheet1.xml, relative to
  // the xl folder. The name "Rows" is what the error sentence quotes.
  const std::pair<const char*, const char*> parts[] = {
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
       "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml",
       "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet "
       "name=\"Rows\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
       "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
       "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
  };
  int error = 0;
  // ZIP_TRUNCATE discards what an earlier call left at the same path, so the second workbook does
  // not inherit the first one's parts.
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, text] : parts) {
    // The last argument 0 tells libzip not to free the text. It is a string literal and outlives
    // the archive.
    zip_source_t* source = zip_source_buffer(zip, text, std::strlen(text), 0);
    ASSERT_GE(zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8), 0);
  }
  zip_source_t* rows = zip_source_function(zip, stream_rows, &sheet);
  ASSERT_GE(zip_file_add(zip, "xl/worksheets/sheet1.xml", rows, ZIP_FL_ENC_UTF_8), 0);
  // libzip compresses and writes when the archive is closed, and only then calls stream_rows for
  // the rows. The sheet must stay alive and unchanged until this returns.
  ASSERT_EQ(zip_close(zip), 0);
}

}  // namespace

// A small workbook that unpacks to more rows than a sheet can have is
// refused when the reader gets past the last row, with the sheet's sentence,
// long before its cells could fill the memory (its time and memory are
// measured by bench/sheet_bomb).
TEST(WorkbookReader, AWorkbookThatUnpacksPastTheLastRowIsRefused) {
  TempDir dir;
  const std::string path = dir / "rows.xlsx";
  RepeatedRows sheet;
  sheet.rows = kMaxRows + 1;
  write_repeated_rows_workbook(path, sheet);
  // The part unpacks to about 27 MB, so the file must stay under about 273 KB. This confirms that
  // the workbook really is small on disk.
  EXPECT_LT(std::filesystem::file_size(path), sheet.size() / 100);
  EXPECT_EQ(read_error(path), "rows.xlsx: worksheet \xE2\x80\x9C" "Rows\xE2\x80\x9D could not be read.");
  // Up to the last row it is a sheet like any other.
  sheet.rows = 1000;
  write_repeated_rows_workbook(path, sheet);
  WorkbookRows got = read_ok(path);
  EXPECT_EQ(got.header, Record{"1"});
  // The first of the 1,000 rows is taken as the header.
  EXPECT_EQ(got.rows.size(), 999u);
}

TEST(WorkbookReader, OpenDocumentRepeatsAreNotLaidOut) {
  const std::string head =
      "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
      "<table:table table:name=\"T\">";
  const std::string tail = "</table:table></office:spreadsheet></office:body></office:document-content>";
  // The repeat count is passed as text, so a test can write numbers that do not fit a 32-bit
  // integer.
  auto cell = [](const char* v, const char* repeat = "1") {
    return std::string("<table:table-cell table:number-columns-repeated=\"") + repeat +
           "\" office:value-type=\"string\"><text:p>" + v + "</text:p></table:table-cell>";
  };
  {
    // A value repeated across four billion columns, or a row of values
    // repeated a billion times, is refused at once.
    for (const std::string& body :
         {"<table:table-row>" + cell("x", "4000000000") + "</table:table-row>",
          "<table:table-row table:number-rows-repeated=\"1000000000\">" + cell("x") + "</table:table-row>"}) {
      SheetBuilder sheet;
      const std::string xml = head + body + tail;
      MemoryStream in(xml);
      // The refusal comes from the parser itself, before finish is called, so the repeats are
      // never expanded into cells.
      EXPECT_EQ(parse_open_document_content(in, sheet).outcome, Outcome::SheetFailed);
    }
  }
  {
    SheetBuilder sheet;
    // Empty repeats only move the position on: "last" lands at row index 1,048,001, still inside
    // the sheet, and the 16,384 empty columns do not widen the records.
    const std::string xml = head + "<table:table-row>" + cell("Title") + "</table:table-row>" +
                            "<table:table-row table:number-rows-repeated=\"1048000\">"
                            "<table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>"
                            "<table:table-row>" + cell("last") + "</table:table-row>" + tail;
    MemoryStream in(xml);
    FirstSheet first = parse_open_document_content(in, sheet);
    EXPECT_EQ(first.outcome, Outcome::Read);
    EXPECT_EQ(first.sheet_name, "T");
    WorkbookRows out;
    ASSERT_TRUE(sheet.finish(out));
    EXPECT_EQ(out.rows, (std::vector<Record>{{"last"}}));
  }
}

TEST(WorkbookReader, EscapesAndPartNames) {
  EXPECT_EQ(decode_escapes("a_x000D__x000A_b"), "a\r\nb");
  // "_x005F_" becomes an underscore and reading goes on after it, so the rest, "x0041_", is not
  // decoded a second time.
  EXPECT_EQ(decode_escapes("_x005F_x0041_"), "_x0041_");
  // Half of a surrogate pair cannot be written in UTF-8 and becomes the replacement character. An
  // escape with a digit that is not hexadecimal, or without its end, stays as it was written.
  EXPECT_EQ(decode_escapes("_xD83D_"), "\xEF\xBF\xBD");
  EXPECT_EQ(decode_escapes("_x12G4_ _x12"), "_x12G4_ _x12");
  // A target is resolved against the folder of the part that names it, here "xl/". A leading slash
  // starts from the root of the package, ".." climbs one folder, and an empty source stands for
  // the package itself.
  EXPECT_EQ(resolve_part("xl/workbook.xml", "worksheets/sheet1.xml"), "xl/worksheets/sheet1.xml");
  EXPECT_EQ(resolve_part("xl/workbook.xml", "/xl/worksheets/sheet1.xml"), "xl/worksheets/sheet1.xml");
  EXPECT_EQ(resolve_part("xl/workbook.xml", "../docProps/x.xml"), "docProps/x.xml");
  EXPECT_EQ(resolve_part("", "xl/workbook.xml"), "xl/workbook.xml");
}

TEST(WorkbookReader, RealWorkbooksReadInPlace) {
  // The journal data is optional, so a checkout without it skips this test instead of failing.
  if (!corvane::testing::journaldata_present()) GTEST_SKIP() << "shared journal data not present";
  struct Case {
    const char* path;
    // The row count leaves out the header record.
    std::size_t columns, rows;
    const char* first_header;
    Record last;
  } cases[] = {
      // The 2022 list: its title rows above the table are the first rows of
      // the rectangle, so the header record is the list's title.
      {"abdc/ABDC-JQL-2022-v3-100523.xlsx", 7, 2682, "2022 ABDC Journal Quality List",
       {"Zagreb International Review of Economics and Business", "Sciendo", "1331-5609", "1849-1162",
        "1998", "3801", "C"}},
      {"abdc/abdc_jql_2019_0612-1.xlsx", 7, 2686, "Current at 6 December 2019",
       {"Zagreb International Review of Economics and Business", "Sciendo", "1331-5609", "1849-1162",
        "1998", "1402", "C"}},
      {"scopus/journals.xlsx", 20, 25919, "Title",
       {"Journal of Mycology and Infection", "1226-4709", "2465-8278", "0.3", "15", "Q4", "", "", "",
        "Medicine > Infectious Diseases", "", "0.057", "0", "NO", "21101041622",
        "https://www.scopus.com/sourceid/21101041622", "NO", "Korean Society for Medical Mycology", "j", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    WorkbookRows got = read_ok(corvane::testing::journaldata(c.path));
    ASSERT_EQ(got.header.size(), c.columns);
    EXPECT_EQ(got.header[0], c.first_header);
    ASSERT_EQ(got.rows.size(), c.rows);
    // Comparing the last record shows that reading reached the end of the sheet with its columns
    // still in line.
    EXPECT_EQ(got.rows.back(), c.last);
  }
  WorkbookRows scopus = read_ok(corvane::testing::journaldata("scopus/journals.xlsx"));
  EXPECT_EQ(scopus.header, (Record{"Title", "ISSN", "EISSN", "Score", "Cited", "Quartile", "Q1", "Q2", "Q3",
                                   "Q4", "Q None", "SNIP", "SJR", "In top 10", "Id", "Url", "Open",
                                   "Publisher", "Type", "Error"}));
}
