// Delimited exports: the choice of columns, the format name, the records
// built from rows, and the messages.
#include <gtest/gtest.h>

#include "base/text.h"
#include "import/delimited_reader.h"
#include "import/text_encoding.h"
#include "support/test_support.h"

using namespace corvane;
namespace support = corvane::testing;
using Pairs = std::vector<std::pair<std::string, std::string>>;
using Header = std::vector<std::string>;

namespace {

// The whole error text for a file called data.csv, the default name in DelimitedFile::read. A test
// that reads under another name cannot compare against it. The escapes are the UTF-8 bytes of
// curly quotes and a long dash.
const std::string kColumnMessage =
    "data.csv: Corvane could not tell which columns hold the title, authors or journal. Use "
    "\xE2\x80\x9CMatch columns\xE2\x80\x9D to point them out \xE2\x80\x94 any spreadsheet can be "
    "imported once its columns are named.";

// Builds a mapping from a short list of field and header text pairs. Fields left out of the list
// keep their empty text, which counts as not set.
ColumnMapping mapping(std::initializer_list<std::pair<CoreField, const char*>> fields) {
  ColumnMapping m;
  // The numeric value of the field is its index in the mapping, so the order of CoreField and of
  // the texts must agree.
  for (const auto& [f, text] : fields) m.fields[static_cast<std::size_t>(f)] = text;
  return m;
}

// GoogleTest builds a new fixture object for each test, so each one works in its own temporary
// folder and cannot see another test's files.
class DelimitedFile : public ::testing::Test {
 protected:
  // Writes the content to a real file and parses that, because the display name and the messages
  // are taken from the file's name. Several tests call it repeatedly under one name, so a later
  // call must replace the earlier content.
  Result<ParsedSource> read(std::string_view content, char delimiter = ',',
                            const ColumnMapping& m = {}, const std::string& name = "data.csv") {
    support::write_file(dir_ / name, content);
    return parse_delimited_export(dir_ / name, delimiter, m);
  }
  support::TempDir dir_;
};

}  // namespace

TEST(ColumnChoice, Aliases) {
  const Header scopus = {"Title", "Authors", "Source title", "Cited by", "DOI"};
  const FieldColumns c = map_columns_by_alias(scopus);
  // The positions are optionals: column 0 is a real answer and differs from a field that has no
  // column, as Year has none below.
  EXPECT_EQ(c[CoreField::Title], 0u);
  EXPECT_EQ(c[CoreField::Authors], 1u);
  EXPECT_EQ(c[CoreField::SourceTitle], 2u);
  EXPECT_EQ(c[CoreField::Citations], 3u);
  EXPECT_EQ(c[CoreField::Doi], 4u);
  EXPECT_FALSE(c[CoreField::Year]);
  // Counts the fields that have a column, here five of them, and not the cells of the header.
  EXPECT_EQ(c.mapped_field_count(), 5u);
  EXPECT_TRUE(c.readable());
  EXPECT_EQ(detect_source_format(scopus, false), "Scopus CSV");

  // The title cell has a leading blank, capitals and a trailing no-break space (C2 A0), and must
  // still match. Column 3 and column 4 are title names too.
  const Header blanks = {"x", " TITLE\xC2\xA0", "Author Full Names", "Article Title", "Title"};
  const FieldColumns b = map_columns_by_alias(blanks);
  EXPECT_EQ(b[CoreField::Title], 1u);  // the leftmost match, whichever alias it is
  EXPECT_EQ(b[CoreField::Authors], 2u);

  // Every alias of every field is found, whatever its capitals.
  for (std::size_t f = 0; f < kCoreFieldCount; ++f) {
    // Row f of the alias table belongs to the field with index f. The unrelated cell in column 0
    // means that a hit has to report 1, so a position left at zero would fail.
    for (const auto alias : kHeaderAliases[f]) {
      const Header h = {"other", text::to_ascii_upper(alias)};
      EXPECT_EQ(map_columns_by_alias(h).positions[f], 1u) << alias;
    }
  }
  // Case folding covers ASCII letters and accents are not dropped, so the accented word is no
  // match for "Title". The first alias row serves the title, so "author" does not match there
  // either.
  EXPECT_FALSE(find_alias_column(Header{"T\xC3\xADtle", "author"}, kHeaderAliases[0]));
}

