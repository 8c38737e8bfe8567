// Delimited exports (CSV, tab-delimited text) and the choice of columns for
// them and for workbooks: header aliases, the user's column mapping, the
// format name, and the building of records from rows.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "import/column_mapping.h"
#include "import/source_record.h"

namespace corvane {

// The nine core fields, in the order used everywhere.
enum class CoreField : std::size_t {
  Title,
  Authors,
  Year,
  SourceTitle,
  Citations,
  Doi,
  Issn,
  DocumentType,
  Language,
};
inline constexpr std::size_t kCoreFieldCount = 9;

// Header aliases per core field, lower-case ASCII, the preferred first.
extern const std::array<std::vector<std::string_view>, kCoreFieldCount> kHeaderAliases;
// Headers of the early-access date.
extern const std::vector<std::string_view> kEarlyAccessAliases;
// Headers of the electronic ISSN, which stands in for an empty ISSN cell.
extern const std::vector<std::string_view> kElectronicIssnAliases;

// The column chosen for each core field: a zero-based position or none.
struct FieldColumns {
  std::array<std::optional<std::size_t>, kCoreFieldCount> positions;
  // Further columns that answer a field's aliases, in order of preference: a
  // record whose cell in the chosen column is empty takes the first of them
  // that is not.
  std::array<std::vector<std::size_t>, kCoreFieldCount> fallbacks;
  // The early-access date, whose year serves a record with an empty year cell.
  std::optional<std::size_t> early_access;
  // The electronic ISSN.
  std::optional<std::size_t> electronic_issn;

  std::optional<std::size_t>& operator[](CoreField f) { return positions[static_cast<std::size_t>(f)]; }
  const std::optional<std::size_t>& operator[](CoreField f) const {
    return positions[static_cast<std::size_t>(f)];
  }
  // A title column, and an authors or a source-title column.
  bool readable() const;
  // Located columns among title, authors, year, source title, citations, DOI, ISSN.
  unsigned mapped_field_count() const;
};

using HeaderRecord = std::span<const std::string>;

// The leftmost header cell that equals any of the aliases.
std::optional<std::size_t> find_alias_column(HeaderRecord header,
                                             std::span<const std::string_view> aliases);
// For each field, the column of its most preferred alias that the header
// holds, and the columns of the others as fallbacks.
FieldColumns map_columns_by_alias(HeaderRecord header);
std::optional<std::size_t> find_header_column(HeaderRecord header, std::string_view name);
FieldColumns map_columns_by_mapping(HeaderRecord header, const ColumnMapping& mapping);
// The mapping's columns when it is in force, else the aliases'.
FieldColumns choose_columns(HeaderRecord header, const ColumnMapping& mapping);

// Notes in `summary` the year and authors columns that the header aliases
// did not find; columns the user chose through a mapping are not noted.
void note_missing_columns(const FieldColumns& columns, const ColumnMapping& mapping, SourceSummary& summary);

// "Web of Science TXT", "Scopus CSV", "Web of Science CSV", "Tab-delimited
// text" or "CSV".
std::string detect_source_format(HeaderRecord header, bool tab_delimited);

// Web of Science tab-delimited exports name their columns by field tags (PT,
// AU, TI, ...) and never quote a cell, so their cells are read as they stand.
bool is_field_tag_header(HeaderRecord header);

// The message for a header whose columns are not readable().
std::string column_choice_message(std::string_view file);

// The core fields of one data record: trimmed cells, year and citation count.
SourceRecord build_source_record(std::span<const std::string_view> cells, const FieldColumns& columns);

// Records from rows read elsewhere (a workbook's), numbered from 2.
std::vector<SourceRecord> collect_record_maps(HeaderRecord header,
                                              const std::vector<std::vector<std::string>>& rows,
                                              const FieldColumns& columns);
// The same, handed to `sink` one at a time.
void emit_record_maps(HeaderRecord header, const std::vector<std::vector<std::string>>& rows,
                      const FieldColumns& columns, RecordSink& sink);

// Reads a comma- (',') or tab- ('\t') delimited file, handing its records
// to `sink` as they are read.
Result<SourceSummary> read_delimited_export(const std::string& path, char delimiter, const ColumnMapping& mapping,
                                            RecordSink& sink);
Result<ParsedSource> parse_delimited_export(const std::string& path, char delimiter,
                                            const ColumnMapping& mapping);

}  // namespace corvane
