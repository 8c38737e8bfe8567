#include "journals/match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "journal_fixture.h"
#include "journals/title_level.h"

namespace corvane {
namespace {

class LevelGuard {
 public:
  explicit LevelGuard(std::uint8_t level) : saved_(title_matching_level()) { set_title_matching_level(level); }
  ~LevelGuard() { set_title_matching_level(saved_); }

 private:
  std::uint8_t saved_;
};

JournalMatch at_level(std::uint8_t level, std::string_view title, std::string_view issn = "",
                      std::uint64_t papers = 1) {
  LevelGuard guard(level);
  return match_journal(title, issn, papers);
}

bool no_scopus_metrics(const JournalMatch& m) {
  return !m.cite_score && !m.cite_score_quartile && !m.highest_percentile && !m.snip && !m.sjr && !m.publisher;
}

// Against the embedded reference edition, at every level unless said otherwise.
TEST(MatchJournal, IssnFindsTheAbsRecordWhateverTheTitle) {
  for (std::uint8_t level = 0; level <= 2; ++level) {
    const auto m = at_level(level, "Some Other Title", "0001-4826");
    EXPECT_EQ(m.abs, "4*");
    EXPECT_EQ(m.matched_by, MatchedBy::issn);
    EXPECT_FALSE(m.ft50);
    const auto electronic = at_level(level, "", "1558-7967");
    EXPECT_EQ(electronic.abs, "4*");
    EXPECT_EQ(electronic.matched_by, MatchedBy::issn);
  }
}

TEST(MatchJournal, TwoIssnsInOneTextLeaveTheTitleToDecide) {
  for (std::uint8_t level = 0; level <= 2; ++level) {
    const auto m = at_level(level, "Accounting Review", "0001-4826; 1558-7967");
    EXPECT_EQ(m.abs, "4*");
    EXPECT_EQ(m.matched_by, MatchedBy::normalized_title);
    EXPECT_TRUE(m.ft50);
    const auto lost = at_level(level, "Unknown Review", "0001-4826; 1558-7967");
    EXPECT_EQ(lost.abs, std::nullopt);
    EXPECT_EQ(lost.matched_by, MatchedBy::unmatched);
  }
}

TEST(MatchJournal, ColonSubtitleOnlyAtLevelTwo) {
  const auto extended = at_level(2, "Journal of Finance: Special Issue");
  EXPECT_TRUE(extended.ft50);
  EXPECT_EQ(extended.matched_by, MatchedBy::normalized_title);
  for (std::uint8_t level : {0, 1}) {
    const auto m = at_level(level, "Journal of Finance: Special Issue");
    EXPECT_FALSE(m.ft50);
    EXPECT_EQ(m.matched_by, MatchedBy::unmatched);
  }
}

TEST(MatchJournal, AmpersandAgainstAndInTheFt50Set) {
  EXPECT_FALSE(at_level(0, "Manufacturing and Service Operations Management").ft50);
  EXPECT_TRUE(at_level(1, "Manufacturing and Service Operations Management").ft50);
  EXPECT_TRUE(at_level(2, "Manufacturing and Service Operations Management").ft50);
  // FT50 membership alone leaves the journal unmatched.
  const auto exact = at_level(0, "Manufacturing & Service Operations Management");
  EXPECT_TRUE(exact.ft50);
  EXPECT_EQ(exact.matched_by, MatchedBy::unmatched);
}

TEST(MatchJournal, AmbiguousScopusTitleGivesNoMetrics) {
  for (std::uint8_t level = 0; level <= 2; ++level) {
    const auto m = at_level(level, "Economia");
    EXPECT_TRUE(no_scopus_metrics(m));
    EXPECT_EQ(m.matched_by, MatchedBy::unmatched);
  }
  // With metrics in both ambiguous records and the other lists matching.
  JournalLists lists(testing::fixture_texts());
  for (std::uint8_t level = 0; level <= 2; ++level) {
    const auto index = build_journal_index(lists, level);
    const auto m = match_journal_in(*index, "Economia", "1111-2222", 3);
    EXPECT_EQ(m.abdc2025, "B");
    EXPECT_EQ(m.abs, "2");
    EXPECT_TRUE(no_scopus_metrics(m));
    EXPECT_EQ(m.matched_by, MatchedBy::issn);
  }
}

TEST(MatchJournal, LeadingTheChoosesTheRecordAtLevelZero) {
  // At level 0 the title with "The" is its own key, which leads to the record
  // of the oldest edition; at level 1 it is the same key as the title without.
  const auto index0 = [] { LevelGuard g(0); return get_journal_index(); }();
  const auto index1 = [] { LevelGuard g(1); return get_journal_index(); }();
  const AbdcEntry* exact = index0->abdc_for_title("the academy of management perspectives");
  const AbdcEntry* standard = index1->abdc_for_title("academy of management perspectives");
  ASSERT_NE(exact, nullptr);
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(exact->t, "The Academy of Management Perspectives");
  EXPECT_EQ(standard->t, "Academy of Management Perspectives");

  const auto m0 = at_level(0, "The Academy of Management Perspectives");
  EXPECT_EQ(m0.abdc2025, std::nullopt);
  EXPECT_EQ(m0.matched_by, MatchedBy::normalized_title);

  // The newest of several records of one journal answers for it.
  for (std::uint8_t level = 0; level <= 2; ++level) {
    const auto annals = at_level(level, "Academy of Management Annals");
    EXPECT_EQ(annals.abdc2025, "A*");
    EXPECT_TRUE(annals.ft50);
  }
  EXPECT_EQ(at_level(0, "The Academy of Management Annals").abdc2025, std::nullopt);
  EXPECT_EQ(at_level(1, "The Academy of Management Annals").abdc2025, "A*");
}

TEST(MatchJournal, IssnKeyIgnoresHyphensAndReachesEitherColumn) {
  for (std::uint8_t level = 0; level <= 2; ++level) {
    const auto m = at_level(level, "Quarterly Journal of Operations Research", "16142411");
    EXPECT_EQ(m.abdc2025, "B");
    EXPECT_EQ(m.matched_by, MatchedBy::issn);
  }
}

TEST(MatchJournal, EmptyTitleAndIssnIsUnmatchedWithEveryOptionalNull) {
  for (std::uint8_t level = 0; level <= 2; ++level) {
    EXPECT_EQ(journal_match_json(at_level(level, "", "", 0)),
              R"({"journal":"","issn":"","papers":0,"abdc2025":null,"abs":null,"ft50":false,)"
              R"("scopusIssn":null,"citeScore":null,"citeScoreQuartile":null,"highestPercentile":null,)"
              R"("snip":null,"sjr":null,"publisher":null,"matchedBy":"Unmatched"})");
  }
}

TEST(MatchJournal, ScopusMetricsAndMapIssnByTitle) {
  for (std::uint8_t level = 0; level <= 2; ++level) {
    const auto m = at_level(level, " 1700-tal: Nordic Journal for Eighteenth-Century Studies ", " x ", 7);
    EXPECT_EQ(journal_match_json(m),
              R"({"journal":" 1700-tal: Nordic Journal for Eighteenth-Century Studies ","issn":" x ",)"
              R"("papers":7,"abdc2025":null,"abs":null,"ft50":false,"scopusIssn":null,"citeScore":0.2,)"
              R"("citeScoreQuartile":"Q3","highestPercentile":"33.0%\n465/697\nVisual Arts and Performing Arts",)"
              R"("snip":0.509,"sjr":0.101,"publisher":null,"matchedBy":"Normalized title"})");
    const auto mapped = at_level(level, "20 & 21: Revue d'Histoire");
    EXPECT_EQ(mapped.scopus_issn, "2649664x");
    EXPECT_EQ(mapped.matched_by, MatchedBy::normalized_title);
  }
  EXPECT_EQ(at_level(0, "20 and 21: Revue d'Histoire").scopus_issn, std::nullopt);
  EXPECT_EQ(at_level(1, "20 and 21: Revue d'Histoire").scopus_issn, "2649664x");
}

TEST(MatchJournal, ListsAnsweredIndependently) {
  JournalLists lists(testing::fixture_texts());
  const auto index = build_journal_index(lists, 1);
  // ABDC by ISSN, ABS by title: "ISSN" wins.
  const auto m = match_journal_in(*index, "Journal of Alpha", "8765-4321", 2);
  EXPECT_EQ(m.abdc2025, std::nullopt);  // the record of the second ISSN has no 2025 grade
  EXPECT_EQ(m.abs, "3");
  EXPECT_EQ(m.matched_by, MatchedBy::issn);
  EXPECT_TRUE(m.ft50);
  EXPECT_EQ(m.scopus_issn, "1234567x");
  EXPECT_EQ(m.cite_score, 4.4);
  EXPECT_EQ(m.sjr, std::nullopt);
  EXPECT_EQ(m.publisher, "Alpha Press");
  // An ISSN that leads nowhere does not stop the title steps.
  const auto by_title = match_journal_in(*index, "Journal of Alpha", "0000-0001", 2);
  EXPECT_EQ(by_title.abdc2025, "A");
  EXPECT_EQ(by_title.matched_by, MatchedBy::normalized_title);
  // The whole title wins over the text before the colon.
  const auto level2 = build_journal_index(lists, 2);
  EXPECT_EQ(match_journal_in(*level2, "Omega: Studies", "", 1).abs, "1");
  EXPECT_EQ(match_journal_in(*level2, "Omega: Other Studies", "", 1).abs, "4");
  EXPECT_EQ(match_journal_in(*index, "Omega: Other Studies", "", 1).abs, std::nullopt);
  // A Scopus record found only through its normalized title.
  const auto fallback = match_journal_in(*index, "Keyed by its Normalized Title", "", 1);
  EXPECT_EQ(fallback.cite_score_quartile, "Q3");
  EXPECT_EQ(fallback.matched_by, MatchedBy::normalized_title);
}

// A title found only by a part before a colon gives way to the paper's ISSN
// when that ISSN is another journal's, also where the lists know no ISSN
// for the journal the part found; an ISSN no list knows, or a text that is
// not shaped as one ISSN, tells nothing against it.
TEST(MatchJournal, ColonPartsGiveWayOnlyToAnotherJournalsIssn) {
  const char* ft50 = R"(["Journal of Finance"])";
  const char* scopus =
      R"([{"normalizedTitle":"evolution education and outreach","ambiguousTitle":false,)"
      R"("title":"Evolution: Education and Outreach","citeScoreQuartile":"Q1"}])";
  const char* map = R"({"evolution":"00143820"})";
  // The lists know no ISSN for the Journal of Finance, or know its own.
  JournalLists unknown({ft50, scopus, "[]", R"([{"t":"Journal of Finance","r":{"2025":"A*"}}])", map});
  JournalLists known({ft50, scopus, "[]", R"([{"t":"Journal of Finance","issn":"0022-1082","r":{"2025":"A*"}}])", map});
  const auto unknown_index = build_journal_index(unknown, 2);
  const auto known_index = build_journal_index(known, 2);
  struct Case {
    const JournalIndex* index;
    const char* title;
    const char* issn;
    bool ft50;
    std::optional<std::string> abdc, quartile;
    MatchedBy matched_by;
  };
  const std::nullopt_t none = std::nullopt;
  const Case cases[] = {
      {unknown_index.get(), "Journal of Finance: Special Issue", "0022-1082", true, "A*", none,
       MatchedBy::normalized_title},
      {unknown_index.get(), "Journal of Finance: Special Issue", "", true, "A*", none, MatchedBy::normalized_title},
      {unknown_index.get(), "Journal of Finance: Special Issue", "9999-9994", true, "A*", none,
       MatchedBy::normalized_title},
      {unknown_index.get(), "Journal of Finance: Special Issue", "0014-3820", false, none, none,
       MatchedBy::unmatched},
      // Not one ISSN: two run together, or a word before it.
      {unknown_index.get(), "Journal of Finance: Special Issue", "0014-3820; 0022-1082", true, "A*", none,
       MatchedBy::normalized_title},
      {unknown_index.get(), "Journal of Finance: Special Issue", "ISSN 0014-3820", true, "A*", none,
       MatchedBy::normalized_title},
      {known_index.get(), "Journal of Finance: Special Issue", "0022-1082", true, "A*", none, MatchedBy::issn},
      {known_index.get(), "Journal of Finance: Special Issue", "0014-3820", false, none, none, MatchedBy::unmatched},
      // A list title's part: "Evolution", known by its ISSN, is not the
      // subtitled journal, whose ISSN the lists do not know.
      {unknown_index.get(), "Evolution", "0014-3820", false, none, none, MatchedBy::normalized_title},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " / " + c.issn);
    const JournalMatch m = match_journal_in(*c.index, c.title, c.issn, 1);
    EXPECT_EQ(m.ft50, c.ft50);
    EXPECT_EQ(m.abdc2025, c.abdc);
    EXPECT_EQ(m.cite_score_quartile, c.quartile);
    EXPECT_EQ(m.matched_by, c.matched_by);
  }
}

// A journal of a large project may carry thousands of ISSNs, one a paper:
// each of them, the last as much as the first, is the journal's own when a
// title part is weighed, and spellings of one key count once.
TEST(MatchJournal, EveryIssnOfAManyIssnJournalIsWeighed) {
  JournalLists lists({R"(["Journal of Finance"])", "[]", "[]", R"([{"t":"Journal of Finance","r":{"2025":"A*"}}])",
                      R"({"evolution":"00143820"})"});
  const auto index = build_journal_index(lists, 2);
  std::vector<std::string> issns;
  for (int i = 0; i < 5000; ++i) {
    char issn[10];
    std::snprintf(issn, sizeof issn, "5%03d-%04d", i / 10000, i % 10000);
    issns.emplace_back(issn);
    if (i % 2 == 0) issns.emplace_back(std::string(issn).erase(4, 1));  // the same key, unhyphenated
  }
  issns.emplace_back("ISSN 0014-3820");  // not one ISSN: tells nothing
  const JournalMatch kept = match_journal_issns(*index, "Journal of Finance: Special Issue", issns, 1);
  EXPECT_TRUE(kept.ft50);
  EXPECT_EQ(kept.matched_by, MatchedBy::normalized_title);
  issns.emplace_back("0014-3820");  // another journal's, last of all
  const JournalMatch turned = match_journal_issns(*index, "Journal of Finance: Special Issue", issns, 1);
  EXPECT_FALSE(turned.ft50);
  EXPECT_EQ(turned.abdc2025, std::nullopt);
  EXPECT_EQ(turned.matched_by, MatchedBy::unmatched);
}

TEST(JournalMatchJson, NonFiniteNumbersAreNull) {
  JournalMatch m;
  m.cite_score = std::numeric_limits<double>::infinity();
  m.snip = std::nan("");
  m.sjr = 1.0;
  m.matched_by = MatchedBy::issn;
  m.abs = "4";
  EXPECT_EQ(journal_match_json(m),
            R"({"journal":"","issn":"","papers":0,"abdc2025":null,"abs":"4","ft50":false,)"
            R"("scopusIssn":null,"citeScore":null,"citeScoreQuartile":null,"highestPercentile":null,)"
            R"("snip":null,"sjr":1.0,"publisher":null,"matchedBy":"ISSN"})");
}

}  // namespace
}  // namespace corvane
