// Thin RAII layer over the SQLite C interface. Every value is bound, every
// column's storage type is checked before it is read, and text read back
// must be valid UTF-8 (a damaged value is reported, never passed on).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace corvane::sql {

class Statement {
 public:
  Statement() = default;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* handle() const { return stmt_; }

  // Parameters are numbered from 1. Each returns false when binding fails.
  bool bind_text(int index, std::string_view value);
  bool bind_int(int index, std::int64_t value);
  bool bind_null(int index);
  bool bind_optional_int(int index, const std::optional<std::int64_t>& value);
  bool bind_optional_text(int index, const std::optional<std::string>& value);
  // A text that stays unchanged in place until the statement's next step is
  // bound without a copy.
  bool bind_lasting_text(int index, std::string_view value);
  bool bind_lasting_optional_text(int index, const std::optional<std::string>& value);

  enum class Step { Row, Done, Error };
  Step step();
  // Runs a statement that yields no row; true when it completed.
  bool run() { return step() == Step::Done; }
  void reset();  // also clears the bindings
  void rewind();  // keeps the bindings

  // Strict column reads (columns numbered from 0): false when the stored
  // type differs from the one asked for or the value does not fit.
  bool is_null(int column) const;
  bool read_text(int column, std::string& out) const;           // TEXT only
  // Whether the column is TEXT of exactly these bytes: a row that repeats a
  // text already read (and checked) need not be read again.
  bool same_text(int column, std::string_view known) const;
  bool read_text_or_null(int column, std::optional<std::string>& out) const;
  bool read_i64(int column, std::int64_t& out) const;           // INTEGER only
  bool read_u64(int column, std::uint64_t& out) const;          // INTEGER >= 0
  bool read_i32(int column, std::int32_t& out) const;
  bool read_u32(int column, std::uint32_t& out) const;
  bool read_optional_i32(int column, std::optional<std::int32_t>& out) const;
  bool read_optional_u32(int column, std::optional<std::uint32_t>& out) const;
  bool read_optional_i64(int column, std::optional<std::int64_t>& out) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

enum class OpenMode {
  ReadWrite,  // read and write, created when absent
  // As ReadWrite, for a transaction of many pages: the writes to its log are
  // made by a helper thread while the connection goes on (base/write_behind.h).
  ReadWriteBehind,
  ReadOnly,   // never created, never written; readable on read-only media
};

class Database {
 public:
  Database() = default;
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // Opens `path` (made absolute first, so that a name beginning with "file:"
  // can never be read as a URI) with extended result codes, a 5000 ms busy
  // timeout and foreign keys enforced. A file opened ReadOnly is read as
  // immutable where no reader's index can be made beside it (read-only
  // media, no write permission, a full disk) and no log holds changes. Every
  // failure is Unavailable, but NoSpace for a file that cannot be read on a
  // full disk.
  static Result<Database> open(const std::string& path, OpenMode mode);

  sqlite3* handle() const { return db_; }
  explicit operator bool() const { return db_ != nullptr; }

  // Runs one or more statements without parameters.
  bool exec(const char* sql);
  Result<Statement> prepare(std::string_view sql);
  // Prepared once per connection and reused; the returned statement is reset.
  Statement* prepare_cached(std::string_view sql);

  bool in_transaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }
  // The most parameters one statement may have.
  int variable_limit() const { return db_ ? sqlite3_limit(db_, SQLITE_LIMIT_VARIABLE_NUMBER, -1) : 0; }
  std::string last_error() const;
  // The kind of the engine's last error: NoSpace (the disk full, whatever
  // the engine's code for the step that met it), ReadOnly, Damaged, or
  // IoError for any other.
  FailureKind last_error_kind() const;
  // A failure of the last error's kind with the caller's detail.
  Failure failure(std::string detail) const;
  // The file of the main database; empty for one in memory.
  std::string file_name() const;
  void close();

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  static Result<Database> open_connection(const std::string& name, int flags, const char* vfs = nullptr);
  sqlite3* db_ = nullptr;
  std::map<std::string, Statement, std::less<>> cache_;
};

// One transaction, begun with "BEGIN DEFERRED". Unless commit() succeeded,
// leaving the scope rolls it back, so no failure path can leave a
// transaction open on the connection.
class Transaction {
 public:
  Transaction() = default;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() { rollback(); }

  bool begin(Database& db);
  // "COMMIT"; when it fails and the connection is still inside the
  // transaction, "ROLLBACK" follows.
  bool commit();
  // "ROLLBACK" when the transaction is still open; nothing otherwise.
  void rollback();

 private:
  Database* db_ = nullptr;
};

}  // namespace corvane::sql
