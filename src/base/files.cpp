#include "base/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "base/file_lock.h"
#include "base/paths.h"
#include "base/uuid.h"

namespace corvane::files {

namespace {

enum class Access { Read, Write };

// The kind of the error in errno. Lacking permission to write is the place
// being read-only; lacking permission to read is the file being out of reach.
corvane::FailureKind kind_of_errno(int error, Access access) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return corvane::FailureKind::NotFound;
    case EEXIST:
    case ENOTEMPTY: return corvane::FailureKind::Exists;
    case ENOSPC:
    case EDQUOT: return corvane::FailureKind::NoSpace;
    case EROFS: return corvane::FailureKind::ReadOnly;
    case EACCES:
    case EPERM: return access == Access::Write ? corvane::FailureKind::ReadOnly : corvane::FailureKind::Unavailable;
    default: return corvane::FailureKind::IoError;
  }
}

Failure os_failure(const char* what, Access access) {
  const int error = errno;
  return fail(kind_of_errno(error, access), std::string(what) + ": " + std::strerror(error));
}
Failure nul_failure() { return fail(corvane::FailureKind::Invalid, "path holds a NUL character"); }

}  // namespace

Kind kind_of(const std::string& path) {
  if (!paths::usable(path) || path.empty()) return Kind::Missing;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Kind::Missing;
  if (S_ISREG(st.st_mode)) return Kind::Regular;
  if (S_ISDIR(st.st_mode)) return Kind::Directory;
  return Kind::Other;
}

bool writable(const std::string& path) {
  if (!paths::usable(path) || path.empty()) return false;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

Result<std::string> read_file(const std::string& path) {
  if (!paths::usable(path)) return nul_failure();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_failure("open", Access::Read);
  std::string data;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    data.reserve(static_cast<std::size_t>(st.st_size));
  } else if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return os_failure("read", Access::Read);
  }
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      ::close(fd);
      errno = saved;
      return os_failure("read", Access::Read);
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

namespace {

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Opens `path` with `flags` only to flush it to the disk.
Status sync_opened(const char* path, int flags) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return os_failure("open", Access::Read);
  const bool synced = ::fsync(fd) == 0;
  const int saved = errno;
  ::close(fd);
  errno = saved;
  if (!synced) return os_failure("fsync", Access::Write);
  return {};
}

}  // namespace

Status write_file(const std::string& path, std::string_view bytes) {
  if (!paths::usable(path)) return nul_failure();
  if (path.empty()) {
    errno = ENOENT;
    return os_failure("open", Access::Write);
  }
  // Opened without waiting and without truncating: a FIFO with no reader
  // would otherwise hold the caller until one comes, and what is there is
  // looked at before anything of it is lost.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return os_failure("open", Access::Write);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(corvane::FailureKind::Invalid, "not a regular file");
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if ((flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) || ::ftruncate(fd, 0) != 0 ||
      !write_all(fd, bytes.data(), bytes.size())) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return os_failure("write", Access::Write);
  }
  if (::close(fd) != 0) return os_failure("close", Access::Write);
  return {};
}

Status replace_file(const std::string& path, std::string_view bytes) {
  if (!paths::usable(path)) return nul_failure();
  if (path.empty()) {
    errno = ENOENT;
    return os_failure("open", Access::Write);
  }
  std::string target = path;
  struct stat named {};
  if (::lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
    if (auto resolved = canonicalize(path)) target = *resolved;
  }
  std::optional<unsigned> mode;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return fail(corvane::FailureKind::Invalid, "not a regular file");
    if (!writable(target)) {
      errno = EACCES;
      return os_failure("open", Access::Write);
    }
    mode = st.st_mode & 07777;
  }
  const auto parent = paths::parent(target);
  const std::string temp =
      paths::join(parent ? std::string(*parent) : std::string(), ".saving-" + new_uuid_v4());
  auto file = StagedFile::begin(temp, target, 0);
  if (!file) return file.failure();
  if (!file->write(bytes) || (mode && !file->set_mode(*mode))) {
    const corvane::FailureKind kind = file->failure_kind();
    file->abandon();
    return fail(kind, "write failed");
  }
  if (file->finish(Activation::Replace, /*durable=*/true) != StagedFile::FinishError::None) {
    return fail(file->failure_kind(), "the file could not be moved into place");
  }
  return {};
}

