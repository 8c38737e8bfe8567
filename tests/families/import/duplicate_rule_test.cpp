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

// Keys as the normaliser treats them: those it makes equal meet, and the
// text it keeps apart (inner spaces, the case of non-ASCII letters) stays
// apart.
TEST(CheckDuplicate, KeysMeetExactlyWhenTheirNormalisedTextsDo) {
  set_title_matching_level(1);
  struct Case {
    const char* first_title;
    const char* first_doi;
    const char* second_title;
    const char* second_doi;
    const char* reason;  // nullptr: the second record is kept
  } cases[] = {
      {"T", "10.1/ABC", "T", "  https://DOI.org/10.1/abc\t", "Same DOI"},
      {"T", "10.1/a b", "T", "10.1/ab", nullptr},
      {"T", "10.1/\xC3\x89", "T", "10.1/\xC3\xA9", nullptr},
      {"Deep  Learning", "", "deep learning", "", "Same title and year"},
      {"Deep learning", "", "Deep learning.", "", "Same title and year"},
      {"Deep learning", "", "Deep learnings", "", nullptr},
      // The kind is part of the key: a DOI spelt like a title key, or like
      // its text, never meets it.
      {"A study", "", "Other", "title:a study:2020", nullptr},
      {"A study", "", "Other", "a study:2020", nullptr},
      {"Other", "title:a study:2020", "A study", "", nullptr},
  };
  for (const auto& c : cases) {
    DuplicateKeySet keys;
    EXPECT_FALSE(check_duplicate(keys, c.first_title, c.first_doi, 2020));
    const auto reason = check_duplicate(keys, c.second_title, c.second_doi, 2020);
    if (c.reason) {
      EXPECT_EQ(reason, c.reason) << c.second_title << " | " << c.second_doi;
    } else {
      EXPECT_FALSE(reason) << c.second_title << " | " << c.second_doi;
    }
  }
}

// The set grows a part at a time many times over: every key added before a
// growth is still found after it, and no key that was never added is.
TEST(DuplicateKeySet, GrowingKeepsEveryKeyAndFindsNoOther) {
  constexpr int kKeys = 100000;
  DuplicateKeySet keys;
  for (int i = 0; i < kKeys; ++i) ASSERT_TRUE(keys.insert("doi:10.1/" + std::to_string(i))) << i;
  EXPECT_EQ(keys.size(), static_cast<std::size_t>(kKeys));
  int found = 0, strangers = 0, again = 0;
  for (int i = 0; i < kKeys; ++i) {
    found += keys.contains("doi:10.1/" + std::to_string(i));
    strangers += keys.contains("doi:10.2/" + std::to_string(i));
    again += keys.insert("doi:10.1/" + std::to_string(i));
  }
  EXPECT_EQ(found, kKeys);
  EXPECT_EQ(strangers, 0);
  EXPECT_EQ(again, 0);
  EXPECT_EQ(keys.size(), static_cast<std::size_t>(kKeys));
  EXPECT_FALSE(DuplicateKeySet{}.contains("doi:10.1/0"));
}
