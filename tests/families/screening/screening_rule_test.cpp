// The rule's decoders and stored text, and the paper tests.
#include <gtest/gtest.h>

#include "families/screening/eligibility.h"
#include "families/screening/quality_rule.h"
#include "families/screening/screening_run.h"

namespace corvane::screening {
namespace {

// Checks the parts below the commands directly: decoding a rule from JSON, writing it back as its
// stored text, testing a paper's year, type and language against it, and the lower-casing of text.
// Decoding looks at form and type alone, so an edition or grade that no list knows still decodes
// here; the commands refuse it later. The tests need no project or database, so each case is an
// input with its expected text.
Result<QualityRule> decode(const char* json) { return read_quality_rule_value(Json::parse(json)); }

TEST(QualityRuleDecoding, FormsThatDecode) {
  // The stored text names each field in a fixed order, whichever form came in. In the array form
  // the position decides: the fifth element, -5, becomes the first year. An unknown key is ignored
  // together with its value, so the number inside "Languages" is no fault, and neither is the
  // extra "x" in a criterion.
  struct Case {
    const char* json;
    const char* stored;
  } cases[] = {
      // A key that differs only in letter case is not the key.
      {R"({"YearFrom":2010,"FT50":true,"Languages":[1]})",
       R"({"abdc":null,"abs":null,"scopus":null,"ft50":false,"yearFrom":null,"yearTo":null,"documentTypes":[],"languages":[]})"},
      // Array form, criteria in their array forms, trailing elements left off.
      {R"([["2022","A"],["3"],{"minQuartile":"Q2","x":0},true,-5])",
       R"({"abdc":{"edition":"2022","minGrade":"A"},"abs":{"minGrade":"3"},"scopus":{"minQuartile":"Q2"},"ft50":true,"yearFrom":-5,"yearTo":null,"documentTypes":[],"languages":[]})"},
      {R"([null,null,null,false,null,2147483647,["a\"b\\c"],["x\ny",""]])",
       R"({"abdc":null,"abs":null,"scopus":null,"ft50":false,"yearFrom":null,"yearTo":2147483647,"documentTypes":["a\"b\\c"],"languages":["x\ny",""]})"},
      // Texts stay as received: no trimming, no case change.
      {R"({"abdc":{"minGrade":" a*","edition":"2024 "},"yearFrom":null,"yearTo":-2147483648})",
       R"({"abdc":{"edition":"2024 ","minGrade":" a*"},"abs":null,"scopus":null,"ft50":false,"yearFrom":null,"yearTo":-2147483648,"documentTypes":[],"languages":[]})"},
  };
  for (const auto& c : cases) {
    auto rule = decode(c.json);
    ASSERT_TRUE(rule.ok()) << c.json << ": " << rule.error();
    EXPECT_EQ(quality_rule_json(*rule), c.stored) << c.json;
  }
}

TEST(QualityRuleDecoding, RefusalsNameTheFault) {
  // The year limits are those of a signed 32-bit integer: 2147483647 decodes above and one more is
  // refused here. A whole number written as 2010.0 is refused for its type. Null is accepted for a
  // criterion or a year, but not for a list or for a field inside a criterion.
  struct Case {
    const char* json;
    const char* reason;
  } cases[] = {
      {R"({"yearTo":2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"yearFrom":-2147483649})", "invalid value: integer `-2147483649`, expected i32"},
      {R"({"yearFrom":2010.0})", "invalid type: floating point `2010.0`, expected i32"},
      {R"({"documentTypes":null})", "invalid type: null, expected a sequence"},
      {R"({"languages":["en",2]})", "invalid type: integer `2`, expected a string"},
      {R"({"abdc":{"minGrade":"A"}})", "missing field `edition`"},
      {R"({"abdc":{"edition":null,"minGrade":"A"}})", "invalid type: null, expected a string"},
      {R"({"abdc":["2022","A","x"]})", "invalid length 3, expected fewer elements in array"},
      {R"({"abs":true})", "invalid type: boolean `true`, expected struct AbsCriterion"},
      {R"({"abs":{}})", "missing field `minGrade`"},
      {R"({"scopus":[]})", "invalid length 0, expected struct ScopusCriterion with 1 element"},
      {R"({"scopus":["Q1","Q2"]})", "invalid length 2, expected fewer elements in array"},
      {R"({"abdc":"2022"})", "invalid type: string \"2022\", expected struct AbdcCriterion"},
      {R"([])", "invalid length 0, expected struct QualityRule with 8 elements"},
      // An element's own fault is found before the array's length.
      {R"([5])", "invalid type: integer `5`, expected struct AbdcCriterion"},
      {R"([null,null,null,null])", "invalid type: null, expected a boolean"},
      {R"("rule")", "invalid type: string \"rule\", expected struct QualityRule"},
      // Members in ascending key order: "documentTypes" before "yearFrom".
      {R"({"yearFrom":"x","documentTypes":5})", "invalid type: integer `5`, expected a sequence"},
  };
  for (const auto& c : cases) {
    auto rule = decode(c.json);
    ASSERT_FALSE(rule.ok()) << c.json;
    // This is the bare reason; the command puts the argument's and its own name in front of it.
    EXPECT_EQ(rule.error(), c.reason) << c.json;
  }
}

