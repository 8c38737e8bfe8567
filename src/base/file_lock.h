// Advisory locks between processes (flock): the one way two processes agree
// that a file or folder is in use. A lock belongs to the open file, not to
// the process, so two openings in one process exclude each other as two
// processes do, and the kernel lets go when the holder ends, however it
// ends: a lock that nobody holds means nobody is using the thing any more.
#pragma once

#include <chrono>
#include <string>

#include "base/result.h"

namespace corvane::files {

enum class LockState {
  Held,         // the exclusive lock is ours
  Busy,         // another opening holds it
  Unsupported,  // the file system cannot lock it, so nobody can
};

// Tries the exclusive lock of the open file `fd` without waiting.
LockState try_lock(int fd);

// Whether `path` names, without following a link, the very file open as
// `fd` (nobody removed or replaced it since it was opened).
bool still_at(int fd, const std::string& path);

// An exclusive lock held for as long as the object lives, on a file or a
// folder it opened itself. Closing the opening lets go.
class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { release(); }

  // The lock file at `path`, created when absent (a link there is never
  // followed) and left in place afterwards, locked exclusively; a holder is
  // waited for up to `patience`. Fails as Unavailable when the holder keeps
  // it that long, and with the kind of the error when the file cannot be
  // opened. On a file system that cannot lock, the file is open but not
  // locked (state() says so).
  static Result<FileLock> acquire(const std::string& path, std::chrono::milliseconds patience);

  // The folder at `path` itself (never through a link), tried without
  // waiting. state() tells what came of it; an opening that failed (the
  // folder is gone) is Busy, since it is not ours to use.
  static FileLock try_folder(const std::string& path);

  LockState state() const { return state_; }
  bool held() const { return fd_ >= 0 && state_ == LockState::Held; }
  // Whether `path` still names what was locked.
  bool still_at(const std::string& path) const { return fd_ >= 0 && files::still_at(fd_, path); }
  void release();

 private:
  FileLock(int fd, LockState state) : fd_(fd), state_(state) {}
  int fd_ = -1;
  LockState state_ = LockState::Busy;
};

}  // namespace corvane::files
