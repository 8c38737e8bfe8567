/*
 * Reads a list file into named sheets of text rows, taking one of three routes by the file's kind.
 * An Office Open XML workbook is opened as a zip archive and its worksheets come back in workbook
 * order; any other workbook goes through the shared workbook reader as a single table; everything
 * else is parsed as delimited text. All routes give the same row shape, in which a header is
 * simply an early row. A read failure in any sheet abandons the whole file, so the caller never
 * receives part of a workbook.
 */
#include "lists/table_reader.h"

#include <string_view>

#include "base/files.h"
#include "base/paths.h"
#include "base/text.h"
#include "import/csv_reader.h"
#include "import/source_kind.h"
#include "import/workbook/cells.h"
#include "import/workbook/formats.h"
#include "import/workbook/xml.h"
#include "import/workbook_reader.h"

namespace corvane::lists {

namespace {

using workbook::Relationship;
using workbook::SheetEntry;

// The sheet list of an Office Open XML workbook part, in workbook order.
class SheetListHandler final : public workbook::XmlHandler {
 public:
  explicit SheetListHandler(std::vector<SheetEntry>& sheets) : sheets_(sheets) {}

  void start(workbook::XmlName name, const char** attrs) override {
    if (name.local == "sheets") {
      in_sheets_ = true;
    } else if (in_sheets_ && name.local == "sheet") {
      const char* n = workbook::find_attr(attrs, {}, "name");
      // In the standard this attribute belongs to the relationships namespace, whose URI differs
      // between the transitional and strict forms, hence the lookup by local name.
      const char* id = workbook::find_attr_local(attrs, "id");
      sheets_.push_back(SheetEntry{n ? n : "", id ? id : ""});
    }
  }
  void end(workbook::XmlName name) override {
    if (name.local == "sheets") in_sheets_ = false;
  }
  void text(std::string_view) override {}

 private:
  std::vector<SheetEntry>& sheets_;
  bool in_sheets_ = false;
};

// Puts the header back in front of the data rows, because the list builder searches for the header
// itself: a header and three rows become four rows.
TableRows rows_of(WorkbookRows&& sheet) {
  TableRows rows;
  rows.reserve(sheet.rows.size() + 1);
  rows.push_back(std::move(sheet.header));
  for (auto& row : sheet.rows) rows.push_back(std::move(row));
  return rows;
}

// Works in two steps: the workbook part gives sheet names and relationship ids in order, then the
// relationships turn each id into the part to read.
Result<std::vector<TableSheet>> read_office_xml_sheets(const std::string& path, const std::string& file) {
  const auto unreadable = [&] { return fail(file + " could not be opened as an Excel workbook."); };
  auto zip = workbook::ZipArchive::open_file(path);
  if (!zip) return unreadable();
  const std::string part = workbook::main_part(*zip, "xl/workbook.xml");
  auto bytes = zip->read(part, workbook::kMaxSmallPart);
  if (!bytes) return unreadable();
  std::vector<SheetEntry> entries;
  {
    workbook::MemoryStream in(*bytes);
    SheetListHandler handler(entries);
    if (!workbook::parse_xml(in, handler)) return unreadable();
  }
  std::vector<Relationship> rels;
  if (!workbook::read_part_relationships(*zip, part, rels)) return unreadable();

  // Worksheet cells refer to shared strings by index, so this table must be filled before any
  // worksheet is parsed. It stays empty when the workbook has no such part.
  std::vector<std::string> strings;
  for (const auto& r : rels) {
    if (!workbook::relationship_type_is(r.type, "sharedStrings") || !zip->has(r.target)) continue;
    auto in = zip->stream(r.target);
    if (!in || !workbook::parse_xml_shared_strings(*in, strings)) return unreadable();
    break;
  }

  std::vector<TableSheet> sheets;
  for (const auto& entry : entries) {
    const auto sheet_failed = [&] {
      return fail(file + ": worksheet \u201C" + entry.name + "\u201D could not be read.");
    };
    const Relationship* target = nullptr;
    for (const auto& r : rels) {
      if (r.id == entry.rel_id) target = &r;
    }
    // Chart sheets and dialog sheets hold no table.
    if (!target || !workbook::relationship_type_is(target->type, "worksheet")) continue;
    auto in = zip->stream(target->target);
    workbook::SheetBuilder builder;
    if (!in || !workbook::parse_xml_worksheet(*in, strings, builder)) return sheet_failed();
    // Blank sheets are left out rather than reported as failures, both here and after the rows are
    // finished.
    if (!builder.has_cells()) continue;
    WorkbookRows rows;
    if (!builder.finish(rows)) return sheet_failed();
    if (!workbook::row_has_content(rows.header) && rows.rows.empty()) continue;
    sheets.push_back(TableSheet{entry.name, rows_of(std::move(rows))});
  }
  return sheets;
}

// Gives one sheet named after the file, or no sheet when no record has content. Blank records are
// dropped, so a row's index is not its record number in the file.
Result<std::vector<TableSheet>> read_delimited(const std::string& path, const std::string& file, char delimiter) {
  auto reader = CsvReader::open(path, delimiter);
  if (!reader) return fail(file + " could not be opened: " + reader.error());
  TableSheet sheet{file, {}};
  for (;;) {
    switch (reader->next()) {
      case CsvReader::Status::Record: {
        auto cells = reader->copy_cells();
        if (workbook::row_has_content(cells)) sheet.rows.push_back(std::move(cells));
        continue;
      }
      case CsvReader::Status::End: {
        std::vector<TableSheet> sheets;
        if (!sheet.rows.empty()) sheets.push_back(std::move(sheet));
        return sheets;
      }
      case CsvReader::Status::Damaged:
      case CsvReader::Status::NotUtf8:
        return fail(file + " is not readable delimited text (a read error, invalid UTF-8 or an unclosed quote).");
    }
  }
}

}  // namespace

Result<std::vector<TableSheet>> read_table_sheets(const std::string& path) {
  const std::string file = paths::display_name(path);
  if (!paths::usable(path) || !files::is_regular_file(path)) return fail(file + " is not a readable file.");
  const SourceKind kind = source_kind_of(path);
  // Tested before the general workbook branch, which gives only one table and would lose the other
  // editions of a multi-sheet workbook.
  if (kind == SourceKind::OfficeXml) return read_office_xml_sheets(path, file);
  if (is_workbook(kind)) {
    auto rows = read_workbook_rows(path);
    if (!rows) return rows.failure();
    std::vector<TableSheet> sheets;
    // The sheet takes the file's name here, so a year sought in the sheet's name has to stand in
    // the file name.
    sheets.push_back(TableSheet{file, rows_of(std::move(rows).value())});
    return sheets;
  }
  return read_delimited(path, file, kind == SourceKind::TabbedOrTagged ? '\t' : ',');
}

}  // namespace corvane::lists
