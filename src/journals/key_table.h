// A hash table from text keys to values, built once and then only read.
//
// The journal index holds about 65,000 keys per level. Keeping them in one
// character arena with open addressing, instead of a node and a string per
// key, makes the build several times cheaper and a probe one or two cache
// misses. Keys are never removed.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// A fast mixing hash over 8-byte words; the keys come from the embedded
// lists, so no adversary chooses them.
inline std::uint64_t hash_key(std::string_view key) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (key.size() * 0xFF51AFD7ED558CCDull);
  const char* p = key.data();
  std::size_t n = key.size();
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    p += 8;
    n -= 8;
  }
  std::uint64_t w = 0;
  std::memcpy(&w, p, n);
  h = (h ^ w) * 0x94D049BB133111EBull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return h;
}

template <class V>
class KeyTable {
 public:
  KeyTable() = default;

  // Sizes the table for about `count` keys so that inserting them does not
  // grow it.
  void reserve(std::size_t count) {
    if (count * 4 > slots_.size() * 3) rehash(capacity_for(count));
    arena_.reserve(count * 24);
  }

  // Inserts the key with the value unless the key is already present.
  // Returns true when it inserted.
  bool insert(std::string_view key, V value) {
    Slot* slot = find_slot(key);
    if (slot->used) return false;
    fill(slot, key, std::move(value));
    return true;
  }

  // Inserts the key or replaces the value stored under it.
  void insert_or_assign(std::string_view key, V value) {
    Slot* slot = find_slot(key);
    if (slot->used) {
      slot->value = std::move(value);
      return;
    }
    fill(slot, key, std::move(value));
  }

  const V* find(std::string_view key) const {
    if (slots_.empty()) return nullptr;
    const std::uint64_t h = hash_key(key);
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (!slot.used) return nullptr;
      if (slot.hash == h && key_of(slot) == key) return &slot.value;
    }
  }
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Calls f(key, value) for every entry, in no particular order.
  template <class F>
  void for_each(F&& f) const {
    for (const Slot& slot : slots_) {
      if (slot.used) f(key_of(slot), slot.value);
    }
  }

  friend bool operator==(const KeyTable& a, const KeyTable& b) {
    if (a.size_ != b.size_) return false;
    bool same = true;
    a.for_each([&](std::string_view key, const V& value) {
      const V* other = b.find(key);
      if (!other || !(*other == value)) same = false;
    });
    return same;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool used = false;
    V value{};
  };

  static std::size_t capacity_for(std::size_t count) {
    std::size_t capacity = 16;
    while (capacity * 3 < count * 4) capacity *= 2;
    return capacity;
  }

  std::string_view key_of(const Slot& slot) const { return {arena_.data() + slot.offset, slot.length}; }

  Slot* find_slot(std::string_view key) {
    if ((size_ + 1) * 4 > slots_.size() * 3) rehash(capacity_for(size_ + 1) * 2);
    const std::uint64_t h = hash_key(key);
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (!slot.used || (slot.hash == h && key_of(slot) == key)) {
        slot.hash = h;  // harmless when the slot is in use: same hash
        return &slot;
      }
    }
  }

  void fill(Slot* slot, std::string_view key, V value) {
    slot->offset = static_cast<std::uint32_t>(arena_.size());
    slot->length = static_cast<std::uint32_t>(key.size());
    slot->used = true;
    slot->value = std::move(value);
    arena_.append(key);
    ++size_;
  }

  void rehash(std::size_t capacity) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    for (Slot& slot : old) {
      if (!slot.used) continue;
      std::size_t i = slot.hash & mask_;
      while (slots_[i].used) i = (i + 1) & mask_;
      slots_[i] = std::move(slot);
    }
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
  std::string arena_;
};

}  // namespace corvane
