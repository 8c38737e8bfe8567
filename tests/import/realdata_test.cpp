// Real exports written by the databases themselves, read in place from the
// shared folder when it is present. Record counts are checked against counts
// made here by other means: entry lines for BibTeX, "ER" lines for tagged
// text, and for delimited files the data rows that Python's csv module finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "import/reader_dispatch.h"
#include "support/test_support.h"

using namespace corvane;
namespace support = corvane::testing;

namespace {

// A macro and not a function, because GTEST_SKIP returns from the function it stands in; inside a
// helper the test itself would go on.
#define REQUIRE_REALDATA()                                                          \
  if (!support::realdata_present()) GTEST_SKIP() << "no shared real-data folder"

// Lines that open an entry, other than string, comment and preamble entries.
std::size_t count_bib_entries(const std::string& text) {
  // Matches an @ at the start of a line, a type name and an opening brace or parenthesis. It is
  // static so that the pattern is built once.
  static const std::regex entry(R"(^@([A-Za-z0-9]+)[ \t]*[\{\(])");
  std::istringstream in(text);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, entry)) continue;
    std::string type = m[1];
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be.
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (type != "comment" && type != "string" && type != "preamble") ++n;
  }
  return n;
}

// "ER" lines that close a record holding a "TI" line, up to "EF".
std::size_t count_tagged_records(const std::string& text) {
  std::istringstream in(text);
  std::size_t n = 0;
  // Remembers across lines whether the current record has had a title line.
  bool title = false;
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // Anything after the end-of-file line is not counted.
    if (line == "EF") break;
    // Searching backwards from position 0 tests the start of the line alone.
    if (line.rfind("TI ", 0) == 0) title = true;
    if (line == "ER") {
      n += title ? 1 : 0;
      // Cleared whether or not the record counted, so that a title is not carried over into the
      // next record.
      title = false;
    }
  }
  return n;
}

// Goes through parse_source_file, so the extension of the real file takes part in the test. The
// path is relative to the shared folder.
Result<ParsedSource> read(const std::string& relative, const ColumnMapping& mapping = {}) {
  return parse_source_file(support::realdata(relative), mapping);
}

// Takes the bare file name, since the message does not show the folder.
std::string column_message(const std::string& file) {
  return file +
         ": Corvane could not tell which columns hold the title, authors or journal. Use "
         "\xE2\x80\x9CMatch columns\xE2\x80\x9D to point them out \xE2\x80\x94 any spreadsheet can "
         "be imported once its columns are named.";
}

}  // namespace

TEST(RealData, EveryBibtexFileReadsAllItsEntries) {
  REQUIRE_REALDATA();
  for (const char* f : {"pybibx/scopus.bib", "pybibx/wos.bib", "pybibx/scopus_m.bib", "pybibx/wos_m.bib",
                        "litsearchr/WoS_corecollection_final_1.bib", "litsearchr/scopus_final.bib"}) {
    // The shared folder may hold just some of the files; an absent one is passed over.
    if (!std::filesystem::exists(support::realdata(f))) continue;
    auto parsed = read(f);
    ASSERT_TRUE(parsed.ok()) << f << ": " << parsed.error();
    EXPECT_EQ(parsed->format_name, "BibTeX");
    EXPECT_EQ(parsed->mapped_field_count, 7u) << f;
    // Counted from the raw text without the BibTeX reader, so a fault in the reader cannot hide in
    // both numbers.
    const std::size_t want = count_bib_entries(support::read_file(support::realdata(f)));
    // Without this, a file in which neither side finds an entry would pass as 0 equal to 0.
    EXPECT_GT(want, 0u);
    EXPECT_EQ(parsed->records.size(), want) << f;
    for (const auto& r : parsed->records) {
      EXPECT_FALSE(r.title.empty()) << f << " entry " << r.source_row;
      // The key of the entry is not one of its fields in BibTeX; the reader stores it under this
      // name.
      EXPECT_TRUE(r.original_fields.find("citation key")) << f << " entry " << r.source_row;
    }
  }
}