// Where several header cells answer one field, the alias order decides, and
// the others stand in, record by record, for an empty preferred cell.
TEST(ColumnChoice, AliasPreferenceOnRealHeaders) {
  using F = CoreField;
  using Fallbacks = std::vector<std::size_t>;
  struct Case {
    const char* name;
    Header header;
    std::vector<std::tuple<F, std::optional<std::size_t>, Fallbacks>> want;
    std::optional<std::size_t> early_access;
  } cases[] = {
      {"Web of Science tab",
       {"PT", "AU", "AF", "TI", "SO", "LA", "DT", "TC", "Z9", "SN", "EI", "PY", "DI", "EA", "EY"},
       {{F::DocumentType, 6, {0}}, {F::Authors, 1, {}}, {F::Citations, 7, {8}}, {F::Issn, 9, {}},
        {F::Year, 11, {}}, {F::SourceTitle, 4, {}}},
       13},
      {"Web of Science Excel",
       {"Publication Type", "Authors", "Author Full Names", "Article Title", "Source Title", "Language",
        "Document Type", "Times Cited, WoS Core", "Times Cited, All Databases", "ISSN", "eISSN",
        "Publication Year", "DOI", "Book DOI", "Early Access Date"},
       {{F::DocumentType, 6, {0}}, {F::Authors, 1, {2}}, {F::Title, 3, {}}, {F::Citations, 7, {8}},
        {F::Doi, 12, {}}},
       14},
      {"Scopus, whose Source column names the database",
       {"Authors", "Author full names", "Title", "Year", "Source title", "Cited by", "DOI", "ISSN",
        "Language of Original Document", "Document Type", "Publication Stage", "Source", "EID"},
       {{F::SourceTitle, 4, {}}, {F::Authors, 0, {1}}, {F::DocumentType, 9, {}}, {F::Language, 8, {}}},
       std::nullopt},
      {"a list of one's own", {"Source", "Title", "Type", "Title"}, {{F::SourceTitle, 0, {}}, {F::Title, 1, {}},
                                                                       {F::DocumentType, 2, {}}},
       std::nullopt},
      {"two title columns", {"x", "Title", "y", "Article Title"}, {{F::Title, 1, {3}}}, std::nullopt},
  };
  for (const auto& c : cases) {
    const FieldColumns columns = map_columns_by_alias(c.header);
    // Only the fields listed for a case are compared; the header may well fill others.
    for (const auto& [field, position, fallbacks] : c.want) {
      EXPECT_EQ(columns[field], position) << c.name << " field " << static_cast<int>(field);
      EXPECT_EQ(columns.fallbacks[static_cast<std::size_t>(field)], fallbacks) << c.name;
    }
    // The early-access column is not a core field. It has its own position, which
    // build_source_record uses when the year cell is empty.
    EXPECT_EQ(columns.early_access, c.early_access) << c.name;
  }
  // A user's mapping names one column per field and nothing stands in for it.
  const Header wos = {"PT", "TI", "SO", "DT", "PY", "EA"};
  const FieldColumns mapped = map_columns_by_mapping(wos, mapping({{F::Title, "TI"}, {F::DocumentType, "PT"}}));
  EXPECT_EQ(mapped[F::DocumentType], 0u);
  EXPECT_TRUE(mapped.fallbacks[static_cast<std::size_t>(F::DocumentType)].empty());
}

