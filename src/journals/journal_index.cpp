#include "journals/journal_index.h"

#include <mutex>
#include <string>
#include <system_error>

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
// Management Information Systems" as the looked-up side already does. The
// part is only a key where it names one journal: a whole title of the list
// keeps its key, and a part that two different titles share leads nowhere.
// Records with the same whole title count as one, the first of them owning
// it as it owns the whole title.
class SubtitleKeys {
 public:
  explicit SubtitleKeys(std::uint8_t level) : on_(level >= 2), level_(level) {}

  // `text` is the list title whose whole key is `key`.
  void note(std::string_view text, std::string_view key) {
    if (!on_) return;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return;
    normalize_title_into(part_, text.substr(0, colon), level_);
    if (part_.empty() || part_ == key) return;
    if (const Whole* seen = parts_.find(part_)) {
      if (!seen->shared() && whole(*seen) != key) parts_.insert_or_assign(part_, Whole{0, kShared});
      return;
    }
    parts_.insert(part_, Whole{static_cast<std::uint32_t>(wholes_.size()), static_cast<std::uint32_t>(key.size())});
    wholes_.append(key);
  }

  // A whole title that no lookup holds (an ambiguous Scopus title) still
  // keeps any part equal to it from leading elsewhere.
  void block(std::string_view key) {
    if (on_) parts_.insert_or_assign(key, Whole{0, kShared});
  }

  // Adds each part that names one journal to `table`, leading where its
  // whole title leads, and notes in `wholes` the whole key of each part added.
  template <class V>
  void add_to(TextTable<V>& table, TextTable<std::string>& wholes) const {
    parts_.for_each([&](std::string_view part, const Whole& w) {
      if (w.shared() || table.contains(part)) return;
      const V* value = table.find(whole(w));
      if (value == nullptr) return;
      V copy = *value;  // the insertion may move the table's values
      table.insert(part, std::move(copy));
      wholes.insert(part, std::string(whole(w)));
    });
  }

 private:
  static constexpr std::uint32_t kShared = 0xFFFFFFFFu;
  struct Whole {  // a whole key in wholes_, or kShared as its length
    std::uint32_t offset = 0, length = 0;
    bool shared() const { return length == kShared; }
  };
  std::string_view whole(const Whole& w) const { return std::string_view(wholes_).substr(w.offset, w.length); }

  bool on_;
  std::uint8_t level_;
  std::string part_;
  TextTable<Whole> parts_;  // part key → the one whole key it is cut from
  std::string wholes_;     // the whole keys, end to end
};

}  // namespace

namespace {

// Whether a record whose ISSN cells are `record_issns` is not the paper's
// journal by the paper's ISSN key. A record with no ISSN says nothing.
bool other_journal(std::string_view paper_issn, std::initializer_list<std::string_view> record_issns) {
  if (paper_issn.empty()) return false;
  bool known = false;
  for (const std::string_view cell : record_issns) {
    const std::string key = normalize_issn_key(cell);
    if (key.empty()) continue;
    if (key == paper_issn) return false;
    known = true;
  }
  return known;
}

// Whether `key`, cut from a whole title of `shorts`, is not the paper's
// journal by the map's ISSN for that whole title. For the lists whose
// records carry no ISSN: the map's entry stands in for it.
bool whole_title_elsewhere(const TextTable<std::string>& shorts, const TextTable<std::string>& issn_by_title,
                           std::string_view key, std::string_view paper_issn) {
  if (paper_issn.empty()) return false;
  const std::string* whole = shorts.find(key);
  if (whole == nullptr) return false;
  const std::string* issn = issn_by_title.find(*whole);
  return issn != nullptr && other_journal(paper_issn, {*issn});
}

}  // namespace

const AbdcEntry* JournalIndex::abdc_for_issn(std::string_view key) const { return at(abdc_by_issn, *abdc, key); }
const AbdcEntry* JournalIndex::abdc_for_title(std::string_view key, std::string_view paper_issn) const {
  const AbdcEntry* entry = at(abdc_by_title, *abdc, key);
  if (entry != nullptr && !paper_issn.empty() && short_titles.abdc.contains(key) &&
      other_journal(paper_issn, {entry->issn, entry->issn2})) {
    return nullptr;
  }
  return entry;
}
const AbsEntry* JournalIndex::abs_for_issn(std::string_view key) const { return at(abs_by_issn, *abs, key); }
const AbsEntry* JournalIndex::abs_for_title(std::string_view key, std::string_view paper_issn) const {
  const AbsEntry* entry = at(abs_by_title, *abs, key);
  if (entry != nullptr && !paper_issn.empty() && short_titles.abs.contains(key) &&
      other_journal(paper_issn, {entry->issn, entry->eissn})) {
    return nullptr;
  }
  return entry;
}
const ScopusSource* JournalIndex::scopus_for_title(std::string_view key, std::string_view paper_issn) const {
  const ScopusSource* source = at(scopus_by_title, *scopus, key);
  if (source != nullptr && whole_title_elsewhere(short_titles.scopus, issn_by_title, key, paper_issn)) {
    return nullptr;
  }
  return source;
}
const std::string* JournalIndex::issn_for_title(std::string_view key, std::string_view paper_issn) const {
  const std::string* issn = issn_by_title.find(key);
  if (issn != nullptr && !paper_issn.empty() && short_titles.map.contains(key) &&
      other_journal(paper_issn, {*issn})) {
    return nullptr;
  }
  return issn;
}
bool JournalIndex::in_ft50(std::string_view key, std::string_view paper_issn) const {
  return ft50_titles.contains(key) && !whole_title_elsewhere(short_titles.ft50, issn_by_title, key, paper_issn);
}

