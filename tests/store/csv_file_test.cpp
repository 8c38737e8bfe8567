// The CSV dialect and the write protocol shared by every export.
#include "store/csv_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "support/test_support.h"

namespace corvane {
namespace {

using store::CsvExportFile;
using store::CsvRecord;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

namespace fs = std::filesystem;

// Directory iteration has no fixed order, so the names are sorted. A test can then compare the
// whole folder with one list, which catches a leftover temporary file as well as a missing result.
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(CsvTemporaryPath, ReplacesTheLastExtension) {
  // A dot starts an extension only in the last path component and not as its first character: the
  // dot in x.y is left alone, .hidden gains .csv, and data. loses its bare dot. Several
  // destinations can share one temporary name, as results, results.txt and results.csv do here.
  const std::pair<const char*, const char*> cases[] = {
      {"results.csv", "results.csv.creating"},
      {"results", "results.csv.creating"},
      {"results.txt", "results.csv.creating"},
      {"my.data.csv", "my.data.csv.creating"},
      {".hidden", ".hidden.csv.creating"},
      {"data.", "data.csv.creating"},
      {"/tmp/x.y/results", "/tmp/x.y/results.csv.creating"},
      {"/tmp/x.y/.hidden", "/tmp/x.y/.hidden.csv.creating"},
      {"out/a b.CSV", "out/a b.csv.creating"},
  };
  for (const auto& [destination, temp] : cases) {
    EXPECT_EQ(store::temporary_path(destination), temp) << destination;
  }
}

TEST(CsvDialect, QuotesOnlyWhenAFieldMust) {
  // A comma, a quote, a line feed or a carriage return forces quotes, and a quote inside is
  // doubled, so a lone quote comes out as four. Blanks, tabs, semicolons, a leading # and
  // non-ASCII text stay bare.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"   ", "   "},
      {" padded ", " padded "},
      {"#comment-like", "#comment-like"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"carriage\rreturn", "\"carriage\rreturn\""},
      {"tab\tis fine; so is ;", "tab\tis fine; so is ;"},
      {"Zoë – “curly”", "Zoë – “curly”"},
  };
  for (const auto& [value, written] : cases) {
    std::string out;
    store::append_field(out, value);
    EXPECT_EQ(out, written) << value;
  }
}

TEST(CsvDialect, NumbersAreShortestPlainDecimals) {
  // 1e21 and 1e-7 are sizes at which many formatters turn to an exponent; here the zeros are
  // written out instead.
  const std::pair<double, const char*> cases[] = {
      {3.0, "3"},       {0.5, "0.5"},        {12.25, "12.25"}, {0.1, "0.1"},
      {0.509, "0.509"}, {1e21, "1000000000000000000000"},      {1e-7, "0.0000001"},
      {0.0, "0"},       {123456.789, "123456.789"},
  };
  for (const auto& [value, text] : cases) {
    CsvRecord record;
    record.number(value);
    EXPECT_EQ(record.bytes(), text) << value;
    // The exact comparison is meant: shortening may drop digits only as long as reading the text
    // back gives the same double.
    EXPECT_EQ(std::stod(std::string(record.bytes())), value);
  }
}

TEST(CsvDialect, RecordCellsAndPadding) {
  CsvRecord record;
  record.text("a")
      .empty()
      .optional_text(std::nullopt)
      .optional_integer(std::optional<std::int32_t>(-42))
      .optional_integer(std::optional<std::uint32_t>(4294967295u))
      .optional_integer(std::optional<std::int32_t>())
      .optional_number(std::nullopt);
  // Six commas part seven cells, and an absent value looks just like an empty text. 4294967295 is
  // the largest 32-bit unsigned value and would come out as -1 if it passed through a signed one.
  EXPECT_EQ(record.bytes(), "a,,,-42,4294967295,,");
  EXPECT_EQ(record.width(), 7u);
  CsvRecord group;
  group.text("x").text("y,z");
  // pad_to takes the total width, not the number of cells to add: seven cells and the group's two
  // make nine, so two empty ones follow.
  record.append(group).pad_to(11);
  EXPECT_EQ(record.bytes(), "a,,,-42,4294967295,,,x,\"y,z\",,");
  EXPECT_EQ(record.width(), 11u);
  CsvRecord start;
  // Appending to a record without cells must not put a separator first.
  start.append(group);
  EXPECT_EQ(start.bytes(), "x,\"y,z\"");
  // Clearing resets the width along with the bytes, so the next cell again starts without a comma.
  record.clear();
  EXPECT_EQ(record.width(), 0u);
  record.text("again");
  EXPECT_EQ(record.bytes(), "again");
}

// Writes a header and the given records through the protocol.
Status export_rows(const std::string& destination, const std::vector<std::vector<std::string>>& rows) {
  // This has to come before begin, so that a destination already in use is refused with no
  // temporary file made.
  if (auto free = store::check_destination(destination); !free) return free;
  auto file = CsvExportFile::begin(destination);
  if (!file) return file.failure();
  CsvRecord record;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    record.clear();
    for (const auto& cell : rows[i]) record.text(cell);
    if (i == 0) {
      if (auto s = file->write_header(record); !s) return s;
    } else if (!file->write(record)) {
      // write answers only yes or no, so the helper gives its own words, which the file limit test
      // below looks for. Leaving here destroys the unfinished file object, and that removes the
      // temporary file.
      return fail("data record");
    }
  }
  return file->finish();
}

