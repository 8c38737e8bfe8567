/*
 * Shows which columns a chosen file offers, without importing its records. inspect_one sorts a
 * path by its source kind: formats without a header row get a fixed entry, while delimited text
 * and workbooks give their header row and first data row. Those tables pass through fill_columns,
 * which maps the headers by alias and turns the positions back into header texts with
 * propose_mapping. A failure ends the whole call, and the finished entries are written out as
 * JSON.
 */
#include "families/import/header_inspection.h"

#include <optional>

#include "base/files.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/text.h"
#include "import/csv_reader.h"
#include "import/format_names.h"
#include "import/source_kind.h"
#include "import/text_encoding.h"
#include "import/workbook_reader.h"
#include "import/wos_reader.h"

namespace corvane::import {

namespace {

// There are no columns to match here, so headers, sample and detected stay empty, and recognized
// is set directly instead of being worked out from the columns.
HeaderInspection tagged_entry(std::string file, const char* format) {
  HeaderInspection e;
  e.file_name = std::move(file);
  e.source_format = format;
  e.recognized = true;
  return e;
}

// Whether a tagged file reads as text: UTF-8, or UTF-16 with its mark.
bool is_utf8_text(const std::string& path) {
  auto bytes = files::read_file(path);
  if (!bytes) return true;  // unreadable files are told elsewhere
  const auto text = decode_text_file(std::move(*bytes));
  return text && text::is_valid_utf8(*text);
}

// Works from e.headers alone, so the headers must be in place before the call.
void fill_columns(HeaderInspection& e) {
  const FieldColumns columns = map_columns_by_alias(e.headers);
  e.detected = propose_mapping(e.headers, columns);
  e.recognized = columns.readable();
}

Result<HeaderInspection> delimited_entry(const std::string& path, std::string file, char delimiter) {
  // A folder opens like a file here but holds nothing to read.
  if (files::is_directory(path)) return fail(file + " could not be read.");
  auto reader = CsvReader::open(path, delimiter);
  if (!reader) return fail(file + " could not be read.");
  HeaderInspection e;
  switch (reader->next()) {
    case CsvReader::Status::Record: e.headers = reader->copy_cells(); break;
    // The headers stay empty, which also skips the sample and the read to the end below.
    case CsvReader::Status::End: break;  // an empty file: nothing to propose
    case CsvReader::Status::Damaged: return fail(file + ": the header row is missing or damaged.");
    case CsvReader::Status::NotUtf8: return fail(not_utf8_message(file));
  }
  // The first data row reads as the import will read it.
  if (delimiter == '\t' && is_field_tag_header(e.headers)) reader->read_literally();
  // A header without a data row leaves the sample empty and is no failure.
  if (!e.headers.empty() && reader->next() == CsvReader::Status::Record) e.sample = reader->copy_cells();
  // Text in another encoding cannot be helped by matching columns: the rest
  // of the file is read for it, so that the studio says so instead of
  // offering the columns.
  CsvReader::Status rest = CsvReader::Status::Record;
  while (!e.headers.empty() && rest == CsvReader::Status::Record) rest = reader->next();
  // Of the ways the loop can stop, only this one rejects the file; the end of the file or a
  // damaged later row still gives an entry.
  if (rest == CsvReader::Status::NotUtf8) return fail(not_utf8_message(file));
  // Moved only now, because the failure messages above still need the name.
  e.file_name = std::move(file);
  e.source_format = detect_source_format(e.headers, delimiter == '\t');
  fill_columns(e);
  return e;
}

Result<HeaderInspection> workbook_entry(const std::string& path, std::string file) {
  auto rows = read_workbook_rows(path);
  if (!rows) return rows.failure();
  HeaderInspection e;
  e.file_name = std::move(file);
  e.source_format = kWorkbookFormat;
  e.headers = std::move(rows->header);
  if (!rows->rows.empty()) e.sample = std::move(rows->rows.front());
  fill_columns(e);
  return e;
}

Result<HeaderInspection> inspect_one(const std::string& path) {
  std::string file = paths::display_name(path);
  const SourceKind kind = source_kind_of(path);
  if (kind == SourceKind::BibTeX) return tagged_entry(std::move(file), kBibTeXFormat);
  if (kind == SourceKind::TabbedOrTagged) {
    // The source kind leaves two forms open, so the file itself decides: a failure is passed on,
    // true means tagged text, and false falls through to a tab-delimited table.
    auto tagged = detect_wos_plain_text(path);
    if (!tagged) return tagged.failure();
    if (*tagged) {
      if (!is_utf8_text(path)) return fail(not_utf8_message(file));
      return tagged_entry(std::move(file), kWosPlainTextFormat);
    }
    return delimited_entry(path, std::move(file), '\t');
  }
  if (is_workbook(kind)) return workbook_entry(path, std::move(file));
  return delimited_entry(path, std::move(file), ',');
}

}  // namespace

// Relies on columns.positions having the order of kDetectedKeys. With the header "Title", "Year"
// and position 1 for the year, out[2] becomes "Year"; a field without a position, or with one past
// the end of the header, stays empty.
std::array<std::string, 7> propose_mapping(HeaderRecord header, const FieldColumns& columns) {
  std::array<std::string, 7> out;
  for (std::size_t f = 0; f < out.size(); ++f) {
    const auto& position = columns.positions[f];
    if (position && *position < header.size()) out[f] = header[*position];
  }
  return out;
}

Result<std::vector<HeaderInspection>> inspect_header_rows(const std::vector<std::string>& paths) {
  std::vector<HeaderInspection> entries;
  entries.reserve(paths.size());
  for (const auto& path : paths) {
    auto entry = inspect_one(path);
    // The entries gathered so far are dropped, so a caller gets one entry for each path or none.
    if (!entry) return entry.failure();
    entries.push_back(std::move(entry.value()));
  }
  return entries;
}

std::string header_inspections_json(const std::vector<HeaderInspection>& entries) {
  std::string out;
  JsonWriter w(out);
  w.begin_array();
  for (const auto& e : entries) {
    w.begin_object();
    w.field("fileName", e.file_name);
    w.field("sourceFormat", e.source_format);
    w.key("headers").begin_array();
    for (const auto& h : e.headers) w.string(h);
    w.end_array();
    w.key("sample").begin_array();
    for (const auto& s : e.sample) w.string(s);
    w.end_array();
    w.key("detected").begin_object();
    for (std::size_t f = 0; f < kDetectedKeys.size(); ++f) w.field(kDetectedKeys[f], e.detected[f]);
    w.end_object();
    w.field("recognized", e.recognized);
    w.end_object();
  }
  w.end_array();
  return out;
}

}  // namespace corvane::import
