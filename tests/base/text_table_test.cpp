// The text table and arena behind every fast lookup.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/text_table.h"

namespace corvane {
namespace {

TEST(TextTable, GrowsKeepsFirstValueAndReplacesOnRequest) {
  TextTable<std::uint32_t> table;
  EXPECT_EQ(table.find("x"), nullptr);
  // Enough keys for the table's arrays to outgrow a huge page.
  for (std::uint32_t i = 0; i < 100000; ++i) EXPECT_TRUE(table.insert("key " + std::to_string(i), i));
  // A second insert of a key is refused and leaves the value alone; the loop below still finds 7
  // under "key 7".
  EXPECT_FALSE(table.insert("key 7", 99));
  // The empty text is a key like any other and counts towards the size.
  EXPECT_TRUE(table.insert("", 5));
  ASSERT_EQ(table.size(), 100001u);
  for (std::uint32_t i = 0; i < 100000; ++i) ASSERT_EQ(*table.find("key " + std::to_string(i)), i);
  EXPECT_EQ(*table.find(""), 5u);
  EXPECT_EQ(table.find("key 100000"), nullptr);
  EXPECT_EQ(table.find("key 1 "), nullptr);
  // Positions follow the order of first addition, and keep their keys.
  EXPECT_EQ(table.position("key 0"), 0u);
  // The refused insert of "key 7" used up no position, so the empty key directly follows the
  // 100000 numbered ones.
  EXPECT_EQ(table.position(""), 100000u);
  EXPECT_EQ(table[1234].key, "key 1234");

  TextTable<std::string> text;
  text.insert_or_assign("a", "1");
  text.insert_or_assign("a", "2");
  EXPECT_EQ(*text.find("a"), "2");
  TextTable<std::string> other;
  // Reserved room must not count in the comparison: equality looks at the contents.
  other.reserve(100);
  other.insert("a", "2");
  EXPECT_TRUE(text == other);
  other.insert("b", "3");
  EXPECT_FALSE(text == other);
}

TEST(TextTable, ACopyHoldsItsOwnKeysAtTheSamePositions) {
  auto original = std::make_unique<TextTable<int>>();
  for (int i = 0; i < 100; ++i) original->insert("title " + std::to_string(i), i);
  const TextTable<int> copy = *original;
  // The original is destroyed before the copy is read, so a copy whose keys still pointed into the
  // original's arena would be left with dangling views.
  original.reset();
  ASSERT_EQ(copy.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(copy[static_cast<std::uint32_t>(i)].key, "title " + std::to_string(i));
    EXPECT_EQ(*copy.find("title " + std::to_string(i)), i);
  }
}

TEST(TextTable, KeysAreComparedByteForByte) {
  TextTable<int> table;
  const std::vector<std::string> keys = {"a", "A", "a ", std::string("a\0b", 3), std::string("a\0c", 3),
                                         "\xC3\xA9", "e\xCC\x81"};
  // Each insert must report a new key. Case, a trailing space, bytes after a NUL and the two
  // encodings of é (one code point, or e with a combining accent) all keep keys apart.
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_TRUE(table.insert(keys[i], static_cast<int>(i)));
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(*table.find(keys[i]), static_cast<int>(i));
  // A prefix shared by two stored keys is not itself a key.
  EXPECT_EQ(table.find(std::string("a\0", 2)), nullptr);
}

TEST(TextTable, StoredKeysOfAnotherArenaAreTakenWithoutACopy) {
  // As a table filled in parts by several threads: each part keeps its own
  // texts, and the table takes the parts' arenas over.
  TextArena part;
  std::vector<std::string_view> views;
  for (int i = 0; i < 5000; ++i) views.push_back(part.add("paper " + std::to_string(i)));
  TextTable<std::int64_t> table;
  // The views point into the part's memory, so the table must own that memory for as long as it
  // holds the keys.
  table.arena().absorb(std::move(part));
  for (std::size_t i = 0; i < views.size(); ++i) {
    EXPECT_TRUE(table.try_emplace_stored(views[i], static_cast<std::int64_t>(i)).second);
  }
  EXPECT_FALSE(table.try_emplace_stored(views[3], 99).second);
  // Comparing addresses, not texts, shows that the key still lies where the part stored it.
  EXPECT_EQ(table[3].key.data(), views[3].data());
  EXPECT_EQ(*table.find("paper 4999"), 4999);
}

TEST(TextArena, StoredTextsNeverMove) {
  TextArena arena;
  std::vector<std::pair<std::string_view, std::string>> kept;
  for (int i = 0; i < 3000; ++i) {
    // Lengths run from 0 to 699 and start over, with changing letters: i = 701 gives a single "z".
    // A text that was moved or overwritten would thus differ from its saved copy.
    const std::string text(static_cast<std::size_t>(i % 700), static_cast<char>('a' + i % 26));
    kept.emplace_back(arena.add(text), text);
  }
  const std::string large(3 << 20, 'x');  // larger than any block
  const std::string_view stored = arena.add(large);
  // Compared only after the large text was added, so that later growth has had its chance to
  // disturb earlier views.
  for (const auto& [view, text] : kept) ASSERT_EQ(view, text);
  EXPECT_EQ(stored, large);
  EXPECT_TRUE(arena.add("").empty());
}

TEST(TextTable, PairKeysKeepTheirTwoTextsApart) {
  std::string a, b;
  // Plain joining would give "abc" for both pairs; the key must also record where the first text
  // ends.
  make_pair_key(a, "ab", "c");
  make_pair_key(b, "a", "bc");
  EXPECT_NE(a, b);
  EXPECT_EQ(split_pair_key(a), (std::pair<std::string_view, std::string_view>{"ab", "c"}));
  EXPECT_EQ(split_pair_key(b), (std::pair<std::string_view, std::string_view>{"a", "bc"}));
  // The buffer still holds the earlier key, which must be replaced, not extended.
  make_pair_key(a, "", "");
  EXPECT_EQ(split_pair_key(a), (std::pair<std::string_view, std::string_view>{"", ""}));
}

}  // namespace
}  // namespace corvane
