// Reads shared out among helper connections to one project database.
#include <gtest/gtest.h>

#include <atomic>

#include "store/helper_connections.h"
#include "support/test_support.h"

namespace corvane::store {
namespace {

using testing::TempDir;

TEST(HelperConnections, EachHelperReadsOnAReadOnlyConnectionOfItsOwn) {
  TempDir dir;
  auto own = testing::open_database(dir / "dataset.db");
  ASSERT_TRUE(own.exec("CREATE TABLE t (x); INSERT INTO t VALUES (42);"));
  // Jobs may run at the same time, so they count in atomics, which are read only after the call
  // has returned.
  std::atomic<int> own_connection{0};
  std::atomic<int> writable{0};
  const bool all = on_helper_connections(
      own, 4,
      [&](std::size_t i, sql::Database& db) {
        // Fails the job in both wrong cases: job 0 on another connection than the caller's, or a
        // later job on the caller's.
        if ((db.handle() == own.handle()) != (i == 0)) return false;
        if (i == 0) ++own_connection;
        if (i > 0 && db.exec("INSERT INTO t VALUES (1)")) ++writable;
        return testing::query_value(db, "SELECT x FROM t") == "42";
      });
  EXPECT_TRUE(all);
  EXPECT_EQ(own_connection, 1);
  EXPECT_EQ(writable, 0);
}

TEST(HelperConnections, AFailedJobFailsTheWholeAndLeavesTheOthersToFinish) {
  TempDir dir;
  auto own = testing::open_database(dir / "dataset.db");
  ASSERT_TRUE(own.exec("CREATE TABLE t (x);"));
  std::atomic<int> read{0};
  EXPECT_FALSE(on_helper_connections(own, 3, [&](std::size_t i, sql::Database& db) {
    // Job 0 gives up at once, yet the count must reach 2: the others are not cancelled, and the
    // call returns only when they are done.
    if (i == 0) return false;
    if (testing::query_value(db, "SELECT COUNT(*) FROM t") == "0") ++read;
    return true;
  }));
  EXPECT_EQ(read, 2);
}

}  // namespace
}  // namespace corvane::store
