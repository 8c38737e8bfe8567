#include "journals/journal_groups.h"

#include <algorithm>

#include "base/text.h"
#include "journals/title_normalize.h"

namespace corvane {

JournalGrouper::TitlePlace JournalGrouper::place_title(std::string_view title) {
  normalize_title_into(title_key_, title, level_);
  // A title of punctuation alone has no key: it stands for itself.
  if (title_key_.empty()) title_key_.assign(1, '\x01').append(title);
  const auto [at, added] = by_key_.try_emplace(title_key_, static_cast<std::uint32_t>(groups_.size()));
  if (added) groups_.emplace_back();
  TitlePlace place;
  place.group = by_key_[at].value;
  std::vector<Count>& spellings = groups_[place.group].spellings;
  place.spelling = static_cast<std::uint32_t>(spellings.size());
  spellings.push_back(Count{std::string(title), 0});
  return place;
}

void JournalGrouper::reserve(std::size_t titles, std::size_t issns) {
  titles_.reserve(titles);
  by_key_.reserve(titles);
  groups_.reserve(titles);
  issns_.reserve(issns);
}

void JournalGrouper::add(std::string_view title, std::string_view issn, std::uint64_t papers,
                         std::uint64_t citations) {
  if (text::is_blank(title)) return;
  const auto [at, added] = titles_.try_emplace(title);
  if (added) titles_[at].value = place_title(title);
  const TitlePlace place = titles_[at].value;
  Building& group = groups_[place.group];
  group.papers += papers;
  group.citations += citations;
  group.spellings[place.spelling].papers += papers;
  if (issn.empty()) return;
  issn_key_.assign(reinterpret_cast<const char*>(&place.group), sizeof place.group).append(issn);
  const auto [issn_at, new_issn] = issns_.try_emplace(issn_key_, static_cast<std::uint32_t>(group.issns.size()));
  if (new_issn) group.issns.push_back(Count{std::string(issn), 0});
  group.issns[issns_[issn_at].value].papers += papers;
}

std::vector<JournalGroup> JournalGrouper::groups() const {
  const auto more_papers = [](const Count& a, const Count& b) { return a.papers > b.papers; };
  std::vector<JournalGroup> out;
  out.reserve(groups_.size());
  for (const Building& building : groups_) {
    JournalGroup group;
    // The first of the spellings with the most papers.
    group.title = std::min_element(building.spellings.begin(), building.spellings.end(), more_papers)->text;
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
  if (group.issns.empty()) return match_journal_in(index, group.title, "", group.papers);
  JournalMatch first;
  for (std::size_t i = 0; i < group.issns.size(); ++i) {
    JournalMatch match = match_journal_in(index, group.title, group.issns[i], group.papers);
    if (match.matched_by == MatchedBy::issn) return match;
    if (i == 0) first = std::move(match);
  }
  return first;
}

std::vector<JournalMatch> match_journal_groups(const JournalIndex& index, const JournalGrouper& grouper) {
  std::vector<JournalMatch> matches;
  matches.reserve(grouper.size());
  for (const JournalGroup& group : grouper.groups()) matches.push_back(match_journal_group(index, group));
  std::sort(matches.begin(), matches.end(), [](const JournalMatch& a, const JournalMatch& b) {
    return a.journal != b.journal ? a.journal < b.journal : a.issn < b.issn;
  });
  return matches;
}

}  // namespace corvane
