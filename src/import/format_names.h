// The names of the formats a source file is read as. Each project stores its
// sources' format names and shows them as they were saved, so a text here
// never changes once a project may hold it.
#pragma once

namespace corvane {

inline constexpr char kBibTeXFormat[] = "BibTeX";
inline constexpr char kWosPlainTextFormat[] = "Web of Science plain text";
inline constexpr char kWosTxtFormat[] = "Web of Science TXT";
inline constexpr char kWosCsvFormat[] = "Web of Science CSV";
inline constexpr char kScopusCsvFormat[] = "Scopus CSV";
inline constexpr char kTabDelimitedFormat[] = "Tab-delimited text";
inline constexpr char kCsvFormat[] = "CSV";
inline constexpr char kWorkbookFormat[] = "Excel workbook";

}  // namespace corvane
