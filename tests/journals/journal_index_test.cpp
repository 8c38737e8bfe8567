#include "journals/journal_index.h"

#include <gtest/gtest.h>

#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "journal_fixture.h"
#include "journals/title_level.h"
#include "journals/match.h"
#include "journals/title_normalize.h"

namespace corvane {
namespace {

using testing::fixture_texts;

std::optional<std::uint32_t> position(const TextTable<std::uint32_t>& map, std::string_view key) {
  const std::uint32_t* found = map.find(key);
  if (!found) return std::nullopt;
  return *found;
}

TEST(JournalIndexBuild, FirstRecordOwnsEachKey) {
  JournalLists lists(fixture_texts());
  for (std::uint8_t level = 0; level <= 2; ++level) {
    SCOPED_TRACE(int(level));
    const auto index = build_journal_index(lists, level);
    EXPECT_EQ(index->level, level);
    // A shared ISSN leads to the earliest record; a later record still owns
    // the keys no earlier record gave.
    EXPECT_EQ(position(index->abdc_by_issn, "12345678"), 0u);
    EXPECT_EQ(position(index->abdc_by_issn, "87654321"), 1u);
    EXPECT_EQ(position(index->abdc_by_title, "journal of alpha"), 0u);
    // A publisher name in an ISSN cell is keyed like any other text; an
    // invisible mark after an ISSN is dropped.
    EXPECT_EQ(position(index->abdc_by_issn, "ELSEVIERBV"), 2u);
    EXPECT_EQ(position(index->abdc_by_issn, "11112222"), 4u);
    EXPECT_FALSE(index->abdc_by_issn.contains(""));
    EXPECT_EQ(index->abdc_by_issn.size(), 4u);
    EXPECT_EQ(position(index->abs_by_issn, "99990000"), 1u);
    EXPECT_EQ(position(index->abs_by_title, "omega studies"), 2u);
    EXPECT_EQ(index->abs_by_issn.size(), 3u);
    // Ambiguous Scopus titles are left out, a blank title falls back to the
    // normalized one, and a repeated key stays with the first record.
    EXPECT_FALSE(index->scopus_by_title.contains("economia"));
    EXPECT_EQ(position(index->scopus_by_title, "keyed by its normalized title"), 2u);
    EXPECT_EQ(position(index->scopus_by_title, "journal of alpha"), 3u);
    EXPECT_EQ(index->scopus_by_title.size(), 2u);
    EXPECT_EQ(*index->issn_for_title("journal of alpha"), "1234567x");
  }
}

TEST(JournalIndexBuild, TitleKeysFollowTheLevel) {
  JournalLists lists(fixture_texts());
  const auto exact = build_journal_index(lists, 0);
  EXPECT_EQ(position(exact->abdc_by_title, "review of beta"), 2u);
  EXPECT_EQ(position(exact->abdc_by_title, "the review of beta"), 3u);
  EXPECT_EQ(position(exact->abdc_by_title, "gamma delta"), 5u);
  EXPECT_EQ(position(exact->abdc_by_title, "gamma and delta"), 6u);
  EXPECT_TRUE(exact->in_ft50("gamma delta"));
  EXPECT_TRUE(exact->issn_by_title.contains("gamma delta"));

  for (std::uint8_t level : {1, 2}) {
    const auto standard = build_journal_index(lists, level);
    EXPECT_EQ(position(standard->abdc_by_title, "review of beta"), 2u);
    EXPECT_FALSE(standard->abdc_by_title.contains("the review of beta"));
    EXPECT_EQ(position(standard->abdc_by_title, "gamma and delta"), 5u);
    EXPECT_FALSE(standard->abdc_by_title.contains("gamma delta"));
    EXPECT_EQ(standard->abdc_by_title.size(), 4u);
    EXPECT_TRUE(standard->in_ft50("gamma and delta"));
    EXPECT_EQ(*standard->issn_for_title("gamma and delta"), "00000001");
  }
}

// Lists whose titles carry colon subtitles; the cases below name positions.
JournalLists::Texts subtitle_texts() {
  return {
      R"(["Journal of Alpha","Sigma: Letters"])",
      // 0 and 1 are one ambiguous title; 2's part is that title; 4 and 5 are
      // another ambiguous title, with a subtitle.
      R"([{"normalizedTitle":"economia","ambiguousTitle":true,"title":"Economia"},)"
      R"({"normalizedTitle":"economia","ambiguousTitle":true,"title":"Economia"},)"
      R"({"normalizedTitle":"economia revista","ambiguousTitle":false,"title":"Economia: Revista"},)"
      R"({"normalizedTitle":"mis quarterly management information systems","ambiguousTitle":false,)"
      R"("title":"MIS Quarterly: Management Information Systems","citeScore":9.1},)"
      R"({"normalizedTitle":"delta one","ambiguousTitle":true,"title":"Delta: One"},)"
      R"({"normalizedTitle":"delta one","ambiguousTitle":true,"title":"Delta: One"}])",
      // 1's part is 2's whole title; 3 and 4 share a part; 5 and 6 are one
      // title twice; 7's part keys to nothing; 8's part is its whole title.
      R"([{"t":"MIS Quarterly: Management Information Systems","r":"4*"},)"
      R"({"t":"Omega: Special Issues","r":"1"},{"t":"Omega","r":"4"},)"
      R"({"t":"Economia: Revista A","r":"2"},{"t":"Economia: Revista B","r":"3"},)"
      R"({"t":"Annals: Tourism","r":"2"},{"t":"Annals: Tourism","r":"3"},)"
      R"({"t":"The: Journal","r":"1"},{"t":"Accounting Review:","r":"4*"}])",
      R"([{"t":"Kappa: A Journal","r":{"2025":"A"}},{"t":"Kappa: Another","r":{"2025":"B"}},)"
      R"({"t":"Lambda: Notes","r":{"2025":"C"}}])",
      R"({"mis quarterly: management information systems":"02767783","economia: revista":"00000002"})",
  };
}

TEST(JournalIndexBuild, ColonSubtitlesAreKeysAtTheExtendedLevelOnly) {
  JournalLists lists(subtitle_texts());
  std::shared_ptr<const JournalIndex> at[3];
  for (std::uint8_t level = 0; level <= 2; ++level) at[level] = build_journal_index(lists, level);

  struct Case {
    const char* lookup;
    std::string_view key;
    std::optional<std::uint32_t> extended;  // where the key leads at level 2
    std::optional<std::uint32_t> below;     // and at levels 0 and 1
  };
  const Case cases[] = {
      {"abs", "mis quarterly", 0u, {}},
      {"abs", "omega", 2u, 2u},  // the whole title wins over an earlier part
      {"abs", "economia", {}, {}},  // two titles share the part
      {"abs", "annals", 5u, {}},    // one title twice: its first record
      {"abs", "accounting review", 8u, 8u},
      {"abdc", "kappa", {}, {}},
      {"abdc", "lambda", 2u, {}},
      {"scopus", "mis quarterly", 3u, {}},
      {"scopus", "economia", {}, {}},  // an ambiguous whole title is never a part
      {"scopus", "delta", {}, {}},     // ambiguous titles lend no part
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lookup) + " " + std::string(c.key));
    auto table = [&](const JournalIndex& index) -> const TextTable<std::uint32_t>& {
      const std::string_view name = c.lookup;
      return name == "abs" ? index.abs_by_title : name == "abdc" ? index.abdc_by_title : index.scopus_by_title;
    };
    EXPECT_EQ(position(table(*at[2]), c.key), c.extended);
    EXPECT_EQ(position(table(*at[1]), c.key), c.below);
    EXPECT_EQ(position(table(*at[0]), c.key), c.below);
  }
  // Each part adds one key: mis quarterly, annals; lambda; mis quarterly.
  EXPECT_EQ(at[2]->abs_by_title.size(), at[1]->abs_by_title.size() + 2);
  EXPECT_EQ(at[2]->abdc_by_title.size(), at[1]->abdc_by_title.size() + 1);
  EXPECT_EQ(at[2]->scopus_by_title.size(), at[1]->scopus_by_title.size() + 1);
  EXPECT_TRUE(at[2]->in_ft50("sigma"));
  EXPECT_FALSE(at[1]->in_ft50("sigma"));
  EXPECT_EQ(*at[2]->issn_for_title("mis quarterly"), "02767783");
  // The map's one "Economia: Revista" is not the only journal of that
  // name: the guide's two and Scopus's ambiguous pair keep it from the part.
  EXPECT_EQ(at[2]->issn_for_title("economia"), nullptr);
}

