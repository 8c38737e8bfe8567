#include "journals/journal_index.h"

#include <mutex>
#include <system_error>
#include <thread>

#include "app/text.h"
#include "app/title_level.h"
#include "journals/title_normalize.h"

namespace corvane {

namespace {

template <class List>
const typename List::value_type* at(const KeyTable<std::uint32_t>& map, const List& list,
                                    std::string_view key) {
  const std::uint32_t* position = map.find(key);
  return position ? &list[*position] : nullptr;
}

void add_issn(KeyTable<std::uint32_t>& map, std::string_view cell, std::uint32_t position) {
  const std::string key = normalize_issn_key(cell);
  if (!key.empty()) map.insert(key, position);
}

}  // namespace

const AbdcEntry* JournalIndex::abdc_for_issn(std::string_view key) const { return at(abdc_by_issn, *abdc, key); }
const AbdcEntry* JournalIndex::abdc_for_title(std::string_view key) const { return at(abdc_by_title, *abdc, key); }
const AbsEntry* JournalIndex::abs_for_issn(std::string_view key) const { return at(abs_by_issn, *abs, key); }
const AbsEntry* JournalIndex::abs_for_title(std::string_view key) const { return at(abs_by_title, *abs, key); }
const ScopusSource* JournalIndex::scopus_for_title(std::string_view key) const {
  return at(scopus_by_title, *scopus, key);
}
const std::string* JournalIndex::issn_for_title(std::string_view key) const {
  return issn_by_title.find(key);
}

namespace {

void key_scopus(JournalIndex& index, const JournalLists& lists) {
  index.scopus = lists.scopus_sources();
  const auto& scopus = *index.scopus;
  index.scopus_by_title.reserve(scopus.size());
  std::string key;
  for (std::uint32_t i = 0; i < scopus.size(); ++i) {
    const ScopusSource& source = scopus[i];
    if (source.ambiguous_title) continue;
    const std::string_view text = text::is_blank(source.title) ? std::string_view(source.normalized_title)
                                                               : std::string_view(source.title);
    normalize_title_into(key, text, index.level);
    index.scopus_by_title.insert(key, i);
  }
}

void key_others(JournalIndex& index, const JournalLists& lists) {
  const std::uint8_t level = index.level;
  std::string key;
  index.abdc = lists.abdc_entries();
  const auto& abdc = *index.abdc;
  index.abdc_by_issn.reserve(abdc.size() * 2);
  index.abdc_by_title.reserve(abdc.size());
  for (std::uint32_t i = 0; i < abdc.size(); ++i) {
    add_issn(index.abdc_by_issn, abdc[i].issn, i);
    add_issn(index.abdc_by_issn, abdc[i].issn2, i);
    normalize_title_into(key, abdc[i].t, level);
    index.abdc_by_title.insert(key, i);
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
  }

  index.ft50 = lists.ft50_titles();
  for (const auto& title : *index.ft50) index.ft50_titles.insert(normalize_title(title, level), true);

  index.title_issn = lists.title_issn_map();
  index.issn_by_title.reserve(index.title_issn->size());
  for (const auto& [name, issn] : *index.title_issn) {
    normalize_title_into(key, name, level);
    index.issn_by_title.insert_or_assign(key, issn);
  }
}

}  // namespace

std::shared_ptr<const JournalIndex> build_journal_index(const JournalLists& lists, std::uint8_t level) {
  auto index = std::make_shared<JournalIndex>();
  index->level = level;
  // The Scopus list is as large as the four others together several times
  // over: it is loaded and keyed on a second thread while this one does the
  // rest. The two halves touch different members of the index and different
  // lists, each list behind its own one-time guard.
  std::thread helper;
  try {
    helper = std::thread([&] { key_scopus(*index, lists); });
  } catch (const std::system_error&) {
    key_scopus(*index, lists);  // no thread to be had: one after the other
  }
  key_others(*index, lists);
  if (helper.joinable()) helper.join();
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
