/*
 * Maps a file extension to the kind of reader for it, and tells which kinds are workbooks. There
 * is no failure: whatever is not recognised is treated as comma-separated text, and it is left to
 * that reader to refuse it.
 */
#include "import/source_kind.h"

#include <string>

#include "base/paths.h"
#include "base/text.h"

namespace corvane {

SourceKind source_kind_of_extension(std::optional<std::string_view> extension) {
  if (!extension || !text::is_valid_utf8(*extension)) return SourceKind::Comma;
  // The names below carry no dot and are lower-case, so "XLSX" becomes "xlsx" and gives OfficeXml.
  const std::string ext = text::to_ascii_lower(*extension);
  if (ext == "bib" || ext == "bibtex") return SourceKind::BibTeX;
  if (ext == "xlsx" || ext == "xlsm") return SourceKind::OfficeXml;
  if (ext == "xlsb") return SourceKind::Binary;
  if (ext == "xls") return SourceKind::Legacy;
  if (ext == "ods") return SourceKind::OpenDocument;
  if (ext == "txt" || ext == "tsv") return SourceKind::TabbedOrTagged;
  return SourceKind::Comma;
}

SourceKind source_kind_of(std::string_view path) { return source_kind_of_extension(paths::extension(path)); }

bool is_workbook(SourceKind kind) {
  return kind == SourceKind::OfficeXml || kind == SourceKind::Binary || kind == SourceKind::Legacy ||
         kind == SourceKind::OpenDocument;
}

}  // namespace corvane
