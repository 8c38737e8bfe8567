// Delimited reader on arbitrary bytes. The first byte chooses the delimiter,
// the mapping, literal reading and a small buffer size; the records read through that small
// buffer must equal those read through the usual large one.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/csv_reader.h"
#include "import/delimited_reader.h"
#include "reader_checks.h"

namespace {

int memory_file(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("fuzz", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  return fd;
}

struct Reading {
  std::vector<std::vector<std::string>> records;
  std::vector<bool> breaks;
  corvane::CsvReader::Status last;
  bool operator==(const Reading&) const = default;
};

// With `literal`, the records after the first are read as they stand.
Reading read_all(int fd, char delimiter, std::size_t buffer, bool literal) {
  ::lseek(fd, 0, SEEK_SET);
  auto reader = corvane::CsvReader::from_descriptor(::dup(fd), delimiter, buffer);
  reader.watch_quoted_breaks();
  Reading out;
  while ((out.last = reader.next()) == corvane::CsvReader::Status::Record) {
    out.records.push_back(reader.copy_cells());
    out.breaks.push_back(reader.quoted_break());
    if (literal) reader.read_literally();
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  const char delimiter = (control & 1) ? '\t' : ',';
  const bool literal = control & 4;
  const std::size_t small_buffer = 4 + (control >> 3);
  const int fd = memory_file(data + 1, size - 1);

  const Reading small = read_all(fd, delimiter, small_buffer, literal);
  const Reading large = read_all(fd, delimiter, corvane::CsvReader::kDefaultBufferSize, literal);
  corvane::fuzz::check(small == large);
  if (literal) {
    // Read as they stand, cells hold no line end and never note a quoted break.
    for (std::size_t k = 1; k < large.records.size(); ++k) {
      corvane::fuzz::check(!large.breaks[k]);
      for (const auto& cell : large.records[k]) {
        corvane::fuzz::check(cell.find_first_of("\r\n") == std::string::npos);
      }
    }
  }
  // The import reads a field-tag table's rows as they stand.
  const bool tags = delimiter == '\t' && !large.records.empty() && corvane::is_field_tag_header(large.records[0]);
  const Reading imported =
      tags == literal ? large : read_all(fd, delimiter, corvane::CsvReader::kDefaultBufferSize, tags);

  corvane::ColumnMapping mapping;
  if (control & 2) {
    mapping.fields[0] = "title";
    mapping.fields[3] = " Journal ";
  }
  auto parsed = corvane::parse_delimited_export("/proc/self/fd/" + std::to_string(fd), delimiter, mapping);
  if (parsed.ok()) {
    corvane::fuzz::check_source(*parsed);
    corvane::fuzz::check(parsed->mapped_field_count >= 1);
    corvane::fuzz::check(imported.last == corvane::CsvReader::Status::End);
    corvane::fuzz::check(parsed->records.size() + 1 == imported.records.size());
    for (std::size_t k = 0; k < parsed->records.size(); ++k) {
      corvane::fuzz::check(parsed->records[k].quoted_cell_spans == (delimiter == '\t' && imported.breaks[k + 1]));
    }
  }
  ::close(fd);
  return 0;
}
