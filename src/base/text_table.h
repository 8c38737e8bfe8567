// Many texts kept together, and a table keyed by them: the one way every
// fast lookup of the system holds its keys, but for the duplicate keys of an
// import, which need only be told apart and keep just a fingerprint each
// (families/import/duplicate_rule.h).
//
// A project of a hundred thousand papers, or a journal list of tens of
// thousands of titles, would cost a node and a string per key in the
// standard containers. Here the texts are copied into large blocks that
// never move (so a view of a stored text stays valid), and the table is one
// array of entries in the order their keys were first added, found through
// open addressing on a fast hash. Keys are never removed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/big_memory.h"

namespace corvane {

// A fast mixing hash over 8-byte words. The keys are the user's own data or
// the embedded lists, so no adversary chooses them.
inline std::uint64_t hash_text(std::string_view text) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (text.size() * 0xFF51AFD7ED558CCDull);
  const char* p = text.data();
  std::size_t n = text.size();
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    p += 8;
    n -= 8;
  }
  std::uint64_t w = 0;
  if (n > 0) std::memcpy(&w, p, n);
  h = (h ^ w) * 0x94D049BB133111EBull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return h;
}

// Texts copied into blocks that never move. Blocks start small and double
// up to a huge page, so that a few keys cost little and many cost few
// allocations and faults.
class TextArena {
 public:
  TextArena() = default;
  TextArena(TextArena&& other) noexcept { *this = std::move(other); }
  TextArena& operator=(TextArena&& other) noexcept {
    if (this != &other) {
      blocks_ = std::move(other.blocks_);
      next_ = std::exchange(other.next_, nullptr);
      room_ = std::exchange(other.room_, 0);
      block_size_ = other.block_size_;
      other.blocks_.clear();
    }
    return *this;
  }
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;

  std::string_view add(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > room_) grow(text.size());
    char* stored = next_;
    std::memcpy(stored, text.data(), text.size());
    next_ += text.size();
    room_ -= text.size();
    return {stored, text.size()};
  }

  // Makes room for at least `bytes` more without another allocation.
  void reserve(std::size_t bytes) {
    if (bytes > room_) grow(bytes);
  }

  // Takes over the blocks of `other`: views of its texts stay valid for as
  // long as this arena lives.
  void absorb(TextArena&& other) {
    for (auto& block : other.blocks_) blocks_.push_back(std::move(block));
    other.blocks_.clear();
    other.next_ = nullptr;
    other.room_ = 0;
  }

 private:
  static constexpr std::size_t kLargestBlock = big_memory::kHugePage;

  // A block's bytes, left uninitialised: every byte is written before it
  // is read.
  struct Block {
    explicit Block(std::size_t n) : size(n), bytes(BigAllocator<char>().allocate(n)) {}
    Block(Block&& other) noexcept : size(other.size), bytes(std::exchange(other.bytes, nullptr)) {}
    Block& operator=(Block&&) = delete;
    ~Block() {
      if (bytes != nullptr) BigAllocator<char>().deallocate(bytes, size);
    }
    std::size_t size;
    char* bytes;
  };

  void grow(std::size_t at_least) {
    const std::size_t size = std::max(at_least, block_size_);
    block_size_ = std::min(block_size_ * 2, kLargestBlock);
    blocks_.emplace_back(size);
    next_ = blocks_.back().bytes;
    room_ = size;
  }

  std::vector<Block> blocks_;
  char* next_ = nullptr;
  std::size_t room_ = 0;
  std::size_t block_size_ = 4096;
};

// A table from texts to values, compared byte for byte. Positions number
// the entries from 0 in the order their keys were first added, and stay
// valid as the table grows.
template <class V>
class TextTable {
 public:
  struct Entry {
    std::string_view key;  // in the table's arena
    V value;
  };

  TextTable() = default;
  TextTable(TextTable&&) noexcept = default;
  TextTable& operator=(TextTable&&) noexcept = default;
  // A copy keeps copies of the keys of its own, at the same positions.
  TextTable(const TextTable& other) {
    reserve(other.size());
    for (const Entry& e : other.entries_) try_emplace(e.key, e.value);
  }
  TextTable& operator=(const TextTable& other) {
    if (this != &other) *this = TextTable(other);
    return *this;
  }

  // Room for `count` keys (and about `bytes` of key text) without growing.
  void reserve(std::size_t count, std::size_t bytes = 0) {
    entries_.reserve(count);
    if (count * 2 > slots_.size()) rehash(capacity_for(count));
    if (bytes > 0) arena_.reserve(bytes);
  }