TEST(RealData, EveryTaggedFileReadsAllItsRecords) {
  REQUIRE_REALDATA();
  // The files carry the extension "isi", which the import reads as comma-
  // delimited text; under a txt name they are recognised as tagged text.
  support::TempDir dir;
  for (const char* f : {"metaknowledge/testFile.isi", "metaknowledge/badFile.isi", "metaknowledge/TwoPaper.isi",
                        "metaknowledge/OnePaperNoCites.isi", "metaknowledge/ManyAuthors.isi"}) {
    const std::string source = support::realdata(f);
    if (!std::filesystem::exists(source)) continue;
    // The content is tagged text, but "isi" is not an extension for which the content is looked
    // at, so the file is read with commas and refused.
    auto as_isi = parse_source_file(source, {});
    ASSERT_FALSE(as_isi.ok());
    EXPECT_EQ(as_isi.error(), column_message(std::filesystem::path(f).filename().string()));

    // The stem drops "isi", so testFile.isi becomes testFile.txt in the temporary folder.
    const std::string link = dir / (std::filesystem::path(f).stem().string() + ".txt");
    // A link gives the file a second name without copying it or writing to the shared folder.
    std::filesystem::create_symlink(source, link);
    auto parsed = parse_source_file(link, {});
    ASSERT_TRUE(parsed.ok()) << f << ": " << parsed.error();
    EXPECT_EQ(parsed->format_name, "Web of Science plain text");
    // Records without a title line are left out of the expected number, as count_tagged_records
    // skips them.
    EXPECT_EQ(parsed->records.size(), count_tagged_records(support::read_file(source))) << f;
  }
}

TEST(RealData, EveryDelimitedFileReadsAllItsRows) {
  REQUIRE_REALDATA();
  // The expected values for one file: format name, data rows without the header, and core fields
  // that found a column.
  struct Case {
    const char* file;
    const char* format;
    std::size_t rows;
    unsigned mapped;
  } cases[] = {
      {"litsearchr/WoS_corecollection.txt", "Web of Science TXT", 163, 7},
      {"litsearchr/WoS_corecollection_final_1.txt", "Web of Science TXT", 500, 7},
      {"litsearchr/scopus.csv", "Scopus CSV", 137, 6},
      {"litstudy/scopus.csv", "Scopus CSV", 58, 7},
      {"metaknowledge/scopus_testing.csv.scopus", "Scopus CSV", 220, 7},
      {"bib-dedupe-special-cases/records_pre_merged.csv", "CSV", 12, 4},
  };
  for (const auto& c : cases) {
    auto parsed = read(c.file);
    ASSERT_TRUE(parsed.ok()) << c.file << ": " << parsed.error();
    EXPECT_EQ(parsed->format_name, c.format) << c.file;
    EXPECT_EQ(parsed->records.size(), c.rows) << c.file;
    EXPECT_EQ(parsed->mapped_field_count, c.mapped) << c.file;
    for (std::size_t k = 0; k < parsed->records.size(); ++k) {
      // The first record is row 2 and the numbers run on without a gap, so a skipped or joined row
      // would show here.
      EXPECT_EQ(parsed->records[k].source_row, k + 2);
      EXPECT_FALSE(parsed->records[k].title.empty()) << c.file << " row " << k + 2;
    }
  }
  // Files that are not bibliographic tables: refused until their columns are named.
  for (const char* f : {"bib-dedupe-special-cases/maybe_pairs.csv", "bib-dedupe-special-cases/merged_record_ids.csv"}) {
    auto parsed = read(f);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error(), column_message(std::filesystem::path(f).filename().string()));
  }
  // Index 0 is the title and index 1 the authors. With these two named, the first of the files
  // refused above can be read.
  ColumnMapping m;
  m.fields[0] = "title";
  m.fields[1] = "author";
  auto pairs = read("bib-dedupe-special-cases/maybe_pairs.csv", m);
  ASSERT_TRUE(pairs.ok());
  // Stops the test before the first record is used if there are none.
  ASSERT_EQ(pairs->records.size(), 2u);
  EXPECT_EQ(pairs->records[0].authors, "deng taylor moussawi");
}