TEST(CsvExportFile, WritesTheWholeFileAndMovesItIntoPlace) {
  TempDir dir;
  const std::string dest = dir / "results.csv";
  ASSERT_TRUE(export_rows(dest, {{"Title", "Year"}, {"a \"b\", c", ""}, {"#x", " "}}).ok());
  // Each record ends in a single line feed, and an empty last cell still shows as the comma before
  // it.
  EXPECT_EQ(read_file(dest), "Title,Year\n\"a \"\"b\"\", c\",\n#x, \n");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"results.csv"});
}

TEST(CsvExportFile, RecordsLargerThanTheBufferAndManyRecords) {
  TempDir dir;
  std::vector<std::vector<std::string>> rows{{"id", "text"}};
  std::string expected = "id,text\n";
  const std::string big(20000, 'x');
  for (int i = 0; i < 3000; ++i) {
    // Rows 7, 1007 and 2007 carry 20000 bytes each among short ones. A long record thus meets
    // short ones still waiting in the buffer, and the order must hold across the two.
    const std::string text = i % 1000 == 7 ? big : "row " + std::to_string(i);
    rows.push_back({std::to_string(i), text});
    expected += std::to_string(i) + "," + text + "\n";
  }
  ASSERT_TRUE(export_rows(dir / "big.csv", rows).ok());
  EXPECT_EQ(read_file(dir / "big.csv"), expected);
}

TEST(CsvExportFile, AnExistingDestinationIsRefusedBeforeAnythingIsCreated) {
  TempDir dir;
  write_file(dir / "empty.csv", "");
  fs::create_directory(dir / "folder.csv");
  // An empty file counts as taken just as a folder does: what matters is that the name exists, not
  // what it holds.
  for (const char* name : {"empty.csv", "folder.csv"}) {
    auto refused = export_rows(dir / name, {{"a"}, {"b"}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Choose a new filename for this export.");
  }
  EXPECT_EQ(read_file(dir / "empty.csv"), "");
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"empty.csv", "folder.csv"}));
}

TEST(CsvExportFile, ADanglingLinkPassesTheCheckButIsNeverReplaced) {
  TempDir dir;
  const std::string dest = dir / "link.csv";
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), dest.c_str()), 0);
  // The link's target does not exist, so the check lets the name pass, and the refusal has to come
  // from finish.
  EXPECT_TRUE(store::check_destination(dest).ok());
  auto result = export_rows(dest, {{"a"}, {"b"}});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "The export file could not be activated.");
  EXPECT_TRUE(fs::is_symlink(dest));
  // Writing through the link would have created its target.
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"link.csv"});
}

