#include "base/sqlite_write_ahead.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>

namespace corvane::sql {

namespace {

// How much a file gathers before its writing out is started: large enough
// that an ordinary small transaction never starts any.
constexpr sqlite3_int64 kRun = 1 << 20;

// A descriptor of our own for each file being written ahead, shared by all
// the open files of one inode. Closing any descriptor of a file drops every
// lock the process holds on it, including the engine's own; so it is closed
// only once no file of that inode is open through here any more, when the
// engine holds no lock on it either.
class Descriptors {
 public:
  using Key = std::pair<dev_t, ino_t>;

  // The descriptor for the file at `path`, counted as used once more; -1
  // when it cannot be had.
  int acquire(const char* path, Key& key) {
    struct stat named {};
    if (::stat(path, &named) != 0) return -1;
    key = {named.st_dev, named.st_ino};
    std::lock_guard lock(mutex_);
    if (auto found = open_.find(key); found != open_.end()) {
      ++found->second.users;
      return found->second.fd;
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
      // The file was replaced in between. Closing this descriptor could drop
      // locks held on the file now at the path, so it is left open, unused.
      return -1;
    }
    open_.emplace(key, Entry{fd, 1});
    return fd;
  }

  void release(const Key& key) {
    std::lock_guard lock(mutex_);
    auto found = open_.find(key);
    if (found == open_.end() || --found->second.users > 0) return;
    ::close(found->second.fd);
    open_.erase(found);
  }

 private:
  struct Entry {
    int fd;
    int users;
  };
  std::mutex mutex_;
  std::map<Key, Entry> open_;
};

Descriptors& descriptors() {
  static Descriptors* all = new Descriptors();  // lives as long as the process
  return *all;
}

sqlite3_vfs* g_real = nullptr;

struct File {
  sqlite3_file base;
  sqlite3_file* real;  // the engine's own file, placed right after this one
  int fd = -1;         // ours, when this file is written ahead
  Descriptors::Key key{};
  bool log = false;            // a write-ahead log
  bool shared_memory = false;  // a database in write-ahead-log mode
  sqlite3_int64 from = 0, to = 0, gathered = 0;  // written since the last start
};

constexpr int kRealOffset = (sizeof(File) + 15) / 16 * 16;

File* as_file(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
sqlite3_file* real_of(sqlite3_file* f) { return as_file(f)->real; }
const sqlite3_io_methods* methods_of(sqlite3_file* f) { return real_of(f)->pMethods; }

// A database file is written outside checkpoints only when it is not in
// write-ahead-log mode (a bulk load, for one): those writes are left alone.
void written(File& f, sqlite3_int64 offset, int amount) {
  if (f.fd < 0 || (!f.log && !f.shared_memory)) return;
  if (f.gathered == 0) {
    f.from = offset;
    f.to = offset + amount;
  } else {
    f.from = std::min(f.from, offset);
    f.to = std::max(f.to, offset + static_cast<sqlite3_int64>(amount));
  }
  f.gathered += amount;
  if (f.gathered < kRun) return;
  // Only a start: its result does not matter, the sync still comes and
  // reports any failure.
  ::sync_file_range(f.fd, f.from, f.to - f.from, SYNC_FILE_RANGE_WRITE);
  f.gathered = 0;
}

int x_close(sqlite3_file* f) {
  File& file = *as_file(f);
  const int rc = methods_of(f)->xClose(file.real);
  if (file.fd >= 0) descriptors().release(file.key);
  file.fd = -1;
  return rc;
}
int x_read(sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
  return methods_of(f)->xRead(real_of(f), out, amount, offset);
}
int x_write(sqlite3_file* f, const void* in, int amount, sqlite3_int64 offset) {
  const int rc = methods_of(f)->xWrite(real_of(f), in, amount, offset);
  if (rc == SQLITE_OK) written(*as_file(f), offset, amount);
  return rc;
}
int x_truncate(sqlite3_file* f, sqlite3_int64 size) { return methods_of(f)->xTruncate(real_of(f), size); }
int x_sync(sqlite3_file* f, int flags) {
  as_file(f)->gathered = 0;
  return methods_of(f)->xSync(real_of(f), flags);
}
int x_file_size(sqlite3_file* f, sqlite3_int64* size) { return methods_of(f)->xFileSize(real_of(f), size); }
int x_lock(sqlite3_file* f, int level) { return methods_of(f)->xLock(real_of(f), level); }
int x_unlock(sqlite3_file* f, int level) { return methods_of(f)->xUnlock(real_of(f), level); }
int x_check_reserved_lock(sqlite3_file* f, int* out) { return methods_of(f)->xCheckReservedLock(real_of(f), out); }
int x_file_control(sqlite3_file* f, int op, void* arg) { return methods_of(f)->xFileControl(real_of(f), op, arg); }
int x_sector_size(sqlite3_file* f) { return methods_of(f)->xSectorSize(real_of(f)); }
int x_device_characteristics(sqlite3_file* f) { return methods_of(f)->xDeviceCharacteristics(real_of(f)); }
int x_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  const int rc = methods_of(f)->xShmMap(real_of(f), region, size, extend, out);
  if (rc == SQLITE_OK) as_file(f)->shared_memory = true;
  return rc;
}
int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
  return methods_of(f)->xShmLock(real_of(f), offset, n, flags);
}
void x_shm_barrier(sqlite3_file* f) { methods_of(f)->xShmBarrier(real_of(f)); }
int x_shm_unmap(sqlite3_file* f, int remove) {
  as_file(f)->shared_memory = false;
  return methods_of(f)->xShmUnmap(real_of(f), remove);
}
int x_fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  return methods_of(f)->xFetch(real_of(f), offset, amount, out);
}
int x_unfetch(sqlite3_file* f, sqlite3_int64 offset, void* at) { return methods_of(f)->xUnfetch(real_of(f), offset, at); }

