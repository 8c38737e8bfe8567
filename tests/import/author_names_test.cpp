// Single names out of the author texts of each kind of source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/author_names.h"

using namespace corvane;

namespace {

std::vector<std::string> names_of(std::string_view text, AuthorListStyle style) {
  std::vector<std::string_view> names;
  split_author_names(text, style, names);
  return {names.begin(), names.end()};
}

using Names = std::vector<std::string>;

}  // namespace

TEST(AuthorNames, StyleComesFromTheImportsFormatName) {
  EXPECT_EQ(author_list_style("BibTeX"), AuthorListStyle::bibtex);
  EXPECT_EQ(author_list_style("Scopus CSV"), AuthorListStyle::scopus_commas);
  for (const char* other : {"Web of Science plain text", "Web of Science TXT", "Web of Science CSV", "Excel workbook",
                            "CSV", "Tab-delimited text", "", "bibtex"}) {
    EXPECT_EQ(author_list_style(other), AuthorListStyle::semicolons) << other;
  }
}

TEST(AuthorNames, EachSourceSplitsByItsOwnConvention) {
  const auto semicolons = AuthorListStyle::semicolons;
  const auto bibtex = AuthorListStyle::bibtex;
  const auto scopus = AuthorListStyle::scopus_commas;
  struct Case {
    const char* text;
    AuthorListStyle style;
    Names names;
  } cases[] = {
      // ";" wherever it is present, whatever the source.
      {"Doe, J.; Roe, R.", semicolons, {"Doe, J.", "Roe, R."}},
      {" Doe J. ;;  Roe R.; ", scopus, {"Doe J.", "Roe R."}},
      {"Doe, Jane; Roe, Rick and Sons", bibtex, {"Doe, Jane", "Roe, Rick and Sons"}},
      // Other sources never split at commas or "and".
      {"Datta S.K., Bonnet C.", semicolons, {"Datta S.K., Bonnet C."}},
      {"Smith, J. and Doe, K.", semicolons, {"Smith, J. and Doe, K."}},
      // BibTeX: "and" as a whole word in any case, outside braces.
      {"Figueira, J.R. and Greco, S. and Roy, B.", bibtex, {"Figueira, J.R.", "Greco, S.", "Roy, B."}},
      {"Doe, J.  AND\tRoe, R. And Poe, E.", bibtex, {"Doe, J.", "Roe, R.", "Poe, E."}},
      {"Anderson, A. and Sandand, B.", bibtex, {"Anderson, A.", "Sandand, B."}},
      {"{Barnes and Noble} and Doe, J.", bibtex, {"{Barnes and Noble}", "Doe, J."}},
      {"Doe, J. and", bibtex, {"Doe, J. and"}},
      {"Doe, J. and others", bibtex, {"Doe, J."}},
      {"Doe, J.\xC2\xA0" "and\xC2\xA0Roe, R.", bibtex, {"Doe, J.", "Roe, R."}},
      // Older Scopus: ", " only when every piece is "Surname Initials.".
      {"Datta S.K., Bonnet C.", scopus, {"Datta S.K.", "Bonnet C."}},
      {"Villard M.-A., Hj\xC3\xA4lt\xC3\xA9n J., de Miranda Mota C.M., Ivanov Yu.A.", scopus,
       {"Villard M.-A.", "Hj\xC3\xA4lt\xC3\xA9n J.", "de Miranda Mota C.M.", "Ivanov Yu.A."}},
      {"\xC3\x96zt\xC3\xBCrk \xC3\x96.", scopus, {"\xC3\x96zt\xC3\xBCrk \xC3\x96."}},
      {"Roach M.C., Thompson F.R., III, Jones-Farrand T.", scopus,
       {"Roach M.C., Thompson F.R., III, Jones-Farrand T."}},
      {"Smith J, Doe K.", scopus, {"Smith J, Doe K."}},
      {"Scandinavian Simvastatin Survival Study Group", scopus, {"Scandinavian Simvastatin Survival Study Group"}},
      {"Janko Wolfgang", scopus, {"Janko Wolfgang"}},
      {"S.K., C.", scopus, {"S.K., C."}},
      {"Datta S.-, Bonnet C.", scopus, {"Datta S.-, Bonnet C."}},
      // Placeholders are nobody.
      {"[No author name available]", scopus, {}},
      {"[Anonymous]", semicolons, {}},
      {"Doe J.; [No author name available]", scopus, {"Doe J."}},
      {"others", semicolons, {"others"}},
      {"", bibtex, {}},
      {"  ", scopus, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(names_of(c.text, c.style), c.names) << c.text;
}