TEST(RealData, WebOfScienceExportsReadAsTheDatabaseMeantThem) {
  REQUIRE_REALDATA();
  for (const char* f : {"pybibx/wos.bib", "litsearchr/WoS_corecollection_final_1.bib"}) {
    if (!std::filesystem::exists(support::realdata(f))) continue;
    auto p = read(f);
    ASSERT_TRUE(p.ok()) << f;
    // Counts the early-access entries, so that the number can be checked after the loop.
    std::size_t early = 0;
    for (const SourceRecord& r : p->records) {
      // Backslashes, braces and blanks would be leftovers of BibTeX markup, and a DOI that kept
      // them would not match the same DOI from another source.
      EXPECT_EQ(r.doi.find_first_of("\\{} "), std::string::npos) << f << ": " << r.doi;
      if (r.document_type.find("Early Access") != std::string::npos) {
        ++early;
        // An early-access entry may lack a final year of publication, but its record must still
        // have one.
        EXPECT_TRUE(r.year) << f << " entry " << r.source_row;
      }
    }
    if (std::string(f) == "pybibx/wos.bib") {
      // Also shows that the year check inside the loop really ran, which it would not if no entry
      // were recognised as early access.
      EXPECT_EQ(early, 3u);
      // A DOI with an underscore, which BibTeX files often write with a backslash before it.
      EXPECT_TRUE(std::any_of(p->records.begin(), p->records.end(),
                              [](const SourceRecord& r) { return r.doi == "10.1007/978-3-319-91479-4_10"; }));
    }
  }
  // Tab exports whose rows end with a tab the header lacks, and whose PT
  // column stands left of DT.
  for (const char* f : {"litsearchr/WoS_corecollection.txt", "litsearchr/WoS_corecollection_final_1.txt"}) {
    if (!std::filesystem::exists(support::realdata(f))) continue;
    auto p = read(f);
    ASSERT_TRUE(p.ok()) << f;
    for (const SourceRecord& r : p->records) {
      // An extra tab at the end of a row must not count as an extra cell.
      EXPECT_EQ(r.column_count_status, ColumnCountStatus::Equal) << f << " row " << r.source_row;
      // The type must come from DT although PT is reached first from the left; PT stands in just
      // where DT is empty.
      EXPECT_EQ(r.document_type, r.original_fields.find("DT")) << f << " row " << r.source_row;
      // Values of PT are single letters such as J, so a longer text shows that the type was not
      // taken from there.
      EXPECT_GT(r.document_type.size(), 1u) << f << " row " << r.source_row;
    }
    // The record checked below is known for this file alone.
    if (std::string(f) == "litsearchr/WoS_corecollection_final_1.txt") {
      // A cell that opens with a quote is text like any other.
      EXPECT_TRUE(p->records.at(5).original_fields.find("FU")->starts_with("\"Waldklimafonds\" (Forest Climate Fund)"));
    }
  }
}

