/*
 * Gathers papers given by title and ISSN into one group per title key, then matches the groups
 * against the journal index. A title is keyed only when first seen; later calls go straight to its
 * stored place and raise the counts there. Places are positions in vectors that only grow, so they
 * stay valid between calls.
 */
#include "journals/journal_groups.h"

#include <algorithm>

#include "base/text.h"
#include "journals/title_normalize.h"

namespace corvane {

JournalGrouper::TitlePlace JournalGrouper::place_title(std::string_view title) {
  normalize_title_into(title_key_, title, level_);
  // A title of punctuation alone has no key: it stands for itself.
  if (title_key_.empty()) title_key_.assign(1, '\x01').append(title);
  // The size before the append is the new group's number, so the append must follow at once.
  const auto [at, added] = by_key_.try_emplace(title_key_, static_cast<std::uint32_t>(groups_.size()));
  if (added) groups_.emplace_back();
  TitlePlace place;
  place.group = by_key_[at].value;
  std::vector<Count>& spellings = groups_[place.group].spellings;
  place.spelling = static_cast<std::uint32_t>(spellings.size());
  spellings.push_back(Count{std::string(title), 0});
  return place;
}

void JournalGrouper::add(std::string_view title, std::string_view issn, std::uint64_t papers,
                         std::uint64_t citations, std::string_view eissn) {
  if (text::is_blank(title)) return;
  const auto [at, added] = titles_.try_emplace(title);
  // Keying adds to the other table and the groups but not to titles_, so the position found above
  // still holds.
  if (added) titles_[at].value = place_title(title);
  const TitlePlace place = titles_[at].value;
  Building& group = groups_[place.group];
  group.papers += papers;
  group.citations += citations;
  group.spellings[place.spelling].papers += papers;
  add_issn(place.group, issn, papers);
  // Counted with no papers, an electronic ISSN ranks below any ISSN that has some; the same text
  // given in both places stays one entry.
  add_issn(place.group, eissn, 0);
}

void JournalGrouper::add_issn(std::uint32_t group, std::string_view issn, std::uint64_t papers) {
  if (issn.empty()) return;
  std::vector<Count>& issns = groups_[group].issns;
  // The group number's fixed-width bytes lead the key, so one ISSN text under two groups is
  // counted apart in each.
  issn_key_.assign(reinterpret_cast<const char*>(&group), sizeof group).append(issn);
  const auto [issn_at, new_issn] = issns_.try_emplace(issn_key_, static_cast<std::uint32_t>(issns.size()));
  if (new_issn) issns.push_back(Count{std::string(issn), 0});
  issns[issns_[issn_at].value].papers += papers;
}

std::optional<std::uint32_t> JournalGrouper::group_of(std::string_view title) const {
  const TitlePlace* place = titles_.find(title);
  if (place == nullptr) return std::nullopt;
  return place->group;
}

std::vector<JournalGroup> JournalGrouper::groups() const {
  // Larger counts sort first, so min_element picks the largest: of 3, 7 and 7 papers, the second
  // spelling.
  const auto more_papers = [](const Count& a, const Count& b) { return a.papers > b.papers; };
  std::vector<JournalGroup> out;
  out.reserve(groups_.size());
  for (const Building& building : groups_) {
    JournalGroup group;
    // The first of the spellings with the most papers.
    group.title = std::min_element(building.spellings.begin(), building.spellings.end(), more_papers)->text;
    // Sorted and moved from as a copy, which leaves the grouper fit for further adds.
    std::vector<Count> issns = building.issns;
    std::stable_sort(issns.begin(), issns.end(), more_papers);
    for (Count& issn : issns) group.issns.push_back(std::move(issn.text));
    group.papers = building.papers;
    group.citations = building.citations;
    out.push_back(std::move(group));
  }
  return out;
}

JournalMatch match_journal_group(const JournalIndex& index, const JournalGroup& group) {
  return match_journal_issns(index, group.title, group.issns, group.papers);
}

std::vector<JournalMatch> match_journal_groups(const JournalIndex& index, const JournalGrouper& grouper) {
  return match_journal_groups(index, grouper.groups());
}

std::vector<JournalMatch> match_journal_groups(const JournalIndex& index, const std::vector<JournalGroup>& groups) {
  std::vector<JournalMatch> matches;
  matches.reserve(groups.size());
  for (const JournalGroup& group : groups) matches.push_back(match_journal_group(index, group));
  // Sorting breaks the tie to group positions, so a number from group_of does not index this
  // result.
  std::sort(matches.begin(), matches.end(), [](const JournalMatch& a, const JournalMatch& b) {
    return a.journal != b.journal ? a.journal < b.journal : a.issn < b.issn;
  });
  return matches;
}

}  // namespace corvane
