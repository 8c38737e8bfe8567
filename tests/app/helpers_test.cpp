// Shared helpers: white space, UTF-8, times, identifiers, paths.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "base/paths.h"
#include "base/text.h"
#include "base/time.h"
#include "base/uuid.h"

using namespace corvane;

// White space goes from both ends and stays inside, as in "a b". Whole code points decide, not
// bytes: U+2028 and U+200B both begin with E2 80, yet only the first is trimmed.
TEST(Text, TrimRemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  a b  ", "a b"},
      {"\t\n\r\v\fx\x0B", "x"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},            // NO-BREAK SPACE, IDEOGRAPHIC SPACE
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},        // ZERO WIDTH SPACE is not white space
      {"\xC2\x85x\xE2\x80\xA8\xE2\x80\xAF", "x"}, // NEL, LINE SEPARATOR, NARROW NBSP
      {"", ""},
      {"   ", ""},
      {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},        // a byte-order mark stays
  };
  for (const auto& c : cases) EXPECT_EQ(text::trim(c.in), c.out) << c.in;
}

// A subpart is the longest run of bytes that could still begin a valid sequence, so E2 82 gives
// one replacement. ED must be followed by 80 to 9F and F4 by 80 to 8F, so ED A0 and F4 90 break
// after the first byte.
TEST(Text, LossyDecodingGivesOneReplacementPerMaximalSubpart) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"abc", "abc"},
      {"a\xFF" "b", "a" + fffd + "b"},
      {"\xE2\x82", fffd},                            // truncated 3-byte sequence: one
      {"\xE2\x82x", fffd + "x"},
      {"\xF0\x9F\x98", fffd},                        // truncated 4-byte sequence: one
      {"\xC0\xAF", fffd + fffd},                     // overlong lead: each byte
      {"\xED\xA0\x80", fffd + fffd + fffd},          // surrogate: each byte
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // beyond U+10FFFF
      {"\x80\x80", fffd + fffd},
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::decode_utf8_lossy(c.in), c.out);
    // Input counts as valid exactly when decoding leaves it unchanged: both sides are true for
    // "abc" and false for E2 82.
    EXPECT_EQ(text::is_valid_utf8(c.in), c.in == c.out);
  }
}

// The second number is nanoseconds, written in the fewest of three, six or nine digits that lose
// nothing: 120000 needs six (.000120), 7 needs nine. Negative seconds count back from 1970.
TEST(Time, Rfc3339FractionOnlyWhenNotZero) {
  struct Case {
    Timestamp t;
    const char* out;
  } cases[] = {
      {{0, 0}, "1970-01-01T00:00:00+00:00"},
      {{1700000000, 0}, "2023-11-14T22:13:20+00:00"},
      {{1700000000, 500'000'000}, "2023-11-14T22:13:20.500+00:00"},
      {{1700000000, 120'000}, "2023-11-14T22:13:20.000120+00:00"},
      {{1700000000, 7}, "2023-11-14T22:13:20.000000007+00:00"},
      {{951782400, 0}, "2000-02-29T00:00:00+00:00"},
      {{-1, 0}, "1969-12-31T23:59:59+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_rfc3339(c.t), c.out);
  // The clock's value is not known beforehand, so only the form is checked; the fraction is
  // optional because the moment may fall on a whole second.
  EXPECT_TRUE(std::regex_match(rfc3339_now(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.(\d{3}|\d{6}|\d{9}))?\+00:00)")));
}

TEST(Uuid, VersionFourLowerCaseAndDistinct) {
  std::set<std::string> seen;
  // The third group begins with the version, 4, and the fourth with 8, 9, a or b, whose two top
  // bits are the variant, 10.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (int i = 0; i < 200; ++i) {
    const std::string id = new_uuid_v4();
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  // A set drops repeats, so 200 entries mean that no id came twice.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Paths, ComponentsAsTheFileSystemSeesThem) {
  using std::nullopt;
  using O = std::optional<std::string_view>;
  struct Case {
    const char* path;
    // Null means the part is absent, empty that it is there with nothing in it: "data." has the
    // extension "", "data" has none. A lone relative name has the parent "", but "/" has no
    // parent.
    O name, ext, stem, parent;
  } cases[] = {
      {"refs.bib", "refs.bib", "bib", "refs", ""},
      {".bib", ".bib", nullopt, ".bib", ""},
      {"data.", "data.", "", "data", ""},
      {"data", "data", nullopt, "data", ""},
      {"a.b.bib", "a.b.bib", "bib", "a.b", ""},
      {"/x/Review.backup.corvane", "Review.backup.corvane", "corvane", "Review.backup", "/x"},
      {"/x/y.corvane/", "y.corvane", "corvane", "y", "/x"},
      {"/x/y/.", "y", nullopt, "y", "/x"},
      {"/x/..", nullopt, nullopt, nullopt, "/x"},
      {"..", nullopt, nullopt, nullopt, ""},
      {"/", nullopt, nullopt, nullopt, nullopt},
      {"", nullopt, nullopt, nullopt, nullopt},
      {"/file", "file", nullopt, "file", "/"},
      {"a//b", "b", nullopt, "b", "a"},
      {"./b", "b", nullopt, "b", "."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(paths::file_name(c.path), c.name) << c.path;
    EXPECT_EQ(paths::extension(c.path), c.ext) << c.path;
    EXPECT_EQ(paths::file_stem(c.path), c.stem) << c.path;
    EXPECT_EQ(paths::parent(c.path), c.parent) << c.path;
  }
}

TEST(Paths, JoinExtensionAndDisplayName) {
  EXPECT_EQ(paths::join("p.corvane", "dataset.db"), "p.corvane/dataset.db");
  EXPECT_EQ(paths::join("p.corvane/", "dataset.db"), "p.corvane/dataset.db");
  EXPECT_EQ(paths::join("", "x"), "x");
  EXPECT_EQ(paths::with_extension("/d/Review.corvane", "corvane.creating-1"), "/d/Review.corvane.creating-1");
  EXPECT_EQ(paths::with_extension("/d/Review.corvane/", "corvane.creating-1"), "/d/Review.corvane.creating-1");
  EXPECT_EQ(paths::with_extension("results", "csv.creating"), "results.csv.creating");
  // A leading dot starts no extension, so nothing is replaced and the new one is appended.
  EXPECT_EQ(paths::with_extension(".hidden", "csv.creating"), ".hidden.csv.creating");
  EXPECT_EQ(paths::with_extension("my.data.csv", "csv.creating"), "my.data.csv.creating");
  EXPECT_EQ(paths::display_name("/a/refs.bib"), "refs.bib");
  // A name that is not UTF-8, or a path ending in .. and so without a name, gives a fixed word
  // instead.
  EXPECT_EQ(paths::display_name("/a/\xFF.bib"), "export");
  EXPECT_EQ(paths::display_name("/a/.."), "export");
}