// A part before a colon is weaker evidence than a whole title: the paper's
// own ISSN, when the record's known ISSNs lack it, turns it away. Whole
// titles, and records without an ISSN, answer as before.
TEST(JournalIndexBuild, ColonPartsGiveWayToThePapersOwnIssn) {
  JournalLists::Texts texts = subtitle_texts();
  texts.abs = R"([{"t":"MIS Quarterly: Management Information Systems","r":"4*","issn":"0276-7783"},)"
             R"({"t":"Omega: Special Issues","r":"1"},{"t":"Omega","r":"4","issn":"0305-0483"}])";
  JournalLists lists(texts);
  const auto index = build_journal_index(lists, 2);
  const JournalIndex& at = *index;

  struct Case {
    const char* paper_issn;
    bool abs, scopus, map;
  };
  const Case cases[] = {
      {"", true, true, true},          // nothing to weigh
      {"02767783", true, true, true},  // the record's own ISSN
      {"00143820", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper_issn);
    const std::vector<std::string> issns = std::string_view(c.paper_issn).empty()
                                               ? std::vector<std::string>{}
                                               : std::vector<std::string>{c.paper_issn};
    const PaperSide paper{issns};
    EXPECT_EQ(at.abs_for_title("mis quarterly", paper) != nullptr, c.abs);
    EXPECT_EQ(at.scopus_for_title("mis quarterly", paper) != nullptr, c.scopus);
    EXPECT_EQ(at.issn_for_title("mis quarterly", paper) != nullptr, c.map);
  }
  // A whole title is never turned away, nor a part whose record and map
  // entry hold no ISSN.
  const std::vector<std::string> evolution{"00143820"};
  EXPECT_NE(at.abs_for_title("omega", {evolution}), nullptr);
  EXPECT_NE(at.abdc_for_title("lambda", {evolution}), nullptr);
  EXPECT_TRUE(at.in_ft50("sigma", {evolution}));

  const JournalMatch own = match_journal_in(at, "MIS Quarterly", "0276-7783", 1);
  EXPECT_EQ(own.abs, "4*");
  EXPECT_EQ(own.cite_score, 9.1);
  const JournalMatch other = match_journal_in(at, "MIS Quarterly", "0014-3820", 1);
  EXPECT_EQ(other.abs, std::nullopt);
  EXPECT_EQ(other.cite_score, std::nullopt);
  EXPECT_EQ(other.scopus_issn, std::nullopt);
  EXPECT_EQ(other.matched_by, MatchedBy::unmatched);
}

