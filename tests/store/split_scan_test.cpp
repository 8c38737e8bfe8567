// The split scan's own pieces; the pages it answers are tested with the
// commands that use it.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "base/json.h"
#include "store/split_scan.h"

namespace corvane::store {
namespace {

// The engine's own NOCASE comparison decides the expected sign.
TEST(NocaseCompare, OrdersAsTheEngineCollation) {
  // "[", "_" and "`" lie between "Z" and "a" in ASCII, so they show whether letters are folded to
  // upper or lower case. The accented pair checks that only ASCII is folded. Strings with a NUL
  // need an explicit length, or the literal would end there.
  const std::string texts[] = {"",
                               "a",
                               "A",
                               "b",
                               "_",
                               "[",
                               "`",
                               "ab",
                               "aB",
                               "abc",
                               "Z",
                               "z",
                               "\x7f",
                               "É",
                               "é",
                               "e",
                               "E",
                               std::string("a\0b", 3),
                               std::string("a\0c", 3),
                               std::string("a\0", 2)};
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  // Yields 1, 0 or -1: for "a" and "B" it is 0 - 1 = -1.
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "SELECT (?1 > ?2 COLLATE NOCASE) - (?1 < ?2 COLLATE NOCASE)", -1, &st, nullptr),
      SQLITE_OK);
  for (const auto& a : texts) {
    // Pairs are tried in both orders and with themselves, so symmetry and equality are covered
    // too.
    for (const auto& b : texts) {
      // A statement that has returned a row must be reset before it accepts new bindings.
      sqlite3_reset(st);
      sqlite3_bind_text(st, 1, a.data(), static_cast<int>(a.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
      ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
      const int expected = sqlite3_column_int(st, 0);
      const int got = corvane::store::nocase_compare(a, b);
      // Only the sign counts; the size of the result is left open.
      EXPECT_EQ((got > 0) - (got < 0), expected) << Json(a).dump() << " vs " << Json(b).dump();
    }
  }
  // Finalized first, because sqlite3_close refuses a connection with open statements.
  sqlite3_finalize(st);
  sqlite3_close(db);
}

}  // namespace
}  // namespace corvane::store
