// A text column gives each distinct value one position, in the order the
// values first came, whether they come sorted, as an index reads them, or
// in any other order.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "store/paper_columns.h"

namespace corvane::store {
namespace {

TEST(TextColumn, EachValueHasOnePositionWhateverTheOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;  // the rows, rowid 1 upwards
    std::vector<std::uint32_t> positions;
  };
  const Case cases[] = {
      {"sorted, with repeats", {"", "", "a", "a", "ab", "b"}, {0, 0, 1, 1, 2, 3}},
      {"out of order at once", {"b", "a", "b", "a"}, {0, 1, 0, 1}},
      {"out of order later, then a value seen while sorted", {"a", "b", "c", "a", "d", "b", "c"}, {0, 1, 2, 0, 3, 1, 2}},
      {"a value before the empty text", {"x", ""}, {0, 1}},
      {"bytes compared unsigned", {"a", "\xc3\xa9", "z"}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    TextColumn column;
    for (std::size_t i = 0; i < c.texts.size(); ++i) column.add(static_cast<std::int64_t>(i + 1), c.texts[i]);
    column.finish();
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      const std::uint32_t* at = column.position_at(static_cast<std::int64_t>(i + 1));
      ASSERT_NE(at, nullptr) << c.name;
      EXPECT_EQ(*at, c.positions[i]) << c.name << ", row " << i + 1;
      EXPECT_EQ(column.value(*at), c.texts[i]) << c.name;
      EXPECT_EQ(column.find(c.texts[i]), std::optional<std::uint32_t>(c.positions[i])) << c.name;
    }
    for (const char* absent : {"aa", "zz", " "}) EXPECT_EQ(column.find(absent), std::nullopt) << c.name;
    EXPECT_EQ(column.position_at(0), nullptr) << c.name;
  }
}

}  // namespace
}  // namespace corvane::store
