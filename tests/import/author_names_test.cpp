// Single names out of author texts, read by the shape of the text alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/author_names.h"

using namespace corvane;

namespace {

using Names = std::vector<std::string>;

Names names_of(std::string_view text) {
  std::vector<std::string_view> names;
  split_author_names(text, names);
  return {names.begin(), names.end()};
}

}  // namespace

TEST(AuthorNames, SplitByTheShapeOfTheText) {
  struct Case {
    const char* text;
    Names names;
  } cases[] = {
      // ";" wherever it is present; commas and "and" inside stay.
      {"Doe, J.; Roe, R.", {"Doe, J.", "Roe, R."}},
      {" Doe J. ;;  Roe R.; ", {"Doe J.", "Roe R."}},
      {"Doe, Jane; Roe, Rick and Sons", {"Doe, Jane", "Roe, Rick and Sons"}},
      {"Datta S.K.; Lee K., Jr.", {"Datta S.K.", "Lee K., Jr."}},

      // " and " between names of BibTeX's shapes, outside braces.
      {"Figueira, J.R. and Greco, S. and Roy, B.", {"Figueira, J.R.", "Greco, S.", "Roy, B."}},
      {"Doe, J.  AND\tRoe, R. And Poe, E.", {"Doe, J.", "Roe, R.", "Poe, E."}},
      {"Anderson, A. and Sandand, B.", {"Anderson, A.", "Sandand, B."}},
      {"Jane Doe and J. van der Berg", {"Jane Doe", "J. van der Berg"}},
      {"de Almeida Filho, Adiel Teixeira and Doe, Jr., John", {"de Almeida Filho, Adiel Teixeira", "Doe, Jr., John"}},
      {"Doe, J.\xC2\xA0" "and\xC2\xA0Roe, R.", {"Doe, J.", "Roe, R."}},
      {"Doe, J. and others", {"Doe, J."}},
      {"{Barnes and Noble} and Doe, J.", {"Barnes and Noble", "Doe, J."}},
      {"{Barnes and Noble}", {"Barnes and Noble"}},
      {"{World Health Organization}", {"World Health Organization"}},
      // Not lists of names: the text stays whole.
      {"Barnes and Noble", {"Barnes and Noble"}},
      {"Food and Agriculture Organization", {"Food and Agriculture Organization"}},
      {"Department of Health and Human Services", {"Department of Health and Human Services"}},
      {"Doe, J. and", {"Doe, J. and"}},

      // ", " between "Surname I." names, a suffix joined to its name.
      {"Datta S.K., Bonnet C.", {"Datta S.K.", "Bonnet C."}},
      {"Villard M.-A., Hj\xC3\xA4lt\xC3\xA9n J., de Miranda Mota C.M., Ivanov Yu.A.",
       {"Villard M.-A.", "Hj\xC3\xA4lt\xC3\xA9n J.", "de Miranda Mota C.M.", "Ivanov Yu.A."}},
      {"Roach M.C., Thompson F.R., III, Jones-Farrand T.", {"Roach M.C.", "Thompson F.R., III", "Jones-Farrand T."}},
      {"Smith J., Jr., Doe K.", {"Smith J., Jr.", "Doe K."}},
      {"Kal\xC3\xA9 L., Nasrullah, Schulten K.", {"Kal\xC3\xA9 L.", "Nasrullah", "Schulten K."}},
      // ", " after the surname as well: "Surname, I." pairs.
      {"Koriat, A., Smith, J., Nelson, T.O.", {"Koriat, A.", "Smith, J.", "Nelson, T.O."}},
      {"Thompson, F.R., III, de Mets, D.L.", {"Thompson, F.R., III", "de Mets, D.L."}},
      {"Dunlosky, J., Nelson, T.O.", {"Dunlosky, J.", "Nelson, T.O."}},
      {"Nelson, T.O.", {"Nelson, T.O."}},
      // One person written surname first, and texts that are no such list.
      {"Okafor, Chidi N.", {"Okafor, Chidi N."}},
      {"Nasrullah, Schulten K.", {"Nasrullah, Schulten K."}},
      {"Smith, John", {"Smith, John"}},
      {"Smith, J", {"Smith, J"}},
      {"Smith J, Doe K.", {"Smith J, Doe K."}},
      {"S.K., C.", {"S.K., C."}},
      {"Datta S.-, Bonnet C.", {"Datta S.-, Bonnet C."}},
      {"III, Doe K.", {"III, Doe K."}},
      {"Barnes and Noble and Doe, J.", {"Barnes and Noble and Doe, J."}},
      {"Scandinavian Simvastatin Survival Study Group", {"Scandinavian Simvastatin Survival Study Group"}},
      {"\xC3\x96zt\xC3\xBCrk \xC3\x96.", {"\xC3\x96zt\xC3\xBCrk \xC3\x96."}},

      // Placeholders are nobody.
      {"[No author name available]", {}},
      {"[Anonymous]", {}},
      {"Doe J.; [No author name available]", {"Doe J."}},
      {"others", {"others"}},
      {"", {}},
      {"  ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(names_of(c.text), c.names) << c.text;
}
