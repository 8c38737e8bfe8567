#include "base/write_behind.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/threads.h"

namespace corvane::sql {

namespace {

// A batch is handed to the helper once it holds this much, and at most
// kBatchesAhead wait for it: a file's layer holds a few MiB at most.
constexpr std::size_t kBatchBytes = 256 * 1024;
constexpr std::size_t kBatchesAhead = 8;
constexpr std::size_t kSpares = 2;  // written batches whose memory is kept for the next
// Writes that follow one another in the file go to the file below as one,
// up to this size: the engine's own file layer takes less than 128 KiB a
// call.
constexpr std::size_t kLongestWrite = 64 * 1024;

// The engine stops a transaction for good on a failed write only when the
// failure is an I/O error or a full disk; a late one is told as such.
int as_write_failure(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_IOERR || primary == SQLITE_FULL ? rc : SQLITE_IOERR_WRITE;
}

struct Write {
  sqlite3_int64 offset;
  std::size_t at;  // in the batch's bytes
  std::size_t size;
};

struct Batch {
  std::vector<char> bytes;
  std::vector<Write> writes;
  sqlite3_int64 low = 0, high = 0;  // the bytes of the file it covers

  bool empty() const { return writes.empty(); }
  bool touches(sqlite3_int64 offset, sqlite3_int64 end) const {
    if (empty() || end <= low || offset >= high) return false;
    return std::any_of(writes.begin(), writes.end(), [&](const Write& w) {
      return offset < w.offset + static_cast<sqlite3_int64>(w.size) && w.offset < end;
    });
  }
};

// The writes of one file on their way, and the helper thread making them.
class Behind {
 public:
  explicit Behind(sqlite3_file* below) : below_(below) {}
  Behind(const Behind&) = delete;
  Behind& operator=(const Behind&) = delete;
  ~Behind() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (helper_.joinable()) helper_.join();
  }

  int write(const void* data, int size, sqlite3_int64 offset) {
    std::unique_lock lock(mutex_);
    if (failed_ != SQLITE_OK) return failed_;
    if (!direct_ && !helper_.joinable()) start();
    if (!direct_ && queue(lock, data, size, offset)) return SQLITE_OK;
    // No helper, or no room to copy the bytes: they are written here, after
    // those before them.
    wait_until_written(lock);
    if (failed_ != SQLITE_OK) return failed_;
    return below_->pMethods->xWrite(below_, data, size, offset);
  }

  // Waits for every write handed over; the failure of one of them, if any.
  // Only a sync (or the close) takes the failure: the engine abandons the
  // transaction whose sync fails. Every other call tells it and keeps it,
  // since the engine may undo no more than the statement that hears of it
  // and go on to commit.
  int drain(bool takes) {
    std::unique_lock lock(mutex_);
    wait_until_written(lock);
    return takes ? std::exchange(failed_, SQLITE_OK) : failed_;
  }

  // Waits for the writes handed over, keeping a failure for a later call
  // that can answer it.
  void settle() {
    std::unique_lock lock(mutex_);
    wait_until_written(lock);
  }

  // Once the transaction that wrote them is over without a commit, pages
  // that did not reach the log are of no account: it is written over from
  // where the last commit ended. What is on its way lands first, so that
  // nothing of the abandoned transaction lands on what the next one writes.
  void settle_and_forget() {
    std::unique_lock lock(mutex_);
    wait_until_written(lock);
    failed_ = SQLITE_OK;
  }

  // Before a read of the bytes [offset, offset + size): the failure of a
  // write, if any, kept, after waiting for the writes handed over when one
  // of them is of those bytes. A read of other bytes needs no wait: the file
  // below reads and writes at given offsets, so a read beside the helper's
  // write is sound.
  int before_read(sqlite3_int64 offset, int size) {
    std::unique_lock lock(mutex_);
    const sqlite3_int64 end = offset + size;
    const bool waits = filling_.touches(offset, end) ||
                       std::any_of(handed_.begin(), handed_.end(), [&](const Batch& b) { return b.touches(offset, end); });
    if (waits) wait_until_written(lock);
    return failed_;
  }

