// CSV files that the back-end writes for the user on its own (the dataset,
// project and screening-decision exports): one dialect and one way of
// writing them.
//
// Dialect: comma-separated, a field quoted only when it holds a comma, a
// double quote, a carriage return or a line feed (inner quotes doubled),
// every record ended by a single line feed, no byte-order mark, texts written
// byte for byte, every record as wide as the first.
//
// Protocol: an export never replaces anything. The body checks the
// destination among its own checks, then writes everything into
// "<destination stem>.csv.creating" beside it through an 8 KiB buffer, and
// only a complete, flushed file is moved to the destination name (without
// replacing a file that appeared there meanwhile). Every failure after the
// temporary file was begun removes it again; the destination is never
// touched by a failed export. The temporary file is the export's own
// (files::StagedFile): another export to the same name meanwhile, or a file
// someone else put at the temporary name, makes the later export give way
// with kExportUnderWay instead of sharing the file.
//
//   if (auto free = store::check_destination(dest); !free) return free.failure();
//   auto file = store::CsvExportFile::begin(dest);
//   if (!file) return file.failure();
//   store::CsvRecord record;
//   record.text("Title").text("Year");
//   if (auto s = file->write_header(record); !s) return s.failure();
//   for (each row) {
//     record.clear();
//     record.text(title).optional_integer(year);
//     if (!file->write(record)) return fail("<the body's own sentence>");
//   }
//   if (auto s = file->finish(); !s) return s.failure();
//
// Returning early is enough to clean up: a file that is not finished is
// abandoned when it goes out of scope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/files.h"
#include "base/result.h"

namespace corvane::store {

inline constexpr const char* kChooseNewFilename = "Choose a new filename for this export.";
inline constexpr const char* kCreateFailed = "The export file could not be created at that location.";
inline constexpr const char* kHeaderFailed = "The export header could not be written.";
inline constexpr const char* kFinalizeFailed = "The export file could not be finalized.";
inline constexpr const char* kActivateFailed = "The export file could not be activated.";
inline constexpr const char* kExportUnderWay =
    "Another export to this file name is under way. Wait for it to finish, or choose a new filename.";

// The temporary file's path: the extension of the destination's last
// component replaced by "csv.creating" (one is appended when it has none; a
// leading dot does not start an extension). results.csv, results and
// results.txt give results.csv.creating; my.data.csv gives
// my.data.csv.creating; .hidden gives .hidden.csv.creating.
std::string temporary_path(std::string_view destination);

// Fails as Exists, with kChooseNewFilename, when a file or folder exists at
// the destination (an entry that cannot be examined, such as a dangling link,
// counts as absent). Creates nothing.
Status check_destination(const std::string& destination);

// Appends one field in the dialect (quoted only when it must be).
void append_field(std::string& out, std::string_view value);

// One record, built field by field; clear() it to reuse its memory for the
// next record.
class CsvRecord {
 public:
  CsvRecord& text(std::string_view value);
  CsvRecord& empty();
  CsvRecord& optional_text(const std::optional<std::string>& value) {
    return value ? text(*value) : empty();
  }
  // Decimal digits, with a leading minus sign when negative.
  CsvRecord& integer(std::int64_t value);
  CsvRecord& unsigned_integer(std::uint64_t value);
  template <class T>
  CsvRecord& optional_integer(const std::optional<T>& value) {
    if (!value) return empty();
    if constexpr (std::is_signed_v<T>) {
      return integer(static_cast<std::int64_t>(*value));
    } else {
      return unsigned_integer(static_cast<std::uint64_t>(*value));
    }
  }
  // The shortest decimal that reads back as the same double, in positional
  // notation without an exponent and without a fraction when whole (3, 0.5).
  CsvRecord& number(double value);
  CsvRecord& optional_number(const std::optional<double>& value) { return value ? number(*value) : empty(); }
  // Appends empty fields until the record has `width` fields.
  CsvRecord& pad_to(std::size_t width);
  // Appends every field of `other` (a group of cells prepared once and
  // repeated in many records).
  CsvRecord& append(const CsvRecord& other);

  std::size_t width() const { return width_; }
  // The fields as written, without the record terminator.
  std::string_view bytes() const { return bytes_; }
  void clear() {
    bytes_.clear();
    width_ = 0;
  }

 private:
  void separator() {
    if (width_++ > 0) bytes_.push_back(',');
  }
  std::string bytes_;
  std::size_t width_ = 0;
};

// The temporary file of one export, from begin to finish.
class CsvExportFile {
 public:
  // Creates the temporary file beside `destination`, clearing away a
  // leftover of an export that was killed. Fails with kExportUnderWay when
  // the name belongs to another export or another user, and with
  // kCreateFailed otherwise; whatever was at the name stays.
  static Result<CsvExportFile> begin(const std::string& destination);

  CsvExportFile(CsvExportFile&&) noexcept = default;
  CsvExportFile& operator=(CsvExportFile&&) = delete;

  // A record before the data (the header, comment records): kHeaderFailed,
  // and the file is abandoned.
  Status write_header(const CsvRecord& record);
  // A data record. False when it could not be written (the caller words the
  // failure with failure() and returns; the file is then abandoned). The
  // first record written fixes the width: a record of another width is
  // refused.
  bool write(const CsvRecord& record);
  // The caller's sentence for a failed write, with the kind of what failed.
  Failure failure(std::string sentence) const { return fail(file_.failure_kind(), std::move(sentence)); }
  // Flushes the buffer and the file (kFinalizeFailed) and moves it to the
  // destination without replacing anything (kActivateFailed). On failure
  // the temporary file is removed.
  Status finish();
  // Removes the temporary file (only ever this export's own) and closes it;
  // errors are ignored. Also done when an unfinished export is destroyed.
  void abandon();

  const std::string& temporary() const { return temp_path_; }

 private:
  CsvExportFile(files::StagedFile file, std::string temp_path)
      : file_(std::move(file)), temp_path_(std::move(temp_path)) {}
  files::StagedFile file_;
  std::string temp_path_;
  std::size_t width_ = 0;
  bool has_width_ = false;
};

}  // namespace corvane::store
