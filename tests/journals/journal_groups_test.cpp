// Journal groups: one per title key at a level, shown under the spelling with
// the most papers, and matched through whichever of their ISSNs a list knows.
#include "journals/journal_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// Feeds rows of title, ISSN and paper count through JournalGrouper and checks the groups that come
// out, then the matches made from such groups. The first two tests build a fresh grouper for each
// call, so no counts carry over from one level to the next. Row order is part of the input, since
// the first seen wins a tie. The last test fills its grouper directly and uses level 1 for both
// grouper and index.
struct Pair {
  const char* title;
  const char* issn;
  std::uint64_t papers;
};

std::vector<JournalGroup> grouped(std::uint8_t level, const std::vector<Pair>& pairs) {
  JournalGrouper grouper(level);
  // Citations are ten times the papers, so a group's citation total can be checked apart from its
  // paper total.
  for (const Pair& p : pairs) grouper.add(p.title, p.issn, p.papers, p.papers * 10);
  EXPECT_EQ(grouper.groups().size(), grouper.size());
  return grouper.groups();
}

// Joins spelling and paper total, so one vector comparison checks names, sums and group order
// together.
std::vector<std::string> titles(const std::vector<JournalGroup>& groups) {
  std::vector<std::string> out;
  for (const auto& g : groups) out.push_back(g.title + " " + std::to_string(g.papers));
  return out;
}

TEST(JournalGroups, OneGroupPerTitleKeyOfTheLevel) {
  // The first two rows add up to 5 papers under the spelling that has 3 of them. Titles of
  // punctuation alone still get a group each, while blank titles get none, even with an ISSN and 9
  // papers.
  const std::vector<Pair> pairs = {
      {"Annals of Operations Research", "02545330", 2},
      {"ANNALS OF OPERATIONS RESEARCH", "0254-5330", 3},
      {"The Journal of Finance & Economics", "", 1},
      {"Journal of Finance and Economics", "", 1},
      {"Review: Part A", "", 1},
      {"Review: Part B", "", 1},
      {"???", "", 1},
      {"!!!", "", 1},
      {" \t", "1234-5678", 9},
      {"", "", 9},
  };
  struct Case {
    std::uint8_t level;
    std::vector<std::string> titles;
  } cases[] = {
      // Letter case and punctuation never part a journal; "&" and a leading
      // "The" do at the exact level; the part before ":" never joins one.
      {0,
       {"ANNALS OF OPERATIONS RESEARCH 5", "The Journal of Finance & Economics 1", "Journal of Finance and Economics 1",
        "Review: Part A 1", "Review: Part B 1", "??? 1", "!!! 1"}},
      {1, {"ANNALS OF OPERATIONS RESEARCH 5", "The Journal of Finance & Economics 2", "Review: Part A 1",
           "Review: Part B 1", "??? 1", "!!! 1"}},
      {2, {"ANNALS OF OPERATIONS RESEARCH 5", "The Journal of Finance & Economics 2", "Review: Part A 1",
           "Review: Part B 1", "??? 1", "!!! 1"}},
  };
  // The cast prints the level as a number; a std::uint8_t would be streamed as a character.
  for (const auto& c : cases) EXPECT_EQ(titles(grouped(c.level, pairs)), c.titles) << int(c.level);
}

TEST(JournalGroups, MostPapersNameTheGroupAndOrderItsIssnsFirstSeenAmongEquals) {
  // "0305-0483" collects 2 + 1 = 3 papers, ahead of 2 for "03050483" and 1 for "1873-5274". The
  // two spellings of one ISSN stay separate entries, and rows without an ISSN add papers but no
  // entry.
  const auto groups = grouped(1, {
                                     {"Omega", "", 1},
                                     {"OMEGA", "0305-0483", 2},
                                     {"omega", "03050483", 2},
                                     {"OMEGA", "", 1},
                                     {"Omega", "1873-5274", 1},
                                     {"Omega", "0305-0483", 1},
                                 });
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].title, "Omega");  // 3 papers, as "OMEGA" has, and seen first
  EXPECT_EQ(groups[0].issns, (std::vector<std::string>{"0305-0483", "03050483", "1873-5274"}));
  EXPECT_EQ(groups[0].papers, 8u);
  EXPECT_EQ(groups[0].citations, 80u);
}

TEST(JournalGroups, MatchedThroughAnyOfItsIssnsAndListedByTitle) {
  const auto index = journal_index_cache().get(1);
  JournalGrouper grouper(1);
  // This spelling has 3 papers against 1 + 1 for the next, so it names the group although its ISSN
  // is not the one that matches.
  grouper.add("THE ACCOUNTING REVIEW", "9999-9999", 3);
  grouper.add("Accounting Review", "0001-4826", 1);
  grouper.add("Accounting Review", "0001-4826", 1);
  grouper.add("Unknown Letters", "", 1);
  grouper.add("Unknown Letters", "1111-1111", 1);
  const std::vector<JournalMatch> matches = match_journal_groups(*index, grouper);
  // Must stop the test here on a wrong count, because the lines below index both elements.
  ASSERT_EQ(matches.size(), 2u);
  // The minority ISSN is the one the lists know.
  EXPECT_EQ(matches[0].journal, "THE ACCOUNTING REVIEW");
  EXPECT_EQ(matches[0].issn, "0001-4826");
  EXPECT_EQ(matches[0].papers, 5u);
  EXPECT_EQ(matches[0].matched_by, MatchedBy::issn);
  EXPECT_EQ(matches[0].abs, "4*");
  EXPECT_EQ(matches[1].journal, "Unknown Letters");
  // An unmatched group still reports an ISSN, and the blank one seen first with as many papers
  // does not take its place.
  EXPECT_EQ(matches[1].issn, "1111-1111");
  EXPECT_EQ(matches[1].matched_by, MatchedBy::unmatched);
}

}  // namespace
}  // namespace corvane