TEST(Eligibility, TestsRunInOrderWithTheirReasons) {
  QualityRule window;
  window.year_from = 2010;
  window.year_to = 2020;
  // No year can satisfy this window. The first year is tested before the last, so 2015 fails as
  // before 2020, while 2025 passes that test and fails as after 2010.
  QualityRule reversed;
  reversed.year_from = 2020;
  reversed.year_to = 2010;
  QualityRule types;
  types.document_types = {"article", "Letter"};
  // Empty text is contained in any type, so this item accepts each recorded type. A paper with a
  // blank type is still refused, since that is tested first.
  QualityRule empty_item;
  empty_item.document_types = {""};
  // The paper's type is trimmed but the rule's item is not. " article" is therefore missing from
  // "Article" and found in "Review Article".
  QualityRule spaced;
  spaced.document_types = {" article"};
  // Starts as a copy of the window and adds a type and a language, so that a paper failing several
  // tests shows which comes first: year, then type, then language.
  QualityRule everything = window;
  everything.document_types = {"letter"};
  everything.languages = {"english"};
  // Greek capitals, given as escapes. They match a lower-case paper language only if the folding
  // reaches beyond ASCII.
  QualityRule greek;
  greek.languages = {"\u0395\u039b\u039b\u0397\u039d\u0399\u039a\u0386"};

  using Y = std::optional<std::int32_t>;
  // A test that the rule does not set is not applied: with types alone, a paper without a year is
  // eligible. A type holding just a no-break space counts as not recorded, so blank here is wider
  // than the ASCII spaces.
  struct Case {
    const QualityRule* rule;
    Y year;
    const char* type;
    const char* language;
    const char* reason;  // empty: eligible
  } cases[] = {
      {&window, 2010, "", "", ""},
      {&window, 2020, "", "", ""},
      {&window, 2009, "", "", "Published 2009, before 2010"},
      {&window, 2021, "", "", "Published 2021, after 2020"},
      {&window, std::nullopt, "", "", "No publication year recorded"},
      {&window, -44, "", "", "Published -44, before 2010"},
      {&reversed, 2015, "", "", "Published 2015, before 2020"},
      {&reversed, 2025, "", "", "Published 2025, after 2010"},
      {&types, std::nullopt, "Review Article", "", ""},
      {&types, 1, "ARTICLE", "", ""},
      {&types, 1, "Letter to the editor", "", ""},
      {&types, 1, "Review", "", "Document type: Review"},
      {&types, 1, "  Article  ", "", ""},
      {&types, 1, " \t ", "", "No document type recorded"},
      {&types, 1, "", "", "No document type recorded"},
      {&empty_item, 1, "Anything", "", ""},
      {&empty_item, 1, "\u00a0", "", "No document type recorded"},
      {&spaced, 1, "Article", "", "Document type: Article"},
      {&spaced, 1, "Review Article", "", ""},
      {&everything, 2015, "  Article  ", "French", "Document type: Article"},
      {&everything, 2015, "Letter", "French", "Language: French"},
      {&everything, 2015, "Letter", "", "No language recorded"},
      {&everything, 2005, "Review", "French", "Published 2005, before 2010"},
      {&everything, 2015, "LETTER", " English ", ""},
      // Full Unicode folding on both sides.
      {&greek, 1, "", "Ελληνικά", ""},
      {&greek, 1, "", "ΕΛΛΗΝΙΚΆ (ΚΥΠΡΟΣ)", ""},
      {&greek, 1, "", "Deutsch", "Language: Deutsch"},
  };
  for (const auto& c : cases) {
    auto reason = check_eligibility(*c.rule, c.year, c.type, c.language);
    if (*c.reason == '\0') {
      EXPECT_FALSE(reason.has_value()) << c.type << "/" << c.language << ": " << reason.value_or("");
    } else {
      // Stops the test before the empty optional would be read on the next line.
      ASSERT_TRUE(reason.has_value()) << c.type << "/" << c.language;
      EXPECT_EQ(*reason, c.reason);
    }
  }
}

TEST(Eligibility, UnicodeLowerCase) {
  EXPECT_EQ(unicode_lower("ABC def"), "abc def");
  EXPECT_EQ(unicode_lower("ÄÖÜ"), "äöü");
  // A capital sigma has two lower-case forms: the one ending a word takes the final form, the one
  // standing alone takes the ordinary form.
  EXPECT_EQ(unicode_lower("\u039f\u0394\u039f\u03a3 \u03a3"), "\u03bf\u03b4\u03bf\u03c2 \u03c3");  // final sigma by context
  // One character becomes two, an i and a combining dot, so the result can be longer than the
  // input: two bytes of UTF-8 turn into three.
  EXPECT_EQ(unicode_lower("\u0130"), "i\u0307");
}

}  // namespace
}  // namespace corvane::screening
