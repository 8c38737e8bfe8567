// File-system facilities. Every function refuses a path holding a NUL
// character instead of passing it on (it would name another file).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace corvane::files {

enum class Kind { Missing, Regular, Directory, Other };

// Kind of the entry at `path`, symbolic links followed; an entry whose
// attributes cannot be read counts as missing.
Kind kind_of(const std::string& path);
inline bool exists(const std::string& path) { return kind_of(path) != Kind::Missing; }
inline bool is_directory(const std::string& path) { return kind_of(path) == Kind::Directory; }
inline bool is_regular_file(const std::string& path) { return kind_of(path) == Kind::Regular; }
// Whether this process may write the entry at `path`: permission, and a
// file system that takes writes.
bool writable(const std::string& path);

// The failures below carry the operating system's reason; command bodies
// replace it with their own sentence.
Result<std::string> read_file(const std::string& path);
// Creates the file, or replaces the bytes of the regular file there. Anything
// else at `path` (a FIFO, a device, a folder) is refused as Invalid at once,
// untouched and without waiting on it.
Status write_file(const std::string& path, std::string_view bytes);
// Creates the file, or replaces the regular file there, as a whole: the bytes
// go to a new file of a private name beside it (StagedFile below), which is
// flushed to the disk and moved over `path`, and then the folder is flushed.
// Until the move the file at `path` is untouched, so a failure (a full disk
// among them) leaves it whole, and after a power cut either it or the new
// file is there. A replaced file's permissions stay with the new one. A link
// at `path` is followed and the file it names replaced. Anything else at
// `path` (a FIFO, a device, a folder) is refused as Invalid, and a file this
// process may not write as ReadOnly, untouched and without waiting on them.
Status replace_file(const std::string& path, std::string_view bytes);
// Flushes the folder's entries to the disk (the empty path is the current
// folder).
Status sync_folder(const std::string& folder);
// Flushes the folder that holds `path`, so that its name reaches the disk.
Status sync_parent_folder(const std::string& path);
// Flushes every file and sub-folder directly inside `folder`, then the
// folder itself: what it holds survives a power cut from here on.
Status sync_contents(const std::string& folder);
Status create_directories(const std::string& path);
Status create_directory(const std::string& path);  // the parent must exist
// Like create_directory, but fails when anything already exists at `path`,
// so the caller knows the folder is its own to remove again.
Status create_new_directory(const std::string& path);
void remove_all(const std::string& path);           // best effort
// Renames without replacing anything at `to` (fails when `to` exists).
Status rename_no_replace(const std::string& from, const std::string& to);
Status rename_replace(const std::string& from, const std::string& to);
// Absolute path with "." / ".." and links resolved, or none.
std::optional<std::string> canonicalize(const std::string& path);
std::optional<std::string> absolute(const std::string& path);

enum class Activation { Replace, NoReplace };

// Writing under a temporary name, then moving into place: the one way every
// complete-or-nothing file of the system is written. Until finish() succeeds
// the final path is never touched.
//
// The temporary name is fixed by the caller, so several writers may meet at
// it; the file there belongs to whoever created it. It is created afresh,
// never opened when something is already there and never through a link,
// and its creator holds its lock (base/file_lock.h) until it has been moved
// or removed. A file at that name whose lock nobody holds is a leftover of a
// writer that was killed, and is cleared away when it is this user's own,
// as is a link of this user's own (never followed); anything else there is
// left alone and makes begin() fail. An abandoned or
// destroyed writer removes only its own temporary file.
class StagedFile {
 public:
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  ~StagedFile();

  // Creates `temp_path`. Fails as Exists when a file there belongs to
  // another writer (live, or another user's), as IoError when something
  // other than a file blocks the name, and with the system's kind
  // otherwise.
  static Result<StagedFile> begin(std::string temp_path, std::string final_path,
                                  std::size_t buffer_size = 8192);

  bool write(std::string_view bytes);
  // Gives the file these permission bits, as they are (no umask).
  bool set_mode(unsigned mode);

  enum class FinishError { None, Flush, Activate };
  // Flushes (with fsync of the file when `durable`), renames, flushes the
  // folder when `durable`, then closes. On failure the temporary file is
  // removed. A file no longer at its temporary name fails as Exists.
  FinishError finish(Activation activation, bool durable);
  void abandon();

  // The kind of the first failure of write() or finish(); Failed when there
  // was none.
  corvane::FailureKind failure_kind() const { return failed_.value_or(corvane::FailureKind::Failed); }

 private:
  StagedFile(int fd, std::string temp_path, std::string final_path, std::size_t buffer_size);
  bool flush_buffer();
  bool fail_from_errno();  // records the kind of errno; false

  int fd_ = -1;
  std::optional<corvane::FailureKind> failed_;
  std::string temp_path_;
  std::string final_path_;
  std::string buffer_;
  std::size_t buffer_size_ = 0;
};

// Convenience for whole files: temp file written, flushed, moved into place.
enum class StagedError { None, Create, Write, Activate };
StagedError write_staged(const std::string& temp_path, const std::string& final_path,
                         std::string_view bytes, Activation activation, bool durable);

}  // namespace corvane::files
