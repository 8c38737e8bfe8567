// Times as RFC 3339 texts.
#include <gtest/gtest.h>

#include <regex>

#include "base/time.h"

using namespace corvane;

TEST(Time, Rfc3339FractionOnlyWhenNotZero) {
  struct Case {
    // Seconds since 1970, then nanoseconds. The fraction takes 3, 6 or 9 digits, the fewest that
    // lose nothing: 120'000 ns is ".000120".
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
  // The current time cannot be known beforehand, so only its form is checked, with the same three
  // fraction lengths.
  EXPECT_TRUE(std::regex_match(rfc3339_now(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.(\d{3}|\d{6}|\d{9}))?\+00:00)")));
}
