/*
 * Builds CSV records in memory and writes them through a staged temporary file that takes the
 * destination's name at the end. CsvRecord joins fields with commas and counts them, leaving the
 * quoting of texts to append_field. CsvExportFile goes from begin through write_header and write,
 * which hold the records to one width, to finish; abandon gives the file up instead.
 */
#include "store/csv_file.h"

#include <array>
#include <charconv>

#include "base/json.h"

namespace corvane::store {

namespace {

// Bytes that force a field into quotes.
constexpr std::array<bool, 256> kNeedsQuotes = [] {
  std::array<bool, 256> table{};
  table[static_cast<unsigned char>(',')] = true;
  table[static_cast<unsigned char>('"')] = true;
  table[static_cast<unsigned char>('\r')] = true;
  table[static_cast<unsigned char>('\n')] = true;
  return table;
}();

bool needs_quotes(std::string_view value) {
  for (const char c : value) {
    // Without the cast, a byte above 127 would be a negative index where char is signed.
    if (kNeedsQuotes[static_cast<unsigned char>(c)]) return true;
  }
  return false;
}

}  // namespace

std::string temporary_path(std::string_view destination) {
  const std::size_t slash = destination.rfind('/');
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  // The search covers the whole path, so a dot in a folder name has to be ruled out by comparing
  // it with start: in a.b/results the dot is at 1 and start is 4, so nothing is cut.
  const std::size_t dot = destination.rfind('.');
  // A dot that begins the last component (".hidden") starts no extension.
  const bool has_extension = dot != std::string_view::npos && dot > start;
  std::string out(destination.substr(0, has_extension ? dot : destination.size()));
  out += ".csv.creating";
  return out;
}

Status check_destination(const std::string& destination) {
  if (files::exists(destination)) return fail(FailureKind::Exists, kChooseNewFilename);
  return {};
}

void append_field(std::string& out, std::string_view value) {
  if (!needs_quotes(value)) {
    out.append(value);
    return;
  }
  out.push_back('"');
  std::size_t from = 0;
  // Each pass copies up to and including the next quote, then adds a second one: a"b yields a""
  // and then b, between the outer quotes.
  while (true) {
    const std::size_t quote = value.find('"', from);
    if (quote == std::string_view::npos) {
      out.append(value.substr(from));
      break;
    }
    out.append(value.substr(from, quote + 1 - from));
    out.push_back('"');
    from = quote + 1;
  }
  out.push_back('"');
}

CsvRecord& CsvRecord::text(std::string_view value) {
  separator();
  append_field(bytes_, value);
  return *this;
}

CsvRecord& CsvRecord::empty() {
  // An empty field writes no bytes of its own but still counts, so the width grows and the next
  // field gets its comma.
  separator();
  return *this;
}

CsvRecord& CsvRecord::integer(std::int64_t value) {
  separator();
  // The longest value takes 20 characters, a minus sign and 19 digits, so to_chars cannot run out
  // of room.
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  bytes_.append(buf, end);
  return *this;
}

CsvRecord& CsvRecord::unsigned_integer(std::uint64_t value) {
  separator();
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  bytes_.append(buf, end);
  return *this;
}

CsvRecord& CsvRecord::number(double value) {
  separator();
  // Digits, a minus sign and a point never need quotes.
  bytes_.append(format_plain_double(value));
  return *this;
}

// A record already at or beyond the width is left unchanged; padding never cuts fields.
CsvRecord& CsvRecord::pad_to(std::size_t width) {
  while (width_ < width) empty();
  return *this;
}

CsvRecord& CsvRecord::append(const CsvRecord& other) {
  if (other.width_ == 0) return *this;
  // The comma is added by hand because separator() would also count a field, on top of the width
  // taken from the other record.
  if (width_ > 0) bytes_.push_back(',');
  bytes_.append(other.bytes_);
  width_ += other.width_;
  return *this;
}

Result<CsvExportFile> CsvExportFile::begin(const std::string& destination) {
  std::string temp = temporary_path(destination);
  auto file = files::StagedFile::begin(temp, destination, 8192);
  // Whatever is at the temporary name and is not ours stays as it is.
  if (!file) return say(file.failure(), {{FailureKind::Exists, kExportUnderWay}}, kCreateFailed);
  return CsvExportFile(std::move(file).value(), std::move(temp));
}

bool CsvExportFile::write(const CsvRecord& record) {
  // The width is tested before any byte is written, so a refused record adds nothing to the file.
  if (has_width_ && record.width() != width_) return false;
  if (!file_.write(record.bytes()) || !file_.write("\n")) return false;
  width_ = record.width();
  has_width_ = true;
  return true;
}

Status CsvExportFile::write_header(const CsvRecord& record) {
  if (!write(record)) {
    // The failure is built while the file is still open, because it takes its kind from file_ and
    // abandon() closes that.
    const Failure failed = failure(kHeaderFailed);
    abandon();
    return failed;
  }
  return {};
}

Status CsvExportFile::finish() {
  switch (file_.finish(files::Activation::NoReplace, /*durable=*/true)) {
    case files::StagedFile::FinishError::None: return {};
    case files::StagedFile::FinishError::Flush: return failure(kFinalizeFailed);
    case files::StagedFile::FinishError::Activate: return failure(kActivateFailed);
  }
  // A result outside the listed cases ends as a failure, not as success.
  return fail(kFinalizeFailed);
}

void CsvExportFile::abandon() { file_.abandon(); }

}  // namespace corvane::store
