// The streaming record reader: its dialect, read through buffers of several
// sizes so that records and cells cross buffer boundaries.
#include <gtest/gtest.h>

#include "import/csv_reader.h"
#include "support/test_support.h"

using namespace corvane;
namespace support = corvane::testing;
using Records = std::vector<std::vector<std::string>>;

namespace {

using Read = CsvReader::Status;

struct Outcome {
  Records records;
  Read last = Read::End;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  for (const auto& r : o.records) {
    os << "[";
    for (const auto& c : r) os << "<" << c << ">";
    os << "]";
  }
  return os << (o.last == Read::End ? " end" : o.last == Read::Damaged ? " damaged" : " not UTF-8");
}

// Text as UTF-16 bytes after their byte-order mark.
std::string utf16(std::u16string_view text, bool big_endian = false) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

Outcome read_all(const std::string& path, char delimiter, std::size_t buffer) {
  auto reader = CsvReader::open(path, delimiter, buffer);
  EXPECT_TRUE(reader.ok());
  Outcome out;
  while (true) {
    const auto status = reader->next();
    if (status == Read::End) break;
    if (status != Read::Record) {
      out.last = status;
      EXPECT_EQ(reader->next(), status);
      break;
    }
    out.records.push_back(reader->copy_cells());
  }
  return out;
}

}  // namespace

TEST(CsvReader, Dialect) {
  struct Case {
    std::string text;
    Outcome want;
    char delimiter = ',';
  } cases[] = {
      {"a,b\n1,2\n", {{{"a", "b"}, {"1", "2"}}}},
      {"a,b\r\n1,2\r\n", {{{"a", "b"}, {"1", "2"}}}},
      {"a,b\r1,2\r", {{{"a", "b"}, {"1", "2"}}}},
      {"a,b\n\n\r\n\r\r1,2", {{{"a", "b"}, {"1", "2"}}}},  // empty lines yield nothing
      {"\n\na\n", {{{"a"}}}},
      {"a,\n,b\n,\n", {{{"a", ""}, {"", "b"}, {"", ""}}}},
      {" \n", {{{" "}}}},  // a blank line is a record of one blank cell
      {"\"a,b\",\"line\nbreak\",\"cr\r\nlf\"\n", {{{"a,b", "line\nbreak", "cr\r\nlf"}}}},
      {"\"say \"\"hi\"\"\",\"\"\"\"\n", {{{"say \"hi\"", "\""}}}},
      {"\"\",x\n", {{{"", "x"}}}},
      {"\"a\"b,c\n", {{{"ab", "c"}}}},                   // text after the closing quote stays
      {"\"a\"\"\"\n", {{{"a\""}}}},
      {"\"a\" \"b\"\n", {{{"a \"b\""}}}},
      {"a\"b,c\"\n", {{{"a\"b", "c\""}}}},               // a quote inside a cell is a character
      {" \"a\",b\n", {{{" \"a\"", "b"}}}},                 // only a leading quote opens a quoted cell
      {"\xEF\xBB\xBFTitle,x\n\xEF\xBB\xBFy\n", {{{"Title", "x"}, {"\xEF\xBB\xBFy"}}}},
      {"\xEF\xBB\xBF", {}},
      {"\xEF\xBB", {{}, Read::NotUtf8}},                  // not a mark: invalid UTF-8
      {"", {}},
      {"a\tb,c\n", {{{"a", "b,c"}}}, '\t'},
      {"a\t\"b\tc\"\t\n", {{{"a", "b\tc", ""}}}, '\t'},
      {"a,\"open\nb,c\n", {{}, Read::Damaged}},           // a quote never closed
      {"ok\n\"open", {{{"ok"}}, Read::Damaged}},
      {"ok\nbad\xFF\nnext\n", {{{"ok"}}, Read::NotUtf8}},
      {"ok\nK\xF6ln\n", {{{"ok"}}, Read::NotUtf8}},          // Windows-1252
      {"ok\n\xE2\x82,\xAC\n", {{{"ok"}}, Read::NotUtf8}},    // a character cut by a delimiter
      {"ok\n\"\xE2\x82\"\"\xAC\"\n", {{{"ok"}}, Read::NotUtf8}},
      // UTF-16 with its mark, either byte order, is read as the text it holds.
      {utf16(u"PT\tTI\r\nJ\t\u00C9t\u00E9 \U0001F600\r\n"), {{{"PT", "TI"}, {"J", "\xC3\x89t\xC3\xA9 \xF0\x9F\x98\x80"}}}, '\t'},
      {utf16(u"a,b\n\"c\nd\"\n", true), {{{"a", "b"}, {"c\nd"}}}},
      {utf16(u""), {}},
      {utf16(u"a\n") + std::string("\0\xD8", 2), {{}, Read::NotUtf8}},       // an unpaired surrogate
      {utf16(u"a\n") + "b", {{}, Read::NotUtf8}},               // an odd number of bytes
      {"\xC3\xA9t\xC3\xA9,\xE2\x82\xAC\n", {{{"\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC"}}}},
      {"last,line", {{{"last", "line"}}}},
      {"a,b,c\n1\n1,2,3,4\n", {{{"a", "b", "c"}, {"1"}, {"1", "2", "3", "4"}}}},
  };
  support::TempDir dir;
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = dir / ("case" + std::to_string(n++) + ".csv");
    support::write_file(path, c.text);
    for (std::size_t buffer : {std::size_t{4}, std::size_t{5}, std::size_t{7}, std::size_t{64},
                               CsvReader::kDefaultBufferSize}) {
      EXPECT_EQ(read_all(path, c.delimiter, buffer), c.want) << "case " << n - 1 << " buffer " << buffer;
    }
  }
}

