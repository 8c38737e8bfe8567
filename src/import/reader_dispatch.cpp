/*
 * Leads a path to the reader that suits it and passes that reader's summary or failure back
 * unchanged. The extension decides first; text that may be tagged or tab-delimited is settled by a
 * look at the content. Workbooks are read into rows here and then share the column choice and
 * record building of delimited files.
 */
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

Result<SourceSummary> read_workbook(const std::string& path, const ColumnMapping& mapping, RecordSink& sink) {
  SourceSummary summary;
  summary.display_name = paths::display_name(path);
  auto rows = read_workbook_rows(path);
  if (!rows) return rows.failure();
  const FieldColumns columns = choose_columns(rows->header, mapping);
  if (!columns.readable()) return fail(column_choice_message(summary.display_name));
  // Used for all workbook kinds, OpenDocument included, and equal to the text in format_names.h.
  summary.format_name = "Excel workbook";
  summary.mapped_field_count = columns.mapped_field_count();
  note_missing_columns(columns, mapping, summary);
  sink.begin(summary.display_name, summary.format_name);
  // The rows are already in memory, so unlike a delimited file a workbook cannot fail once its
  // records start to flow.
  emit_record_maps(rows->header, rows->rows, columns, sink);
  return summary;
}

}  // namespace

Result<SourceSummary> read_source_file(const std::string& path, const ColumnMapping& mapping, RecordSink& sink) {
  if (files::kind_of(path) != files::Kind::Regular) {
    return fail("A selected file could not be opened. Choose the files again.");
  }
  const SourceKind kind = source_kind_of(path);
  if (kind == SourceKind::BibTeX) return read_bibtex(path, sink);
  if (is_workbook(kind)) return read_workbook(path, mapping, sink);
  if (kind == SourceKind::TabbedOrTagged) {
    auto tagged = detect_wos_plain_text(path);
    // Two separate answers: an empty result means the look at the content failed, while the value
    // inside says whether the text is tagged.
    if (!tagged) return tagged.failure();
    if (*tagged) return read_wos_plain_text(path, sink);
    return read_delimited_export(path, '\t', mapping, sink);
  }
  return read_delimited_export(path, ',', mapping, sink);
}

Result<ParsedSource> parse_source_file(const std::string& path, const ColumnMapping& mapping) {
  return collect_records([&](RecordSink& sink) { return read_source_file(path, mapping, sink); });
}

}  // namespace corvane
