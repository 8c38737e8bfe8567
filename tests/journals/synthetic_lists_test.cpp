// Loads a full-size synthetic edition of the five lists, laid out like a
// folder that CORVANE_JOURNAL_DATA can name, through the same readers and
// index as the embedded lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "base/sha256.h"
#include "journals/datasets.h"
#include "journals/journal_index.h"
#include "journals/match.h"
#include "journals/title_normalize.h"
#include "support/test_support.h"

namespace corvane {
namespace {

TEST(SyntheticLists, FullSizeListsLoadAndMatch) {
  testing::TempDir dir;
  const std::string command = std::string("/usr/bin/python3 ") + CORVANE_SOURCE_DIR +
                              "/tools/journal_data/synthetic_lists.py " + dir.path();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const std::string manifest = testing::read_file(dir / "MANIFEST.md");
  const char* names[] = {"ft50.json", "scopus_sources.json", "abs_ajg_2024.json", "abdc.json",
                         "title_issn_map.json"};
  std::string texts[5];
  for (int i = 0; i < 5; ++i) {
    texts[i] = testing::read_file(dir / names[i]);
    EXPECT_NE(manifest.find(Sha256::of(texts[i])), std::string::npos) << names[i];
  }
  JournalLists lists({texts[0], texts[1], texts[2], texts[3], texts[4]});

  const auto& scopus = *lists.scopus_sources();
  EXPECT_EQ(texts[1].size(), 13574408u);
  ASSERT_EQ(scopus.size(), 29868u);
  std::size_t ambiguous = 0, no_snip = 0, no_sjr = 0;
  for (const auto& s : scopus) {
    ambiguous += s.ambiguous_title;
    no_snip += !s.snip;
    no_sjr += !s.sjr;
    ASSERT_TRUE(s.cite_score && s.cite_score_quartile && s.highest_percentile && s.publisher);
  }
  EXPECT_EQ(ambiguous, 22u);
  EXPECT_EQ(no_snip, 418u);
  EXPECT_EQ(no_sjr, 295u);

  const auto& abdc = *lists.abdc_entries();
  ASSERT_EQ(abdc.size(), 3833u);
  std::size_t with_2025 = 0;
  for (const auto& e : abdc) with_2025 += e.grade("2025") != nullptr;
  EXPECT_EQ(with_2025, 2651u);
  const auto& abs = *lists.abs_entries();
  ASSERT_EQ(abs.size(), 1823u);
  EXPECT_EQ(lists.ft50_titles()->size(), 50u);
  EXPECT_EQ(lists.title_issn_map()->size(), 29029u);

  JournalIndexCache cache(lists);
  for (std::uint8_t level = 0; level <= 2; ++level) {
    SCOPED_TRACE(int(level));
    const auto index = cache.get(level);
    if (level < 2) {
      EXPECT_EQ(index->ft50_titles.size(), 50u);
      EXPECT_EQ(index->issn_by_title.size(), 29029u);
    } else {  // with the parts before the colon of titles such as "…: Series A"
      EXPECT_GT(index->ft50_titles.size(), 50u);
      EXPECT_GT(index->issn_by_title.size(), 29029u);
    }
    EXPECT_GE(index->scopus_by_title.size(), 29800u);
    EXPECT_FALSE(index->abdc_by_issn.empty());
    // Every ABS/AJG record is found by its own ISSN and by its title.
    for (const auto& e : abs) {
      for (const std::string* issn : {&e.issn, &e.eissn}) {
        if (issn->empty()) continue;
        const auto by_issn = match_journal_in(*index, "", *issn, 1);
        ASSERT_EQ(by_issn.abs, e.r) << e.t;
        ASSERT_EQ(by_issn.matched_by, MatchedBy::issn);
      }
      const auto by_title = match_journal_in(*index, e.t, "", 1);
      ASSERT_EQ(by_title.abs, e.r) << e.t;
    }
    for (const auto& title : *lists.ft50_titles()) EXPECT_TRUE(match_journal_in(*index, title, "", 1).ft50);
    // Every unambiguous Scopus source with a title leads to its metrics,
    // unless an earlier source took its key.
    std::size_t found = 0, titled = 0;
    for (const auto& s : scopus) {
      if (s.ambiguous_title || s.title.empty()) continue;
      ++titled;
      const auto m = match_journal_in(*index, s.title, "", 1);
      found += m.cite_score == s.cite_score && m.publisher == s.publisher;
    }
    EXPECT_EQ(found, titled);
  }
  for (auto kind : {JournalListKind::ft50, JournalListKind::scopus, JournalListKind::abs, JournalListKind::abdc,
                    JournalListKind::title_issn_map}) {
    EXPECT_EQ(lists.parse_count(kind), 1);
  }
}

}  // namespace
}  // namespace corvane
