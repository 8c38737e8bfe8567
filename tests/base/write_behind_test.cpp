// The file layer that makes a connection's writes on a helper thread.
#include "base/write_behind.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/sqlite.h"
#include "support/test_support.h"

namespace corvane {
namespace {

using testing::TempDir;

// A file system below the layer whose writes fail, with the code set here,
// while it is not zero. The engine's files come with a few tables of
// methods (a database's takes locks, its log's does not): each has a copy
// whose writes can fail.
std::atomic<int> failing_with{0};
struct Failing {
  const sqlite3_io_methods* plain = nullptr;
  sqlite3_io_methods failing{};
};
Failing tables[4];

const sqlite3_io_methods& plain_methods(sqlite3_file* file) {
  for (const Failing& t : tables) {
    if (&t.failing == file->pMethods) return *t.plain;
  }
  return *file->pMethods;
}

int failing_write(sqlite3_file* file, const void* data, int size, sqlite3_int64 offset) {
  if (const int code = failing_with.load()) return code;
  return plain_methods(file).xWrite(file, data, size, offset);
}

int failing_open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* out) {
  auto* plain = static_cast<sqlite3_vfs*>(vfs->pAppData);
  const int rc = plain->xOpen(plain, name, file, flags, out);
  if (file->pMethods == nullptr) return rc;
  for (Failing& t : tables) {
    if (t.plain == nullptr) {
      t.plain = file->pMethods;
      t.failing = *t.plain;
      t.failing.xWrite = failing_write;
    }
    if (t.plain == file->pMethods) {
      file->pMethods = &t.failing;
      return rc;
    }
  }
  ADD_FAILURE() << "more tables of methods than the test holds";
  return rc;
}

// The layer over that file system, registered once.
const char* behind_failing_vfs() {
  static const char* const name = [] {
    static sqlite3_vfs failing = *sqlite3_vfs_find(nullptr);
    failing.pAppData = sqlite3_vfs_find(nullptr);
    failing.zName = "test-failing-writes";
    failing.xOpen = failing_open;
    EXPECT_EQ(sqlite3_vfs_register(&failing, 0), SQLITE_OK);
    EXPECT_TRUE(sql::register_write_behind(&failing, "test-behind-failing"));
    return "test-behind-failing";
  }();
  return name;
}

// The log of the database at `path`, opened through a file system as the
// engine opens it: its database first, as the device it is on says that
// it is power-safe or not.
class RawFile {
 public:
  RawFile(const char* vfs_name, const std::string& path, bool power_safe = true) : vfs_(sqlite3_vfs_find(vfs_name)) {
    // The engine's names end with their parameters, each name and value
    // after a NUL, and two NULs after the last.
    database_name_ = path + '\0' + (power_safe ? "" : std::string("psow") + '\0' + "0" + '\0') + '\0';
    name_ = path + "-wal" + std::string(3, '\0');
    path_ = path + "-wal";
    database_memory_.resize(static_cast<std::size_t>(vfs_->szOsFile));
    memory_.resize(static_cast<std::size_t>(vfs_->szOsFile));
    int out = 0;
    EXPECT_EQ(vfs_->xOpen(vfs_, database_name_.c_str(), database(),
                          SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, &out),
              SQLITE_OK);
    EXPECT_EQ(vfs_->xOpen(vfs_, name_.c_str(), file(), SQLITE_OPEN_WAL | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                          &out),
              SQLITE_OK);
  }
  const std::string& path() const { return path_; }
  ~RawFile() { close(); }
  sqlite3_file* file() { return reinterpret_cast<sqlite3_file*>(memory_.data()); }
  int write(const std::string& bytes, sqlite3_int64 offset) {
    return file()->pMethods->xWrite(file(), bytes.data(), static_cast<int>(bytes.size()), offset);
  }
  std::string read(sqlite3_int64 offset, int size) {
    std::string bytes(static_cast<std::size_t>(size), '?');
    // Bytes beyond the end read as zeros.
    const int rc = file()->pMethods->xRead(file(), bytes.data(), size, offset);
    EXPECT_TRUE(rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ) << rc;
    return bytes;
  }
  int sync() { return file()->pMethods->xSync(file(), SQLITE_SYNC_NORMAL); }
  sqlite3_int64 size() {
    sqlite3_int64 bytes = -1;
    EXPECT_EQ(file()->pMethods->xFileSize(file(), &bytes), SQLITE_OK);
    return bytes;
  }
  void close() {
    for (sqlite3_file* f : {file(), database()}) {
      if (f->pMethods != nullptr) f->pMethods->xClose(f);
      f->pMethods = nullptr;
    }
  }