// Each block reads its own file and keeps the result in p, because the record references point
// into it and are valid no longer than the block.
TEST(RealData, RecordsCheckedByHand) {
  REQUIRE_REALDATA();
  {
    auto p = read("pybibx/wos.bib");  // byte-order mark, double braces
    ASSERT_TRUE(p.ok());
    const SourceRecord& r = p->records.at(0);
    EXPECT_EQ(r.title, "ELECTRE-SCORE : A first outranking based method for scoring actions");
    EXPECT_EQ(r.authors, "Figueira, Jose Rui and Greco, Salvatore and Roy, Bernard");
    EXPECT_EQ(r.year, 2022);
    EXPECT_EQ(r.source_title, "EUROPEAN JOURNAL OF OPERATIONAL RESEARCH");
    EXPECT_EQ(r.doi, "10.1016/j.ejor.2021.05.017");
    // The ISSN keeps the form the file gives it: with a hyphen here, without one in the Scopus
    // files below.
    EXPECT_EQ(r.issn, "0377-2217");
    EXPECT_EQ(r.citation_count, 0u);
    EXPECT_EQ(r.document_type, "Article");
    EXPECT_EQ(r.language, "English");
    // The key of the entry and its unique-id field hold the same text here but are stored under
    // two names.
    EXPECT_EQ(r.original_fields.find("citation key"), "WOS:000719584000015");
    EXPECT_EQ(r.original_fields.find("unique-id"), "WOS:000719584000015");
  }
  {
    auto p = read("litsearchr/scopus_final.bib");
    ASSERT_TRUE(p.ok());
    const SourceRecord& first = p->records.front();
    EXPECT_EQ(first.title, "Burn severity and heterogeneity mediate avian response to wildfire in a hemiboreal forest");
    EXPECT_EQ(first.citation_count, 0u);  // from the note "cited By 0"
    EXPECT_EQ(first.issn, "03781127");
    EXPECT_EQ(first.document_type, "Article");  // its document_type field, not the entry type
    // Every type counted from the file's document_type lines: 33 of them Reviews.
    std::map<std::string, std::size_t> want, stored;
    // A named variable, because the regex iterators below point into this text and it has to
    // outlive them.
    const std::string text = support::read_file(support::realdata("litsearchr/scopus_final.bib"));
    // The line break at the front ties the match to the start of a line, and the group takes all
    // up to the first closing brace.
    static const std::regex type_line(R"(\ndocument_type=\{([^}]*)\})");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), type_line); m != std::sregex_iterator(); ++m) {
      // This counts lines of the raw file, so it also sees those that the reader takes as part of
      // an abstract. The totals are corrected for that below.
      ++want[(*m)[1]];
    }
    for (const SourceRecord& r : p->records) ++stored[r.document_type];
    EXPECT_EQ(want["Review"], 33u);
    // Two Articles' abstracts leave a brace open that swallows their later
    // fields, document_type among them: they keep their entry type.
    want["Article"] -= 2;
    // The entry type is written in small letters, so these two records form a group apart from
    // "Article".
    want["article"] = 2;
    // Comparing the whole maps checks the counts and also that no unexpected type turns up.
    EXPECT_EQ(stored, want);
    // The entry after one whose abstract leaves a brace open.
    auto it = std::find_if(p->records.begin(), p->records.end(), [](const SourceRecord& r) {
      return r.original_fields.find("citation key") == "Woinarski2012397";
    });
    // The iterator is used below, so the test must stop here if the entry was swallowed by the one
    // before it.
    ASSERT_NE(it, p->records.end());
    EXPECT_EQ(it->title, "Monitoring indicates greater resilience for birds than for mammals in Kakadu National Park, northern Australia");
    EXPECT_EQ(it->doi, "10.1071/WR11213");
    EXPECT_EQ(it->citation_count, 10u);
    const SourceRecord& last = p->records.back();
    EXPECT_EQ(last.title, "Effects of forest fire on vertebrates [Auswirkungen des Waldbrandes auf Wirbeltiere]");
    EXPECT_EQ(last.source_title, "Forstwissenschaftliches Centralblatt");
    EXPECT_EQ(last.year, 1980);
    EXPECT_EQ(last.language, "German");
    // BibTeX has no header row, so entries count from 1 and the last number equals the number of
    // records.
    EXPECT_EQ(last.source_row, p->records.size());
  }
  {
    auto p = read("litstudy/scopus.csv");
    ASSERT_TRUE(p.ok());
    const SourceRecord& r = p->records.at(0);
    EXPECT_EQ(r.title, "Scalable molecular dynamics with NAMD");
    EXPECT_EQ(r.year, 2005);
    EXPECT_EQ(r.source_title, "Journal of Computational Chemistry");
    EXPECT_EQ(r.citation_count, 13169u);
    EXPECT_EQ(r.doi, "10.1002/jcc.20289");
    EXPECT_EQ(r.issn, "01928651");
    EXPECT_EQ(r.document_type, "Review");
    EXPECT_EQ(r.language, "English");
    EXPECT_EQ(r.column_count_status, ColumnCountStatus::Equal);
    // Most rows of this export hold one cell more than its header (a second
    // funding text): the last one is kept under its column number.
    const SourceRecord& longer = p->records.at(2);
    // Longer rows are kept and marked, not refused.
    EXPECT_EQ(longer.column_count_status, ColumnCountStatus::More);
    // The header therefore has 45 cells, and the first cell past it gets number 46.
    EXPECT_EQ(longer.original_fields.find("column 46"), "2-s2.0-85123480963");
  }
  {
    auto p = read("litsearchr/WoS_corecollection.txt");  // mark, carriage returns only
    ASSERT_TRUE(p.ok());
    const SourceRecord& r = p->records.back();
    EXPECT_EQ(r.title, "THE CONSEQUENCES OF SELECTIVE LOGGING FOR BORNEAN LOWLAND FOREST BIRDS");
    EXPECT_EQ(r.authors, "LAMBERT, FR");
    EXPECT_EQ(r.year, 1992);
    EXPECT_EQ(r.source_title, "PHILOSOPHICAL TRANSACTIONS OF THE ROYAL SOCIETY OF LONDON SERIES B-BIOLOGICAL SCIENCES");
    EXPECT_EQ(r.doi, "10.1098/rstb.1992.0036");
    EXPECT_EQ(r.issn, "0962-8436");
    EXPECT_EQ(r.citation_count, 128u);
    EXPECT_EQ(r.original_fields.find("UT"), "WOS:A1992HN46100013");
    EXPECT_EQ(r.original_fields.find("PT"), "J");  // the first header cell, without the mark
    // The header and the 163 rows expected for this file above make 164.
    EXPECT_EQ(r.source_row, 164u);
  }
  {
    auto p = read("metaknowledge/scopus_testing.csv.scopus");
    ASSERT_TRUE(p.ok());
    const SourceRecord& r = p->records.at(99);
    EXPECT_EQ(r.title, "Mechanisms of angiogenesis");
    EXPECT_EQ(r.authors, "Risau W.");
    EXPECT_EQ(r.year, 1997);
    EXPECT_EQ(r.source_title, "Nature");
    EXPECT_EQ(r.citation_count, 3878u);
    // An empty DOI cell stays empty text, and the record is read like the others.
    EXPECT_EQ(r.doi, "");
    EXPECT_EQ(r.issn, "00280836");
    EXPECT_EQ(r.original_fields.find("EID"), "2-s2.0-0030952289");
  }
  {
    support::TempDir dir;
    // The txt name is what makes the dispatcher look for tagged text, as in the test of the tagged
    // files above.
    std::filesystem::create_symlink(support::realdata("metaknowledge/testFile.isi"), dir / "testFile.txt");
    auto p = parse_source_file(dir / "testFile.txt", {});
    ASSERT_TRUE(p.ok());
    const SourceRecord& r = p->records.at(0);
    EXPECT_EQ(r.title, "EXPERIMENTS IN PHENOMENOLOGICAL ELECTRODYNAMICS AND THE ELECTROMAGNETIC ENERGY-MOMENTUM TENSOR");
    EXPECT_EQ(r.authors, "BREVIK, I");
    EXPECT_EQ(r.year, 1979);
    EXPECT_EQ(r.source_title, "PHYSICS REPORTS-REVIEW SECTION OF PHYSICS LETTERS");
    EXPECT_EQ(r.doi, "10.1016/0370-1573(79)90074-7");
    // The tagged form has to give the same kinds of values as the delimited one: the count as a
    // number, the type as a word.
    EXPECT_EQ(r.citation_count, 244u);
    EXPECT_EQ(r.document_type, "Review");
  }
}