TEST(ColumnChoice, Mapping) {
  const Header h = {"Name", "Year", "DOI", " writers ", "  ", "Title"};
  // The mapped text "WRITERS" finds " writers " because capitals and outer blanks are ignored on
  // this path as well.
  const FieldColumns c = map_columns_by_mapping(
      h, mapping({{CoreField::Title, "Name"}, {CoreField::Authors, "WRITERS"}}));
  EXPECT_EQ(c[CoreField::Title], 0u);
  EXPECT_EQ(c[CoreField::Authors], 3u);
  // Year and DOI stand in the header under their usual names and still stay unset: a mapping
  // replaces the aliases and does not add to them.
  for (auto f : {CoreField::Year, CoreField::Doi, CoreField::SourceTitle}) EXPECT_FALSE(c[f]);
  EXPECT_EQ(c.mapped_field_count(), 2u);

  // A text of blanks is set, and matches the first header cell that is blank.
  EXPECT_EQ(find_header_column(h, " \t"), 4u);
  // Empty text means not set, so it matches nothing, not even the blank cell in column 4.
  EXPECT_FALSE(find_header_column(h, ""));
  // The whole cell has to match; the beginning of "Name" is not enough.
  EXPECT_FALSE(find_header_column(h, "Nam"));

  // All nine texts empty: the aliases decide.
  EXPECT_EQ(choose_columns(h, ColumnMapping{})[CoreField::Title], 5u);
  // One text that is not empty switches the aliases off for all fields, even if no header cell
  // matches it. Title therefore stays unset although column 5 is called "Title".
  EXPECT_EQ(choose_columns(h, mapping({{CoreField::Language, "x"}}))[CoreField::Title], std::nullopt);
}

// The order of the checks shows in these cases. PT, TI and SO together win over Scopus names and
// give the TXT name even without tabs. "Cited by" needs a source column beside it to mean Scopus,
// and then the name stays "Scopus CSV" with tabs too. The delimiter decides between the two plain
// names when nothing else is recognised.
TEST(ColumnChoice, FormatNames) {
  struct Case {
    Header header;
    bool tab;
    const char* format;
  } cases[] = {
      {{"PT", "TI", "SO", "Cited by", "Source title"}, false, "Web of Science TXT"},
      {{"Title", "Cited by", "Source"}, true, "Scopus CSV"},
      {{"Title", "Cited by"}, false, "CSV"},
      {{"Times Cited, All Databases", "Title"}, false, "Web of Science CSV"},
      {{" article title "}, true, "Web of Science CSV"},
      {{"Title", "Authors", "Journal"}, true, "Tab-delimited text"},
      {{"Title", "Authors", "Journal"}, false, "CSV"},
      {{}, false, "CSV"},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_source_format(c.header, c.tab), c.format) << c.format;
}

TEST(ColumnChoice, RecordBuilding) {
  // The positions are set by hand, so this test depends on no header and no alias.
  FieldColumns c;
  c[CoreField::Title] = 0;
  c[CoreField::Year] = 1;
  c[CoreField::Citations] = 2;
  // Column 9 lies beyond the cells of every case. Such a field must come out as empty text and not
  // read past the end of the row.
  c[CoreField::Language] = 9;
  // The year text is kept, trimmed, even where it is no number, as with "2021-05". A number must
  // fill the whole cell. The largest count that fits 32 bits, 4294967295, is accepted and
  // 4294967296 gives none. One literal is split after the bytes of the wide space, because a hex
  // escape would otherwise take the digits of 1999 as its own.
  struct Case {
    std::vector<std::string_view> cells;
    const char* year_text;
    std::optional<std::int32_t> year;
    std::optional<std::uint32_t> count;
  } cases[] = {
      {{" T ", " 2021 ", "12"}, "2021", 2021, 12u},
      {{"T", "+2021", "+12"}, "+2021", 2021, 12u},
      {{"T", "-44", "0012"}, "-44", -44, 12u},
      {{"T", "2021-05", "-1"}, "2021-05", std::nullopt, std::nullopt},
      {{"T", "2021.0", "1 234"}, "2021.0", std::nullopt, std::nullopt},
      {{"T", "", "4294967296"}, "", std::nullopt, std::nullopt},
      {{"T", "\xE3\x80\x80" "1999\xC2\xA0", "\t4294967295\n"}, "1999", 1999, 4294967295u},
      {{"T"}, "", std::nullopt, std::nullopt},
  };
  for (const auto& k : cases) {
    const SourceRecord r = build_source_record(k.cells, c);
    // The first case pads its title with blanks, so this also checks that titles are trimmed.
    EXPECT_EQ(r.title, "T");
    EXPECT_EQ(r.year_text, k.year_text);
    EXPECT_EQ(r.year, k.year);
    EXPECT_EQ(r.citation_count, k.count);
    EXPECT_EQ(r.language, "");
  }
}