 private:
  sqlite3_file* database() { return reinterpret_cast<sqlite3_file*>(database_memory_.data()); }

  sqlite3_vfs* vfs_;
  std::string database_name_, name_;
  std::string path_;
  std::vector<char> database_memory_;
  std::vector<char> memory_;
};

TEST(WriteBehind, WritesLandInTheirOrderAndAReadSeesThemAtOnce) {
  TempDir dir;
  constexpr std::size_t kSize = 1 << 20;
  std::string expected(kSize, '\0');
  RawFile file(sql::write_behind_vfs(), dir / "dataset.db");
  // Pages and log-frame headers, at the end and written over in place, far
  // more than the layer holds at once; every value is told apart.
  std::uint32_t seed = 7;
  const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 3000; ++i) {
    const std::size_t size = (i % 3 == 0) ? 24 : 4096;
    const std::size_t offset = (i % 5 == 0) ? next() % (kSize - size) : (static_cast<std::size_t>(i) * 4120) % (kSize - size);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(next() >> 24);
    ASSERT_EQ(file.write(bytes, static_cast<sqlite3_int64>(offset)), SQLITE_OK);
    expected.replace(offset, size, bytes);
    if (i % 97 == 0) {
      // The bytes just written, a span across them, and bytes elsewhere.
      ASSERT_EQ(file.read(static_cast<sqlite3_int64>(offset), static_cast<int>(size)), bytes) << i;
      const std::size_t from = offset >= 100 ? offset - 100 : 0;
      ASSERT_EQ(file.read(static_cast<sqlite3_int64>(from), 300), expected.substr(from, 300)) << i;
      ASSERT_EQ(file.read(0, 512), expected.substr(0, 512)) << i;
    }
  }
  ASSERT_EQ(file.sync(), SQLITE_OK);
  const auto length = static_cast<std::size_t>(file.size());
  file.close();
  EXPECT_EQ(testing::read_file(file.path()), expected.substr(0, length));
}

TEST(WriteBehind, AFailedWriteIsToldByEveryCallUntilTheSyncTakesIt) {
  TempDir dir;
  RawFile file(behind_failing_vfs(), dir / "dataset.db");
  const std::string page(4096, 'p');
  std::string head(16, '?');
  sqlite3_file* f = file.file();
  sqlite3_int64 size = 0;

  // The failure of a write still on its way, heard first by the call of the
  // first column, or by the sync.
  using Call = int (*)(sqlite3_file*, std::string&, sqlite3_int64&);
  const struct {
    const char* first;
    Call call;
  } cases[] = {
      {"sync", nullptr},
      {"read", [](sqlite3_file* f, std::string& head, sqlite3_int64&) { return f->pMethods->xRead(f, head.data(), 16, 0); }},
      {"size", [](sqlite3_file* f, std::string&, sqlite3_int64& size) { return f->pMethods->xFileSize(f, &size); }},
  };
  for (const auto& c : cases) {
    for (const int code : {SQLITE_FULL, SQLITE_IOERR_WRITE}) {
      failing_with = code;
      EXPECT_EQ(file.write(page, 0), SQLITE_OK) << c.first;
      if (c.call != nullptr) {
        EXPECT_EQ(c.call(f, head, size), code) << c.first;
        failing_with = 0;
        // Told and kept: the engine may undo no more than the statement that
        // hears of it, and go on to a commit that must fail.
        EXPECT_EQ(c.call(f, head, size), code) << c.first;
        EXPECT_EQ(file.write(page, 4096), code) << c.first;
      }
      EXPECT_EQ(file.sync(), code) << c.first;
      failing_with = 0;
      EXPECT_EQ(file.sync(), SQLITE_OK) << c.first;
    }
  }
  // The file goes on.
  EXPECT_EQ(file.write(page, 4096), SQLITE_OK);
  EXPECT_EQ(file.sync(), SQLITE_OK);
  EXPECT_EQ(file.read(4096, 4096), page);

  // Without power-safe overwrites the engine writes the end of a commit's
  // last frame after its sync: that log's writes are made, and fail, at once.
  TempDir other;
  RawFile straight(behind_failing_vfs(), other / "dataset.db", false);
  failing_with = SQLITE_FULL;
  EXPECT_EQ(straight.write(page, 0), SQLITE_FULL);
  failing_with = 0;
}

