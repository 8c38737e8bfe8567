#include "base/sqlite.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "base/files.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/write_behind.h"

namespace corvane::sql {

namespace {

// The engine's memory statistics take one process-wide lock around every
// allocation. Nothing reads them, and the split scans (store/split_scan.h)
// run several connections at once, which would queue on that lock. The
// setting is only accepted before the engine's first use, so it is made
// while the program starts, before any thread could use the engine.
const bool kStatisticsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

// The engine's URI for `path` (absolute), every byte that is not plainly
// safe in a URI escaped.
std::string file_uri(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 15]);
    }
  }
  return uri;
}

// A reader of a database in write-ahead-log mode needs the "-shm" index
// beside it, and creates it when absent. Where nothing can be created
// (read-only media, a folder without write permission) and there is no log,
// the file alone holds every committed change and no writer can be at work
// in that folder (a writer needs the log): it is read as immutable, which
// needs neither file and writes nothing.
bool read_as_immutable(const std::string& absolute) {
  if (files::exists(absolute + "-wal")) return false;
  const auto folder = paths::parent(absolute);
  return folder && !folder->empty() && !files::writable(std::string(*folder));
}

// Whether the log beside the file holds anything: a reader that could not
// set up the index leaves an empty one behind, which holds no change.
bool log_holds_changes(const std::string& absolute) {
  struct stat st {};
  return ::stat((absolute + "-wal").c_str(), &st) == 0 && st.st_size > 0;
}

int open_flags(OpenMode mode) {
  const int flags = SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX;
  return mode != OpenMode::ReadOnly ? flags | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI
                                     : flags | SQLITE_OPEN_READONLY;
}

}  // namespace

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_) sqlite3_finalize(stmt_);
    stmt_ = other.stmt_;
    other.stmt_ = nullptr;
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

bool Statement::bind_text(int index, std::string_view value) {
  // An empty text must stay an empty text, never NULL.
  const char* data = value.empty() ? "" : value.data();
  return sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) ==
         SQLITE_OK;
}

bool Statement::bind_lasting_text(int index, std::string_view value) {
  const char* data = value.empty() ? "" : value.data();
  return sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
}

bool Statement::bind_lasting_optional_text(int index, const std::optional<std::string>& value) {
  return value ? bind_lasting_text(index, *value) : bind_null(index);
}

bool Statement::bind_int(int index, std::int64_t value) {
  return sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
}

bool Statement::bind_null(int index) { return sqlite3_bind_null(stmt_, index) == SQLITE_OK; }

bool Statement::bind_optional_int(int index, const std::optional<std::int64_t>& value) {
  return value ? bind_int(index, *value) : bind_null(index);
}

bool Statement::bind_optional_text(int index, const std::optional<std::string>& value) {
  return value ? bind_text(index, *value) : bind_null(index);
}

Statement::Step Statement::step() {
  if (!stmt_) return Step::Error;
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return Step::Row;
  if (rc == SQLITE_DONE) return Step::Done;
  return Step::Error;
}

void Statement::reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

void Statement::rewind() {
  if (stmt_) sqlite3_reset(stmt_);
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

bool Statement::read_text(int column, std::string& out) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return false;
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  if (!data && size != 0) return false;
  std::string_view value(data ? data : "", static_cast<std::size_t>(size));
  if (!text::is_valid_utf8(value)) return false;
  out.assign(value);
  return true;
}

bool Statement::same_text(int column, std::string_view known) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return false;
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
  return size == known.size() && (size == 0 || (data != nullptr && std::memcmp(data, known.data(), size) == 0));
}

bool Statement::read_text_or_null(int column, std::optional<std::string>& out) const {
  if (is_null(column)) {
    out.reset();
    return true;
  }
  std::string value;
  if (!read_text(column, value)) return false;
  out = std::move(value);
  return true;
}

bool Statement::read_i64(int column, std::int64_t& out) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) return false;
  out = sqlite3_column_int64(stmt_, column);
  return true;
}

bool Statement::read_u64(int column, std::uint64_t& out) const {
  std::int64_t v = 0;
  if (!read_i64(column, v) || v < 0) return false;
  out = static_cast<std::uint64_t>(v);
  return true;
}

bool Statement::read_i32(int column, std::int32_t& out) const {
  std::int64_t v = 0;
  if (!read_i64(column, v) || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  out = static_cast<std::int32_t>(v);
  return true;
}

bool Statement::read_u32(int column, std::uint32_t& out) const {
  std::int64_t v = 0;
  if (!read_i64(column, v) || v < 0 || v > std::numeric_limits<std::uint32_t>::max()) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

bool Statement::read_optional_i32(int column, std::optional<std::int32_t>& out) const {
  if (is_null(column)) {
    out.reset();
    return true;
  }
  std::int32_t v = 0;
  if (!read_i32(column, v)) return false;
  out = v;
  return true;
}

bool Statement::read_optional_u32(int column, std::optional<std::uint32_t>& out) const {
  if (is_null(column)) {
    out.reset();
    return true;
  }
  std::uint32_t v = 0;
  if (!read_u32(column, v)) return false;
  out = v;
  return true;
}

bool Statement::read_optional_i64(int column, std::optional<std::int64_t>& out) const {
  if (is_null(column)) {
    out.reset();
    return true;
  }
  std::int64_t v = 0;
  if (!read_i64(column, v)) return false;
  out = v;
  return true;
}

// ---- Database ----

Database::Database(Database&& other) noexcept : db_(other.db_), cache_(std::move(other.cache_)) {
  other.db_ = nullptr;
}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    close();
    db_ = other.db_;
    cache_ = std::move(other.cache_);
    other.db_ = nullptr;
  }
  return *this;
}

