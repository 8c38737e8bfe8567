#include <gtest/gtest.h>

#include "families/import/duplicate_rule.h"
#include "journals/title_level.h"

using namespace corvane;
using namespace corvane::import;

TEST(NormalizeDoi, OnePrefixTrimmedAndLowerCased) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"10.1000/XYZ123", "10.1000/xyz123"},
      {"  HTTPS://DOI.ORG/10.1000/XYZ123 ", "10.1000/xyz123"},
      {"\xC2\xA0" "doi: 10.1000/xyz123\t", "10.1000/xyz123"},
      {"http://doi.org/10.1/a", "10.1/a"},
      {"https://dx.doi.org/10.1/a", "10.1/a"},
      {"http://dx.doi.org/10.1/a", "10.1/a"},
      {"https://doi.org/doi:10.1/a", "doi:10.1/a"},  // only one prefix goes
      {"doi:", ""},
      {"   ", ""},
      {"10.1/\xC3\x89", "10.1/\xC3\x89"},  // non-ASCII letters keep their case
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_doi(c.in), c.out) << c.in;
}

TEST(CheckDuplicate, DoiFirstThenTitleAndYear) {
  set_title_matching_level(1);
  DuplicateKeySet keys;
  EXPECT_FALSE(check_duplicate(keys, "A study", "https://doi.org/10.1/A", 2020));
  EXPECT_EQ(check_duplicate(keys, "Other title", "doi:10.1/a", 1999), "Same DOI");
  // A record with a DOI never meets a title key, and the reverse.
  EXPECT_FALSE(check_duplicate(keys, "A study", "", 2020));
  EXPECT_EQ(check_duplicate(keys, "A  STUDY!", "", 2020), "Same title and year");
  EXPECT_FALSE(check_duplicate(keys, "A study", "10.1/b", 2020));
  // No year reads as year 0.
  EXPECT_FALSE(check_duplicate(keys, "Undated", "", std::nullopt));
  EXPECT_EQ(check_duplicate(keys, "Undated", "", std::nullopt), "Same title and year");
  EXPECT_EQ(check_duplicate(keys, "undated", "", 0), "Same title and year");
  EXPECT_TRUE(keys.contains("title:undated:0"));
  EXPECT_TRUE(keys.contains("doi:10.1/a"));
  EXPECT_FALSE(check_duplicate(keys, "Minus", "", -44));
  EXPECT_TRUE(keys.contains("title:minus:-44"));

  // The level decides what counts as the same title.
  DuplicateKeySet exact;
  set_title_matching_level(0);
  EXPECT_FALSE(check_duplicate(exact, "R&D Review", "", 2020));
  EXPECT_FALSE(check_duplicate(exact, "R and D Review", "", 2020));
  set_title_matching_level(1);
  DuplicateKeySet standard;
  EXPECT_FALSE(check_duplicate(standard, "R&D Review", "", 2020));
  EXPECT_EQ(check_duplicate(standard, "R and D Review", "", 2020), "Same title and year");
}