TEST(ColumnChoice, RecordsFallBackCellByCell) {
  const Header header = {"PT", "AU", "TI", "SO", "DT", "TC", "Z9", "PY", "EA", "Source"};
  const FieldColumns c = map_columns_by_alias(header);
  // In the second row the type cell holds one blank, which counts as empty, so PT gives "B"; the
  // count 4 comes from Z9 and 2022 from "SEP 2022". In the third row the year cell is filled, so
  // JAN 2018 is ignored, and the empty SO is not replaced by "Scopus". The last two rows have a
  // date without a year and no date cell at all, and both leave the year empty.
  struct Case {
    std::vector<std::string_view> cells;
    const char* document_type;
    std::optional<std::uint32_t> citations;
    const char* year_text;
    const char* source_title;
  } cases[] = {
      {{"J", "A", "T", "S", "Article", "3", "4", "2020", "", "Scopus"}, "Article", 3u, "2020", "S"},
      {{"B", "A", "T", "S", " ", "", "4", "", "SEP 2022", "Scopus"}, "B", 4u, "2022", "S"},
      {{"J", "A", "T", "", "", "", "", " 2019 ", "JAN 2018", "Scopus"}, "J", std::nullopt, "2019", ""},
      {{"J", "A", "T", "S", "Review", "1", "", "", "SEP"}, "Review", 1u, "", "S"},
      {{"J", "A", "T", "S", "Review", "1", "", ""}, "Review", 1u, "", "S"},
  };
  for (const auto& k : cases) {
    const SourceRecord r = build_source_record(k.cells, c);
    EXPECT_EQ(r.document_type, k.document_type) << k.cells[4];
    EXPECT_EQ(r.citation_count, k.citations);
    EXPECT_EQ(r.year_text, k.year_text);
    // The number must be what read_year makes of the text, including no number for empty text.
    EXPECT_EQ(r.year, read_year(k.year_text));
    EXPECT_EQ(r.source_title, k.source_title);
  }
  // Without a year column the early-access date gives no year either.
  FieldColumns no_year = c;
  // The copy still has its early-access position, so the result below depends on the missing year
  // column alone.
  no_year[CoreField::Year].reset();
  EXPECT_EQ(build_source_record(std::vector<std::string_view>{"J", "A", "T", "S", "", "", "", "", "SEP 2022"}, no_year)
                .year_text,
            "");
}

