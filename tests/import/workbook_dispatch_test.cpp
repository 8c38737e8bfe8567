// Workbooks through parse_source_file: the column choice and record
// building of delimited files applied to a workbook's rows.
#include <gtest/gtest.h>

#include <filesystem>

#include "import/reader_dispatch.h"
#include "support/test_support.h"

using namespace corvane;
using corvane::testing::fixture;
using corvane::testing::TempDir;

namespace {

std::string wb(const std::string& name) { return fixture("workbook/" + name); }

// The sentence is compared whole, so any change to its wording in the importer has to be made here
// too.
std::string column_message(const std::string& file) {
  return file +
         ": Corvane could not tell which columns hold the title, authors or journal. Use "
         "\xE2\x80\x9CMatch columns\xE2\x80\x9D to point them out \xE2\x80\x94 any spreadsheet can "
         "be imported once its columns are named.";
}

// The key is the number of a record field and the value is the header name of the column that
// should fill it.
ColumnMapping mapping_of(std::initializer_list<std::pair<std::size_t, const char*>> fields) {
  ColumnMapping m;
  for (const auto& [i, v] : fields) m.fields[i] = v;
  return m;
}

}  // namespace

// The xlsx file is checked against literal values first and then serves as the reference for the
// other four kinds, so a fault in the shared table shows up before the comparison starts.
TEST(WorkbookDispatch, SameTableGivesTheSameRecordsInFiveKinds) {
  auto reference = parse_source_file(wb("same-table.xlsx"), ColumnMapping{});
  ASSERT_TRUE(reference.ok()) << reference.error();
  EXPECT_EQ(reference->format_name, "Excel workbook");
  EXPECT_EQ(reference->display_name, "same-table.xlsx");
  // Title, authors, year, source title, citation count and DOI find columns.
  EXPECT_EQ(reference->mapped_field_count, 6u);  // no ISSN column
  ASSERT_EQ(reference->records.size(), 4u);
  // Source rows count the rows the reader kept: the blank rows of the
  // sheet are not counted.
  const SourceRecord& first = reference->records[0];
  // The header is row 1, so the first record is row 2.
  EXPECT_EQ(first.source_row, 2u);
  EXPECT_EQ(first.title, "Deep learning for reviews");
  EXPECT_EQ(first.year, 2021);
  EXPECT_EQ(first.citation_count, 12u);
  // A column that fills no record field is still kept under its header name, as the text the
  // reader produced.
  EXPECT_EQ(first.original_fields.find("Score"), std::optional<std::string_view>("12.5"));
  EXPECT_EQ(reference->records[1].source_row, 3u);
  EXPECT_EQ(reference->records[2].title, "0");
  EXPECT_EQ(reference->records[2].source_row, 4u);
  EXPECT_EQ(reference->records[3].year, -44);
  for (const auto& r : reference->records) EXPECT_EQ(r.column_count_status, ColumnCountStatus::Equal);

  for (const char* ext : {"xlsm", "xlsb", "xls", "ods"}) {
    SCOPED_TRACE(ext);
    auto other = parse_source_file(wb(std::string("same-table.") + ext), ColumnMapping{});
    ASSERT_TRUE(other.ok()) << other.error();
    EXPECT_EQ(other->format_name, "Excel workbook");
    EXPECT_EQ(other->mapped_field_count, reference->mapped_field_count);
    ASSERT_EQ(other->records.size(), reference->records.size());
    for (std::size_t i = 0; i < other->records.size(); ++i) {
      const SourceRecord& a = other->records[i];
      const SourceRecord& b = reference->records[i];
      EXPECT_EQ(a.title, b.title);
      EXPECT_EQ(a.authors, b.authors);
      EXPECT_EQ(a.year_text, b.year_text);
      EXPECT_EQ(a.year, b.year);
      EXPECT_EQ(a.source_title, b.source_title);
      EXPECT_EQ(a.doi, b.doi);
      EXPECT_EQ(a.citation_count, b.citation_count);
      EXPECT_EQ(a.original_fields, b.original_fields);
      EXPECT_EQ(a.source_row, b.source_row);
    }
  }
}

// Title and DOI columns alone are not enough for an automatic choice. Adding a journal column
// makes it succeed, with three mapped fields.
TEST(WorkbookDispatch, ColumnChoice) {
  EXPECT_EQ(parse_source_file(wb("title-doi.xlsx"), ColumnMapping{}).error(), column_message("title-doi.xlsx"));
  auto with_journal = parse_source_file(wb("title-doi-journal.xlsx"), ColumnMapping{});
  ASSERT_TRUE(with_journal.ok()) << with_journal.error();
  EXPECT_EQ(with_journal->mapped_field_count, 3u);
  EXPECT_EQ(with_journal->records.at(0).source_title, "J. Tests");

  // With a mapping only the fields it names get columns, even when the
  // header holds a Title column.
  auto language_only = parse_source_file(wb("title-doi-journal.xlsx"), mapping_of({{8, "Journal"}}));
  // The same file imported without a mapping just above. Naming only field 8 leaves title, authors
  // and journal without a column, which brings back the refusal.
  EXPECT_EQ(language_only.error(), column_message("title-doi-journal.xlsx"));

  // Names are matched trimmed and without regard to ASCII case.
  auto mapped = parse_source_file(wb("title-doi.xlsx"), mapping_of({{0, " title"}, {3, "DOI "}}));
  ASSERT_TRUE(mapped.ok()) << mapped.error();
  EXPECT_EQ(mapped->mapped_field_count, 2u);
  // Field 3 is the source title, and the mapping points it at the DOI column. The user's choice
  // wins over what the header suggests, so the DOI lands there.
  EXPECT_EQ(mapped->records.at(0).source_title, "10.1/a");
}

TEST(WorkbookDispatch, HeaderOnlyAndFailures) {
  // A sheet with only a header is a success with no records, and its columns are still matched and
  // counted.
  auto one = parse_source_file(wb("one-row.xlsx"), ColumnMapping{});
  ASSERT_TRUE(one.ok()) << one.error();
  EXPECT_TRUE(one->records.empty());
  EXPECT_EQ(one->mapped_field_count, 3u);

  // The workbook reader's own sentences reach the caller unchanged.
  EXPECT_EQ(parse_source_file(wb("first-empty.ods"), ColumnMapping{}).error(), "first-empty.ods is empty.");
  EXPECT_EQ(parse_source_file(wb("no-sheets.xlsx"), ColumnMapping{}).error(),
            "no-sheets.xlsx contains no worksheets.");

  TempDir dir;
  // The copy gives the fixture a capital extension, which must still lead to the workbook reader.
  std::filesystem::copy_file(wb("same-table.ods"), dir / "Report.ODS");
  auto upper = parse_source_file(dir / "Report.ODS", ColumnMapping{});
  ASSERT_TRUE(upper.ok()) << upper.error();
  EXPECT_EQ(upper->records.size(), 4u);
  // A folder is turned away with the general sentence about opening files, not with the one the
  // workbook reader gives when it is handed a folder directly.
  std::filesystem::create_directory(dir / "folder.xlsx");
  EXPECT_EQ(parse_source_file(dir / "folder.xlsx", ColumnMapping{}).error(),
            "A selected file could not be opened. Choose the files again.");
}
