#include "journals/journal_index.h"

#include <algorithm>
#include <mutex>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "base/issn.h"
#include "base/text.h"
#include "base/threads.h"
#include "journals/title_level.h"
#include "journals/title_normalize.h"

namespace corvane {

namespace {

template <class List>
const typename List::value_type* at(const TextTable<std::uint32_t>& map, const List& list,
                                    std::string_view key) {
  const std::uint32_t* position = map.find(key);
  return position ? &list[*position] : nullptr;
}

void add_issn(TextTable<std::uint32_t>& map, std::string_view cell, std::uint32_t position) {
  const std::string key = normalize_issn_key(cell);
  if (!key.empty()) map.insert(key, position);
}

// At the extended level a list title with a colon subtitle is also found by
// its part before the colon, so that "MIS Quarterly" meets "MIS Quarterly:
// Management Information Systems" as the looked-up side already does. Each
// list notes its titles' parts while it is keyed; the parts become keys only
// once every list is keyed, since whether a part names one journal is told
// by all of them together (see add_title_parts).
class TitleParts {
 public:
  explicit TitleParts(std::uint8_t level) : on_(level >= 2), level_(level) {}

  // `text` is the list title whose whole key is `key`.
  void note(std::string_view text, std::string_view key) {
    if (!on_) return;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return;
    normalize_title_into(part_, text.substr(0, colon), level_);
    if (part_.empty() || part_ == key) return;
    pairs_.push_back(Pair{store(part_), store(key)});
  }

  // Each noted part with the whole key it was cut from, in list order.
  template <class F>
  void for_each(F&& f) const {
    for (const Pair& p : pairs_) f(text(p.part), text(p.whole));
  }

 private:
  struct Span {
    std::uint32_t offset = 0, length = 0;
  };
  struct Pair {
    Span part, whole;
  };
  Span store(std::string_view key) {
    const Span span{static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(key.size())};
    texts_.append(key);
    return span;
  }
  std::string_view text(Span span) const { return std::string_view(texts_).substr(span.offset, span.length); }

  bool on_;
  std::uint8_t level_;
  std::string part_;
  std::vector<Pair> pairs_;
  std::string texts_;  // the keys, end to end
};

// Adds the ISSN key of `cell` to the ISSNs known for `title_key`, once.
void know_issn(JournalIndex& index, std::string_view title_key, std::string_view cell) {
  const std::string key = normalize_issn_key(cell);
  if (!issn::is_issn_key(key)) return;
  index.listed_issns.insert(key, true);
  TextTable<std::string>& known = index.issns_by_title;
  std::string& keys = known[known.try_emplace(title_key).first].value;
  for (std::size_t at = 0; at < keys.size(); at += 8) {
    if (std::string_view(keys).substr(at, 8) == key) return;
  }
  keys += key;
}

// Whether two texts of 8-character ISSN keys share one.
bool share_issn(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size(); i += 8) {
    for (std::size_t j = 0; j < b.size(); j += 8) {
      if (a.substr(i, 8) == b.substr(j, 8)) return true;
    }
  }
  return false;
}

// Whether a journal whose known ISSN keys are `known` is not the paper's by
// the paper's own ISSN keys: none of them is the journal's, or, where the
// lists know none of the journal's, one of them is another journal's
// (`listed`). A paper without an ISSN says nothing.
bool other_journal(std::span<const std::string> paper, std::string_view known, const KeySet& listed) {
  if (known.empty()) {
    return std::any_of(paper.begin(), paper.end(), [&](const std::string& own) { return listed.contains(own); });
  }
  return !paper.empty() &&
         std::none_of(paper.begin(), paper.end(), [&](const std::string& own) { return share_issn(own, known); });
}

}  // namespace

bool JournalIndex::turned_away(const TextTable<std::string>& shorts, std::string_view key,
                               const PaperSide& paper) const {
  if (level < 2) return false;
  auto known = [&](std::string_view title_key) {
    const std::string* issns = issns_by_title.find(title_key);
    return issns ? std::string_view(*issns) : std::string_view();
  };
  if (const std::string* whole = shorts.find(key)) {
    return paper.cut || other_journal(paper.issns, known(*whole), listed_issns);
  }
  // The paper's own part (a book's or a proceedings' title as often as a
  // journal's with a subtitle) is weighed the same way.
  return paper.cut && other_journal(paper.issns, known(key), listed_issns);
}

