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

// The failures below carry the operating system's reason; command bodies
// replace it with their own sentence.
Result<std::string> read_file(const std::string& path);
Status write_file(const std::string& path, std::string_view bytes);  // create or truncate
Status create_directories(const std::string& path);
Status create_directory(const std::string& path);  // the parent must exist
// Like create_directory, but fails when anything already exists at `path`,
// so the caller knows the folder is its own to remove again.
Status create_new_directory(const std::string& path);
void remove_all(const std::string& path);           // best effort
// Removes the entry at `path` (a link itself, not its target) unless it is a
// folder; best effort.
void remove_unless_folder(const std::string& path);
// Renames without replacing anything at `to` (fails when `to` exists).
Status rename_no_replace(const std::string& from, const std::string& to);
Status rename_replace(const std::string& from, const std::string& to);
// Absolute path with "." / ".." and links resolved, or none.
std::optional<std::string> canonicalize(const std::string& path);
std::optional<std::string> absolute(const std::string& path);

enum class Activation { Replace, NoReplace };

// Writing under a temporary name, then moving into place: the one way every
// complete-or-nothing file of the system is written. Until finish() succeeds
// the final path is never touched; an abandoned or destroyed writer removes
// its temporary file (unless that path has turned into a folder).
class StagedFile {
 public:
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  ~StagedFile();

  // Creates (or truncates) `temp_path`. A link at `temp_path` is never
  // followed: the temporary name is ours, and truncating whatever a stray
  // link points to would damage an unrelated file.
  static Result<StagedFile> begin(std::string temp_path, std::string final_path,
                                  std::size_t buffer_size = 8192);

  bool write(std::string_view bytes);

  enum class FinishError { None, Flush, Activate };
  // Flushes (with fsync of the file and its folder when `durable`), closes,
  // then renames. On failure the temporary file is removed.
  FinishError finish(Activation activation, bool durable);
  void abandon();

  // The kind of the first failure of write() or finish(); Failed when there
  // was none.
  corvane::Kind failure_kind() const { return failed_.value_or(corvane::Kind::Failed); }

 private:
  StagedFile(int fd, std::string temp_path, std::string final_path, std::size_t buffer_size);
  bool flush_buffer();
  bool fail_from_errno();  // records the kind of errno; false

  int fd_ = -1;
  std::optional<corvane::Kind> failed_;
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