 private:
  // Every batch the helper may hold is made room for before it starts, so
  // that handing one over never needs memory.
  void start() {
    try {
      handed_.reserve(kBatchesAhead);
      spare_.reserve(kSpares);
      helper_ = threads::start_helper([this] { run(); });
    } catch (const std::bad_alloc&) {
    }
    direct_ = !helper_.joinable();
  }

  // False, with nothing changed, when there is no room to copy the bytes.
  bool queue(std::unique_lock<std::mutex>& lock, const void* data, int size, sqlite3_int64 offset) {
    const auto* bytes = static_cast<const char*>(data);
    const auto length = static_cast<std::size_t>(size);
    const std::size_t at = filling_.bytes.size();
    try {
      filling_.bytes.insert(filling_.bytes.end(), bytes, bytes + length);
      filling_.writes.push_back(Write{offset, at, length});
    } catch (const std::bad_alloc&) {
      filling_.bytes.resize(at);
      return false;
    }
    const sqlite3_int64 end = offset + size;
    filling_.low = filling_.writes.size() == 1 ? offset : std::min(filling_.low, offset);
    filling_.high = filling_.writes.size() == 1 ? end : std::max(filling_.high, end);
    if (filling_.bytes.size() >= kBatchBytes) hand_over(lock);
    return true;
  }

  void hand_over(std::unique_lock<std::mutex>& lock) {
    if (filling_.empty()) return;
    changed_.wait(lock, [&] { return handed_.size() < kBatchesAhead; });
    handed_.push_back(std::move(filling_));  // within the room reserved
    filling_ = Batch{};
    if (!spare_.empty()) {
      filling_ = std::move(spare_.back());
      spare_.pop_back();
    }
    changed_.notify_all();
  }

  void wait_until_written(std::unique_lock<std::mutex>& lock) {
    hand_over(lock);
    changed_.wait(lock, [&] { return handed_.empty(); });
  }

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stopping_ || !handed_.empty(); });
      if (handed_.empty()) return;
      // The batch stays at the front while it is written, so that a read of
      // its bytes still waits; batches are only added behind it, within the
      // room reserved, so it does not move.
      const Batch& batch = handed_.front();
      // After a failure nothing more is written until a sync takes it or
      // the transaction is over: what follows is of the transaction that
      // the engine abandons.
      const bool skip = failed_ != SQLITE_OK;
      lock.unlock();
      const int rc = skip ? SQLITE_OK : write_out(batch);
      lock.lock();
      if (rc != SQLITE_OK && failed_ == SQLITE_OK) failed_ = as_write_failure(rc);
      Batch done = std::move(handed_.front());
      handed_.erase(handed_.begin());
      done.bytes.clear();
      done.writes.clear();
      if (spare_.size() < kSpares) spare_.push_back(std::move(done));  // within the room reserved
      changed_.notify_all();
    }
  }

  int write_out(const Batch& batch) const {
    for (std::size_t i = 0; i < batch.writes.size();) {
      const Write& first = batch.writes[i];
      std::size_t size = first.size;
      std::size_t next = i + 1;
      while (next < batch.writes.size()) {
        const Write& w = batch.writes[next];
        const bool follows = w.offset == first.offset + static_cast<sqlite3_int64>(size) && w.at == first.at + size;
        if (!follows || size + w.size > kLongestWrite) break;
        size += w.size;
        ++next;
      }
      const int rc =
          below_->pMethods->xWrite(below_, batch.bytes.data() + first.at, static_cast<int>(size), first.offset);
      if (rc != SQLITE_OK) return rc;
      i = next;
    }
    return SQLITE_OK;
  }

  sqlite3_file* const below_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Batch filling_;
  std::vector<Batch> handed_;  // in order; the front one is being written
  std::vector<Batch> spare_;   // written, their memory kept for the next
  int failed_ = SQLITE_OK;
  bool stopping_ = false;
  bool direct_ = false;  // no helper thread: every write is made at once
  std::jthread helper_;
};