const AbdcEntry* JournalIndex::abdc_for_issn(std::string_view key) const { return at(abdc_by_issn, *abdc, key); }
const AbdcEntry* JournalIndex::abdc_for_title(std::string_view key, const PaperSide& paper) const {
  const AbdcEntry* entry = at(abdc_by_title, *abdc, key);
  return entry != nullptr && turned_away(short_titles.abdc, key, paper) ? nullptr : entry;
}
const AbsEntry* JournalIndex::abs_for_issn(std::string_view key) const { return at(abs_by_issn, *abs, key); }
const AbsEntry* JournalIndex::abs_for_title(std::string_view key, const PaperSide& paper) const {
  const AbsEntry* entry = at(abs_by_title, *abs, key);
  return entry != nullptr && turned_away(short_titles.abs, key, paper) ? nullptr : entry;
}
const ScopusSource* JournalIndex::scopus_for_title(std::string_view key, const PaperSide& paper) const {
  const ScopusSource* source = at(scopus_by_title, *scopus, key);
  return source != nullptr && turned_away(short_titles.scopus, key, paper) ? nullptr : source;
}
const std::string* JournalIndex::issn_for_title(std::string_view key, const PaperSide& paper) const {
  const std::string* issn = issn_by_title.find(key);
  return issn != nullptr && turned_away(short_titles.map, key, paper) ? nullptr : issn;
}
bool JournalIndex::in_ft50(std::string_view key, const PaperSide& paper) const {
  return ft50_titles.contains(key) && !turned_away(short_titles.ft50, key, paper);
}

namespace {

// The parts of each list's titles noted while keying, and the whole keys
// that no lookup holds (ambiguous Scopus titles).
struct NotedParts {
  explicit NotedParts(std::uint8_t level) : abdc(level), abs(level), scopus(level), ft50(level), map(level) {}
  TitleParts abdc, abs, scopus, ft50, map;
  KeySet unlisted_wholes;
};

void key_scopus(JournalIndex& index, const JournalLists& lists, NotedParts& parts) {
  index.scopus = lists.scopus_sources();
  const auto& scopus = *index.scopus;
  index.scopus_by_title.reserve(scopus.size());
  std::string key;
  for (std::uint32_t i = 0; i < scopus.size(); ++i) {
    const ScopusSource& source = scopus[i];
    const std::string_view text = text::is_blank(source.title) ? std::string_view(source.normalized_title)
                                                               : std::string_view(source.title);
    normalize_title_into(key, text, index.level);
    if (source.ambiguous_title) {
      // Two journals share the title: it leads nowhere, yet it still names
      // journals that a part of another title must not be taken for.
      if (index.level >= 2) {
        parts.unlisted_wholes.insert(key, true);
        parts.scopus.note(text, key);
      }
      continue;
    }
    index.scopus_by_title.insert(key, i);
    parts.scopus.note(text, key);
  }
}

void key_others(JournalIndex& index, const JournalLists& lists, NotedParts& parts) {
  const std::uint8_t level = index.level;
  const bool extended = level >= 2;
  std::string key;
  index.abdc = lists.abdc_entries();
  const auto& abdc = *index.abdc;
  if (const auto editions = abdc_editions(abdc); !editions.empty()) index.abdc_edition = editions.front();
  index.abdc_by_issn.reserve(abdc.size() * 2);
  index.abdc_by_title.reserve(abdc.size());
  for (std::uint32_t i = 0; i < abdc.size(); ++i) {
    add_issn(index.abdc_by_issn, abdc[i].issn, i);
    add_issn(index.abdc_by_issn, abdc[i].issn2, i);
    normalize_title_into(key, abdc[i].t, level);
    index.abdc_by_title.insert(key, i);
    parts.abdc.note(abdc[i].t, key);
    if (extended) {
      know_issn(index, key, abdc[i].issn);
      know_issn(index, key, abdc[i].issn2);
    }
  }

  index.abs = lists.abs_entries();
  const auto& abs = *index.abs;
  index.abs_by_issn.reserve(abs.size() * 2);
  index.abs_by_title.reserve(abs.size());
  for (std::uint32_t i = 0; i < abs.size(); ++i) {
    add_issn(index.abs_by_issn, abs[i].issn, i);
    add_issn(index.abs_by_issn, abs[i].eissn, i);
    normalize_title_into(key, abs[i].t, level);
    index.abs_by_title.insert(key, i);
    parts.abs.note(abs[i].t, key);
    if (extended) {
      know_issn(index, key, abs[i].issn);
      know_issn(index, key, abs[i].eissn);
    }
  }

  index.ft50 = lists.ft50_titles();
  for (const auto& title : *index.ft50) {
    normalize_title_into(key, title, level);
    index.ft50_titles.insert(key, true);
    parts.ft50.note(title, key);
  }

  index.title_issn = lists.title_issn_map();
  index.issn_by_title.reserve(index.title_issn->size());
  for (const auto& [name, issn] : *index.title_issn) {
    normalize_title_into(key, name, level);
    index.issn_by_title.insert_or_assign(key, issn);
    parts.map.note(name, key);
    if (extended) know_issn(index, key, issn);
  }
}

// Makes keys of the parts that name one journal. A part is left out when
//  - it is the whole title of another journal: of one that a list or the
//    map knows under other ISSNs than the journal it was cut from ("Evolution",
//    0014-3820, is not "Evolution: Education and Outreach", 1936-6426), or of
//    two journals at once (an ambiguous Scopus title);
//  - it is cut from whole titles, in one list or several, of journals that
//    are not one by their ISSNs ("Innovation: Organization & Management",
//    "Innovation: The European Journal of Social Sciences Research"): two
//    different whole titles are one journal only when their ISSNs meet.
// A whole title without a known ISSN (an FT50 title) tells nothing against
// a part. Within a list a key already held (a whole title, or the part of
// an earlier record) keeps its record.
void add_title_parts(JournalIndex& index, const NotedParts& noted) {
  const TitleParts* lists[] = {&noted.abdc, &noted.abs, &noted.scopus, &noted.ft50, &noted.map};
  auto known = [&](std::string_view title_key) {
    const std::string* issns = index.issns_by_title.find(title_key);
    return issns ? std::string_view(*issns) : std::string_view();
  };
  auto same_journal = [&](std::string_view a, std::string_view b) { return a == b || share_issn(known(a), known(b)); };
  auto names_another = [&](std::string_view part, std::string_view whole) {
    if (noted.unlisted_wholes.contains(part)) return true;
    const std::string_view part_issns = known(part), whole_issns = known(whole);
    return !part_issns.empty() && !whole_issns.empty() && !share_issn(part_issns, whole_issns);
  };

  // Each part with the first whole key it was cut from, or none when it
  // names more than one journal. Decided before any part becomes a key, so
  // that only whole titles count as whole titles.
  struct Part {
    std::string whole;
    bool usable = true;
  };
  TextTable<Part> parts;
  for (const TitleParts* list : lists) {
    list->for_each([&](std::string_view part, std::string_view whole) {
      const auto [at, added] = parts.try_emplace(part);
      Part& p = parts[at].value;
      if (added) {
        p.whole.assign(whole);
        p.usable = !names_another(part, whole);
      } else if (p.usable && !same_journal(p.whole, whole)) {
        p.usable = false;
      }
    });
  }

  auto add = [&](const TitleParts& list, auto& table, TextTable<std::string>& shorts) {
    list.for_each([&](std::string_view part, std::string_view whole) {
      const Part* p = parts.find(part);
      if (p == nullptr || !p->usable || table.contains(part)) return;
      const auto* value = table.find(whole);
      if (value == nullptr) return;
      auto copy = *value;  // the insertion may move the table's values
      table.insert(part, std::move(copy));
      shorts.insert(part, std::string(whole));
    });
  };
  add(noted.abdc, index.abdc_by_title, index.short_titles.abdc);
  add(noted.abs, index.abs_by_title, index.short_titles.abs);
  add(noted.scopus, index.scopus_by_title, index.short_titles.scopus);
  add(noted.ft50, index.ft50_titles, index.short_titles.ft50);
  add(noted.map, index.issn_by_title, index.short_titles.map);
}

}  // namespace

