// Streaming reader of comma- or tab-delimited text, one record at a time.
//
// The dialect: a cell that begins with a double quote runs to its closing
// quote and may hold delimiters and line breaks, two quotes inside it stand
// for one, and there is no other escape; a record ends at LF, CR or CRLF;
// lines with no characters at all yield nothing; records may have any number
// of cells, which are not trimmed; a UTF-8 byte-order mark at the very start
// is skipped; a file that opens with a UTF-16 byte-order mark is decoded from
// UTF-16 as a whole before it is read; every record must be valid UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace corvane {

class CsvReader {
 public:
  static constexpr std::size_t kDefaultBufferSize = std::size_t{1} << 20;

  // Fails (with the system's reason) when the file cannot be opened.
  static Result<CsvReader> open(const std::string& path, char delimiter,
                                std::size_t buffer_size = kDefaultBufferSize);
  // Reads from a descriptor the reader takes over.
  static CsvReader from_descriptor(int fd, char delimiter,
                                   std::size_t buffer_size = kDefaultBufferSize);

  CsvReader(CsvReader&& other) noexcept;
  CsvReader& operator=(CsvReader&&) = delete;
  CsvReader(const CsvReader&) = delete;
  ~CsvReader();

  enum class Status {
    Record,   // a record was read: see cells()
    End,      // no record is left
    Damaged,  // a read error, or a quoted cell open at the end of the file
    NotUtf8,  // a record is not UTF-8 text, or the file's UTF-16 does not decode
  };
  // Reads the next record; after End, Damaged or NotUtf8 every call answers the same.
  Status next();

  // From the next record on, a double quote is an ordinary character: cells
  // run to the next delimiter or line end, whatever they hold.
  void read_literally() { literal_ = true; }
  // From the next record on, notes whether a quoted cell of each record
  // holds a line break or the delimiter (see quoted_break()).
  void watch_quoted_breaks() { watch_breaks_ = true; }
  // For the record just read, when watched: one of its quoted cells held a
  // line break or the delimiter.
  bool quoted_break() const { return quoted_break_; }

  // The cells of the record just read, valid until the next call of next().
  std::span<const std::string_view> cells() const { return cells_; }
  std::vector<std::string> copy_cells() const { return {cells_.begin(), cells_.end()}; }

 private:
  CsvReader(int fd, char delimiter, std::size_t buffer_size);
  bool fill();  // false at the end of the file or on a read error
  // Reads the rest of a file whose UTF-16 mark starts the buffer and puts
  // its text, as UTF-8, in place of the buffer.
  Status decode_utf16();
  bool valid_record() const;

  int fd_ = -1;
  char delimiter_;
  std::array<bool, 256> special_;  // bytes that end an unquoted cell
  std::unique_ptr<char[]> buffer_;
  std::size_t buffer_size_ = 0;
  std::size_t pos_ = 0, end_ = 0;
  bool started_ = false, eof_ = false;
  bool literal_ = false, watch_breaks_ = false, quoted_break_ = false;
  Status final_ = Status::Record;  // End, Damaged or NotUtf8 once reached
  std::string data_;                // the cells of the current record, end to end
  std::vector<std::size_t> ends_;   // end of each cell in data_
  std::vector<std::string_view> cells_;
};

}  // namespace corvane
