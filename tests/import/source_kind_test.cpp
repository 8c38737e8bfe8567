// The one rule from a file's extension to its reader.
#include <gtest/gtest.h>

#include "import/source_kind.h"

namespace corvane {
namespace {

// Only the last extension counts, compared without regard to ASCII case, so "a.b.xls" is Legacy. A
// missing, empty or unlisted extension falls back to Comma: "records.isi" and "data." are tried as
// delimited text instead of being refused here. A trailing slash does not hide the extension.
TEST(SourceKind, TheExtensionChoosesTheReaderWhateverItsCapitals) {
  struct Case {
    const char* path;
    SourceKind kind;
  } cases[] = {
      {"refs.bib", SourceKind::BibTeX},
      {"refs.BibTeX", SourceKind::BibTeX},
      {"book.xlsx", SourceKind::OfficeXml},
      {"book.XLSM", SourceKind::OfficeXml},
      {"book.xlsb", SourceKind::Binary},
      {"book.Xls", SourceKind::Legacy},
      {"book.ods", SourceKind::OpenDocument},
      {"savedrecs.txt", SourceKind::TabbedOrTagged},
      {"export.TSV", SourceKind::TabbedOrTagged},
      {"scopus.csv", SourceKind::Comma},
      {"records.isi", SourceKind::Comma},
      {"noextension", SourceKind::Comma},
      {".bib", SourceKind::Comma},  // a leading dot starts no extension
      {"a.b.xls", SourceKind::Legacy},
      {"folder.xls/", SourceKind::Legacy},
      {"data.", SourceKind::Comma},
      {"data.xls\xff", SourceKind::Comma},  // not valid UTF-8
      {"data.\xC3\x89xls", SourceKind::Comma},
  };
  for (const auto& c : cases) EXPECT_EQ(source_kind_of(c.path), c.kind) << c.path;

  // The answer separates files that are read as spreadsheet rows from files that are read as text,
  // so tabbed and comma-separated tables count as text.
  EXPECT_TRUE(is_workbook(SourceKind::Legacy));
  EXPECT_TRUE(is_workbook(SourceKind::OpenDocument));
  EXPECT_FALSE(is_workbook(SourceKind::TabbedOrTagged));
  EXPECT_FALSE(is_workbook(SourceKind::Comma));
}

}  // namespace
}  // namespace corvane