std::shared_ptr<const JournalIndex> build_journal_index(const JournalLists& lists, std::uint8_t level) {
  auto index = std::make_shared<JournalIndex>();
  index->level = level;
  // The Scopus list is as large as the four others together several times
  // over: it is loaded and keyed on a second thread while this one does the
  // rest. The two halves touch different members of the index and different
  // lists, each list behind its own one-time guard.
  NotedParts parts(level);
  threads::run_each(2, [&](std::size_t half) {
    if (half == 0) key_others(*index, lists, parts);
    else key_scopus(*index, lists, parts);
  });
  if (level >= 2) add_title_parts(*index, parts);
  return index;
}

std::shared_ptr<const JournalIndex> JournalIndexCache::get(std::uint8_t level) {
  // A lock that cannot be taken is passed by: the caller gets an index of
  // its own, uncached, rather than a failure.
  try {
    std::shared_lock lock(mutex_);
    if (const auto it = entries_.find(level); it != entries_.end()) return it->second;
  } catch (const std::system_error&) {
    return build_journal_index(lists_, level);
  }
  auto index = build_journal_index(lists_, level);
  try {
    std::unique_lock lock(mutex_);
    entries_.insert_or_assign(level, index);
  } catch (const std::system_error&) {
  }
  return index;
}

JournalIndexCache& journal_index_cache() {
  static JournalIndexCache cache(embedded_journal_lists());
  return cache;
}

std::shared_ptr<const JournalIndex> get_journal_index() {
  return journal_index_cache().get(title_matching_level());
}

}  // namespace corvane