// Journals named like another journal's title before its colon, shaped
// like the lists' records: the subtitled journal's ratings never reach them,
// while a journal that the lists name only with its subtitle keeps them.
JournalLists::Texts namesake_texts() {
  return {
      R"(["MIS Quarterly","Journal of Finance"])",
      R"([{"normalizedTitle":"mis quarterly management information systems","ambiguousTitle":false,)"
      R"("title":"MIS Quarterly: Management Information Systems","citeScoreQuartile":"Q1"},)"
      R"({"normalizedTitle":"evolution education and outreach","ambiguousTitle":false,)"
      R"("title":"Evolution: Education and Outreach","citeScoreQuartile":"Q1"},)"
      R"({"normalizedTitle":"network computation in neural systems","ambiguousTitle":false,)"
      R"("title":"Network: Computation in Neural Systems","citeScoreQuartile":"Q4"},)"
      R"({"normalizedTitle":"international journal of systems science","ambiguousTitle":false,)"
      R"("title":"International Journal of Systems Science","citeScoreQuartile":"Q2"},)"
      R"({"normalizedTitle":"international journal of systems science operations and logistics",)"
      R"("ambiguousTitle":false,"title":"International Journal of Systems Science: Operations and Logistics",)"
      R"("citeScoreQuartile":"Q1"},)"
      R"({"normalizedTitle":"flora morphology distribution functional ecology of plants","ambiguousTitle":false,)"
      R"("title":"Flora: Morphology, Distribution, Functional Ecology of Plants","citeScoreQuartile":"Q2"},)"
      R"({"normalizedTitle":"scopus journal of east african ornithology","ambiguousTitle":false,)"
      R"("title":"Scopus: Journal of East African Ornithology","citeScoreQuartile":"Q4"},)"
      R"({"normalizedTitle":"internet of things","ambiguousTitle":false,"title":"Internet of Things",)"
      R"("citeScoreQuartile":"Q1"},)"
      R"({"normalizedTitle":"transportation","ambiguousTitle":false,"title":"Transportation",)"
      R"("citeScoreQuartile":"Q1"}])",
      R"([{"t":"MIS Quarterly: Management Information Systems","r":"4*","issn":"0276-7783","eissn":"2162-9730"},)"
      R"({"t":"International Journal of Systems Science: Operations & Logistics","r":"2","issn":"2330-2674",)"
      R"("eissn":"2330-2682"},)"
      R"({"t":"Innovation: Organization & Management","r":"2","issn":"1447-9338","eissn":"2204-0226"},)"
      R"({"t":"Transportation","r":"2","issn":"0049-4488","eissn":"1572-9435"}])",
      R"([{"t":"Communications in Statistics: Theory and Methods","issn":"0361-0926","issn2":"1532-415X",)"
      R"("r":{"2025":"B"}},)"
      R"({"t":"Innovation: The European Journal of Social Sciences Research","issn":"1351-1610",)"
      R"("issn2":"1469-8412","r":{"2025":"B"}},)"
      R"({"t":"Transportation","issn":"0049-4488","issn2":"1572-9435","r":{"2025":"A"}}])",
      R"({"mis quarterly: management information systems":"02767783","evolution":"00143820",)"
      R"("evolution: education and outreach":"19366426","network":"26738732",)"
      R"("network: computation in neural systems":"0954898x","international journal of systems science":"00207721",)"
      R"("international journal of systems science: operations and logistics":"23302674","flora":"03672530",)"
      R"("flora: morphology, distribution, functional ecology of plants":"03672530",)"
      R"("scopus: journal of east african ornithology":"02504162","internet of things":"21991073",)"
      R"("transportation":"00494488","journal of finance":"00221082"})",
  };
}

