/*
 * Reads delimited text from a descriptor, one record per call of next(). A state machine takes
 * bytes from a buffer that fill() tops up, gathers the unquoted text of the record in data_ and
 * the end of each cell in ends_, and cuts cells_ from them once the record is complete. The first
 * call also settles the encoding: UTF-16 input is converted whole in memory, the rest is streamed.
 * Once final_ holds anything but Record, each later call returns it at once.
 */
#include "import/csv_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/paths.h"
#include "base/text.h"
#include "import/text_encoding.h"

namespace corvane {

Result<CsvReader> CsvReader::open(const std::string& path, char delimiter, std::size_t buffer_size) {
  // c_str() ends at the first NUL, so such a path would open another file than the one named.
  if (!paths::usable(path)) return fail("the path holds a NUL character");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  return CsvReader(fd, delimiter, buffer_size);
}

// The reader takes over `fd`: its destructor closes it.
CsvReader CsvReader::from_descriptor(int fd, char delimiter, std::size_t buffer_size) {
  return CsvReader(fd, delimiter, buffer_size);
}

CsvReader::CsvReader(int fd, char delimiter, std::size_t buffer_size)
    : fd_(fd), delimiter_(delimiter) {
  // A small file needs no more buffer than its own size.
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0) {
    // The extra byte leaves room after the whole content, so the read that finds the end still
    // asks for at least one byte. A file of 100 bytes gets a buffer of 101.
    buffer_size = std::min(buffer_size, static_cast<std::size_t>(info.st_size) + 1);
  }
  buffer_size_ = std::max<std::size_t>(buffer_size, 4);
  buffer_.reset(new char[buffer_size_]);
  special_.fill(false);
  special_[static_cast<unsigned char>(delimiter)] = true;
  special_[static_cast<unsigned char>('\n')] = true;
  special_[static_cast<unsigned char>('\r')] = true;
}

CsvReader::CsvReader(CsvReader&& other) noexcept
    : fd_(other.fd_),
      delimiter_(other.delimiter_),
      special_(other.special_),
      buffer_(std::move(other.buffer_)),
      buffer_size_(other.buffer_size_),
      pos_(other.pos_),
      end_(other.end_),
      started_(other.started_),
      eof_(other.eof_),
      literal_(other.literal_),
      watch_breaks_(other.watch_breaks_),
      quoted_break_(other.quoted_break_),
      final_(other.final_),
      data_(std::move(other.data_)),
      ends_(std::move(other.ends_)) {
  // The moved-from reader must not close the descriptor that now belongs to this one.
  other.fd_ = -1;
}

CsvReader::~CsvReader() {
  if (fd_ >= 0) ::close(fd_);
}

