// The choice of reader by extension and content.
#include <gtest/gtest.h>

#include <filesystem>

#include "import/reader_dispatch.h"
#include "import/workbook_reader.h"
#include "support/test_support.h"

using namespace corvane;
namespace support = corvane::testing;

namespace {

const char kBib[] = "@article{k, title = {T}, author = {A}}\n";
// Text in the tagged form. Under a txt or tsv name this content alone must lead to the tagged
// reader.
const char kTagged[] = "FN Web of Science\nVR 1.0\nPT J\nAU A\nTI T\nSO S\nER\nEF\n";
const char kTabbed[] = "Title\tAuthors\tJournal\nT\tA\tJ\n";
const char kCommas[] = "Title,Authors,Journal\nT,A,J\n";

// The full refusal text for a given file name, for comparing whole messages and not just parts of
// them.
std::string column_message(const std::string& file) {
  return file +
         ": Corvane could not tell which columns hold the title, authors or journal. Use "
         "\xE2\x80\x9CMatch columns\xE2\x80\x9D to point them out \xE2\x80\x94 any spreadsheet can "
         "be imported once its columns are named.";
}

}  // namespace

TEST(ReaderDispatch, ChoosesTheReaderByExtensionAndContent) {
  // The last dot decides, whatever the capitals: "a.b.bib" is BibTeX. A name that is nothing but
  // ".bib", or that ends in a dot, has no extension. Unknown extensions, "tab" among them, are
  // read as comma-delimited text.
  struct Case {
    const char* name;
    const char* content;
    const char* format;  // or the start of the message
  } cases[] = {
      {"Refs.BIB", kBib, "BibTeX"},
      {"refs.BibTeX", kBib, "BibTeX"},
      {"a.b.bib", kBib, "BibTeX"},
      {"export.txt", kTagged, "Web of Science plain text"},
      {"export.TSV", kTagged, "Web of Science plain text"},
      {"export.txt", kTabbed, "Tab-delimited text"},
      {"export.tsv", kCommas, "CSV"},  // read with tabs: one cell per line, no title column
      {"export.csv", kCommas, "CSV"},
      {"export.dat", kCommas, "CSV"},
      {"data", kCommas, "CSV"},
      {"data.", kCommas, "CSV"},
      {"data.tab", kCommas, "CSV"},
      {".bib", kCommas, "CSV"},
      {"export.scopus", kCommas, "CSV"},
  };
  support::TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir / c.name;
    support::write_file(path, c.content);
    auto parsed = parse_source_file(path, ColumnMapping{});
    // The name is a plain pointer, so it is wrapped to compare the characters and not the
    // addresses.
    if (std::string_view(c.name) == "export.tsv") {
      ASSERT_FALSE(parsed.ok());
      EXPECT_EQ(parsed.error(), column_message(c.name));
    } else {
      ASSERT_TRUE(parsed.ok()) << c.name << ": " << parsed.error();
      EXPECT_EQ(parsed->format_name, c.format) << c.name;
      EXPECT_EQ(parsed->display_name, c.name);
    }
    // Some names occur twice in the table with different content, so each case starts without a
    // file from the one before.
    std::filesystem::remove(path);
  }
  // Tagged text under a name that is not txt or tsv is read as comma-delimited text.
  for (const char* name : {"export.csv", "export.dat", "export.isi"}) {
    support::write_file(dir / name, kTagged);
    auto parsed = parse_source_file(dir / name, ColumnMapping{});
    ASSERT_FALSE(parsed.ok()) << name;
    EXPECT_EQ(parsed.error(), column_message(name));
  }
}

TEST(ReaderDispatch, RefusesWhatIsNotAFile) {
  support::TempDir dir;
  // The folder's name has a known extension, so it must be refused for not being a file.
  std::filesystem::create_directory(dir / "refs.bib");
  // The length 7 is given because the name holds a zero byte; without it the string would end
  // after "a".
  for (const std::string& path : {dir / "refs.bib", dir / "missing.csv", std::string("a\0b.csv", 7), std::string()}) {
    auto parsed = parse_source_file(path, ColumnMapping{});
    ASSERT_FALSE(parsed.ok());
    // All four paths get the same message, and it names no file.
    EXPECT_EQ(parsed.error(), "A selected file could not be opened. Choose the files again.");
  }
}

TEST(ReaderDispatch, MappingServesOnlyDelimitedFiles) {
  support::TempDir dir;
  ColumnMapping only_language;
  // Index 8 is the language. A mapping with this text alone finds no title column in a delimited
  // file.
  only_language.fields[8] = "Language";
  support::write_file(dir / "a.bib", kBib);
  support::write_file(dir / "a.txt", kTagged);
  support::write_file(dir / "a.csv", kCommas);
  EXPECT_TRUE(parse_source_file(dir / "a.bib", only_language).ok());
  EXPECT_TRUE(parse_source_file(dir / "a.txt", only_language).ok());
  // The header would be readable by its aliases, but one set text switches them off, and no cell
  // is called "Language".
  auto csv = parse_source_file(dir / "a.csv", only_language);
  ASSERT_FALSE(csv.ok());
  EXPECT_EQ(csv.error(), column_message("a.csv"));
}

TEST(ReaderDispatch, NamesANonUtf8FileExport) {
  support::TempDir dir;
  // The byte FF cannot occur in UTF-8, so the name cannot be shown and "export" takes its place in
  // the message.
  support::write_file(dir / "\xFF.csv", "Name\nx\n");
  auto parsed = parse_source_file(dir / "\xFF.csv", ColumnMapping{});
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error(), column_message("export"));
  // An extension that is not UTF-8 is no extension: comma-delimited text.
  support::write_file(dir / "a.b\xFF", kCommas);
  auto odd = parse_source_file(dir / "a.b\xFF", ColumnMapping{});
  ASSERT_TRUE(odd.ok());
  EXPECT_EQ(odd->display_name, "export");
}

TEST(ReaderDispatch, WorkbookFailuresPassThroughUnchanged) {
  support::TempDir dir;
  // The extension alone leads to the workbook reader, as the content is plain text.
  for (const char* name : {"book.xlsx", "book.XLS", "book.ods", "book.xlsm", "book.xlsb"}) {
    support::write_file(dir / name, "not a workbook");
    auto parsed = parse_source_file(dir / name, ColumnMapping{});
    auto rows = read_workbook_rows(dir / name);
    ASSERT_FALSE(parsed.ok()) << name;
    ASSERT_FALSE(rows.ok()) << name;
    // Compared with what the workbook reader itself reports, so this test does not depend on the
    // wording.
    EXPECT_EQ(parsed.error(), rows.error());
  }
}