TEST(JournalIndexBuild, ExtendedTitlesNeverLendAnotherJournalsRatings) {
  JournalLists lists(namesake_texts());
  const auto index = build_journal_index(lists, 2);
  struct Case {
    const char* title;
    const char* issn;
    std::optional<std::string> abdc, abs, quartile, scopus_issn;
  };
  const std::nullopt_t none = std::nullopt;
  const Case cases[] = {
      // Both sides cut: the paper's part never meets a list title's part.
      {"Communications in Statistics: Simulation and Computation", "", none, none, none, none},
      // Named exactly like the part of another journal's title; the map
      // knows the namesake under its own ISSN (its own map entry is right).
      {"Evolution", "", none, none, none, "00143820"},
      {"EVOLUTION", "0014-3820", none, none, none, "00143820"},
      {"Network", "", none, none, none, "26738732"},
      {"International Journal of Systems Science", "", none, none, "Q2", "00207721"},
      // Two different journals share the part, across two lists.
      {"Innovation", "", none, none, none, none},
      // A book's or proceedings' own part gives way to its ISSN.
      {"Internet of Things: Principles and Paradigms", "1865-0929", none, none, none, none},
      {"TRANSPORTATION: CAN WE DO MORE WITH LESS RESOURCES? \u2013 16TH MEETING", "1877-0428", none, none, none,
       none},
      // ... and finds its journal when the ISSN is the journal's or absent.
      {"Transportation: Special Issue", "0049-4488", "A", "2", "Q1", "00494488"},
      {"Transportation: Special Issue", "", "A", "2", "Q1", "00494488"},
      // Journals the lists name only with their subtitles keep their ratings,
      // by either ISSN or none.
      {"MIS Quarterly", "", none, "4*", "Q1", "02767783"},
      {"MIS Quarterly", "0276-7783", none, "4*", "Q1", "02767783"},
      {"MIS Quarterly", "2162-9730", none, "4*", "Q1", "02767783"},
      {"MIS Quarterly", "0014-3820", none, none, none, none},
      {"FLORA", "", none, none, "Q2", "03672530"},
      {"Scopus", "", none, none, "Q4", "02504162"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " / " + c.issn);
    const JournalMatch m = match_journal_in(*index, c.title, c.issn, 1);
    EXPECT_EQ(m.abdc2025, c.abdc);
    EXPECT_EQ(m.abs, c.abs);
    EXPECT_EQ(m.cite_score_quartile, c.quartile);
    EXPECT_EQ(m.scopus_issn, c.scopus_issn);
  }
  // FT50 membership follows the same rule: the list's "MIS Quarterly" is a
  // whole title, met whatever the ISSN; the paper's own part gives way to
  // an ISSN that the map does not know for the journal.
  EXPECT_TRUE(match_journal_in(*index, "MIS Quarterly", "0014-3820", 1).ft50);
  EXPECT_FALSE(match_journal_in(*index, "Journal of Finance: Special Issue", "0014-3820", 1).ft50);
  EXPECT_TRUE(match_journal_in(*index, "Journal of Finance: Special Issue", "", 1).ft50);

  // Levels 0 and 1 find none of the subtitled journals by a shorter name.
  for (std::uint8_t level : {0, 1}) {
    const auto below = build_journal_index(lists, level);
    const JournalMatch m = match_journal_in(*below, "Communications in Statistics: Simulation and Computation", "", 1);
    EXPECT_EQ(m.matched_by, MatchedBy::unmatched);
    EXPECT_EQ(match_journal_in(*below, "Evolution", "", 1).cite_score_quartile, std::nullopt);
  }
}