// Adds bytes after the unread ones, going back to the buffer's start only when all are used up.
// False means the end or a failed read; final_ tells which.
bool CsvReader::fill() {
  if (eof_) return false;
  if (pos_ == end_) pos_ = end_ = 0;
  while (true) {
    const ssize_t got = ::read(fd_, buffer_.get() + end_, buffer_size_ - end_);
    if (got > 0) {
      end_ += static_cast<std::size_t>(got);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    eof_ = true;
    if (got < 0) final_ = Status::Damaged;  // reported by next()
    return false;
  }
}

// Replaces the buffer with the rest of the input as UTF-8. By then eof_ is set, so the state
// machine runs on this text alone and fill() reads no more.
CsvReader::Status CsvReader::decode_utf16() {
  if (final_ != Status::Record) return final_;  // the first bytes could not all be read
  const TextEncoding encoding = encoding_of(std::string_view(buffer_.get() + pos_, end_ - pos_));
  std::string bytes(buffer_.get() + pos_ + kUtf16MarkSize, end_ - pos_ - kUtf16MarkSize);
  char chunk[65536];
  while (!eof_) {
    const ssize_t got = ::read(fd_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return final_ = Status::Damaged;
    if (got == 0) eof_ = true;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  const auto text = utf16_to_utf8(bytes, encoding);
  if (!text) return final_ = Status::NotUtf8;
  buffer_size_ = std::max<std::size_t>(text->size(), 4);
  buffer_.reset(new char[buffer_size_]);
  std::memcpy(buffer_.get(), text->data(), text->size());
  pos_ = 0;
  end_ = text->size();
  return Status::Record;
}

bool CsvReader::valid_record() const {
  if (!text::is_valid_utf8(data_)) return false;
  // Each cell on its own must be valid too: a sequence cut by a delimiter
  // could otherwise join with the next cell's bytes.
  std::size_t begin = 0;
  for (const std::size_t end : ends_) {
    // With "," as delimiter, the bytes C3 2C A9 give cells C3 and A9, which joined look like a
    // valid "é"; A9 is a continuation byte, so the record is refused.
    if (end > begin && (static_cast<unsigned char>(data_[begin]) & 0xC0) == 0x80) return false;
    begin = end;
  }
  return true;
}

CsvReader::Status CsvReader::next() {
  if (final_ != Status::Record) return final_;
  if (!started_) {
    started_ = true;
    // One read may bring fewer bytes than the encoding marks need.
    while (end_ - pos_ < 3 && fill()) {
    }
    if (encoding_of(std::string_view(buffer_.get() + pos_, end_ - pos_)) != TextEncoding::Utf8) {
      if (decode_utf16() != Status::Record) return final_;
    } else if (end_ - pos_ >= 3 && std::memcmp(buffer_.get() + pos_, "\xEF\xBB\xBF", 3) == 0) {
      pos_ += 3;
    }
  }

  data_.clear();
  ends_.clear();
  quoted_break_ = false;
  enum class State { StartRecord, StartCell, InCell, InQuoted, AfterQuote } state = State::StartRecord;
  bool complete = false;
  while (!complete) {
    if (pos_ == end_ && !fill()) {
      if (final_ == Status::Damaged) return final_;
      switch (state) {
        case State::StartRecord:
          return final_ = Status::End;
        case State::InQuoted:
          // A quote never closed would swallow the rest of the file.
          return final_ = Status::Damaged;
        case State::StartCell:
        case State::InCell:
        case State::AfterQuote:
          // The last record needs no line break: "a," at the end of input gives "a" and an empty
          // cell.
          ends_.push_back(data_.size());
          complete = true;
          continue;
      }
    }
    const char* b = buffer_.get();
    switch (state) {
      // Dropping both characters here passes over blank lines and the "\n" of a "\r\n" pair, whose
      // "\r" already ended the record before.
      case State::StartRecord:
        while (pos_ < end_ && (b[pos_] == '\n' || b[pos_] == '\r')) ++pos_;
        if (pos_ < end_) state = State::StartCell;
        break;
      case State::StartCell:
        if (b[pos_] == '"' && !literal_) {
          ++pos_;
          state = State::InQuoted;
        } else {
          state = State::InCell;
        }
        break;
      case State::InCell: {
        std::size_t i = pos_;
        while (i < end_ && !special_[static_cast<unsigned char>(b[i])]) ++i;
        data_.append(b + pos_, i - pos_);
        pos_ = i;
        // The cell goes on in the next buffer; its first part is already in data_ and the state
        // stays InCell.
        if (i == end_) break;
        const char c = b[pos_++];
        ends_.push_back(data_.size());
        if (c == delimiter_) {
          state = State::StartCell;
        } else {
          complete = true;
        }
        break;
      }
      case State::InQuoted: {
        const void* quote = std::memchr(b + pos_, '"', end_ - pos_);
        const std::size_t i = quote ? static_cast<std::size_t>(static_cast<const char*>(quote) - b) : end_;
        // Notes whether quoted text held a delimiter or a line break; the scan stops at the first
        // one.
        if (watch_breaks_ && !quoted_break_) {
          for (std::size_t j = pos_; j < i && !quoted_break_; ++j) {
            quoted_break_ = special_[static_cast<unsigned char>(b[j])];
          }
        }
        data_.append(b + pos_, i - pos_);
        pos_ = i;
        if (i < end_) {
          ++pos_;
          state = State::AfterQuote;
        }
        break;
      }
      // Only the byte after a quote tells what the quote meant, and it may lie in the next buffer,
      // hence a state of its own. A second quote stands for one in the text: "a""b" in quotes
      // reads as a"b.
      case State::AfterQuote: {
        const char c = b[pos_];
        if (c == '"') {
          data_.push_back('"');
          ++pos_;
          state = State::InQuoted;
        } else if (c == delimiter_) {
          ++pos_;
          ends_.push_back(data_.size());
          state = State::StartCell;
        } else if (c == '\n' || c == '\r') {
          ++pos_;
          ends_.push_back(data_.size());
          complete = true;
        } else {
          state = State::InCell;  // text after a closing quote is kept as it stands
        }
        break;
      }
    }
  }

  if (!valid_record()) return final_ = Status::NotUtf8;
  // Cells are cut only now because data_ can move while it grows. Text "abcd" with ends 1, 1, 4
  // gives "a", "" and "bcd".
  cells_.clear();
  std::size_t begin = 0;
  for (const std::size_t end : ends_) {
    cells_.emplace_back(data_.data() + begin, end - begin);
    begin = end;
  }
  return Status::Record;
}

}  // namespace corvane
