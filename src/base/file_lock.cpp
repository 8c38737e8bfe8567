/*
 * Takes flock locks on files and folders and ties them to the life of a FileLock. Both acquire and
 * try_folder open the path themselves and go through try_lock; acquire repeats it until its
 * patience runs out, while try_folder asks once.
 */
#include "base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "base/paths.h"

namespace corvane::files {

LockState try_lock(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // A signal cut the call short, which says nothing about the lock, so it is tried again.
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? LockState::Busy : LockState::Unsupported;
  }
  return LockState::Held;
}

bool still_at(int fd, const std::string& path) {
  if (!paths::usable(path) || path.empty()) return false;
  // Device and inode together identify a file, and the open fd keeps its inode number from being
  // reused meanwhile.
  struct stat open_file {}, named {};
  return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
         open_file.st_ino == named.st_ino;
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)), state_(other.state_) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // Our own descriptor is closed first, or it would leak and keep its lock.
    release();
    fd_ = std::exchange(other.fd_, -1);
    state_ = other.state_;
  }
  return *this;
}

void FileLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Result<FileLock> FileLock::acquire(const std::string& path, std::chrono::milliseconds patience) {
  if (!paths::usable(path) || path.empty()) return fail(FailureKind::Invalid, "unusable lock path");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    const FailureKind kind = error == ENOSPC || error == EDQUOT ? FailureKind::NoSpace
                      : error == EROFS || error == EACCES ? FailureKind::ReadOnly
                                                          : FailureKind::Unavailable;
    return fail(kind, std::string("lock file: ") + std::strerror(error));
  }
  // Owned from here on, so each return below closes the descriptor.
  FileLock lock(fd, LockState::Busy);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(FailureKind::Unavailable, "lock file is not a file");

  const auto deadline = std::chrono::steady_clock::now() + patience;
  auto pause = std::chrono::milliseconds(1);
  while ((lock.state_ = try_lock(fd)) == LockState::Busy) {
    // Checked after a try, so zero patience still tries once.
    if (std::chrono::steady_clock::now() >= deadline) return fail(FailureKind::Unavailable, "lock held elsewhere");
    std::this_thread::sleep_for(pause);
    // Waits 1, 2, 4, 8, then 16 ms each time.
    if (pause < std::chrono::milliseconds(16)) pause *= 2;
  }
  return lock;
}

FileLock FileLock::try_folder(const std::string& path) {
  if (!paths::usable(path) || path.empty()) return FileLock();
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return FileLock();
  return FileLock(fd, try_lock(fd));
}

}  // namespace corvane::files