// A journal's electronic ISSN is its own: given beside the print ISSN it
// keeps a title found only by its part before the colon.
TEST(JournalIndexBuild, EitherIssnOfThePaperKeepsAnExtendedTitle) {
  JournalLists lists(namesake_texts());
  const auto index = build_journal_index(lists, 2);
  const std::vector<std::string> electronic{"2162-9730"};
  const JournalMatch both = match_journal_in(*index, "MIS Quarterly", "9999-9994", 1, electronic);
  EXPECT_EQ(both.abs, "4*");
  EXPECT_EQ(both.cite_score_quartile, "Q1");
  EXPECT_EQ(match_journal_in(*index, "MIS Quarterly", "9999-9994", 1).abs, std::nullopt);
}

TEST(JournalIndexBuild, EmbeddedReferenceEditionAtEachLevel) {
  const JournalLists& lists = embedded_journal_lists();
  const auto& abdc = *lists.abdc_entries();
  auto title_of = [&](const JournalIndex& index, std::string_view key) {
    const auto* entry = index.abdc_for_title(key);
    return entry ? entry - abdc.data() : -1;
  };
  const auto exact = build_journal_index(lists, 0);
  const auto standard = build_journal_index(lists, 1);
  // Two keys and two records at level 0, one key and the first record above.
  const auto perspectives = title_of(*exact, "academy of management perspectives");
  const auto the_perspectives = title_of(*exact, "the academy of management perspectives");
  ASSERT_GE(perspectives, 0);
  ASSERT_GT(the_perspectives, perspectives);
  EXPECT_EQ(title_of(*standard, normalize_title("The Academy of Management Perspectives", 1)), perspectives);
  EXPECT_NE(title_of(*exact, "advertising society review"), title_of(*exact, "advertising and society review"));
  EXPECT_EQ(title_of(*standard, normalize_title("Advertising & Society Review", 1)),
            title_of(*exact, "advertising society review"));
  // The newest record of a journal owns its title.
  const auto* annals = standard->abdc_for_title("academy of management annals");
  ASSERT_NE(annals, nullptr);
  ASSERT_NE(annals->grade("2025"), nullptr);
  EXPECT_EQ(*annals->grade("2025"), "A*");
  EXPECT_EQ(standard->ft50_titles.size(), 50u);
  EXPECT_EQ(exact->ft50_titles.size(), 50u);
}