TEST(ColumnChoice, CollectRecordMaps) {
  // "Notes" appears twice, and the last header cell is a real name that looks like the ones given
  // to extra cells. Extra cells start at "column 6" here, so the two do not clash.
  const Header header = {"Title", "Notes", "Authors", "Notes", "column 5"};
  FieldColumns c = map_columns_by_alias(header);
  const std::vector<std::vector<std::string>> rows = {
      {"A", "n1", "X", "n2", "five"},
      {"B", "n1"},
      {"C", "n1", "Y", "n2", "five", "six", "", "eight"},
  };
  const auto records = collect_record_maps(header, rows, c);
  ASSERT_EQ(records.size(), 3u);
  // Both Notes cells go to one name and the later column wins, so "n2" replaces "n1". The pairs
  // come sorted by name, with capitals before small letters.
  EXPECT_EQ(records[0].original_fields.to_pairs(),
            (Pairs{{"Authors", "X"}, {"Notes", "n2"}, {"Title", "A"}, {"column 5", "five"}}));
  EXPECT_EQ(records[0].column_count_status, ColumnCountStatus::Equal);
  // The header is row 1, so the first record is row 2.
  EXPECT_EQ(records[0].source_row, 2u);
  // Fewer cells: only the cells it has; the earlier Notes column is the one it reaches.
  EXPECT_EQ(records[1].original_fields.to_pairs(), (Pairs{{"Notes", "n1"}, {"Title", "B"}}));
  // The authors column is 2 and this row ends after column 1, so the field is empty.
  EXPECT_EQ(records[1].authors, "");
  EXPECT_EQ(records[1].column_count_status, ColumnCountStatus::Fewer);
  // More cells: the extra ones are kept under their column numbers.
  EXPECT_EQ(records[2].original_fields.to_pairs(),
            (Pairs{{"Authors", "Y"}, {"Notes", "n2"}, {"Title", "C"}, {"column 5", "five"},
                   {"column 6", "six"}, {"column 8", "eight"}}));
  // The row has eight cells for five header cells. The empty seventh is not stored, and the eighth
  // keeps its true number and does not move up to 7.
  EXPECT_EQ(records[2].column_count_status, ColumnCountStatus::More);
  EXPECT_EQ(records[2].source_row, 4u);

  // A wide header with a repeated name, and records of very different lengths.
  Header wide = {"Title", "Notes"};
  // Adds h102 to h159 and brings the header to 60 cells. Starting at 100 gives all the names three
  // digits, so sorting by text keeps the column order.
  for (int i = 2; i < 60; ++i) wide.push_back("h" + std::to_string(100 + i));
  // Repeats the name of column 1 far to the right. A short row ends before column 40 and has to
  // keep its value from column 1.
  wide[40] = "Notes";
  std::vector<std::string> full(60, "v");
  full[1] = "early";
  full[40] = "late";
  // The positions in c come from the smaller header above. That does no harm here, since only the
  // original fields are checked.
  const auto wide_records = collect_record_maps(wide, {{"T", "early"}, {"T", "early", "x"}, full}, c);
  EXPECT_EQ(wide_records[0].original_fields.to_pairs(), (Pairs{{"Notes", "early"}, {"Title", "T"}}));
  EXPECT_EQ(wide_records[1].original_fields.to_pairs(),
            (Pairs{{"Notes", "early"}, {"Title", "T"}, {"h102", "x"}}));
  // Sixty cells under 59 different names, because "Notes" counts once.
  EXPECT_EQ(wide_records[2].original_fields.size(), 59u);
  EXPECT_EQ(wide_records[2].original_fields.find("Notes"), "late");
}

TEST_F(DelimitedFile, ReadsAScopusExport) {
  // Reads a stored fixture in place and so does not go through read(), which writes its own file.
  auto parsed = parse_delimited_export(support::fixture("import/scopus_small.csv"), ',', {});
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  // The display name is the file name without its folder.
  EXPECT_EQ(parsed->display_name, "scopus_small.csv");
  EXPECT_EQ(parsed->format_name, "Scopus CSV");
  EXPECT_EQ(parsed->mapped_field_count, 7u);
  const auto& r = parsed->records;
  // The lines below index the records, so a wrong count must stop the test here.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].title, "A study, with a comma");
  EXPECT_EQ(r[0].authors, "Smith J., Doe A.");
  EXPECT_EQ(r[0].year, 2020);
  EXPECT_EQ(r[0].citation_count, 12u);
  EXPECT_EQ(r[0].issn, "12345678");
  EXPECT_EQ(r[0].document_type, "Article");
  EXPECT_EQ(r[0].language, "English");
  // The quoted cell keeps its line break as CR LF, and doubled quotes have become single ones.
  EXPECT_EQ(r[0].original_fields.find("Abstract"), "First line\r\nsecond line with \"quotes\"");
  EXPECT_EQ(r[0].original_fields.find("Authors"), "Smith J., Doe A.");  // the mark is gone
  EXPECT_EQ(r[0].original_fields.size(), 10u);
  // The blank line is skipped and the quoted line break counts once.
  EXPECT_EQ(r[1].source_row, 3u);
  EXPECT_EQ(r[1].year_text, "2019");
  // Original fields keep the cell as it was written, blanks included, while year_text is trimmed.
  EXPECT_EQ(r[1].original_fields.find("Year"), " 2019 ");
  EXPECT_EQ(r[1].citation_count, 3u);
  EXPECT_EQ(r[1].doi, "");
  EXPECT_EQ(r[2].source_row, 4u);
  EXPECT_EQ(r[2].year_text, "2019a");
  // "2019a" is kept as text but gives no number; the digits at its start are not used.
  EXPECT_FALSE(r[2].year);
  EXPECT_FALSE(r[2].citation_count);
}

