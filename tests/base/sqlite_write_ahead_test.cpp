// Databases written through the files that start their writing out early:
// the same rows come back, and the engine's locks outlive every other
// opening of the same file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/sqlite.h"
#include "support/test_support.h"

namespace corvane {
namespace {

using testing::TempDir;

// Whether another process sees a read lock on the range the engine's
// readers lock: asked from a child, since a process never sees its own.
bool another_process_sees_readers(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000002;  // the engine's shared range
    probe.l_len = 510;
    const bool seen = fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type == F_RDLCK;
    ::_exit(seen ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::int64_t count_rows(sql::Database& db) {
  auto count = db.prepare("SELECT COUNT(*), SUM(LENGTH(body)) FROM t");
  std::int64_t rows = -1, bytes = -1;
  if (!count || count->step() != sql::Statement::Step::Row || !count->read_i64(0, rows) ||
      !count->read_i64(1, bytes)) {
    return -1;
  }
  return bytes == rows * 1000 ? rows : -2;
}

TEST(SqliteWriteAhead, ALargeLoggedTransactionAndItsCheckpointReadBackWhole) {
  TempDir dir;
  const std::string path = dir / "data.db";
  {
    auto db = sql::Database::open(path, sql::OpenMode::ReadWrite);
    ASSERT_TRUE(db.ok()) << db.error();
    ASSERT_TRUE(db->exec("PRAGMA journal_mode = WAL; CREATE TABLE t (body TEXT)"));
    sql::Transaction transaction;
    ASSERT_TRUE(transaction.begin(*db));
    auto insert = db->prepare("INSERT INTO t VALUES (?1)");
    ASSERT_TRUE(insert.ok());
    const std::string body(1000, 'x');
    for (int i = 0; i < 8000; ++i) {  // several runs of the log, then of the checkpoint
      insert->rewind();
      ASSERT_TRUE(insert->bind_text(1, body) && insert->run());
    }
    ASSERT_TRUE(transaction.commit());
    EXPECT_EQ(count_rows(*db), 8000);
  }
  auto again = sql::Database::open(path, sql::OpenMode::ReadOnly);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(count_rows(*again), 8000);
}

TEST(SqliteWriteAhead, ClosingOneOpeningKeepsTheLocksOfTheOthers) {
  TempDir dir;
  const std::string path = dir / "data.db";
  auto db = sql::Database::open(path, sql::OpenMode::ReadWrite);
  ASSERT_TRUE(db.ok()) << db.error();
  ASSERT_TRUE(db->exec("PRAGMA journal_mode = WAL; CREATE TABLE t (body TEXT); INSERT INTO t VALUES ('a')"));
  ASSERT_TRUE(another_process_sees_readers(path));  // a connection in this mode holds it while open

  for (const auto mode : {sql::OpenMode::ReadWrite, sql::OpenMode::ReadOnly}) {
    {
      auto other = sql::Database::open(path, mode);
      ASSERT_TRUE(other.ok()) << other.error();
      ASSERT_TRUE(other->exec("SELECT * FROM t"));
    }
    EXPECT_TRUE(another_process_sees_readers(path));
  }
}

}  // namespace
}  // namespace corvane
