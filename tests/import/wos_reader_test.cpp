// Tagged plain text: recognition among txt/tsv files, and reading records.
#include <gtest/gtest.h>

#include "import/wos_reader.h"
#include "support/test_support.h"

using namespace corvane;
namespace support = corvane::testing;
using Pairs = std::vector<std::pair<std::string, std::string>>;

namespace {

ParsedSource parse(std::string_view text) {
  auto parsed = parse_wos_plain_text_bytes("savedrecs.txt", text);
  EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error());
  return parsed.ok() ? std::move(parsed).value() : ParsedSource{};
}

std::string lines(int n, const std::string& line) {
  std::string out;
  for (int i = 0; i < n; ++i) out += line + "\n";
  return out;
}

}  // namespace

TEST(TaggedText, Recognition) {
  const std::string head = "FN Clarivate Analytics Web of Science\nVR 1.0\nPT J\nAU Smith, J\n";
  struct Case {
    std::string text;
    bool tagged;
  } cases[] = {
      {head, true},
      {"FN x\nVR 1.0\nPT J\n", true},
      {"FN x\nVR 1.0\n", false},                                 // two tag lines
      {"PT\tAU\tTI\nJ\tSmith\tT\n", false},                      // tab-delimited export
      {head + "TI a\tb\n", false},                               // a tab in the first 40 lines
      {lines(35, "x") + head + "TI a\tb\n", false},              // the tab on line 40
      {lines(36, "x") + head + "TI a\tb\n", true},               // the tab on line 41
      {lines(38, "x") + head, false},                            // two tag lines within 40
      {head + lines(36, "   more") + "TI a\tb\n", true},         // tab on line 41
      {lines(37, "") + "PT J\nAU A\nTI T\n", true},              // blank lines count among the 40
      {lines(38, "") + "PT J\nAU A\nTI T\n", false},
      {"PT J\r\nAU A\r\nTI T\r\n", true},
      {"\xEF\xBB\xBFPT J\nAU A\nTI T\n", false},                  // the mark hides the first tag
      {"PT  J\nA1 x\nZ9 1\n", true},
      {"pt J\nau A\nti T\n", false},
      {"1T J\nAU A\nTI T\n", false},
      {"PTJ\nAU\nTI\n", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_wos_plain_text_bytes(c.text), c.tagged) << c.text;
}

TEST(TaggedText, RecognitionOfAFile) {
  support::TempDir dir;
  support::write_file(dir / "a.txt", lines(50, "AU x") + "TI \t\n");
  auto yes = detect_wos_plain_text(dir / "a.txt");
  ASSERT_TRUE(yes.ok());
  EXPECT_TRUE(*yes);
  auto missing = detect_wos_plain_text(dir / "missing.txt");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "missing.txt could not be read.");
}

TEST(TaggedText, ReadsRecords) {
  auto parsed = parse_wos_plain_text(support::fixture("import/tagged.txt"));
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->display_name, "tagged.txt");
  EXPECT_EQ(parsed->format_name, "Web of Science plain text");
  EXPECT_EQ(parsed->mapped_field_count, 7u);
  ASSERT_EQ(parsed->records.size(), 2u);

  const SourceRecord& a = parsed->records[0];
  EXPECT_EQ(a.title, "A study of something");
  EXPECT_EQ(a.authors, "Smith, John; Doe, Anna");
  EXPECT_EQ(a.year_text, "2020");
  EXPECT_EQ(a.year, 2020);
  EXPECT_EQ(a.source_title, "JOURNAL OF TESTS");
  EXPECT_EQ(a.doi, "10.1000/abc");
  EXPECT_EQ(a.issn, "1234-5678");
  EXPECT_EQ(a.citation_count, 5u);
  EXPECT_EQ(a.document_type, "Article");
  EXPECT_EQ(a.language, "English");
  EXPECT_EQ(a.source_row, 1u);
  EXPECT_EQ(a.original_fields.find("AU"), "Smith, J; Doe, A");
  EXPECT_EQ(a.original_fields.find("C1"), "Univ A.; Univ B.");
  EXPECT_EQ(a.original_fields.find("FN"), std::nullopt);
  EXPECT_EQ(a.original_fields.find("VR"), std::nullopt);
  EXPECT_EQ(a.original_fields.size(), 13u);

  // The record without a title is dropped but still counted.
  const SourceRecord& b = parsed->records[1];
  EXPECT_EQ(b.source_row, 3u);
  EXPECT_EQ(b.authors, "Lee, K");
  EXPECT_EQ(b.source_title, "J TEST");
  EXPECT_EQ(b.year_text, "2019a");
  EXPECT_FALSE(b.year);
  EXPECT_EQ(b.citation_count, 7u);  // TC n/a falls back to Z9
  EXPECT_EQ(b.issn, "8765-4321");
  EXPECT_EQ(b.document_type, "B");
}