// Web of Science spreadsheets name the electronic ISSN "eISSN" and its
// tab-delimited files "EI"; many records carry only that one. A cell naming
// two ISSNs gives its first.
TEST_F(DelimitedFile, ElectronicIssnStandsInForAnEmptyIssn) {
  auto csv = read(
      "Article Title,Source Title,ISSN,eISSN,Publication Year\n"
      "Only electronic,MIS QUARTERLY,,2162-9730,2020\n"
      "Both,MIS QUARTERLY,0276-7783,2162-9730,2021\n"
      "Two in one,ZEITSCHRIFT,\"14398516; 14397617\",,2019\n"
      "Neither,ZEITSCHRIFT,,,2019\n");
  ASSERT_TRUE(csv.ok()) << csv.error();
  // What each row should give. In the first the electronic number moves into issn and eissn is
  // left empty, so one number is not stored twice. With both present each keeps its place.
  struct Want {
    const char* issn;
    const char* eissn;
  } want[] = {{"2162-9730", ""}, {"0276-7783", "2162-9730"}, {"14398516", ""}, {"", ""}};
  ASSERT_EQ(csv->records.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(csv->records[i].issn, want[i].issn) << i;
    EXPECT_EQ(csv->records[i].eissn, want[i].eissn) << i;
  }
  // Taking the first ISSN changes the record's field, not the original cell.
  EXPECT_EQ(csv->records[2].original_fields.find("ISSN"), "14398516; 14397617");
  // Title, source title, ISSN and year make four; the eISSN column is not counted.
  EXPECT_EQ(csv->mapped_field_count, 4u);

  // The delimiter is passed in and not derived from the name, so a tab file needs both arguments.
  auto tab = read("PT\tTI\tSO\tSN\tEI\nJ\tPaper\tMIS QUARTERLY\t\t2162-9730\n", '\t', {}, "data.txt");
  ASSERT_TRUE(tab.ok()) << tab.error();
  EXPECT_EQ(tab->records[0].issn, "2162-9730");
  // A mapping names the ISSN column; the electronic one is still found.
  auto mapped = read("Name,Journal,E-Journal,eISSN\nPaper,MIS QUARTERLY,,2162-9730\n", ',',
                     mapping({{CoreField::Title, "Name"}, {CoreField::SourceTitle, "Journal"},
                              {CoreField::Issn, "E-Journal"}}));
  ASSERT_TRUE(mapped.ok()) << mapped.error();
  // The mapped "E-Journal" cell is empty. The eISSN column is found by its own name although the
  // mapping does not mention it.
  EXPECT_EQ(mapped->records[0].issn, "2162-9730");
}

TEST_F(DelimitedFile, ReadsATabDelimitedExportWithCarriageReturns) {
  auto parsed = parse_delimited_export(support::fixture("import/wos_tab.txt"), '\t', {});
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->format_name, "Web of Science TXT");
  ASSERT_EQ(parsed->records.size(), 2u);
  const SourceRecord& r = parsed->records[1];
  EXPECT_EQ(r.title, "Second paper");
  // The comma is part of the name, because this file is split at tabs.
  EXPECT_EQ(r.authors, "Lee, K");
  // A count of zero is a value and differs from a missing count.
  EXPECT_EQ(r.citation_count, 0u);
  EXPECT_EQ(r.document_type, "J");
  EXPECT_EQ(r.column_count_status, ColumnCountStatus::Equal);
  EXPECT_EQ(parsed->records[0].original_fields.find("PT"), "J");
}