TEST(CsvExportFile, AFileThatAppearsMeanwhileIsNotReplaced) {
  TempDir dir;
  const std::string dest = dir / "out.csv";
  ASSERT_TRUE(store::check_destination(dest).ok());
  auto file = CsvExportFile::begin(dest);
  ASSERT_TRUE(file.ok());
  CsvRecord record;
  record.text("Title");
  ASSERT_TRUE(file->write_header(record).ok());
  // The name is taken after both the check and begin have passed, so finish must itself refuse an
  // existing destination. A plain rename would replace the file without a word.
  write_file(dest, "someone else's");
  auto finished = file->finish();
  ASSERT_FALSE(finished.ok());
  EXPECT_EQ(finished.error(), "The export file could not be activated.");
  EXPECT_EQ(read_file(dest), "someone else's");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out.csv"});
}

TEST(CsvExportFile, ALeftoverTemporaryFileIsReusedAndGoneAfterwards) {
  TempDir dir;
  // Far longer than the four bytes written next, so old content would show at the end if the file
  // were not emptied first.
  write_file(dir / "results.csv.creating", std::string(100000, 'z'));
  ASSERT_TRUE(export_rows(dir / "results.csv", {{"a"}, {"b"}}).ok());
  EXPECT_EQ(read_file(dir / "results.csv"), "a\nb\n");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"results.csv"});

  // A failed export removes it too.
  write_file(dir / "again.csv.creating", "old");
  {
    auto file = CsvExportFile::begin(dir / "again.txt");
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file->temporary(), dir / "again.csv.creating");
    // begin itself empties the leftover, before anything is written.
    EXPECT_EQ(read_file(dir / "again.csv.creating"), "");
    CsvRecord record;
    record.text("x");
    ASSERT_TRUE(file->write_header(record).ok());
    // Destroyed unfinished, as when a body returns early.
  }
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"results.csv"});
}

// The temporary name is fixed: an export that meets another one's file
// there gives way, and the file stays the other's.
TEST(CsvExportFile, AnExportInProgressKeepsItsTemporaryFile) {
  TempDir dir;
  const std::string dest = dir / "out.csv";
  auto first = CsvExportFile::begin(dest);
  ASSERT_TRUE(first.ok());
  CsvRecord record;
  record.text("first");
  ASSERT_TRUE(first->write_header(record).ok());

  // The holder lives in this same process, so the hold on the file must be one that a second
  // opening within the process meets too.
  auto second = CsvExportFile::begin(dest);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), store::kExportUnderWay);
  // out.txt leads to the same temporary name as out.csv, so a different destination gives way as
  // well.
  EXPECT_EQ(export_rows(dir / "out.txt", {{"second"}}).error(), store::kExportUnderWay);

  // The two refused attempts must have neither emptied nor removed the file, or the first export
  // would lose its header here.
  ASSERT_TRUE(first->finish().ok());
  EXPECT_EQ(read_file(dest), "first\n");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out.csv"});
}

TEST(CsvExportFile, AnotherUsersFileAtTheTemporaryNameIsNeverTaken) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's file needs the superuser";
  TempDir dir;
  // The folder and the file are open to everyone, so permission bits give no ground for the
  // refusal; the file's owner does.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  write_file(dir / "out.csv.creating", "planted");
  ASSERT_EQ(::chown((dir / "out.csv.creating").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod((dir / "out.csv.creating").c_str(), 0666), 0);
  // Its owner is not here to hold it, but it is not ours to reuse or remove.
  auto refused = export_rows(dir / "out.csv", {{"a"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), store::kExportUnderWay);
  EXPECT_EQ(read_file(dir / "out.csv.creating"), "planted");
  EXPECT_FALSE(fs::exists(dir / "out.csv"));
}

TEST(CsvExportFile, AMissingFolderFailsAtCreationAndLeavesNothing) {
  TempDir dir;
  // The destination check has no objection to a path whose folder is missing, so the sentence
  // comes from begin.
  auto result = export_rows(dir / "missing/out.csv", {{"a"}});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "The export file could not be created at that location.");
  EXPECT_TRUE(entries(dir.path()).empty());
}