Database::~Database() { close(); }

void Database::close() {
  cache_.clear();  // statements before the connection
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

Result<Database> Database::open(const std::string& path, OpenMode mode) {
  if (!paths::usable(path)) return fail(FailureKind::Unavailable, "path holds a NUL character");
  auto absolute = files::absolute(path);
  if (!absolute) return fail(FailureKind::Unavailable, "path cannot be made absolute");
  const bool immutable = mode == OpenMode::ReadOnly && read_as_immutable(*absolute);
  auto db = open_connection(immutable ? file_uri(*absolute) + "?immutable=1" : *absolute,
                            open_flags(mode) | (immutable ? SQLITE_OPEN_URI : 0),
                            mode == OpenMode::ReadWriteBehind ? write_behind_vfs() : nullptr);
  if (db && mode == OpenMode::ReadWriteBehind) {
    // The layer tells of a failed write to the log by the log's sync at the
    // latest, so every commit must sync the log before it is published.
    if (!db->exec("PRAGMA synchronous = FULL;")) return db->failure(db->last_error());
  }
  if (!db || immutable || mode != OpenMode::ReadOnly) return db;
  // A reader sets the index up on its first read, and that needs room on
  // the disk. On a full disk the file is read as immutable, as on read-only
  // media, provided the log holds no change that the file lacks; the disk
  // being full, no writer can be adding any.
  if (db->exec("PRAGMA schema_version;") || db->last_error_kind() != FailureKind::NoSpace) return db;
  if (log_holds_changes(*absolute)) return db->failure("the database cannot be read on a full disk");
  db->close();
  return open_connection(file_uri(*absolute) + "?immutable=1", open_flags(mode) | SQLITE_OPEN_URI);
}

Result<Database> Database::open_connection(const std::string& name, int flags, const char* vfs) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, vfs);
  Database db(raw);
  if (rc != SQLITE_OK || !raw) {
    std::string reason = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    return fail(FailureKind::Unavailable, reason);
  }
  sqlite3_busy_timeout(raw, 5000);
  // Debian's engine leaves enforcement off; every connection turns it on.
  if (!db.exec("PRAGMA foreign_keys = ON;")) return fail(FailureKind::Unavailable, db.last_error());
  return db;
}

bool Database::exec(const char* sql) {
  if (!db_) return false;
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

Result<Statement> Database::prepare(std::string_view sql) {
  if (!db_) return fail(FailureKind::Unavailable, "no connection");
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK || !stmt) {
    if (stmt) sqlite3_finalize(stmt);
    return failure(last_error());
  }
  return Statement(stmt);
}

Statement* Database::prepare_cached(std::string_view sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end()) {
    it->second.reset();
    return &it->second;
  }
  auto stmt = prepare(sql);
  if (!stmt) return nullptr;
  auto [pos, inserted] = cache_.emplace(std::string(sql), std::move(stmt).value());
  (void)inserted;
  return &pos->second;
}

std::string Database::last_error() const { return db_ ? sqlite3_errmsg(db_) : "no connection"; }

std::string Database::file_name() const {
  const char* name = db_ ? sqlite3_db_filename(db_, "main") : nullptr;
  return name ? name : "";
}

FailureKind Database::last_error_kind() const {
  switch (db_ ? sqlite3_extended_errcode(db_) & 0xFF : SQLITE_MISUSE) {
    case SQLITE_FULL: return FailureKind::NoSpace;
    case SQLITE_READONLY: return FailureKind::ReadOnly;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return FailureKind::Damaged;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: {
      // These name the step that failed, not why: a file that could not grow
      // (the readers' index when it cannot be extended, for one) failed for
      // want of space when the system said so.
      const int error = sqlite3_system_errno(db_);
      return error == ENOSPC || error == EDQUOT ? FailureKind::NoSpace : FailureKind::IoError;
    }
    default: return FailureKind::IoError;
  }
}

Failure Database::failure(std::string detail) const { return fail(last_error_kind(), std::move(detail)); }

// ---- Transaction ----

bool Transaction::begin(Database& db) {
  rollback();
  if (!db.exec("BEGIN DEFERRED")) return false;
  db_ = &db;
  return true;
}

bool Transaction::commit() {
  if (!db_) return false;
  if (db_->exec("COMMIT")) {
    db_ = nullptr;
    return true;
  }
  rollback();
  return false;
}

void Transaction::rollback() {
  if (!db_) return;
  // Some errors end the transaction inside the engine already.
  if (db_->in_transaction()) db_->exec("ROLLBACK");
  db_ = nullptr;
}

}  // namespace corvane::sql