TEST(JournalIndexCache, OneIndexPerLevelKeptForLater) {
  JournalLists lists(fixture_texts());
  JournalIndexCache cache(lists);
  const auto first = cache.get(1);
  const auto second = cache.get(2);
  const auto third = cache.get(1);
  EXPECT_EQ(third.get(), first.get());
  EXPECT_NE(second.get(), first.get());
  EXPECT_EQ(second->level, 2);
  EXPECT_EQ(lists.parse_count(JournalListKind::abdc), 1);
}

TEST(JournalIndexCache, ProcessWideIndexFollowsTheLevel) {
  const auto saved = title_matching_level();
  set_title_matching_level(2);
  const auto a = get_journal_index();
  set_title_matching_level(0);
  const auto b = get_journal_index();
  set_title_matching_level(2);
  EXPECT_EQ(get_journal_index().get(), a.get());
  EXPECT_EQ(a->level, 2);
  EXPECT_EQ(b->level, 0);
  set_title_matching_level(saved);
}

bool same_content(const JournalIndex& a, const JournalIndex& b) {
  return a.level == b.level && a.abdc == b.abdc && a.abs == b.abs && a.scopus == b.scopus &&
         a.ft50 == b.ft50 && a.title_issn == b.title_issn && a.abdc_by_issn == b.abdc_by_issn &&
         a.abdc_by_title == b.abdc_by_title && a.abs_by_issn == b.abs_by_issn &&
         a.abs_by_title == b.abs_by_title && a.ft50_titles == b.ft50_titles &&
         a.issn_by_title == b.issn_by_title && a.scopus_by_title == b.scopus_by_title;
}

TEST(JournalIndexCache, ConcurrentFirstRequestsGetEqualIndexesFromOneParse) {
  JournalLists lists(fixture_texts());
  JournalIndexCache cache(lists);
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<std::shared_ptr<const JournalIndex>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      got[t] = cache.get(2);
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& index : got) {
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(same_content(*index, *got.front()));
  }
  for (auto kind : {JournalListKind::ft50, JournalListKind::scopus, JournalListKind::abs, JournalListKind::abdc,
                    JournalListKind::title_issn_map}) {
    EXPECT_EQ(lists.parse_count(kind), 1);
  }
  // Once the level is cached every request gets the cached index.
  const auto later = cache.get(2);
  EXPECT_EQ(cache.get(2).get(), later.get());
  EXPECT_TRUE(same_content(*later, *got.front()));
}

}  // namespace
}  // namespace corvane