int count_rows(const std::string& path) {
  auto db = sql::Database::open(path, sql::OpenMode::ReadOnly);
  EXPECT_TRUE(db);
  EXPECT_EQ(testing::query_value(*db, "PRAGMA integrity_check"), "ok");
  return std::stoi(testing::query_value(*db, "SELECT COUNT(*) FROM t"));
}

// `count` rows of `bytes` random bytes each into the table t.
std::string insert_rows(int count, int bytes) {
  return "INSERT INTO t (v) SELECT randomblob(" + std::to_string(bytes) +
         ") FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
         ") SELECT i FROM n);";
}

const std::string kManyRows = insert_rows(20000, 300);

TEST(WriteBehind, ATransactionOfManyPagesIsWhatEveryOtherConnectionSeesAfterItsCommit) {
  TempDir dir;
  const std::string path = dir / "dataset.db";
  auto writer = sql::Database::open(path, sql::OpenMode::ReadWriteBehind);
  ASSERT_TRUE(writer);
  EXPECT_EQ(testing::query_value(*writer, "PRAGMA synchronous"), "2");
  ASSERT_TRUE(writer->exec("PRAGMA journal_mode = WAL; CREATE TABLE t (id INTEGER PRIMARY KEY, v BLOB);"));

  auto reader = sql::Database::open(path, sql::OpenMode::ReadOnly);
  ASSERT_TRUE(reader);
  ASSERT_TRUE(writer->exec("BEGIN;"));
  ASSERT_TRUE(writer->exec(kManyRows.c_str()));  // far beyond the page cache: pages go to the log before the commit
  EXPECT_EQ(testing::query_value(*reader, "SELECT COUNT(*) FROM t"), "0");
  ASSERT_TRUE(writer->exec("COMMIT;"));
  EXPECT_EQ(testing::query_value(*reader, "SELECT COUNT(*) FROM t"), "20000");
  reader->close();
  writer->close();
  EXPECT_FALSE(files::is_regular_file(path + "-wal"));  // checkpointed into the database on closing
  EXPECT_EQ(count_rows(path), 20000);
}

TEST(WriteBehind, WhatAnAbandonedTransactionLeftOnItsWayLandsBeforeTheNextWriterWrites) {
  TempDir dir;
  const std::string path = dir / "dataset.db";
  auto other = sql::Database::open(path, sql::OpenMode::ReadWrite);
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                          "CREATE TABLE t (id INTEGER PRIMARY KEY, v BLOB); INSERT INTO t (v) VALUES (x'01');"));
  auto abandoning = sql::Database::open(path, sql::OpenMode::ReadWriteBehind);
  ASSERT_TRUE(abandoning);
  // A small cache: pages go to the log during the statement, and the last
  // of them are still on their way when it is rolled back.
  ASSERT_TRUE(abandoning->exec("PRAGMA cache_size = 5; PRAGMA wal_autocheckpoint = 0; BEGIN;"));
  ASSERT_TRUE(abandoning->exec(insert_rows(300, 900).c_str()));
  ASSERT_TRUE(abandoning->exec("ROLLBACK;"));
  // The next writer writes its frames where the abandoned ones were.
  ASSERT_TRUE(other->exec(insert_rows(40, 900).c_str()));
  abandoning->close();
  EXPECT_EQ(count_rows(path), 41);
  other->close();
  EXPECT_EQ(count_rows(path), 41);
}

