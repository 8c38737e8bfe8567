#include "import/reader_dispatch.h"

#include "base/files.h"
#include "base/paths.h"
#include "base/text.h"
#include "import/bibtex_reader.h"
#include "import/delimited_reader.h"
#include "import/source_kind.h"
#include "import/workbook_reader.h"
#include "import/wos_reader.h"

namespace corvane {

namespace {

Result<ParsedSource> parse_workbook(const std::string& path, const ColumnMapping& mapping) {
  std::string name = paths::display_name(path);
  auto rows = read_workbook_rows(path);
  if (!rows) return rows.failure();
  const FieldColumns columns = choose_columns(rows->header, mapping);
  if (!columns.readable()) return fail(column_choice_message(name));
  ParsedSource out;
  out.display_name = std::move(name);
  out.records = collect_record_maps(rows->header, rows->rows, columns);
  out.format_name = "Excel workbook";
  out.mapped_field_count = columns.mapped_field_count();
  return out;
}

}  // namespace

Result<ParsedSource> parse_source_file(const std::string& path, const ColumnMapping& mapping) {
  if (files::kind_of(path) != files::Kind::Regular) {
    return fail("A selected file could not be opened. Choose the files again.");
  }
  const SourceKind kind = source_kind_of(path);
  if (kind == SourceKind::BibTeX) return parse_bibtex(path);
  if (is_workbook(kind)) return parse_workbook(path, mapping);
  if (kind == SourceKind::TabbedOrTagged) {
    auto tagged = detect_wos_plain_text(path);
    if (!tagged) return tagged.failure();
    if (*tagged) return parse_wos_plain_text(path);
    return parse_delimited_export(path, '\t', mapping);
  }
  return parse_delimited_export(path, ',', mapping);
}

}  // namespace corvane