TEST(CsvExportFile, AFolderAtTheTemporaryNameIsLeftAlone) {
  TempDir dir;
  fs::create_directory(dir / "out.csv.creating");
  // The file inside would be lost if clearing the temporary name removed folders with their
  // content.
  write_file(dir / "out.csv.creating/keep", "keep");
  auto result = export_rows(dir / "out.csv", {{"a"}});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "The export file could not be created at that location.");
  EXPECT_EQ(read_file(dir / "out.csv.creating/keep"), "keep");
  EXPECT_FALSE(fs::exists(dir / "out.csv"));
}

TEST(CsvExportFile, ALinkAtTheTemporaryNameIsNotFollowed) {
  TempDir dir;
  write_file(dir / "precious.txt", "precious");
  ASSERT_EQ(::symlink((dir / "precious.txt").c_str(), (dir / "out.csv.creating").c_str()), 0);
  // The stray link is cleared away, never written through.
  ASSERT_TRUE(export_rows(dir / "out.csv", {{"a"}}).ok());
  EXPECT_EQ(read_file(dir / "precious.txt"), "precious");
  EXPECT_EQ(read_file(dir / "out.csv"), "a\n");
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"out.csv", "precious.txt"}));
}

TEST(CsvExportFile, ARecordOfAnotherWidthIsRefused) {
  TempDir dir;
  auto file = CsvExportFile::begin(dir / "w.csv");
  ASSERT_TRUE(file.ok());
  CsvRecord record;
  record.text("a").text("b");
  ASSERT_TRUE(file->write_header(record).ok());
  record.clear();
  record.text("only one");
  // A refused record leaves the export usable and puts nothing in the output: padded to the
  // header's two cells, the same record is accepted next.
  EXPECT_FALSE(file->write(record));
  record.pad_to(2);
  EXPECT_TRUE(file->write(record));
  ASSERT_TRUE(file->finish().ok());
  EXPECT_EQ(read_file(dir / "w.csv"), "a,b\nonly one,\n");
}

// A write that the file system refuses (here: files may not grow past a
// limit) fails the export and removes the temporary file.
TEST(CsvExportFile, RefusedWritesFailAndCleanUp) {
  TempDir dir;
  // Everything fits in the buffer, so only the final flush meets the limit.
  const std::string small = corvane::testing::run_with_file_limit(1000, [&] {
    // The rows come to 3008 bytes, three times the limit, yet every write succeeds because the
    // bytes only wait in memory; finish is what fails.
    auto s = export_rows(dir / "small.csv", {{"text"}, {std::string(3000, 'x')}, {"y"}});
    return s.ok() ? std::string("ok") : s.error();
  });
  EXPECT_EQ(small, "The export file could not be finalized.");
  // Records beyond the buffer are refused while the data is written.
  const std::string large = corvane::testing::run_with_file_limit(20000, [&] {
    std::vector<std::vector<std::string>> rows{{"text"}};
    // With the header this makes 101005 bytes against a limit of 20000, so the buffer must be
    // flushed, and refused, long before the last row.
    for (int i = 0; i < 1000; ++i) rows.push_back({std::string(100, 'x')});
    auto s = export_rows(dir / "large.csv", rows);
    return s.ok() ? std::string("ok") : s.error();
  });
  EXPECT_EQ(large, "data record");
  EXPECT_TRUE(entries(dir.path()).empty());
}

}  // namespace
}  // namespace corvane