  // The position of `key`, added with `value` when it is new, and whether it
  // was added.
  std::pair<std::uint32_t, bool> try_emplace(std::string_view key, V value = V{}) {
    return emplace(key, hash_text(key), std::move(value), /*copy_key=*/true);
  }
  // The same for a key that already lives in this table's arena (see
  // arena()), which is then not copied again, and whose hash_text() a filler
  // may have worked out beforehand (on threads of its own, say).
  std::pair<std::uint32_t, bool> try_emplace_stored(std::string_view key, V value = V{}) {
    return emplace(key, hash_text(key), std::move(value), /*copy_key=*/false);
  }
  std::pair<std::uint32_t, bool> try_emplace_stored(std::string_view key, std::uint64_t hash, V value) {
    return emplace(key, hash, std::move(value), /*copy_key=*/false);
  }
  // False when the key was there already (its value is kept).
  bool insert(std::string_view key, V value) { return try_emplace(key, std::move(value)).second; }
  void insert_or_assign(std::string_view key, V value) {
    auto [position, added] = try_emplace(key);
    entries_[position].value = std::move(value);
    (void)added;
  }

  std::optional<std::uint32_t> position(std::string_view key) const {
    if (slots_.empty()) return std::nullopt;
    const std::uint64_t h = hash_text(key);
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.entry == 0) return std::nullopt;
      if (slot.hash == h && slot.key() == key) return slot.entry - 1;
    }
  }
  const V* find(std::string_view key) const {
    const auto at = position(key);
    return at ? &entries_[*at].value : nullptr;
  }
  V* find(std::string_view key) {
    const auto at = position(key);
    return at ? &entries_[*at].value : nullptr;
  }
  bool contains(std::string_view key) const { return position(key).has_value(); }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const Entry& operator[](std::uint32_t position) const { return entries_[position]; }
  Entry& operator[](std::uint32_t position) { return entries_[position]; }
  // Every entry, in the order the keys were first added.
  const BigVector<Entry>& entries() const { return entries_; }

  // Calls f(key, value) for every entry, in the order the keys were added.
  template <class F>
  void for_each(F&& f) const {
    for (const Entry& e : entries_) f(e.key, e.value);
  }

  // Where the keys are kept; a filler may add keys here (or absorb an arena
  // of its own) and then insert them with try_emplace_stored().
  TextArena& arena() { return arena_; }

  friend bool operator==(const TextTable& a, const TextTable& b) {
    if (a.size() != b.size()) return false;
    for (const Entry& e : a.entries_) {
      const V* other = b.find(e.key);
      if (other == nullptr || !(*other == e.value)) return false;
    }
    return true;
  }

 private:
  // The key's text is reached from the slot itself, so that a probe reads
  // the entry only once the key is found.
  struct Slot {
    std::uint64_t hash = 0;
    const char* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t entry = 0;  // position + 1; 0 for a free slot
    std::string_view key() const { return {data, size}; }
  };

  static std::size_t capacity_for(std::size_t count) {
    std::size_t capacity = 16;
    while (capacity < count * 2) capacity *= 2;
    return capacity;
  }

  std::pair<std::uint32_t, bool> emplace(std::string_view key, std::uint64_t h, V value, bool copy_key) {
    if ((entries_.size() + 1) * 2 > slots_.size()) rehash(capacity_for(entries_.size() + 1));
    std::size_t i = h & mask_;
    for (;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.entry == 0) break;
      if (slot.hash == h && slot.key() == key) return {slot.entry - 1, false};
    }
    const auto position = static_cast<std::uint32_t>(entries_.size());
    const std::string_view stored = copy_key ? arena_.add(key) : key;
    entries_.push_back(Entry{stored, std::move(value)});
    slots_[i] = Slot{h, stored.data(), static_cast<std::uint32_t>(stored.size()), position + 1};
    return {position, true};
  }

  void rehash(std::size_t capacity) {
    BigVector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    for (const Slot& slot : old) {
      if (slot.entry == 0) continue;
      std::size_t i = slot.hash & mask_;
      while (slots_[i].entry != 0) i = (i + 1) & mask_;
      slots_[i] = slot;
    }
  }

  BigVector<Entry> entries_;
  BigVector<Slot> slots_;
  std::size_t mask_ = 0;
  TextArena arena_;
};

// One key made of two texts, for a table keyed by pairs (a journal title
// and its ISSN): the first text's length, then both texts, so that no two
// pairs share a key.
inline void make_pair_key(std::string& out, std::string_view first, std::string_view second) {
  const auto length = static_cast<std::uint32_t>(first.size());
  out.assign(reinterpret_cast<const char*>(&length), sizeof length);
  out.append(first).append(second);
}

// The two texts of a key made by make_pair_key.
inline std::pair<std::string_view, std::string_view> split_pair_key(std::string_view key) {
  std::uint32_t length = 0;
  std::memcpy(&length, key.data(), sizeof length);
  return {key.substr(sizeof length, length), key.substr(sizeof length + length)};
}

}  // namespace corvane
