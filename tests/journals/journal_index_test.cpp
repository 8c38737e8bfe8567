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
  EXPECT_EQ(*at[2]->issn_for_title("economia"), "00000002");
  EXPECT_EQ(at[1]->issn_for_title("economia"), nullptr);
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
    EXPECT_EQ(at.abs_for_title("mis quarterly", c.paper_issn) != nullptr, c.abs);
    EXPECT_EQ(at.scopus_for_title("mis quarterly", c.paper_issn) != nullptr, c.scopus);
    EXPECT_EQ(at.issn_for_title("mis quarterly", c.paper_issn) != nullptr, c.map);
  }
  // A whole title is never turned away, nor a part whose record and map
  // entry hold no ISSN.
  EXPECT_NE(at.abs_for_title("omega", "00143820"), nullptr);
  EXPECT_NE(at.abdc_for_title("lambda", "00143820"), nullptr);
  EXPECT_TRUE(at.in_ft50("sigma", "00143820"));

  const JournalMatch own = match_journal_in(at, "MIS Quarterly", "0276-7783", 1);
  EXPECT_EQ(own.abs, "4*");
  EXPECT_EQ(own.cite_score, 9.1);
  const JournalMatch other = match_journal_in(at, "MIS Quarterly", "0014-3820", 1);
  EXPECT_EQ(other.abs, std::nullopt);
  EXPECT_EQ(other.cite_score, std::nullopt);
  EXPECT_EQ(other.scopus_issn, std::nullopt);
  EXPECT_EQ(other.matched_by, MatchedBy::unmatched);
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