// The older tab-delimited export: field tags for headers, rows that end with
// a tab the header lacks, cells never quoted.
TEST_F(DelimitedFile, ReadsAWebOfScienceTabExportAsItStands) {
  auto parsed = parse_delimited_export(support::fixture("import/wos_search_tab.txt"), '\t', {});
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->format_name, "Web of Science TXT");
  const auto& r = parsed->records;
  ASSERT_EQ(r.size(), 5u);  // the funding text's open quote swallows nothing
  for (const SourceRecord& record : r) {
    // The empty cell after each row's last tab does not make the row longer than the header.
    EXPECT_EQ(record.column_count_status, ColumnCountStatus::Equal) << record.source_row;
    EXPECT_FALSE(record.quoted_cell_spans);
  }
  // The opening quote has no partner and stays in the text.
  EXPECT_EQ(r[1].original_fields.find("FU"), "\"Waldklimafonds (Forest Climate Fund) [22WC4001]");
  EXPECT_EQ(r[1].title, "Canopy gaps and nest survival of forest songbirds");
  // Quotes that do form a pair are kept as well, since cells in this kind of export are not
  // unquoted.
  EXPECT_EQ(r[3].title, "\"Just a tool\"? The place of occupancy models in bird monitoring");
  const std::vector<std::string> types = {"Article", "Article", "Article; Early Access", "Review",
                                          "Proceedings Paper"};
  for (std::size_t k = 0; k < r.size(); ++k) EXPECT_EQ(r[k].document_type, types[k]);
  // An empty cell under a named header is stored as empty text, not left out.
  EXPECT_EQ(r[2].original_fields.find("PY"), "");
  EXPECT_EQ(r[2].year, 2022);  // from its early-access date
  // Five records after the header end at row 6, which shows that no rows were joined.
  EXPECT_EQ(r[4].source_row, 6u);
}

TEST_F(DelimitedFile, QuotedCellsOfOtherTabFiles) {
  // As a spreadsheet program saves a table as tab-delimited text.
  auto sheet = read("Title\tAuthors\tNotes\r\n"
                    "\"A \"\"quoted\"\" title\"\tSmith, J\tplain\r\n"
                    "\"Two\r\nlines\"\tLee, K\t\"a\tb\"\r\n"
                    "Third\tDoe, A\t\"fine\"\r\n",
                    '\t', {}, "sheet.txt");
  ASSERT_TRUE(sheet.ok()) << sheet.error();
  ASSERT_EQ(sheet->records.size(), 3u);
  // The outer quotes are removed and each doubled quote becomes one.
  EXPECT_EQ(sheet->records[0].title, "A \"quoted\" title");
  EXPECT_EQ(sheet->records[1].title, "Two\r\nlines");
  // A tab inside quotes belongs to the cell and does not start a new one.
  EXPECT_EQ(sheet->records[1].original_fields.find("Notes"), "a\tb");
  EXPECT_EQ(sheet->records[2].original_fields.find("Notes"), "fine");
  // Rows are counted by record and not by line: the second record takes two lines, yet the third
  // is still row 4.
  EXPECT_EQ(sheet->records[2].source_row, 4u);
  std::vector<bool> spans;
  for (const auto& r : sheet->records) spans.push_back(r.quoted_cell_spans);
  // The second record is marked, as its quoted cells hold a line break and a tab. Quotes alone, as
  // around "fine", do not set the mark.
  EXPECT_EQ(spans, (std::vector<bool>{false, true, false}));

  // An open quote that closes rows later joins them, and that row is marked.
  auto joined = read("Title\tAuthors\n\"Open quote\tA\nNext\tB\nLast \" one\tC\n", '\t', {}, "joined.txt");
  ASSERT_TRUE(joined.ok()) << joined.error();
  // The quote opened on the second line closes on the fourth, so three lines become one record.
  // The mark is the sign that this may have happened.
  ASSERT_EQ(joined->records.size(), 1u);
  EXPECT_TRUE(joined->records[0].quoted_cell_spans);

  // Quoted line breaks are ordinary in comma-delimited files.
  auto csv = read("Title,Authors\n\"Two\nlines, here\",A\n");
  ASSERT_TRUE(csv.ok());
  // The cell holds both a line break and the delimiter, and still the mark stays off.
  EXPECT_FALSE(csv->records[0].quoted_cell_spans);
}

