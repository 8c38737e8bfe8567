/*
 * Pins the keys by which journal titles and ISSNs are compared. At level 0 a title is lower-cased
 * and its punctuation becomes spaces; from level 1 a leading "the" goes and "&" and "+" read as
 * "and"; level 2 keeps that key and adds the part before the first colon as a second variant.
 * Literal tables fix the rules, and exhaustive loops hold normalize_title to the answers of
 * detail::normalize_title_unicode. Levels are passed as arguments except in the test of the
 * process-wide level, which sets it through LevelGuard.
 */
#include "journals/title_normalize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "journals/title_level.h"

namespace corvane {
namespace {

// Sets the process-wide level for one scope. The destructor puts the old level back even when a
// failure leaves the scope early, so tests that run later in the same process don't inherit it.
class LevelGuard {
 public:
  // saved_ is filled in the initializer list, before the body changes the level; read afterwards,
  // it would hold the new level and nothing would be restored.
  explicit LevelGuard(std::uint8_t level) : saved_(title_matching_level()) { set_title_matching_level(level); }
  ~LevelGuard() { set_title_matching_level(saved_); }

 private:
  std::uint8_t saved_;
};

// One expected key serves levels 1 and 2, because they differ in the variants and not in the key.
// The variants are in order, with the whole title's key first.
struct TitleRow {
  std::string title;
  std::string level0;
  std::string level12;
  std::vector<std::string> variants2;
};

TEST(TitleKey, KeysAtEachLevelAndVariants) {
  // Edge cases of the colon rule: "Economia: Revista: Nova" is cut at the first colon only, "The:
  // Journal" gives no second key because "The" alone normalizes to nothing, and "Accounting
  // Review:" gives none because its part equals the whole. "The" still yields one variant, the
  // empty string, so callers must expect an empty key.
  const std::vector<TitleRow> rows = {
      {"The Accounting Review", "the accounting review", "accounting review", {"accounting review"}},
      {"Manufacturing & Service Operations Management", "manufacturing service operations management",
       "manufacturing and service operations management",
       {"manufacturing and service operations management"}},
      {"R&D Management", "r d management", "r and d management", {"r and d management"}},
      {"Journal of Men's Health", "journal of men s health", "journal of men s health",
       {"journal of men s health"}},
      {"The", "the", "", {""}},
      {"THE   Economist", "the economist", "economist", {"economist"}},
      {"THE,   Economist", "the economist", "economist", {"economist"}},
      {"Journal of Developmental and Behavioral Pediatrics : JDBP",
       "journal of developmental and behavioral pediatrics jdbp",
       "journal of developmental and behavioral pediatrics jdbp",
       {"journal of developmental and behavioral pediatrics jdbp",
        "journal of developmental and behavioral pediatrics"}},
      {"Economia: Revista: Nova", "economia revista nova", "economia revista nova",
       {"economia revista nova", "economia"}},
      {"The: Journal", "the journal", "journal", {"journal"}},
      {"Accounting Review:", "accounting review", "accounting review", {"accounting review"}},
      // Only the first word is examined for "the", and only once.
      {"The The Review", "the the review", "the review", {"the review"}},
      {"THE-Economist", "the economist", "economist", {"economist"}},
      {"Theory & Practice", "theory practice", "theory and practice", {"theory and practice"}},
      {"C++ Report", "c report", "c and and report", {"c and and report"}},
      {"...", "", "", {""}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    EXPECT_EQ(normalize_title(row.title, 0), row.level0);
    EXPECT_EQ(normalize_title(row.title, 1), row.level12);
    EXPECT_EQ(normalize_title(row.title, 2), row.level12);
    EXPECT_EQ(build_title_variants(row.title, 2), row.variants2);
    EXPECT_EQ(build_title_variants(row.title, 1), std::vector<std::string>{row.level12});
    EXPECT_EQ(build_title_variants(row.title, 0), std::vector<std::string>{row.level0});
  }
}

// Here build_title_variants gets no level argument and must take it from the process. Each guard
// has its own block, so the first has restored the level before the second saves it.
TEST(TitleKey, VariantsReadTheProcessWideLevel) {
  const std::string title = "Journal of Finance: Special Issue";
  {
    LevelGuard level(2);
    EXPECT_EQ(build_title_variants(title),
              (std::vector<std::string>{"journal of finance special issue", "journal of finance"}));
  }
  {
    LevelGuard level(0);
    EXPECT_EQ(build_title_variants("The Journal & Co"), std::vector<std::string>{"the journal co"});
  }
}

TEST(TitleKey, CaseSpacingAndPunctuationDoNotMatter) {
  for (std::uint8_t level = 0; level <= 2; ++level) {
    const std::string key = normalize_title("Journal of Marketing Research", level);
    EXPECT_EQ(normalize_title("  JOURNAL  of\tmarketing-research. ", level), key);
    EXPECT_EQ(normalize_title("journal/of/marketing_research", level), key);
  }
  // At level 1 both sides become "research and policy"; at level 0 the plus is just a break, so
  // "research policy" differs from "research and policy".
  EXPECT_EQ(normalize_title("Research + Policy", 1), normalize_title("Research and Policy", 1));
  EXPECT_NE(normalize_title("Research + Policy", 0), normalize_title("Research and Policy", 0));
}

TEST(TitleKey, FullUnicodeLowerCaseMapping) {
  struct Row {
    std::string input;
    std::string key;
  };
  const std::vector<Row> rows = {
      // Capital sigma at a word end becomes final sigma, elsewhere small sigma;
      // the context spans the whole text, punctuation included.
      {"ΟΔΟΣ", "οδος"},
      {"ΟΔΟΣ ΣΟΦΙΑΣ", "οδος σοφιας"},
      {"ΟΔΟΣ.", "οδος"},
      {"Σ", "σ"},  // no cased letter before it
      {"ΑΣ'Α", "ασ α"},  // the apostrophe is case-ignorable: a cased letter follows
      // Capital I with dot above: small i and a combining dot above. The mark
      // is not Alphabetic, so it becomes a word break.
      {"İstanbul", "i stanbul"},
      {"ÉCONOMIE & SOCIÉTÉ", "économie and société"},
      {"Straße", "straße"},
      {"Zeitschrift für Betriebswirtschaft", "zeitschrift für betriebswirtschaft"},
      // Numbers of every kind stay: Nd (Arabic-Indic), Nl (Roman numeral), No (superscript two).
      {"Revue ٣ Ⅻ x²", "revue ٣ ⅻ x²"},
      // Combining marks that are Alphabetic stay (Devanagari vowel sign), others break words.
      {"हिंदी", "हिंदी"},
      {"e\xCC\x81tude", "e tude"},
      // CJK ideographs are Alphabetic.
      {"経済研究", "経済研究"},
      {"\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3", "\xEF\xBD\x81\xEF\xBD\x82\xEF\xBD\x83"},  // full-width ABC
      {"No\xC2\xA0" "Break\xE2\x80\x83" "Space", "no break space"},
      {"Bad\xFFUTF-8", "bad utf 8"},
  };
  // Level 1 is why the row with "&" expects "and". The accented rows also show that nothing is
  // composed: a ready-made "é" stays a letter, while "e" followed by a combining acute splits the
  // word.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(normalize_title(row.input, 1), row.key);
  }
  EXPECT_EQ(normalize_title("THE ÉCOLE", 1), "école");
  EXPECT_EQ(normalize_title("THE ÉCOLE", 0), "the école");
}

TEST(TitleKey, AsciiShortcutAgreesWithTheGeneralPath) {
  // Every ASCII character, in several contexts, at every level.
  std::vector<std::string> inputs = {"", " ", "The", "the the", "A&B+C", "+&+", "The&", "&The x"};
  // Each character adds three inputs: alone, between and after words, and glued before "the",
  // where a letter hides the article and a break doesn't. With the 8 fixed inputs that makes 127 *
  // 3 + 8 = 389, each compared at three levels.
  for (int c = 1; c < 128; ++c) {
    const std::string ch(1, static_cast<char>(c));
    inputs.push_back(ch);
    inputs.push_back("The" + ch + "Journal " + ch + " of" + ch);
    inputs.push_back(ch + "the " + ch + "X9" + ch);
  }
  for (const auto& input : inputs) {
    for (std::uint8_t level = 0; level <= 2; ++level) {
      ASSERT_EQ(normalize_title(input, level), detail::normalize_title_unicode(input, level))
          << "input " << testing::PrintToString(input) << " level " << int(level);
    }
  }
}

TEST(TitleKey, CharacterByCharacterLoweringAgreesWithWholeTextLowering) {
  // Every code point, between cased letters, at a level that reads "&".
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    // Surrogates are not characters and have no valid UTF-8 form, so they are left out.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string input = "Ab";
    text::append_utf8(input, c);
    input += "Cd&";
    text::append_utf8(input, c);
    // A fatal assertion stops at the first disagreement; otherwise one wrong rule could print a
    // failure for each of over a million code points.
    ASSERT_EQ(normalize_title(input, 1), detail::normalize_title_unicode(input, 1))
        << "U+" << std::hex << static_cast<std::uint32_t>(c);
  }
}

// This step turns each break into its own space and neither merges nor trims, so ": " in "R&D:
// Management" leaves two spaces and the length stays 15.
TEST(TitleKey, CharacterStepKeepsOneCharacterPerCharacter) {
  EXPECT_EQ(normalize_title_text("R&D: Management"), "R D  Management");
  EXPECT_EQ(normalize_title_text("Économie—Société"), "Économie Société");
  EXPECT_EQ(normalize_title_text("ΟΔΟΣ"), "ΟΔΟΣ");  // no lower-casing here
  EXPECT_EQ(normalize_title_text("e\xCC\x81"), "e ");
  EXPECT_EQ(normalize_title_text(""), "");
}

TEST(IssnKey, KeepsAsciiLettersAndDigitsUpperCased) {
  // The key is a plain filter with no check of length or check digit: two ISSNs in one cell run
  // together into 16 characters, and a publisher's name passes as letters. Input without ASCII
  // letters or digits gives an empty key.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"0001-4826", "00014826"},
      {"2649-664x", "2649664X"},
      {"1558 7967", "15587967"},
      {"ISSN 0001-4826", "ISSN00014826"},
      {"0001-4826; 1558-7967", "0001482615587967"},
      {"\xEF\xBC\x90\xEF\xBC\x91\xEF\xBC\x92", ""},  // full-width digits
      {"1619-4500\xE2\x80\x8E", "16194500"},        // trailing left-to-right mark
      {"Springer Nature", "SPRINGERNATURE"},
      {"", ""},
  };
  for (const auto& [input, key] : rows) {
    EXPECT_EQ(normalize_issn_key(input), key) << input;
  }
}

}  // namespace
}  // namespace corvane