namespace {

void key_scopus(JournalIndex& index, const JournalLists& lists) {
  index.scopus = lists.scopus_sources();
  const auto& scopus = *index.scopus;
  index.scopus_by_title.reserve(scopus.size());
  SubtitleKeys parts(index.level);
  std::string key;
  for (std::uint32_t i = 0; i < scopus.size(); ++i) {
    const ScopusSource& source = scopus[i];
    const std::string_view text = text::is_blank(source.title) ? std::string_view(source.normalized_title)
                                                               : std::string_view(source.title);
    if (source.ambiguous_title) {
      if (index.level >= 2) {
        normalize_title_into(key, text, index.level);
        parts.block(key);
        parts.note(text, key);
      }
      continue;
    }
    normalize_title_into(key, text, index.level);
    index.scopus_by_title.insert(key, i);
    parts.note(text, key);
  }
  parts.add_to(index.scopus_by_title, index.short_titles.scopus);
}

void key_others(JournalIndex& index, const JournalLists& lists) {
  const std::uint8_t level = index.level;
  std::string key;
  index.abdc = lists.abdc_entries();
  const auto& abdc = *index.abdc;
  index.abdc_by_issn.reserve(abdc.size() * 2);
  index.abdc_by_title.reserve(abdc.size());
  SubtitleKeys abdc_parts(level);
  for (std::uint32_t i = 0; i < abdc.size(); ++i) {
    add_issn(index.abdc_by_issn, abdc[i].issn, i);
    add_issn(index.abdc_by_issn, abdc[i].issn2, i);
    normalize_title_into(key, abdc[i].t, level);
    index.abdc_by_title.insert(key, i);
    abdc_parts.note(abdc[i].t, key);
  }
  abdc_parts.add_to(index.abdc_by_title, index.short_titles.abdc);

  index.abs = lists.abs_entries();
  const auto& abs = *index.abs;
  index.abs_by_issn.reserve(abs.size() * 2);
  index.abs_by_title.reserve(abs.size());
  SubtitleKeys abs_parts(level);
  for (std::uint32_t i = 0; i < abs.size(); ++i) {
    add_issn(index.abs_by_issn, abs[i].issn, i);
    add_issn(index.abs_by_issn, abs[i].eissn, i);
    normalize_title_into(key, abs[i].t, level);
    index.abs_by_title.insert(key, i);
    abs_parts.note(abs[i].t, key);
  }
  abs_parts.add_to(index.abs_by_title, index.short_titles.abs);

  index.ft50 = lists.ft50_titles();
  SubtitleKeys ft50_parts(level);
  for (const auto& title : *index.ft50) {
    normalize_title_into(key, title, level);
    index.ft50_titles.insert(key, true);
    ft50_parts.note(title, key);
  }
  ft50_parts.add_to(index.ft50_titles, index.short_titles.ft50);

  index.title_issn = lists.title_issn_map();
  index.issn_by_title.reserve(index.title_issn->size());
  SubtitleKeys map_parts(level);
  for (const auto& [name, issn] : *index.title_issn) {
    normalize_title_into(key, name, level);
    index.issn_by_title.insert_or_assign(key, issn);
    map_parts.note(name, key);
  }
  map_parts.add_to(index.issn_by_title, index.short_titles.map);
}

}  // namespace

std::shared_ptr<const JournalIndex> build_journal_index(const JournalLists& lists, std::uint8_t level) {
  auto index = std::make_shared<JournalIndex>();
  index->level = level;
  // The Scopus list is as large as the four others together several times
  // over: it is loaded and keyed on a second thread while this one does the
  // rest. The two halves touch different members of the index and different
  // lists, each list behind its own one-time guard.
  threads::run_each(2, [&](std::size_t half) {
    if (half == 0) key_others(*index, lists);
    else key_scopus(*index, lists);
  });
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