// A connection through the layer over the file system whose writes can
// fail, to a database in write-ahead-log mode, with full syncs and a table.
class FailingConnection {
 public:
  explicit FailingConnection(const std::string& path) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &raw_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, behind_failing_vfs()),
              SQLITE_OK);
    EXPECT_EQ(exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                   "CREATE TABLE t (id INTEGER PRIMARY KEY, v BLOB);"),
              SQLITE_OK);
  }
  FailingConnection(const FailingConnection&) = delete;
  FailingConnection& operator=(const FailingConnection&) = delete;
  ~FailingConnection() { close(); }
  int exec(const char* statements) { return sqlite3_exec(raw_, statements, nullptr, nullptr, nullptr); }
  bool in_transaction() const { return sqlite3_get_autocommit(raw_) == 0; }
  int close() { return sqlite3_close(std::exchange(raw_, nullptr)); }

 private:
  sqlite3* raw_ = nullptr;
};

const std::string kSomeRows = insert_rows(100, 900);

TEST(WriteBehind, ACheckpointsWritesFailAsTheyAreMade) {
  // A reader holds the checkpoint short of the log's end, where the engine
  // does not sync the database before it counts the frames as copied.
  TempDir dir;
  const std::string path = dir / "dataset.db";
  FailingConnection db(path);
  ASSERT_EQ(db.exec("PRAGMA wal_autocheckpoint = 0;"), SQLITE_OK);
  ASSERT_EQ(db.exec(kSomeRows.c_str()), SQLITE_OK);
  auto reader = sql::Database::open(path, sql::OpenMode::ReadOnly);
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->exec("BEGIN; SELECT COUNT(*) FROM t;"));
  ASSERT_EQ(db.exec(kSomeRows.c_str()), SQLITE_OK);

  failing_with = SQLITE_IOERR_WRITE;
  EXPECT_NE(db.exec("PRAGMA wal_checkpoint(PASSIVE);"), SQLITE_OK);
  failing_with = 0;
  ASSERT_TRUE(reader->exec("COMMIT;"));
  reader->close();
  EXPECT_EQ(db.exec("PRAGMA wal_checkpoint(TRUNCATE);"), SQLITE_OK);
  ASSERT_EQ(db.close(), SQLITE_OK);
  EXPECT_EQ(count_rows(path), 200);
}

TEST(WriteBehind, ATransactionWhoseWriteFailsLeavesNothingAndTheConnectionGoesOn) {
  TempDir dir;
  const std::string path = dir / "dataset.db";
  FailingConnection db(path);
  ASSERT_EQ(db.exec("INSERT INTO t (v) VALUES (x'01');"), SQLITE_OK);

  for (const int code : {SQLITE_FULL, SQLITE_IOERR_WRITE}) {
    failing_with = code;
    ASSERT_EQ(db.exec("BEGIN;"), SQLITE_OK);
    int rc = db.exec(kManyRows.c_str());
    if (rc == SQLITE_OK) rc = db.exec("COMMIT;");
    EXPECT_NE(rc, SQLITE_OK) << code;
    failing_with = 0;
    if (db.in_transaction()) db.exec("ROLLBACK;");
    EXPECT_EQ(count_rows(path), 1) << code;
  }
  ASSERT_EQ(db.exec(kManyRows.c_str()), SQLITE_OK);
  ASSERT_EQ(db.close(), SQLITE_OK);
  EXPECT_EQ(count_rows(path), 20001);
}

}  // namespace
}  // namespace corvane