Status sync_folder(const std::string& folder) {
  if (!paths::usable(folder)) return nul_failure();
  return sync_opened(folder.empty() ? "." : folder.c_str(), O_DIRECTORY);
}

Status sync_parent_folder(const std::string& path) {
  const auto parent = paths::parent(path);
  return sync_folder(parent ? std::string(*parent) : std::string());
}

Status sync_contents(const std::string& folder) {
  if (!paths::usable(folder)) return nul_failure();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string path = entry.path().string();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return os_failure("stat", Access::Read);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    if (auto synced = sync_opened(path.c_str(), O_NOFOLLOW); !synced) return synced;
  }
  if (ec) return fail(kind_of_errno(ec.value(), Access::Read), ec.message());
  return sync_folder(folder);
}

Status create_directories(const std::string& path) {
  if (!paths::usable(path)) return nul_failure();
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return fail(kind_of_errno(ec.value(), Access::Write), ec.message());
  if (!is_directory(path)) return fail(corvane::FailureKind::Exists, "not a folder");
  return {};
}

Status create_directory(const std::string& path) {
  if (!paths::usable(path)) return nul_failure();
  if (::mkdir(path.c_str(), 0777) != 0 && !(errno == EEXIST && is_directory(path))) {
    return os_failure("mkdir", Access::Write);
  }
  return {};
}

Status create_new_directory(const std::string& path) {
  if (!paths::usable(path)) return nul_failure();
  if (::mkdir(path.c_str(), 0777) != 0) return os_failure("mkdir", Access::Write);
  return {};
}

