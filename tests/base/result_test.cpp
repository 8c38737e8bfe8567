// Failures carry a kind beside their detail; callers word them by kind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "base/files.h"
#include "base/result.h"
#include "base/sha256.h"
#include "base/sqlite.h"
#include "support/test_support.h"

namespace corvane {
namespace {

using testing::TempDir;

TEST(Failure, SayReplacesTheDetailOfAListedKindAndKeepsTheKind) {
  const std::initializer_list<std::pair<FailureKind, const char*>> sentences = {{FailureKind::NotFound, "missing"},
                                                                         {FailureKind::Unavailable, "unopened"}};
  struct Case {
    Failure failure;
    const char* otherwise;
    const char* detail;
  } cases[] = {
      {fail(FailureKind::NotFound, "no such file"), nullptr, "missing"},
      {fail(FailureKind::Unavailable, "EACCES"), "other", "unopened"},
      {fail(FailureKind::NoSpace, "The upgrade could not be saved."), nullptr, "The upgrade could not be saved."},
      {fail(FailureKind::NoSpace, "write: ENOSPC"), "other", "other"},
  };
  for (const auto& c : cases) {
    const Failure said = say(c.failure, sentences, c.otherwise);
    EXPECT_EQ(said.detail, c.detail);
    EXPECT_EQ(said.kind, c.failure.kind);
  }
}

TEST(Failure, FileFailuresAreKindedByTheSystemsReason) {
  TempDir dir;
  testing::write_file(dir / "file", "x");
  EXPECT_EQ(files::read_file(dir / "absent").kind(), FailureKind::NotFound);
  EXPECT_EQ(files::read_file(dir.path()).kind(), FailureKind::IoError);
  EXPECT_EQ(files::write_file(dir / "absent/file", "x").kind(), FailureKind::NotFound);
  // Only a regular file is ever written (a device is not).
  EXPECT_EQ(files::write_file("/dev/full", "x").kind(), FailureKind::Invalid);
  EXPECT_EQ(files::create_new_directory(dir / "file").kind(), FailureKind::Exists);
  EXPECT_EQ(files::rename_no_replace(dir / "absent", dir / "other").kind(), FailureKind::NotFound);
  EXPECT_EQ(files::write_file(std::string("a\0b", 3), "x").kind(), FailureKind::Invalid);

  // A digest tells a file that cannot be opened from one that cannot be read.
  EXPECT_EQ(Sha256::of_file(dir / "absent").kind(), FailureKind::Unavailable);
  EXPECT_EQ(Sha256::of_file(dir.path()).kind(), FailureKind::IoError);
}

TEST(Failure, AFullDiskIsNoSpaceForFilesAndTheEngine) {
  TempDir dir;
  testing::Mount disk = testing::Mount::small_disk(dir.path(), 64 * 1024);
  if (!disk.usable()) GTEST_SKIP() << disk.why();
  EXPECT_EQ(files::write_file(dir / "big", std::string(200 * 1024, 'x')).kind(), FailureKind::NoSpace);
  ::unlink((dir / "big").c_str());

  auto db = sql::Database::open(dir / "full.db", sql::OpenMode::ReadWrite);
  ASSERT_TRUE(db.ok());
  ASSERT_TRUE(db->exec("PRAGMA journal_mode = WAL; CREATE TABLE t(x)"));
  EXPECT_FALSE(db->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                        "INSERT INTO t SELECT randomblob(1000) FROM n"));
  EXPECT_EQ(db->last_error_kind(), FailureKind::NoSpace) << db->last_error();

  // With no byte left, even a read cannot make the readers' index beside the
  // database: that is the disk being full too (the engine calls it an I/O
  // error), and a connection that only reads is given the file as it is.
  db->close();
  for (const char* name : {"full.db", "full.db-wal", "full.db-shm"}) ::unlink((dir / name).c_str());
  {
    auto made = sql::Database::open(dir / "full.db", sql::OpenMode::ReadWrite);
    ASSERT_TRUE(made.ok());
    ASSERT_TRUE(made->exec("PRAGMA journal_mode = WAL; CREATE TABLE t(x); INSERT INTO t VALUES (1)"));
  }
  const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
  const std::string block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
  auto writer = sql::Database::open(dir / "full.db", sql::OpenMode::ReadWrite);
  ASSERT_TRUE(writer.ok());
  EXPECT_FALSE(writer->exec("SELECT COUNT(*) FROM t"));
  EXPECT_EQ(writer->last_error_kind(), FailureKind::NoSpace) << writer->last_error();
  writer->close();
  auto reader = sql::Database::open(dir / "full.db", sql::OpenMode::ReadOnly);
  ASSERT_TRUE(reader.ok()) << reader.error();
  EXPECT_EQ(testing::query_value(*reader, "SELECT COUNT(*) FROM t"), "1");
}

}  // namespace
}  // namespace corvane