TEST(TaggedText, CitationCountFallsBackFromTcToZ9) {
  struct Case {
    const char* tags;
    std::optional<std::uint32_t> count;
  } cases[] = {
      {"TC 3\nZ9 7\n", 3u}, {"TC n/a\nZ9 7\n", 7u}, {"Z9 7\n", 7u}, {"", std::nullopt}, {"TC -1\n", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto p = parse(std::string("TI T\n") + c.tags + "ER\n");
    EXPECT_EQ(p.records[0].citation_count, c.count) << c.tags;
  }
}

// EI is the record's electronic ISSN: it stands in for an empty SN and is
// kept beside a given one; a tag naming two ISSNs gives the first.
TEST(TaggedText, ElectronicIssnBesideOrForTheIssn) {
  struct Case {
    const char* tags;
    const char* issn;
    const char* eissn;
  } cases[] = {
      {"SN 0276-7783\nEI 2162-9730\n", "0276-7783", "2162-9730"},
      {"SN 0276-7783\nEI 02767783\n", "0276-7783", ""},  // the same ISSN written twice
      {"EI 2162-9730\n", "2162-9730", ""},
      {"SN 14398516; 14397617\n", "14398516", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    const auto p = parse(std::string("TI T\n") + c.tags + "ER\n");
    EXPECT_EQ(p.records[0].issn, c.issn) << c.tags;
    EXPECT_EQ(p.records[0].eissn, c.eissn) << c.tags;
  }
}

// Records published online before their issue have no PY, only EA.
TEST(TaggedText, EarlyAccessDateServesAMissingYear) {
  struct Case {
    const char* tags;
    const char* year_text;
    std::optional<std::int32_t> year;
  } cases[] = {
      {"EA SEP 2022\nEY 2022\n", "2022", 2022},
      {"PY 2023\nEA SEP 2022\n", "2023", 2023},
      {"PY\nEA JUN 2021\n", "2021", 2021},
      {"PY 2019a\nEA SEP 2022\n", "2019a", std::nullopt},
      {"EA SEP\n", "", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto p = parse(std::string("TI T\n") + c.tags + "ER\n");
    EXPECT_EQ(p.records[0].year_text, c.year_text) << c.tags;
    EXPECT_EQ(p.records[0].year, c.year) << c.tags;
  }
}

// A tag alone on its line is a field with an empty value, not text for the
// field before it.
TEST(TaggedText, ATagAloneOnItsLineIsAnEmptyField) {
  const auto p = parse("AU Smith, J\nAB\nTI T\nOI \nER\nTI U\nAB\n   later text\nAU\n   Lee, K\nER\n");
  ASSERT_EQ(p.records.size(), 2u);
  EXPECT_EQ(p.records[0].original_fields.to_pairs(),
            (Pairs{{"AB", ""}, {"AU", "Smith, J"}, {"OI", ""}, {"TI", "T"}}));
  EXPECT_EQ(p.records[1].original_fields.find("AB"), "later text");
  EXPECT_EQ(p.records[1].authors, "Lee, K");
  // A repeated tag with nothing after it adds no separator.
  const auto q = parse("TI T\nC1 X\nC1\nC1 Y\nER\n");
  EXPECT_EQ(q.records[0].original_fields.find("C1"), "X; Y");
}

TEST(TaggedText, LineRules) {
  struct Case {
    const char* text;
    const char* title;
  } cases[] = {
      {"TI A study of\n   something\nER\n", "A study of something"},
      {"TI A study of\r\n   something\r\nER\r\n", "A study of something"},
      {"TI A\n\n   B\nER\n", "A B"},                      // an empty line changes nothing
      {"   stray\nTI T\nER\n", "T"},                      // continuation before any tag
      {"\xEF\xBB\xBFTI hidden\nTI T\nER\n", "T"},           // the mark makes no tag line
      {"TI  T \xE3\x80\x80\nER \t\n", "T"},                 // white space trimmed, Unicode too
      {"TI T\nFN x\n   more\nER\n", "T more"},          // FN leaves the current tag as it was
      {"TI A\nti b\nER\n", "A ti b"},                   // not a tag line: a continuation
      {"TI A\nER\nTI B\n", "A"},                        // no ER: the second record is lost
      {"TI A\nER\nEF\nTI B\nER\n", "A"},                // nothing after EF is read
  };
  for (const auto& c : cases) {
    const auto p = parse(c.text);
    ASSERT_EQ(p.records.size(), 1u) << c.text;
    EXPECT_EQ(p.records[0].title, c.title) << c.text;
  }
  const auto authors = parse("AU Smith, J\n   Doe, A\nTI T\nER\n");
  EXPECT_EQ(authors.records[0].authors, "Smith, J; Doe, A");
}

TEST(TaggedText, FilesWithoutRecordsAreRefused) {
  const std::string message =
      "savedrecs.txt: no Web of Science records were found. Export as 'Plain text' or 'Tab "
      "delimited' including full record data.";
  for (const char* text : {"", "FN x\nVR 1.0\nPT J\nTI T\n", "PT J\nAU A\nER\n", "EF\nTI T\nER\n", "TI T\nER"}) {
    auto parsed = parse_wos_plain_text_bytes("savedrecs.txt", text);
    if (std::string_view(text) == "TI T\nER") {
      EXPECT_TRUE(parsed.ok());  // the last line needs no line feed
      continue;
    }
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.error(), message);
  }
  auto missing = parse_wos_plain_text("/nonexistent/savedrecs.txt");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "savedrecs.txt could not be read.");
}