void remove_all(const std::string& path) {
  if (!paths::usable(path) || path.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

Status rename_no_replace(const std::string& from, const std::string& to) {
  if (!paths::usable(from) || !paths::usable(to)) return nul_failure();
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    return os_failure("rename", Access::Write);
  }
  return {};
}

Status rename_replace(const std::string& from, const std::string& to) {
  if (!paths::usable(from) || !paths::usable(to)) return nul_failure();
  if (::rename(from.c_str(), to.c_str()) != 0) return os_failure("rename", Access::Write);
  return {};
}

std::optional<std::string> canonicalize(const std::string& path) {
  if (!paths::usable(path) || path.empty()) return std::nullopt;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

std::optional<std::string> absolute(const std::string& path) {
  if (!paths::usable(path) || path.empty()) return std::nullopt;
  if (path[0] == '/') return path;
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return std::nullopt;
  return paths::join(buf, path);
}

// ---- StagedFile ----

namespace {

// A file at the temporary name whose lock nobody holds is what an earlier
// writer left when it was killed: removed, but only when it is a plain file
// of this user's own and only while its lock is ours, so that nobody else's
// file, nor one that a live writer holds, is ever touched. A link of this
// user's own there is no writer's file at all and goes too (unfollowed).
// True when the name is free again.
bool remove_leftover(const std::string& temp_path) {
  struct stat named {};
  if (::lstat(temp_path.c_str(), &named) != 0) return errno == ENOENT;
  if (named.st_uid != ::geteuid()) return false;
  if (S_ISLNK(named.st_mode)) return ::unlink(temp_path.c_str()) == 0 || errno == ENOENT;
  if (!S_ISREG(named.st_mode)) return false;
  const int fd = ::open(temp_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  struct stat st {};
  bool removed = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
      try_lock(fd) == LockState::Held && still_at(fd, temp_path)) {
    removed = ::unlink(temp_path.c_str()) == 0 || errno == ENOENT;
  }
  ::close(fd);
  return removed;
}

}  // namespace

StagedFile::StagedFile(int fd, std::string temp_path, std::string final_path, std::size_t buffer_size)
    : fd_(fd), temp_path_(std::move(temp_path)), final_path_(std::move(final_path)),
      buffer_size_(buffer_size) {
  buffer_.reserve(buffer_size_);
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : fd_(other.fd_), failed_(other.failed_), temp_path_(std::move(other.temp_path_)),
      final_path_(std::move(other.final_path_)), buffer_(std::move(other.buffer_)),
      buffer_size_(other.buffer_size_) {
  other.fd_ = -1;
  other.temp_path_.clear();
}

StagedFile::~StagedFile() {
  if (fd_ >= 0 || !temp_path_.empty()) abandon();
}

Result<StagedFile> StagedFile::begin(std::string temp_path, std::string final_path,
                                     std::size_t buffer_size) {
  if (!paths::usable(temp_path) || !paths::usable(final_path)) return nul_failure();
  if (temp_path.empty()) {
    errno = ENOENT;
    return os_failure("open", Access::Write);
  }
  for (int attempt = 0;; ++attempt) {
    const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // Busy, or no longer at the name: one who took our new file for a
      // leftover got to it first and is removing it.
      const LockState lock = try_lock(fd);
      if (lock == LockState::Busy || (lock == LockState::Held && !still_at(fd, temp_path))) {
        ::close(fd);
        return fail(corvane::FailureKind::Exists, "the temporary name is in use");
      }
      return StagedFile(fd, std::move(temp_path), std::move(final_path), buffer_size);
    }
    if (errno != EEXIST) return os_failure("open", Access::Write);
    if (attempt > 0 || !remove_leftover(temp_path)) {
      struct stat st {};
      const bool named = ::lstat(temp_path.c_str(), &st) == 0;
      // A plain file is another writer's, and so was one that is gone by
      // now: its writer has just moved it into place. Anything else simply
      // blocks the name.
      const bool writers = named ? S_ISREG(st.st_mode) : errno == ENOENT;
      return fail(writers ? corvane::FailureKind::Exists : corvane::FailureKind::IoError, "the temporary name is in use");
    }
  }
}

bool StagedFile::fail_from_errno() {
  if (!failed_) failed_ = kind_of_errno(errno, Access::Write);
  return false;
}

bool StagedFile::flush_buffer() {
  if (failed_ || fd_ < 0) return false;
  if (!buffer_.empty() && !write_all(fd_, buffer_.data(), buffer_.size())) return fail_from_errno();
  buffer_.clear();
  return true;
}

bool StagedFile::write(std::string_view bytes) {
  if (failed_ || fd_ < 0) return false;
  if (buffer_.size() + bytes.size() > buffer_size_) {
    if (!flush_buffer()) return false;
    if (bytes.size() >= buffer_size_) {
      if (!write_all(fd_, bytes.data(), bytes.size())) return fail_from_errno();
      return true;
    }
  }
  buffer_.append(bytes);
  return true;
}

bool StagedFile::set_mode(unsigned mode) {
  if (failed_ || fd_ < 0) return false;
  if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) return fail_from_errno();
  return true;
}

StagedFile::FinishError StagedFile::finish(Activation activation, bool durable) {
  if (!flush_buffer() || (durable && ::fsync(fd_) != 0)) {
    if (!failed_) fail_from_errno();
    abandon();
    return FinishError::Flush;
  }
  // Moved while it is still open and locked, so that until it has its final
  // name nobody can take it for a leftover.
  if (!still_at(fd_, temp_path_)) {
    failed_ = corvane::FailureKind::Exists;
    abandon();
    return FinishError::Activate;
  }
  const Status moved = activation == Activation::NoReplace ? rename_no_replace(temp_path_, final_path_)
                                                           : rename_replace(temp_path_, final_path_);
  if (!moved) {
    failed_ = moved.kind();
    abandon();
    return FinishError::Activate;
  }
  temp_path_.clear();
  // The file has its name and, when durable, its bytes are on the disk; the
  // folder is flushed so that the name is too. Nothing after the move can
  // undo it, so nothing after it fails the file.
  if (durable) (void)sync_parent_folder(final_path_);
  ::close(std::exchange(fd_, -1));
  return FinishError::None;
}

void StagedFile::abandon() {
  if (!temp_path_.empty() && fd_ >= 0 && still_at(fd_, temp_path_)) {
    // Removed while the lock is still ours: only ever our own file.
    ::unlink(temp_path_.c_str());
  }
  temp_path_.clear();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

StagedError write_staged(const std::string& temp_path, const std::string& final_path,
                         std::string_view bytes, Activation activation, bool durable) {
  auto file = StagedFile::begin(temp_path, final_path, 0);
  if (!file) return StagedError::Create;
  if (!file->write(bytes)) {
    file->abandon();
    return StagedError::Write;
  }
  switch (file->finish(activation, durable)) {
    case StagedFile::FinishError::None: return StagedError::None;
    case StagedFile::FinishError::Flush: return StagedError::Write;
    case StagedFile::FinishError::Activate: return StagedError::Activate;
  }
  return StagedError::Write;
}

}  // namespace corvane::files
