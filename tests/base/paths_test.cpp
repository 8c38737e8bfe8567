// Paths as the file system sees them.
#include <gtest/gtest.h>

#include "base/paths.h"

using namespace corvane;

TEST(Paths, ComponentsAsTheFileSystemSeesThem) {
  using std::nullopt;
  using O = std::optional<std::string_view>;
  struct Case {
    const char* path;
    // nullopt means there is no such component, "" that it is there but empty: "data." has an
    // empty extension, "data" has none. A leading dot belongs to the name, so ".bib" has no
    // extension either.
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
    // A bare relative name has the parent "", while "/" and the empty path have none. Repeated and
    // trailing slashes do not count as components.
    EXPECT_EQ(paths::parent(c.path), c.parent) << c.path;
  }
}

TEST(Paths, JoinExtensionAndDisplayName) {
  EXPECT_EQ(paths::join("p.corvane", "dataset.db"), "p.corvane/dataset.db");
  EXPECT_EQ(paths::join("p.corvane/", "dataset.db"), "p.corvane/dataset.db");
  // An empty base adds no slash, which would turn the relative "x" into the absolute "/x".
  EXPECT_EQ(paths::join("", "x"), "x");
  // Only the part after the last dot is replaced, so the caller repeats "corvane" to keep it in
  // the name.
  EXPECT_EQ(paths::with_extension("/d/Review.corvane", "corvane.creating-1"), "/d/Review.corvane.creating-1");
  EXPECT_EQ(paths::with_extension("/d/Review.corvane/", "corvane.creating-1"), "/d/Review.corvane.creating-1");
  EXPECT_EQ(paths::with_extension("results", "csv.creating"), "results.csv.creating");
  // The leading dot starts no extension, so the new one is appended.
  EXPECT_EQ(paths::with_extension(".hidden", "csv.creating"), ".hidden.csv.creating");
  EXPECT_EQ(paths::with_extension("my.data.csv", "csv.creating"), "my.data.csv.creating");
  EXPECT_EQ(paths::display_name("/a/refs.bib"), "refs.bib");
  // A name that is not valid UTF-8 cannot be shown, and ".." has no name: both fall back to
  // "export".
  EXPECT_EQ(paths::display_name("/a/\xFF.bib"), "export");
  EXPECT_EQ(paths::display_name("/a/.."), "export");
}
