// The year and count rules, and the ordered map of original fields.
#include <gtest/gtest.h>

#include "import/source_record.h"

using namespace corvane;

// The whole text must be one decimal number with at most one sign. Nothing is trimmed or cut off,
// so "2021-05" gives no year instead of 2021, and a value one past either 32-bit limit gives none
// instead of wrapping.
TEST(SourceRecord, YearRule) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> year;
  } cases[] = {
      {"2021", 2021},       {"+2021", 2021},        {"-44", -44},         {"0", 0},
      {"2147483647", 2147483647},  {"-2147483648", INT32_MIN},   {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt}, {"99999999999999999999", std::nullopt},
      {"2021-05", std::nullopt}, {"2019a", std::nullopt}, {"2019.0", std::nullopt},
      {"+", std::nullopt},   {"-", std::nullopt},     {"", std::nullopt},   {"+-1", std::nullopt},
      {"++1", std::nullopt}, {" 2021", std::nullopt}, {"20 21", std::nullopt},
      {"\xD9\xA2\xD9\xA0", std::nullopt},  // Arabic-Indic digits are not digits here
  };
  for (const auto& c : cases) EXPECT_EQ(read_year(c.text), c.year) << c.text;
}

// Counts are unsigned: a plus sign and leading zeros pass, but a minus never does, not even in
// "-0". Refusing "1,234" outright keeps it from being read as 1.
TEST(SourceRecord, CountRule) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> count;
  } cases[] = {
      {"12", 12u},          {"+12", 12u},         {"0012", 12u},          {"0", 0u},
      {"4294967295", 4294967295u},  {"4294967296", std::nullopt}, {"-1", std::nullopt},
      {"-0", std::nullopt}, {"1,234", std::nullopt}, {"12.0", std::nullopt}, {"", std::nullopt},
      {"+", std::nullopt},  {"1 234", std::nullopt}, {"n/a", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read_count(c.text), c.count) << c.text;
}

// The year is a run of exactly four digits, wherever it stands: "SEP 14 2022" passes over the 14,
// while the five digits of "JAN 20221" and "45292" yield the empty string.
TEST(SourceRecord, EarlyAccessYear) {
  struct Case {
    const char* date;
    const char* year;
  } cases[] = {
      {"SEP 2022", "2022"}, {"2022", "2022"},   {"2022-09-14", "2022"}, {"SEP 14 2022", "2022"},
      {"JAN 20221", ""},    {"45292", ""},      {"SEP", ""},            {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(early_access_year(c.date), c.year) << c.date;
}

// Bytes compare as unsigned values, so "Zeta" (0x5A) comes before "author" (0x61) and the name
// starting with 0xC3 comes last. The six pairs become five because "title" occurs twice.
TEST(SourceRecord, OriginalFieldsAreOrderedByBytesAndKeepTheLaterValue) {
  auto fields = OriginalFields::from_pairs(
      {{"title", "T"}, {"Zeta", "z"}, {"author", "A"}, {"title", "T2"}, {"\xC3\xA9t\xC3\xA9", "e"}, {"", "empty name"}});
  const std::vector<std::pair<std::string, std::string>> want = {
      {"", "empty name"}, {"Zeta", "z"}, {"author", "A"}, {"title", "T2"}, {"\xC3\xA9t\xC3\xA9", "e"}};
  EXPECT_EQ(fields.to_pairs(), want);
  EXPECT_EQ(fields.find("title"), "T2");
  EXPECT_EQ(fields.find("Title"), std::nullopt);
  EXPECT_EQ(OriginalFields().size(), 0u);
  // A copy shares the names but stands on its own.
  OriginalFields copy = fields;
  // Emptying the original must leave the copy's names and values readable.
  fields = OriginalFields();
  EXPECT_EQ(copy.to_pairs(), want);
}