// After the header, as the import reads tab files: either every cell as it
// stands, or quoted cells with a note of those that hold a line end or a tab.
TEST(CsvReader, LiteralCellsAndQuotedBreaks) {
  struct Case {
    std::string text;
    bool literal;
    Records records;
    std::vector<bool> breaks;
  } cases[] = {
      {"h\t\"x\"\n\"a\tb\"c\n\"open\tq\"\n", true, {{"h", "x"}, {"\"a", "b\"c"}, {"\"open", "q\""}},
       {false, false, false}},
      {"h\n\"open\r\nnext\r\n", true, {{"h"}, {"\"open"}, {"next"}}, {false, false, false}},
      {"h\n\"a\nb\"\tc\n\"d\te\"\n\"f\"\"\"\tg\n\"h\ri\"\n", false,
       {{"h"}, {"a\nb", "c"}, {"d\te"}, {"f\"", "g"}, {"h\ri"}}, {false, true, true, false, true}},
      {"h\nx\t\"y\"\t\"z\nw\"\n", false, {{"h"}, {"x", "y", "z\nw"}}, {false, true}},
  };
  support::TempDir dir;
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = dir / ("tab" + std::to_string(n++) + ".txt");
    support::write_file(path, c.text);
    for (std::size_t buffer : {std::size_t{4}, std::size_t{5}, std::size_t{64}, CsvReader::kDefaultBufferSize}) {
      auto reader = CsvReader::open(path, '\t', buffer);
      ASSERT_TRUE(reader.ok());
      Records records;
      std::vector<bool> breaks;
      while (reader->next() == Read::Record) {
        records.push_back(reader->copy_cells());
        breaks.push_back(reader->quoted_break());
        if (c.literal) reader->read_literally();
        reader->watch_quoted_breaks();
      }
      EXPECT_EQ(records, c.records) << "case " << n - 1 << " buffer " << buffer;
      EXPECT_EQ(breaks, c.breaks) << "case " << n - 1 << " buffer " << buffer;
    }
  }
}

TEST(CsvReader, LongRecordsAndManyRecords) {
  support::TempDir dir;
  const std::string long_cell(3'000'000, 'x');
  std::string text = "\"" + long_cell + "\"," + long_cell + "\n";
  for (int i = 0; i < 10000; ++i) text += std::to_string(i) + ",\"v\n" + std::to_string(i) + "\"\r\n";
  support::write_file(dir / "big.csv", text);
  auto reader = CsvReader::open(dir / "big.csv", ',');
  ASSERT_TRUE(reader.ok());
  ASSERT_EQ(reader->next(), Read::Record);
  ASSERT_EQ(reader->cells().size(), 2u);
  EXPECT_EQ(reader->cells()[0], long_cell);
  EXPECT_EQ(reader->cells()[1], long_cell);
  for (int i = 0; i < 10000; ++i) {
    ASSERT_EQ(reader->next(), Read::Record);
    ASSERT_EQ(reader->cells()[1], "v\n" + std::to_string(i));
  }
  EXPECT_EQ(reader->next(), Read::End);
}

TEST(CsvReader, OpenFailsForAMissingFile) {
  EXPECT_FALSE(CsvReader::open("/nonexistent/a.csv", ',').ok());
  EXPECT_FALSE(CsvReader::open(std::string("a\0b.csv", 7), ',').ok());
}
