// Text exports that are not UTF-8: UTF-16 with its byte-order mark is read in
// every text format as its UTF-8 twin is; text in another encoding is refused
// with one sentence by the readers that need UTF-8.
#include <gtest/gtest.h>

#include "base/text.h"
#include "import/reader_dispatch.h"
#include "import/text_encoding.h"
#include "support/test_support.h"

using namespace corvane;
namespace support = corvane::testing;
using namespace std::string_literals;

namespace {

// UTF-8 text as UTF-16 bytes behind their byte-order mark.
std::string utf16(std::string_view text, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = text::next_code_point(text, pos);
    std::u16string units;
    if (c >= 0x10000) {
      c -= 0x10000;
      units = {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
    } else {
      units = {static_cast<char16_t>(c)};
    }
    for (const char16_t u : units) {
      const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
      out += big_endian ? std::string{high, low} : std::string{low, high};
    }
  }
  return out;
}

// A Web of Science "Tab-delimited (Win)" export: field tags, CR line ends.
const char* const kWosTab =
    "PT\tAU\tAF\tTI\tSO\tDT\tTC\tZ9\tPY\tDI\r"
    "J\tM\xC3\xBCller, K\tM\xC3\xBCller, Kl\xC3\xA4re\tBirds of K\xC3\xB6ln\tIBIS\tArticle\t3\t4\t2019\t10.1/a\r"
    "J\tSilva, M\tSilva, Marta\t\xE2\x80\x9C" "Fire\xE2\x80\x9D and \xF0\x9D\x9B\xBC-diversity\tAUK\tReview\t1\t1\t2020\t\r";

struct Export {
  const char* name;
  std::string text;
  const char* format;
};

std::vector<Export> exports() {
  return {
      {"savedrecs.txt", kWosTab, "Web of Science TXT"},
      {"scopus.csv",
       "Authors,Title,Year,Source title,Cited by\r\n\"M\xC3\xBCller K.\",Birds of K\xC3\xB6ln,2019,Ibis,3\r\n",
       "Scopus CSV"},
      {"tagged.txt",
       "FN Clarivate Analytics Web of Science\r\nVR 1.0\r\nPT J\r\nAU M\xC3\xBCller, K\r\nTI Birds of "
       "K\xC3\xB6ln\r\nSO IBIS\r\nPY 2019\r\nER\r\nEF\r\n",
       "Web of Science plain text"},
      {"refs.bib", "@article{k, author={M\xC3\xBCller, K.}, title={Birds of K\xC3\xB6ln}, year={2019}}\n", "BibTeX"},
  };
}

}  // namespace

TEST(TextEncoding, Utf16ReadsAsItsUtf8Twin) {
  support::TempDir dir;
  for (const Export& e : exports()) {
    support::write_file(dir / e.name, e.text);
    auto want = parse_source_file(dir / e.name, {});
    ASSERT_TRUE(want.ok()) << e.name << ": " << want.error();
    ASSERT_EQ(want->format_name, e.format);
    for (const bool big_endian : {false, true}) {
      SCOPED_TRACE(std::string(e.name) + (big_endian ? " UTF-16BE" : " UTF-16LE"));
      support::write_file(dir / e.name, utf16(e.text, big_endian));
      auto got = parse_source_file(dir / e.name, {});
      ASSERT_TRUE(got.ok()) << got.error();
      EXPECT_EQ(got->format_name, want->format_name);
      ASSERT_EQ(got->records.size(), want->records.size());
      for (std::size_t k = 0; k < got->records.size(); ++k) {
        EXPECT_EQ(got->records[k].title, want->records[k].title);
        EXPECT_EQ(got->records[k].authors, want->records[k].authors);
        EXPECT_EQ(got->records[k].year, want->records[k].year);
        EXPECT_EQ(got->records[k].original_fields, want->records[k].original_fields);
      }
    }
  }
  // The tab export's records, to be sure the twin itself reads right.
  support::write_file(dir / "savedrecs.txt", utf16(kWosTab, false));
  auto tab = parse_source_file(dir / "savedrecs.txt", {});
  ASSERT_TRUE(tab.ok());
  ASSERT_EQ(tab->records.size(), 2u);
  EXPECT_EQ(tab->records[0].authors, "M\xC3\xBCller, K");
  EXPECT_EQ(tab->records[0].original_fields.find("AF"), "M\xC3\xBCller, Kl\xC3\xA4re");
  EXPECT_EQ(tab->records[1].title, "\xE2\x80\x9C" "Fire\xE2\x80\x9D and \xF0\x9D\x9B\xBC-diversity");
}

TEST(TextEncoding, OtherEncodingsAreRefusedWithOneSentence) {
  const std::string sentence =
      " is not in UTF-8, the text encoding Corvane reads. Save it again as UTF-8 (a spreadsheet program offers "
      "\xE2\x80\x9C" "CSV UTF-8\xE2\x80\x9D; a text editor, the encoding \xE2\x80\x9C" "UTF-8\xE2\x80\x9D) and import "
      "the saved file.";
  support::TempDir dir;
  std::string rows;
  for (int i = 0; i < 30; ++i) rows += "J\tDoe, J\tPaper " + std::to_string(i) + "\tIBIS\t2019\r\n";
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      // Re-saved by a spreadsheet program as Windows-1252: row 32 holds the first "\xF6".
      {"resaved.txt", "PT\tAU\tTI\tSO\tPY\r\n" + rows + "J\tM\xFCller, K\tBirds of K\xF6ln\tIBIS\t2019\r\n"},
      {"resaved.csv", "Title,Authors\r\nBirds of K\xF6ln,M\xFCller K.\r\n"},
      {"header.csv", "T\xEDtulo,Authors\r\nA,B\r\n"},
      {"tagged.txt", "FN x\nVR 1.0\nPT J\nAU M\xFCller, K\nTI Birds\nER\n"},
      {"broken.txt", "\xFF\xFEP\0T\0\n\0\0\xD8"s},  // UTF-16 with an unpaired surrogate
      {"broken.bib", "\xFE\xFF\0@\0"s},             // an odd number of bytes
  };
  for (const auto& c : cases) {
    support::write_file(dir / c.name, c.bytes);
    auto parsed = parse_source_file(dir / c.name, {});
    ASSERT_FALSE(parsed.ok()) << c.name;
    EXPECT_EQ(parsed.error(), c.name + sentence);
  }
  // BibTeX keeps reading text in another encoding, a replacement character
  // for each byte that is not UTF-8.
  support::write_file(dir / "latin.bib", "@article{k, title={K\xF6ln}}\n");
  auto bib = parse_source_file(dir / "latin.bib", {});
  ASSERT_TRUE(bib.ok());
  EXPECT_EQ(bib->records.at(0).title, "K\xEF\xBF\xBDln");
}
