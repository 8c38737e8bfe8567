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

#include "base/paths.h"

namespace corvane::files {

namespace {

enum class Access { Read, Write };

// The kind of the error in errno. Lacking permission to write is the place
// being read-only; lacking permission to read is the file being out of reach.
corvane::Kind kind_of_errno(int error, Access access) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return corvane::Kind::NotFound;
    case EEXIST:
    case ENOTEMPTY: return corvane::Kind::Exists;
    case ENOSPC:
    case EDQUOT: return corvane::Kind::NoSpace;
    case EROFS: return corvane::Kind::ReadOnly;
    case EACCES:
    case EPERM: return access == Access::Write ? corvane::Kind::ReadOnly : corvane::Kind::Unavailable;
    default: return corvane::Kind::IoError;
  }
}

Failure os_failure(const char* what, Access access) {
  const int error = errno;
  return fail(kind_of_errno(error, access), std::string(what) + ": " + std::strerror(error));
}
Failure nul_failure() { return fail(corvane::Kind::Invalid, "path holds a NUL character"); }

}  // namespace

Kind kind_of(const std::string& path) {
  if (!paths::usable(path) || path.empty()) return Kind::Missing;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Kind::Missing;
  if (S_ISREG(st.st_mode)) return Kind::Regular;
  if (S_ISDIR(st.st_mode)) return Kind::Directory;
  return Kind::Other;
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

void sync_parent_folder(const std::string& path) {
  auto parent = paths::parent(path);
  std::string folder = (parent && !parent->empty()) ? std::string(*parent) : std::string(".");
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace

Status write_file(const std::string& path, std::string_view bytes) {
  if (!paths::usable(path)) return nul_failure();
  if (path.empty()) {
    errno = ENOENT;
    return os_failure("open", Access::Write);
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return os_failure("open", Access::Write);
  if (!write_all(fd, bytes.data(), bytes.size())) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return os_failure("write", Access::Write);
  }
  if (::close(fd) != 0) return os_failure("close", Access::Write);
  return {};
}

Status create_directories(const std::string& path) {
  if (!paths::usable(path)) return nul_failure();
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return fail(kind_of_errno(ec.value(), Access::Write), ec.message());
  if (!is_directory(path)) return fail(corvane::Kind::Exists, "not a folder");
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

void remove_unless_folder(const std::string& path) {
  if (!paths::usable(path) || path.empty()) return;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.c_str());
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

StagedFile::StagedFile(int fd, std::string temp_path, std::string final_path,
                       std::size_t buffer_size)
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
  const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return os_failure("open", Access::Write);
  return StagedFile(fd, std::move(temp_path), std::move(final_path), buffer_size);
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

StagedFile::FinishError StagedFile::finish(Activation activation, bool durable) {
  if (!flush_buffer() || (durable && ::fsync(fd_) != 0)) {
    if (!failed_) fail_from_errno();
    abandon();
    return FinishError::Flush;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    fail_from_errno();
    abandon();
    return FinishError::Flush;
  }
  const Status moved = activation == Activation::NoReplace
                           ? rename_no_replace(temp_path_, final_path_)
                           : rename_replace(temp_path_, final_path_);
  if (!moved) {
    failed_ = moved.kind();
    abandon();
    return FinishError::Activate;
  }
  if (durable) sync_parent_folder(final_path_);
  temp_path_.clear();
  return FinishError::None;
}

void StagedFile::abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_path_.empty()) {
    // Never remove a folder that happens to sit at the temporary name.
    remove_unless_folder(temp_path_);
    temp_path_.clear();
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