TEST_F(DelimitedFile, OnlyValuesBeyondTheHeaderMakeARowLonger) {
  struct Case {
    const char* row;
    ColumnCountStatus status;
  } cases[] = {
      {"A\tB", ColumnCountStatus::Equal},     {"A\tB\t", ColumnCountStatus::Equal},
      {"A\tB\t\t", ColumnCountStatus::Equal}, {"A\tB\tx", ColumnCountStatus::More},
      {"A\tB\t\tx", ColumnCountStatus::More},  {"A\tB\t ", ColumnCountStatus::More},
      {"A", ColumnCountStatus::Fewer},
  };
  for (const auto& c : cases) {
    auto parsed = read(std::string("TI\tAU\n") + c.row + "\n", '\t', {}, "rows.txt");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    // The call to at() throws if the row gave no record, where plain indexing would be undefined.
    EXPECT_EQ(parsed->records.at(0).column_count_status, c.status) << c.row;
  }
}

TEST_F(DelimitedFile, Messages) {
  // A title beside a DOI is not enough; authors or a journal are needed too. A bad byte is
  // reported whether it is in the header or in a later row. In the last case the blank lines are
  // skipped and the quoted cell with its line breaks is part of row 2, so the unclosed quote is
  // reported as row 3 although it stands on the seventh line.
  struct Case {
    std::string content;
    std::string message;
  } cases[] = {
      {"", kColumnMessage},
      {"\r\n\n", kColumnMessage},
      {"Name,Writers\nA,B\n", kColumnMessage},
      {"Title,DOI\nA,B\n", kColumnMessage},
      {"Ti\xFFtle,Authors\n", not_utf8_message("data.csv")},
      {"\"Title,Authors\n", "data.csv: the header row is missing or damaged."},
      {"Title,Authors\nA,B\nC,D\nE\xFF,F\nG,H\n", not_utf8_message("data.csv")},
      {"Title,Authors\n\nA,\"B\n\nC\",x\n\n\"open,D\n",
       "data.csv: row 3 is damaged. Re-export the file and try again."},
  };
  for (const auto& c : cases) {
    auto parsed = read(c.content);
    ASSERT_FALSE(parsed.ok()) << c.content;
    EXPECT_EQ(parsed.error(), c.message) << c.content;
  }
  // This file is not written first. The parser reports it by name with its own wording, which
  // differs from the one parse_source_file gives for a missing file.
  auto missing = parse_delimited_export(dir_ / "missing.csv", ',', {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "missing.csv could not be read. Re-export it and try again.");
}

TEST_F(DelimitedFile, MappingAndEmptyResults) {
  {
    auto parsed = read("Name,Writers,Year,DOI\nA,B,2020,10.1/x\n", ',',
                       mapping({{CoreField::Title, "Name"}, {CoreField::Authors, "Writers"}}));
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(parsed->mapped_field_count, 2u);
    EXPECT_EQ(parsed->records[0].title, "A");
    // The Year and DOI columns exist, but the mapping does not name them, so their fields stay
    // empty.
    EXPECT_EQ(parsed->records[0].year_text, "");
    EXPECT_EQ(parsed->records[0].doi, "");
    EXPECT_EQ(parsed->format_name, "CSV");
  }
  {
    // A mapping that matches no header cell is an error. The reader does not go back to the
    // aliases, which would have found both columns.
    auto parsed = read("Title,Authors\nA,B\n", ',', mapping({{CoreField::Title, "Missing"}}));
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error(), kColumnMessage);
  }
  {
    // A header without rows is a valid file with no records, and the mapped fields are still
    // counted from the header.
    auto parsed = read("Title,Authors,Year\n");
    ASSERT_TRUE(parsed.ok());
    EXPECT_TRUE(parsed->records.empty());
    EXPECT_EQ(parsed->mapped_field_count, 3u);
  }
}
