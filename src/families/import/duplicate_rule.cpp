#include "families/import/duplicate_rule.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/sha256.h"
#include "base/text.h"
#include "journals/title_level.h"
#include "journals/title_normalize.h"

namespace corvane::import {

std::string normalize_doi(std::string_view doi) {
  std::string lowered = text::to_ascii_lower(text::trim(doi));
  static constexpr std::array<std::string_view, 5> kPrefixes = {
      "https://doi.org/", "http://doi.org/", "https://dx.doi.org/", "http://dx.doi.org/", "doi:"};
  for (std::string_view prefix : kPrefixes) {
    if (text::starts_with(lowered, prefix)) {
      return std::string(text::trim(std::string_view(lowered).substr(prefix.size())));
    }
  }
  return lowered;
}

namespace {

constexpr std::size_t kFirstSlots = 16;

bool is_free(const auto& slot) { return slot.first == 0 && slot.second == 0; }

// Linear probing from a start taken modulo the part's size, so that a part
// can grow by a quarter rather than double.
template <class Slots, class Fingerprint>
std::size_t probe(Slots& slots, const Fingerprint& f) {
  const std::size_t n = slots.size();
  std::size_t i = static_cast<std::size_t>(f.second % n);
  while (!is_free(slots[i]) && !(slots[i] == f)) {
    if (++i == n) i = 0;
  }
  return i;
}

}  // namespace

DuplicateKeySet::Fingerprint DuplicateKeySet::fingerprint_of(std::string_view key) {
  const auto digest = Sha256::digest_of(key);
  Fingerprint f;
  std::memcpy(&f.first, digest.data(), sizeof f.first);
  std::memcpy(&f.second, digest.data() + sizeof f.first, sizeof f.second);
  // All zeros marks a free slot: that one fingerprint shares its neighbour's.
  if (is_free(f)) f.second = 1;
  return f;
}

bool DuplicateKeySet::insert(std::string_view key) {
  const Fingerprint f = fingerprint_of(key);
  Part& part = part_of(f);
  // At most three slots in four are used, so that a probe for a new key
  // stays short.
  if ((part.used + 1) * 4 > part.slots.size() * 3) {
    std::vector<Fingerprint> grown(std::max(kFirstSlots, part.slots.size() + part.slots.size() / 4));
    for (const Fingerprint& old : part.slots) {
      if (!is_free(old)) grown[probe(grown, old)] = old;
    }
    part.slots = std::move(grown);
  }
  Fingerprint& slot = part.slots[probe(part.slots, f)];
  if (!is_free(slot)) return false;
  slot = f;
  ++part.used;
  ++size_;
  return true;
}

bool DuplicateKeySet::contains(std::string_view key) const {
  const Fingerprint f = fingerprint_of(key);
  const Part& part = part_of(f);
  return !part.slots.empty() && !is_free(part.slots[probe(part.slots, f)]);
}

std::optional<std::string_view> check_duplicate(DuplicateKeySet& keys, std::string_view title,
                                                std::string_view doi, std::optional<std::int32_t> year) {
  std::string key;
  std::string_view reason;
  std::string normalized_doi = normalize_doi(doi);
  if (!normalized_doi.empty()) {
    key.reserve(4 + normalized_doi.size());
    key.append("doi:").append(normalized_doi);
    reason = kSameDoi;
  } else {
    key.append("title:")
        .append(normalize_title(title, title_matching_level()))
        .append(":")
        .append(std::to_string(year.value_or(0)));
    reason = kSameTitleAndYear;
  }
  if (keys.insert(key)) return std::nullopt;
  return reason;
}

}  // namespace corvane::import