// The logs with writes on their way, by the name of their database. The
// engine publishes what is in a log, and ends the transaction writing to
// it, through the shared index of the log's database, reached from the
// database's file: those calls first wait for the log's writes.
class Logs {
 public:
  // False when there is no room to hold it.
  bool add_database(const void* file, const char* name, bool power_safe) {
    std::lock_guard lock(mutex_);
    try {
      databases_.push_back(Database{file, name, power_safe});
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  void remove_database(const void* file) {
    std::lock_guard lock(mutex_);
    std::erase_if(databases_, [&](const Database& d) { return d.file == file; });
  }

  // False, with nothing held, when there is no room to hold it or the
  // database is not open through the layer with power-safe overwrites. On
  // a file without them the engine pads a commit's last frame after its
  // sync, and the failure of that write must be heard at once.
  bool add_log(std::string database, Behind* log) {
    std::lock_guard lock(mutex_);
    bool open = false;
    for (const Database& d : databases_) {
      if (database != d.name) continue;
      if (!d.power_safe) return false;
      open = true;
    }
    if (!open) return false;
    try {
      logs_.emplace_back(std::move(database), log);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  void remove_log(const Behind* log) {
    std::lock_guard lock(mutex_);
    std::erase_if(logs_, [&](const auto& entry) { return entry.second == log; });
  }

  void settle(std::string_view database, bool forget) {
    std::lock_guard lock(mutex_);
    for (const auto& [name, log] : logs_) {
      if (name != database) continue;
      if (forget) {
        log->settle_and_forget();
      } else {
        log->settle();
      }
    }
  }

 private:
  struct Database {
    const void* file;
    const char* name;  // kept by the engine until the file's close
    bool power_safe;
  };
  std::mutex mutex_;
  std::vector<Database> databases_;
  std::vector<std::pair<std::string, Behind*>> logs_;
};

Logs& logs() {
  static auto* const registry = new Logs;  // files may still close as the program ends
  return *registry;
}

// The engine's file object for the layer: this header, then the file below.
struct File {
  sqlite3_file base;
  sqlite3_file* below;
  Behind* behind;        // a log's: its writes on their way
  const char* database;  // a database's name, which the engine keeps until the close
};

constexpr std::size_t kHeader = (sizeof(File) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                alignof(std::max_align_t);

File& file_of(sqlite3_file* p) { return *reinterpret_cast<File*>(p); }
sqlite3_file* below_of(sqlite3_file* p) { return file_of(p).below; }
const sqlite3_io_methods& below_methods(sqlite3_file* p) { return *below_of(p)->pMethods; }

int drain(sqlite3_file* p, bool takes) { return file_of(p).behind ? file_of(p).behind->drain(takes) : SQLITE_OK; }
void settle(sqlite3_file* p) {
  if (file_of(p).behind) file_of(p).behind->settle();
}
void settle_logs(sqlite3_file* p, bool forget = false) {
  if (file_of(p).database) logs().settle(file_of(p).database, forget);
}

int do_close(sqlite3_file* p) {
  if (file_of(p).database) logs().remove_database(p);
  int drained = SQLITE_OK;
  if (Behind* behind = file_of(p).behind) {
    logs().remove_log(behind);
    drained = behind->drain(true);
    delete behind;
    file_of(p).behind = nullptr;
  }
  const int closed = below_methods(p).xClose(below_of(p));
  return drained != SQLITE_OK ? drained : closed;
}

int do_read(sqlite3_file* p, void* data, int size, sqlite3_int64 offset) {
  if (Behind* behind = file_of(p).behind) {
    if (const int failed = behind->before_read(offset, size); failed != SQLITE_OK) return failed;
  }
  return below_methods(p).xRead(below_of(p), data, size, offset);
}

int do_write(sqlite3_file* p, const void* data, int size, sqlite3_int64 offset) {
  if (Behind* behind = file_of(p).behind) return behind->write(data, size, offset);
  return below_methods(p).xWrite(below_of(p), data, size, offset);
}

int do_truncate(sqlite3_file* p, sqlite3_int64 size) {
  if (const int failed = drain(p, false); failed != SQLITE_OK) return failed;
  return below_methods(p).xTruncate(below_of(p), size);
}

int do_sync(sqlite3_file* p, int flags) {
  if (const int failed = drain(p, true); failed != SQLITE_OK) return failed;
  return below_methods(p).xSync(below_of(p), flags);
}

int do_file_size(sqlite3_file* p, sqlite3_int64* size) {
  if (const int failed = drain(p, false); failed != SQLITE_OK) return failed;
  return below_methods(p).xFileSize(below_of(p), size);
}

int do_lock(sqlite3_file* p, int level) {
  settle(p);
  return below_methods(p).xLock(below_of(p), level);
}

int do_unlock(sqlite3_file* p, int level) {
  settle(p);
  return below_methods(p).xUnlock(below_of(p), level);
}

int do_check_reserved(sqlite3_file* p, int* out) {
  settle(p);
  return below_methods(p).xCheckReservedLock(below_of(p), out);
}

int do_file_control(sqlite3_file* p, int op, void* arg) {
  settle(p);
  return below_methods(p).xFileControl(below_of(p), op, arg);
}

int do_sector_size(sqlite3_file* p) { return below_methods(p).xSectorSize(below_of(p)); }

// A write the engine takes to be atomic with others must fail at once, not
// later.
int do_device(sqlite3_file* p) {
  return below_methods(p).xDeviceCharacteristics(below_of(p)) & ~SQLITE_IOCAP_BATCH_ATOMIC;
}

int do_shm_map(sqlite3_file* p, int region, int size, int extend, void volatile** out) {
  return below_methods(p).xShmMap(below_of(p), region, size, extend, out);
}

// The first of the shared index's locks is the log's writer's: its release
// ends a transaction, which either synced the log on its commit or was
// abandoned.
constexpr int kWriterLock = 0;

int do_shm_lock(sqlite3_file* p, int offset, int n, int flags) {
  const bool ends_writing = offset == kWriterLock && (flags & SQLITE_SHM_UNLOCK) && (flags & SQLITE_SHM_EXCLUSIVE);
  settle_logs(p, ends_writing);
  return below_methods(p).xShmLock(below_of(p), offset, n, flags);
}

// Comes before the shared index says what is in the log: what it says is
// written by then.
void do_shm_barrier(sqlite3_file* p) {
  settle_logs(p);
  below_methods(p).xShmBarrier(below_of(p));
}

int do_shm_unmap(sqlite3_file* p, int remove) { return below_methods(p).xShmUnmap(below_of(p), remove); }

int do_fetch(sqlite3_file* p, sqlite3_int64 offset, int size, void** out) {
  return below_methods(p).xFetch(below_of(p), offset, size, out);
}

int do_unfetch(sqlite3_file* p, sqlite3_int64 offset, void* at) {
  return below_methods(p).xUnfetch(below_of(p), offset, at);
}

// One table for each version of the file objects below, which says which
// of the later methods the engine may call.
const sqlite3_io_methods* methods_for(int version) {
  static const sqlite3_io_methods tables[3] = {
      {1, do_close, do_read, do_write, do_truncate, do_sync, do_file_size, do_lock, do_unlock, do_check_reserved,
       do_file_control, do_sector_size, do_device, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
      {2, do_close, do_read, do_write, do_truncate, do_sync, do_file_size, do_lock, do_unlock, do_check_reserved,
       do_file_control, do_sector_size, do_device, do_shm_map, do_shm_lock, do_shm_barrier, do_shm_unmap, nullptr,
       nullptr},
      {3, do_close, do_read, do_write, do_truncate, do_sync, do_file_size, do_lock, do_unlock, do_check_reserved,
       do_file_control, do_sector_size, do_device, do_shm_map, do_shm_lock, do_shm_barrier, do_shm_unmap, do_fetch,
       do_unfetch},
  };
  return &tables[std::clamp(version, 1, 3) - 1];
}

sqlite3_vfs* below_vfs(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

// The log of a database is named after it.
constexpr std::string_view kLogSuffix = "-wal";

int open_file(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* p, int flags, int* out_flags) {
  File& file = file_of(p);
  file.base.pMethods = nullptr;
  file.below = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(p) + kHeader);
  file.behind = nullptr;
  file.database = nullptr;
  sqlite3_vfs* below = below_vfs(vfs);
  const int rc = below->xOpen(below, name, file.below, flags, out_flags);
  if (file.below->pMethods == nullptr) return rc;
  file.base.pMethods = methods_for(file.below->pMethods->iVersion);
  if (rc != SQLITE_OK || name == nullptr) return rc;
  if ((flags & SQLITE_OPEN_MAIN_DB) != 0) {
    const int device = file.below->pMethods->xDeviceCharacteristics(file.below);
    if (logs().add_database(p, name, (device & SQLITE_IOCAP_POWERSAFE_OVERWRITE) != 0)) file.database = name;
    return rc;
  }
  // Only the log takes pages by the thousand while the connection goes on;
  // the database takes them from the log, at a checkpoint, and a
  // checkpoint's writes must fail as they are made. A log whose database is
  // not known, or no room, leaves the file writing straight down.
  const std::string_view log = name;
  if ((flags & SQLITE_OPEN_WAL) == 0 || !log.ends_with(kLogSuffix)) return rc;
  try {
    auto behind = std::make_unique<Behind>(file.below);
    if (logs().add_log(std::string(log.substr(0, log.size() - kLogSuffix.size())), behind.get())) {
      file.behind = behind.release();
    }
  } catch (const std::bad_alloc&) {
  }
  return rc;
}

int delete_file(sqlite3_vfs* vfs, const char* name, int sync_dir) {
  return below_vfs(vfs)->xDelete(below_vfs(vfs), name, sync_dir);
}
int access_file(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return below_vfs(vfs)->xAccess(below_vfs(vfs), name, flags, out);
}
int full_pathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return below_vfs(vfs)->xFullPathname(below_vfs(vfs), name, size, out);
}
void* dl_open(sqlite3_vfs* vfs, const char* name) { return below_vfs(vfs)->xDlOpen(below_vfs(vfs), name); }
void dl_error(sqlite3_vfs* vfs, int size, char* out) { below_vfs(vfs)->xDlError(below_vfs(vfs), size, out); }
void (*dl_sym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
  return below_vfs(vfs)->xDlSym(below_vfs(vfs), handle, symbol);
}
void dl_close(sqlite3_vfs* vfs, void* handle) { below_vfs(vfs)->xDlClose(below_vfs(vfs), handle); }
int randomness(sqlite3_vfs* vfs, int size, char* out) {
  return below_vfs(vfs)->xRandomness(below_vfs(vfs), size, out);
}
int sleep_for(sqlite3_vfs* vfs, int microseconds) { return below_vfs(vfs)->xSleep(below_vfs(vfs), microseconds); }
int current_time(sqlite3_vfs* vfs, double* out) { return below_vfs(vfs)->xCurrentTime(below_vfs(vfs), out); }
int last_error(sqlite3_vfs* vfs, int size, char* out) {
  return below_vfs(vfs)->xGetLastError(below_vfs(vfs), size, out);
}
int current_time_int64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  sqlite3_vfs* below = below_vfs(vfs);
  if (below->iVersion >= 2 && below->xCurrentTimeInt64) return below->xCurrentTimeInt64(below, out);
  double days = 0;
  const int rc = below->xCurrentTime(below, &days);
  *out = static_cast<sqlite3_int64>(days * 86400000.0);
  return rc;
}

}  // namespace

bool register_write_behind(sqlite3_vfs* below, const char* name) {
  if (below == nullptr || name == nullptr) return false;
  auto* vfs = new (std::nothrow) sqlite3_vfs{};  // registered for the life of the program
  if (vfs == nullptr) return false;
  vfs->iVersion = 2;
  vfs->szOsFile = static_cast<int>(kHeader) + below->szOsFile;
  vfs->mxPathname = below->mxPathname;
  vfs->zName = name;
  vfs->pAppData = below;
  vfs->xOpen = open_file;
  vfs->xDelete = delete_file;
  vfs->xAccess = access_file;
  vfs->xFullPathname = full_pathname;
  vfs->xDlOpen = dl_open;
  vfs->xDlError = dl_error;
  vfs->xDlSym = dl_sym;
  vfs->xDlClose = dl_close;
  vfs->xRandomness = randomness;
  vfs->xSleep = sleep_for;
  vfs->xCurrentTime = current_time;
  vfs->xGetLastError = last_error;
  vfs->xCurrentTimeInt64 = current_time_int64;
  if (sqlite3_vfs_register(vfs, 0) != SQLITE_OK) {
    delete vfs;
    return false;
  }
  return true;
}

const char* write_behind_vfs() {
  static const char* const name = [] () -> const char* {
    constexpr const char* kName = "corvane-write-behind";
    return register_write_behind(sqlite3_vfs_find(nullptr), kName) ? kName : nullptr;
  }();
  return name;
}

}  // namespace corvane::sql
