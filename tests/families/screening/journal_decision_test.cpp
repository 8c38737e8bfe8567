// The rule's own checks, and the decision for one journal against small
// lists: each list in order, with the lookup that found the journal.
#include <gtest/gtest.h>

#include <string>

#include "families/screening/journal_decision.h"
#include "families/screening/screening_support.h"

namespace corvane::screening {
namespace {

using testing::fixture_index;
using testing::rule_of;

JournalDecision decide(const QualityRule& rule, std::string_view title, std::string_view issn,
                       std::uint8_t level = 1, std::string_view eissn = "") {
  const auto index = fixture_index(level);
  return decide_journal(rule, title, issn, eissn, [&]() -> const JournalIndex& { return *index; });
}

std::string describe(const JournalDecision& d) {
  return std::string(d.included ? "in" : "out") + "|" + d.reason + "|" + d.qualifying_list.value_or("-") + "|" +
         d.qualifying_grade.value_or("-") + "|" + d.match_method;
}

TEST(QualityRuleValidation, SentencesInTheirOrder) {
  struct Case {
    const char* json;
    const char* sentence;  // empty: valid
  } cases[] = {
      {R"({})", "Set at least one criterion \u2014 a publication window, document type, language, or ranking list."},
      {R"({"ft50":false,"abs":null})",
       "Set at least one criterion \u2014 a publication window, document type, language, or ranking list."},
      {R"({"documentTypes":[""]})", ""},
      {R"({"languages":["en"]})", ""},
      {R"({"yearTo":1999})", ""},
      {R"({"ft50":true})", ""},
      {R"({"abdc":{"edition":"2024","minGrade":"x"}})", "ABDC edition 2024 is not available."},
      {R"({"abdc":{"edition":" 2022","minGrade":"A"}})", "ABDC edition  2022 is not available."},
      {R"({"abdc":{"edition":"2010","minGrade":"a*"}})", "ABDC grade a* is not recognized."},
      {R"({"abdc":{"edition":"2022","minGrade":" A"}})", "ABDC grade  A is not recognized."},
      {R"({"abdc":{"edition":"2013","minGrade":"C"},"abs":{"minGrade":"5"}})", "ABS grade 5 is not recognized."},
      // An edition the lists hold no grades for, whatever its year.
      {R"({"abdc":{"edition":"2025","minGrade":"A"}})", "ABDC edition 2025 is not available."},
      {R"({"abdc":{"edition":"2016","minGrade":"D"}})", "ABDC edition 2016 is not available."},
      // ABDC is checked before ABS, ABS before Scopus.
      {R"({"abdc":{"edition":"2019","minGrade":"D"},"abs":{"minGrade":"5"}})", "ABDC grade D is not recognized."},
      {R"({"abs":{"minGrade":"4 *"},"scopus":{"minQuartile":"Q5"}})", "ABS grade 4 * is not recognized."},
      {R"({"scopus":{"minQuartile":"q1"}})", "Scopus quartile q1 is not recognized."},
      {R"({"abdc":{"edition":"2013","minGrade":"A*"},"abs":{"minGrade":"4*"},"scopus":{"minQuartile":"Q4"}})", ""},
  };
  // The editions of lists built from workbooks of 2010 to 2022.
  const std::vector<std::string> editions{"2022", "2019", "2013", "2010"};
  for (const auto& c : cases) {
    auto rule = read_quality_rule_value(Json::parse(c.json));
    ASSERT_TRUE(rule.ok()) << c.json;
    auto valid = validate_quality_rule(*rule, editions);
    if (*c.sentence == '\0') {
      EXPECT_TRUE(valid.ok()) << c.json << ": " << valid.error();
    } else {
      ASSERT_FALSE(valid.ok()) << c.json;
      EXPECT_EQ(valid.error(), c.sentence) << c.json;
    }
  }
}

TEST(JournalDecisions, ListsInOrderWithTheirLookups) {
  const char* kNone = "out|No enabled ranking list met its threshold for this journal|-|-|None";
  struct Case {
    const char* rule;
    const char* title;
    const char* issn;
    std::string expected;
    const char* eissn = "";
  } cases[] = {
      {R"({"abdc":{"edition":"2025","minGrade":"A"}})", "Anything", "1111-1111",
       "in|ABDC 2025 grade A* meets the minimum A|ABDC|A*|ISSN"},
      {R"({"abdc":{"edition":"2022","minGrade":"A"}})", "The Journal of Alpha", "",
       "in|ABDC 2022 grade A meets the minimum A|ABDC|A|Title"},
      {R"({"abdc":{"edition":"2022","minGrade":"A*"}})", "Journal of Alpha", "", kNone},
      // The ISSN's record is below the minimum: the title's record is not tried.
      {R"({"abdc":{"edition":"2025","minGrade":"B"}})", "Gamma Review", "2222 2222", kNone},
      {R"({"abdc":{"edition":"2025","minGrade":"B"}})", "Gamma Review", "", "in|ABDC 2025 grade A* meets the minimum B|ABDC|A*|Title"},
      // ... and ABS/AJG is tried next, by the same ISSN.
      {R"({"abdc":{"edition":"2025","minGrade":"B"},"abs":{"minGrade":"1"}})", "Gamma Review", "22222222",
       "in|ABS/AJG grade 1 meets the minimum 1|ABS|1|ISSN"},
      // A record without a grade for the edition does not qualify.
      {R"({"abdc":{"edition":"2025","minGrade":"C"},"abs":{"minGrade":"4"}})", "Delta Studies", "3333-3333",
       "in|ABS/AJG grade 4* meets the minimum 4|ABS|4*|Title"},
      {R"({"abdc":{"edition":"2025","minGrade":"C"}})", "Epsilon", "", kNone},
      // Both lists qualify: ABDC decides.
      {R"({"abdc":{"edition":"2025","minGrade":"C"},"abs":{"minGrade":"1"},"ft50":true})", "Journal of Alpha",
       "", "in|ABDC 2025 grade A* meets the minimum C|ABDC|A*|Title"},
      {R"({"abs":{"minGrade":"3"}})", "Gamma  Review", "", "in|ABS/AJG grade 3 meets the minimum 3|ABS|3|Title"},
      {R"({"abs":{"minGrade":"4"}})", "Gamma Review", "", kNone},
      {R"({"scopus":{"minQuartile":"Q1"}})", "Journal of Alpha", "x",
       "in|Scopus CiteScore quartile Q1 meets the minimum Q1|Scopus|Q1|Title"},
      // Only the first source of a title counts.
      {R"({"scopus":{"minQuartile":"Q2"}})", "Iota", "", kNone},
      {R"({"scopus":{"minQuartile":"Q4"}})", "iota", "", "in|Scopus CiteScore quartile Q3 meets the minimum Q4|Scopus|Q3|Title"},
      // No quartile, or one outside the scale: FT50 decides.
      {R"({"scopus":{"minQuartile":"Q4"},"ft50":true})", "Eta Quarterly", "",
       "in|The journal is on the FT50 list|FT50|FT50|Title"},
      {R"({"scopus":{"minQuartile":"Q4"},"ft50":true})", "THE THETA", "",
       "in|The journal is on the FT50 list|FT50|FT50|Title"},
      {R"({"scopus":{"minQuartile":"Q4"}})", "Theta", "", kNone},
      {R"({"ft50":true})", "Journal of Alpha", "", kNone},
      {R"({"ft50":true})", "Management Science: A Journal", "", kNone},
      {R"({"yearFrom":2000})", "Unknown Journal", "", "in|No journal-quality criterion applied|-|-|None"},
      {R"({"yearFrom":2000})", " \t", "1111-1111",
       "out|The paper has no journal title, so quality lists cannot be checked|-|-|None"},
      {R"({"abdc":{"edition":"2025","minGrade":"C"}})", "", "1111-1111",
       "out|The paper has no journal title, so quality lists cannot be checked|-|-|None"},
      // The electronic ISSN is the journal's too: its records are found by
      // the first of the two ISSNs that a list knows.
      {R"({"abdc":{"edition":"2025","minGrade":"A"}})", "Anything", "9999-9994",
       "in|ABDC 2025 grade A* meets the minimum A|ABDC|A*|ISSN", "1111-1111"},
      {R"({"abdc":{"edition":"2025","minGrade":"A"}})", "Anything", "", "in|ABDC 2025 grade A* meets the minimum A|ABDC|A*|ISSN",
       "1111-1111"},
      {R"({"abdc":{"edition":"2025","minGrade":"A"}})", "Journal of Alpha", "2222-2222", kNone, "1111-1111"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(decide(rule_of(c.rule), c.title, c.issn, 1, c.eissn)), c.expected)
        << c.rule << " " << c.title << " " << c.eissn;
  }
  // At the extended level the part before the colon is tried as well.
  EXPECT_EQ(describe(decide(rule_of(R"({"ft50":true})"), "Management Science: A Journal", "", 2)),
            "in|The journal is on the FT50 list|FT50|FT50|Title");
  EXPECT_EQ(describe(decide(rule_of(R"({"ft50":true})"), "The Theta", "", 0)), kNone);
}

}  // namespace
}  // namespace corvane::screening
