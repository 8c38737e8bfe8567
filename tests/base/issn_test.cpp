#include "base/issn.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(Issn, FirstIssnOfACell) {
  struct Case {
    const char* cell;
    const char* first;
  } cases[] = {
      {"14398516; 14397617", "14398516"},
      {"0276-7783 2162-9730", "0276-7783"},
      {"1234-5678; 0001-4826", "0001-4826"},  // the first whose check character holds
      {"1234-5678, 1234-5670", "1234-5678"},  // neither holds: the first
      {"2649-664x / 1558-7967", "2649-664x"},
      // Hyphens typeset as Unicode dashes (en dash, minus sign).
      {"0001\u20134826; 1558\u20137967", "0001\u20134826"},
      {"1234\u22125678 0001\u22124826", "0001\u22124826"},
      // One ISSN, or none, leaves the cell as it is.
      {"0001-4826", "0001-4826"},
      {"1558 7967", "1558 7967"},
      {"ISSN 0001-4826", "ISSN 0001-4826"},
      {"Elsevier BV", "Elsevier BV"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(issn::first_issn(c.cell), c.first) << c.cell;
}

TEST(Issn, OneKeyWhateverTheSpelling) {
  for (const char* text : {"0276-7783", "02767783", "0276\u20137783", " 0276 7783 "}) EXPECT_EQ(issn::key(text), "02767783");
  EXPECT_EQ(issn::key("2649-664x"), "2649664X");
  EXPECT_EQ(issn::key("-"), "");
}

TEST(Issn, KeysThatReadAsIssns) {
  EXPECT_TRUE(issn::is_issn_key("2649664X"));
  EXPECT_TRUE(issn::is_issn_key("00014826"));
  for (const char* key : {"2649664x", "0001482", "000148260", "ELSEVIERB", "X0014826", ""}) {
    EXPECT_FALSE(issn::is_issn_key(key)) << key;
  }
}

}  // namespace
}  // namespace corvane