// One table for each version of the engine's file methods, so that only
// the methods the engine's own file has are offered.
const sqlite3_io_methods kMethods[] = {
    {1, x_close, x_read, x_write, x_truncate, x_sync, x_file_size, x_lock, x_unlock, x_check_reserved_lock,
     x_file_control, x_sector_size, x_device_characteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {2, x_close, x_read, x_write, x_truncate, x_sync, x_file_size, x_lock, x_unlock, x_check_reserved_lock,
     x_file_control, x_sector_size, x_device_characteristics, x_shm_map, x_shm_lock, x_shm_barrier, x_shm_unmap,
     nullptr, nullptr},
    {3, x_close, x_read, x_write, x_truncate, x_sync, x_file_size, x_lock, x_unlock, x_check_reserved_lock,
     x_file_control, x_sector_size, x_device_characteristics, x_shm_map, x_shm_lock, x_shm_barrier, x_shm_unmap,
     x_fetch, x_unfetch},
};

int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  File* file = new (f) File();
  file->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kRealOffset);
  file->real->pMethods = nullptr;
  const int rc = g_real->xOpen(g_real, name, file->real, flags, out_flags);
  if (rc != SQLITE_OK || file->real->pMethods == nullptr) {
    if (file->real->pMethods != nullptr) file->real->pMethods->xClose(file->real);
    file->base.pMethods = nullptr;
    return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
  }
  const int version = std::clamp(file->real->pMethods->iVersion, 1, 3);
  file->base.pMethods = &kMethods[version - 1];
  file->log = (flags & SQLITE_OPEN_WAL) != 0;
  // Read-only files are counted too: they hold locks of their own.
  if ((flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL)) != 0 && name != nullptr) {
    file->fd = descriptors().acquire(name, file->key);
  }
  return SQLITE_OK;
}

int x_delete(sqlite3_vfs*, const char* name, int sync_dir) { return g_real->xDelete(g_real, name, sync_dir); }
int x_access(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
int x_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return g_real->xFullPathname(g_real, name, size, out);
}
void* x_dl_open(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void x_dl_error(sqlite3_vfs*, int size, char* out) { g_real->xDlError(g_real, size, out); }
void (*x_dl_sym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return g_real->xDlSym(g_real, handle, symbol);
}
void x_dl_close(sqlite3_vfs*, void* handle) { g_real->xDlClose(g_real, handle); }
int x_randomness(sqlite3_vfs*, int size, char* out) { return g_real->xRandomness(g_real, size, out); }
int x_sleep(sqlite3_vfs*, int micros) { return g_real->xSleep(g_real, micros); }
int x_current_time(sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); }
int x_get_last_error(sqlite3_vfs*, int size, char* out) { return g_real->xGetLastError(g_real, size, out); }
int x_current_time_int64(sqlite3_vfs*, sqlite3_int64* out) { return g_real->xCurrentTimeInt64(g_real, out); }

}  // namespace

void use_write_ahead_files() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_initialize();
    g_real = sqlite3_vfs_find(nullptr);
    // Only the engine's own file system is known to need nothing more than
    // what is passed on here.
    if (g_real == nullptr || g_real->iVersion < 2 || std::string_view(g_real->zName) != "unix") return;
    static sqlite3_vfs vfs{};
    vfs.iVersion = 2;
    vfs.szOsFile = kRealOffset + g_real->szOsFile;
    vfs.mxPathname = g_real->mxPathname;
    vfs.zName = "corvane-write-ahead";
    vfs.xOpen = x_open;
    vfs.xDelete = x_delete;
    vfs.xAccess = x_access;
    vfs.xFullPathname = x_full_pathname;
    vfs.xDlOpen = x_dl_open;
    vfs.xDlError = x_dl_error;
    vfs.xDlSym = x_dl_sym;
    vfs.xDlClose = x_dl_close;
    vfs.xRandomness = x_randomness;
    vfs.xSleep = x_sleep;
    vfs.xCurrentTime = x_current_time;
    vfs.xGetLastError = x_get_last_error;
    vfs.xCurrentTimeInt64 = x_current_time_int64;
    sqlite3_vfs_register(&vfs, 1);
  });
}

}  // namespace corvane::sql
