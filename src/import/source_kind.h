// Which reader a source file's extension chooses: the one rule behind the
// reader dispatch, the header inspection, the workbook reader and the list
// builder's table reader.
#pragma once

#include <optional>
#include <string_view>

namespace corvane {

enum class SourceKind {
  BibTeX,          // .bib, .bibtex
  OfficeXml,       // .xlsx, .xlsm
  Binary,          // .xlsb
  Legacy,          // .xls
  OpenDocument,    // .ods
  TabbedOrTagged,  // .txt, .tsv: Web of Science tagged text, or tab-delimited
  Comma,           // any other extension, or none: comma-separated
};

// By the extension with its ASCII capitals lowered; an extension that is
// missing or not valid UTF-8 chooses Comma.
SourceKind source_kind_of_extension(std::optional<std::string_view> extension);
SourceKind source_kind_of(std::string_view path);

// One of the five workbook kinds.
bool is_workbook(SourceKind kind);

}  // namespace corvane
