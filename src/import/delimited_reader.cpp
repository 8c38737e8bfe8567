/*
 * Turns a table's header and rows into source records, whether the rows come from a delimited file
 * or were already read from a workbook. The header is first matched to the core fields, by the
 * user's mapping or by known aliases, and the file reader refuses a header without readable
 * columns before it hands anything to the sink. A row builder then takes one row at a time, fills
 * the core fields through the chosen columns, and keeps the original cells under the header's
 * names. The builder lives for one table, so sorting the header's names is done once and not per
 * row.
 */
#include "import/delimited_reader.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <tuple>

#include "base/paths.h"
#include "base/text.h"
#include "import/csv_reader.h"
#include "import/text_encoding.h"

namespace corvane {

// Indexed by the numeric value of CoreField. A row moved here without the same move in the enum
// and in kTargets of build_source_record would send cells to the wrong field.
const std::array<std::vector<std::string_view>, kCoreFieldCount> kHeaderAliases = {{
    {"title", "document title", "article title", "ti"},
    {"authors", "author full names", "au"},
    {"year", "publication year", "py"},
    {"source title", "journal", "so", "source"},
    // Web of Science: the Core Collection count (TC) first, as the tagged
    // reader takes it; all databases (Z9) only where that cell is empty.
    {"cited by", "citation count", "citations", "times cited, wos core", "tc", "times cited, all databases",
     "times cited", "z9"},
    {"doi", "di"},
    {"issn", "source issn", "sn"},
    // Web of Science gives both: PT holds J, B, S or C, DT the document type.
    {"document type", "dt", "publication type", "pt", "type"},
    {"language", "language of original document", "la"},
}};

const std::vector<std::string_view> kEarlyAccessAliases = {"early access date", "ea"};
const std::vector<std::string_view> kElectronicIssnAliases = {"eissn", "ei"};

namespace {

// Scopus names the database "Source" beside the journal's "Source title": that
// column answers for the journal only when no other does, and never stands
// in for an empty journal cell.
bool may_fall_back_to(std::string_view alias) { return alias != "source"; }

}  // namespace

bool FieldColumns::readable() const {
  return (*this)[CoreField::Title] &&
         ((*this)[CoreField::Authors] || (*this)[CoreField::SourceTitle]);
}

unsigned FieldColumns::mapped_field_count() const {
  unsigned n = 0;
  // Counts the first seven entries of CoreField, Title to Issn, so it relies on document type and
  // language staying last in the enum.
  for (std::size_t i = 0; i < 7; ++i) n += positions[i] ? 1 : 0;
  return n;
}

// The outer loop runs over the header, so position decides and not the order of the aliases: for
// the header Z9, TC the aliases {tc, z9} give column 0. A caller to whom preference matters has to
// pass one alias at a time.
std::optional<std::size_t> find_alias_column(HeaderRecord header,
                                             std::span<const std::string_view> aliases) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string_view cell = text::trim(header[i]);
    for (const std::string_view alias : aliases) {
      if (text::equals_ascii_ci(cell, alias)) return i;
    }
  }
  return std::nullopt;
}

FieldColumns map_columns_by_alias(HeaderRecord header) {
  FieldColumns columns;
  for (std::size_t f = 0; f < kCoreFieldCount; ++f) {
    auto& chosen = columns.positions[f];
    auto& fallbacks = columns.fallbacks[f];
    for (const std::string_view& alias : kHeaderAliases[f]) {
      // One alias per search keeps the order of preference. For the header Z9, TC the alias "tc"
      // is met first and makes column 1 the choice; "z9" comes later and adds column 0 as a
      // fallback.
      const auto at = find_alias_column(header, std::span(&alias, 1));
      if (!at) continue;
      if (!chosen) {
        chosen = at;
      } else if (may_fall_back_to(alias) && *at != *chosen &&
                 std::find(fallbacks.begin(), fallbacks.end(), *at) == fallbacks.end()) {
        fallbacks.push_back(*at);
      }
    }
  }
  columns.early_access = find_alias_column(header, kEarlyAccessAliases);
  columns.electronic_issn = find_alias_column(header, kElectronicIssnAliases);
  return columns;
}

std::optional<std::size_t> find_header_column(HeaderRecord header, std::string_view name) {
  // An empty name means that no column was given for the field. Without this return it would equal
  // the first blank header cell.
  if (name.empty()) return std::nullopt;
  const std::string_view wanted = text::trim(name);
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (text::equals_ascii_ci(text::trim(header[i]), wanted)) return i;
  }
  return std::nullopt;
}

// Leaves the fallbacks empty, so an empty cell in a mapped column stays empty, and a mapped name
// that the header lacks leaves its field without a column. Only the early-access date and the
// electronic ISSN are still found by alias.
FieldColumns map_columns_by_mapping(HeaderRecord header, const ColumnMapping& mapping) {
  FieldColumns columns;
  for (std::size_t f = 0; f < kCoreFieldCount; ++f) {
    columns.positions[f] = find_header_column(header, mapping.fields[f]);
  }
  columns.early_access = find_alias_column(header, kEarlyAccessAliases);
  columns.electronic_issn = find_alias_column(header, kElectronicIssnAliases);
  return columns;
}

FieldColumns choose_columns(HeaderRecord header, const ColumnMapping& mapping) {
  return mapping.in_force() ? map_columns_by_mapping(header, mapping) : map_columns_by_alias(header);
}

void note_missing_columns(const FieldColumns& columns, const ColumnMapping& mapping, SourceSummary& summary) {
  if (mapping.in_force()) return;
  summary.no_year_column = !columns[CoreField::Year];
  summary.no_authors_column = !columns[CoreField::Authors];
}

// The tests go from the most specific header to the least, and the first that holds decides,
// whatever the delimiter; the delimiter only separates the two general names at the end. The texts
// are the same as in format_names.h and have to stay so, since projects store them.
std::string detect_source_format(HeaderRecord header, bool tab_delimited) {
  auto has = [&](std::initializer_list<std::string_view> names) {
    return find_alias_column(header, std::span<const std::string_view>(names.begin(), names.size()))
        .has_value();
  };
  if (has({"ti"}) && has({"so"})) return "Web of Science TXT";
  if (has({"cited by"}) && has({"source title", "source"})) return "Scopus CSV";
  if (has({"times cited, all databases", "times cited"}) || has({"article title"})) {
    return "Web of Science CSV";
  }
  return tab_delimited ? "Tab-delimited text" : "CSV";
}

// Compares case-sensitively, unlike the alias search. A single cell that is not a capital followed
// by a capital or digit rules the header out, and TI must be present: PT, AU, TI, Z9 passes, while
// PT, AU, Title does not.
bool is_field_tag_header(HeaderRecord header) {
  bool title = false;
  for (const std::string& raw : header) {
    const std::string_view cell = text::trim(raw);
    if (cell.empty()) continue;  // older exports end the header with a tab
    if (cell.size() != 2 || cell[0] < 'A' || cell[0] > 'Z' ||
        !((cell[1] >= 'A' && cell[1] <= 'Z') || text::is_ascii_digit(cell[1]))) {
      return false;
    }
    title = title || cell == "TI";
  }
  return title;
}

std::string column_choice_message(std::string_view file) {
  // The quotation marks are U+201C and U+201D, the dash U+2014.
  return std::string(file) +
         ": Corvane could not tell which columns hold the title, authors or journal. Use "
         "\xE2\x80\x9C" "Match columns" "\xE2\x80\x9D"
         " to point them out \xE2\x80\x94 any spreadsheet can be imported once its columns are "
         "named.";
}

SourceRecord build_source_record(std::span<const std::string_view> cells, const FieldColumns& columns) {
  // In the order of CoreField. The null entry is Citations, whose cell goes to a local view
  // because the record keeps a number for it and not the text.
  static constexpr std::string SourceRecord::*kTargets[kCoreFieldCount] = {
      &SourceRecord::title,  &SourceRecord::authors,       &SourceRecord::year_text,
      &SourceRecord::source_title, nullptr,                &SourceRecord::doi,
      &SourceRecord::issn,   &SourceRecord::document_type, &SourceRecord::language,
  };
  auto cell_at = [&](std::optional<std::size_t> column) {
    // A record may be shorter than its header. A column beyond its last cell reads as empty, which
    // lets the fallbacks answer for it too.
    return column && *column < cells.size() ? text::trim(cells[*column]) : std::string_view();
  };
  SourceRecord r;
  std::string_view citations;
  for (std::size_t f = 0; f < kCoreFieldCount; ++f) {
    std::string_view cell = cell_at(columns.positions[f]);
    // Stops at the first cell that is not empty after trimming. With an empty TC cell and 12 in
    // Z9, the citation count is read from 12.
    for (auto next = columns.fallbacks[f].begin(); cell.empty() && next != columns.fallbacks[f].end(); ++next) {
      cell = cell_at(*next);
    }
    if (kTargets[f]) {
      (r.*kTargets[f]).assign(cell);
    } else {
      citations = cell;
    }
  }
  // Applies only when the file has a year column. Without one the year stays empty, in keeping
  // with the no_year_column note in the summary.
  if (r.year_text.empty() && columns[CoreField::Year]) {
    r.year_text = early_access_year(cell_at(columns.early_access));
  }
  // Has to follow the early-access step, which may have just supplied the text.
  r.year = read_year(r.year_text);
  r.citation_count = read_count(citations);
  r.eissn.assign(cell_at(columns.electronic_issn));
  // Needs both the ISSN and the electronic ISSN in place, so it comes last.
  settle_issns(r);
  return r;
}

namespace {

// Turns the cells of data records into records, with the header's names
// sorted once for the whole file.
class RowBuilder {
 public:
  // Groups the header positions by exact name, neither trimmed nor case-folded. The stable sort
  // keeps equal names in header order, so each list only needs reversing to become descending. For
  // the header B, A, B the order is 1, 0, 2, names_ becomes A {1}, B {2, 0}, and rank_ becomes 1,
  // 0, 1.
  RowBuilder(HeaderRecord header, const FieldColumns& columns)
      : columns_(columns), header_size_(header.size()), table_(std::make_shared<FieldNameTable>()) {
    std::vector<std::size_t> order(header.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return header[a] < header[b]; });
    rank_.resize(header.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::string& name = header[order[i]];
      if (names_.empty() || table_->name(names_.back().id) != name) {
        names_.push_back(Name{table_->intern(name), {}});
      }
      names_.back().positions.push_back(order[i]);
      rank_[order[i]] = names_.size() - 1;
    }
    // Positions of one name, the rightmost first: it wins when the record has it.
    for (Name& name : names_) std::reverse(name.positions.begin(), name.positions.end());
    // Taken before any row is built, so an id below this count belongs to a header name and a
    // later one to an added "column {n}".
    header_names_ = table_->size();
  }

  // Chooses among three ways to pair names with cells. All of them append in ascending order of
  // name, with one cell at most for a name, and where a name repeats the rightmost cell the record
  // reaches wins, even if it is empty. The original fields take the cells untrimmed, unlike the
  // core fields.
  SourceRecord build(std::span<const std::string_view> cells, std::uint64_t row, bool quoted_cell_spans = false) {
    SourceRecord r = build_source_record(cells, columns_);
    std::size_t bytes = 0;
    for (const auto cell : cells) bytes += cell.size();
    OriginalFields::Builder fields(table_);
    fields.reserve(std::min(names_.size(), cells.size()), bytes);
    const std::size_t n = cells.size();
    if (n <= header_size_ && n * 8 < names_.size()) {
      // Far fewer cells than header names: visit the cells, not the names.
      hits_.clear();
      // rank_ has one entry per header column; the test that n is at most header_size_ keeps p
      // inside it.
      for (std::size_t p = 0; p < n; ++p) hits_.emplace_back(rank_[p], p);
      std::sort(hits_.begin(), hits_.end());
      for (std::size_t i = 0; i < hits_.size(); ++i) {
        // Pairs of one rank are sorted by position, so the last of them is the rightmost cell; the
        // earlier ones are passed over.
        if (i + 1 < hits_.size() && hits_[i + 1].first == hits_[i].first) continue;
        fields.append(names_[hits_[i].first].id, cells[hits_[i].second]);
      }
    } else if (n <= header_size_) {
      for (const Name& name : names_) {
        // The rightmost position the record reaches.
        auto it = std::upper_bound(name.positions.begin(), name.positions.end(), n, std::greater<>());
        if (it != name.positions.end()) fields.append(name.id, cells[*it]);
      }
    } else {
      // Cells beyond the header's width are kept as "column {n}", unless a
      // header cell already has that name. Empty ones carry nothing worth
      // keeping (Web of Science rows end with a tab their header lacks).
      std::vector<std::tuple<std::string_view, std::uint32_t, std::string_view>> all;
      all.reserve(names_.size() + cells.size() - header_size_);
      for (const Name& name : names_) all.emplace_back(table_->name(name.id), name.id, cells[name.positions.front()]);
      for (std::size_t p = header_size_; p < cells.size(); ++p) {
        if (cells[p].empty()) continue;
        // Numbered from one: under a header of 3 columns, the cell at index 4 is kept as "column
        // 5".
        const std::string extra = "column " + std::to_string(p + 1);
        auto existing = table_->find(extra);
        // The header's own column of that name keeps its value, and the extra cell is left out so
        // that the name does not occur twice. An id at or above the count came from an earlier row
        // and is reused.
        if (existing && *existing < header_names_) continue;
        const std::uint32_t id = existing ? *existing : table_->intern(extra);
        all.emplace_back(table_->name(id), id, cells[p]);
      }
      // The added names can fall anywhere among the header's, and as text "column 10" comes before
      // "column 4", so the whole list is sorted again.
      std::sort(all.begin(), all.end(),
                [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
      for (const auto& [name, id, value] : all) fields.append(id, value);
    }
    r.original_fields = fields.finish();
    r.source_row = row;
    // Only cells that hold something make a row longer than its header.
    const bool extra_values = n > header_size_ && std::any_of(cells.begin() + header_size_, cells.end(),
                                                              [](std::string_view c) { return !c.empty(); });
    // Under a header of 3 columns, 2 cells give Fewer, 4 cells with an empty last one give Equal,
    // and 4 cells with text in the last give More.
    r.column_count_status = n < header_size_ ? ColumnCountStatus::Fewer
                            : extra_values   ? ColumnCountStatus::More
                                             : ColumnCountStatus::Equal;
    r.quoted_cell_spans = quoted_cell_spans;
    return r;
  }

 private:
  struct Name {
    std::uint32_t id;
    std::vector<std::size_t> positions;  // descending
  };
  FieldColumns columns_;
  std::size_t header_size_;
  std::shared_ptr<FieldNameTable> table_;
  std::vector<Name> names_;         // ascending by name
  std::vector<std::size_t> rank_;   // header position → index in names_
  std::size_t header_names_ = 0;
  std::vector<std::pair<std::size_t, std::size_t>> hits_;  // (rank, position), reused
};

}  // namespace

void emit_record_maps(HeaderRecord header, const std::vector<std::vector<std::string>>& rows,
                      const FieldColumns& columns, RecordSink& sink) {
  RowBuilder builder(header, columns);
  std::vector<std::string_view> cells;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    cells.assign(rows[k].begin(), rows[k].end());
    // The header counts as row 1, so the first data row, k = 0, is row 2.
    sink.take(builder.build(cells, k + 2));
  }
}

std::vector<SourceRecord> collect_record_maps(HeaderRecord header,
                                              const std::vector<std::vector<std::string>>& rows,
                                              const FieldColumns& columns) {
  RecordCollector collector;
  collector.records.reserve(rows.size());
  emit_record_maps(header, rows, columns, collector);
  // The records are a member of a local object, which a plain return would copy; hence the
  // explicit move.
  return std::move(collector.records);
}

Result<SourceSummary> read_delimited_export(const std::string& path, char delimiter, const ColumnMapping& mapping,
                                            RecordSink& sink) {
  SourceSummary summary;
  summary.display_name = paths::display_name(path);
  const std::string& name = summary.display_name;
  auto reader = CsvReader::open(path, delimiter);
  if (!reader) return fail(name + " could not be read. Re-export it and try again.");

  std::vector<std::string> header;
  switch (reader->next()) {
    case CsvReader::Status::Record:
      // Copied because the reader's views end with the next call of next(), while the header is
      // needed for the whole file.
      header = reader->copy_cells();
      break;
    case CsvReader::Status::End:
      break;  // no cells: refused below
    case CsvReader::Status::Damaged:
      return fail(name + ": the header row is missing or damaged.");
    case CsvReader::Status::NotUtf8:
      return fail(not_utf8_message(name));
  }

  const FieldColumns columns = choose_columns(header, mapping);
  // A file without a single record arrives here with an empty header, finds no columns, and gets
  // the same message.
  if (!columns.readable()) return fail(column_choice_message(name));

  if (delimiter == '\t') {
    // A quote that opens a Web of Science cell is text: read as a quoted cell
    // it would swallow the rows after it. Spreadsheet programs do quote tab
    // files, so other files keep quoting, and a quoted cell that runs over a
    // line end or a tab is noted for the inspection to name its row.
    if (is_field_tag_header(header)) {
      reader->read_literally();
    } else {
      reader->watch_quoted_breaks();
    }
  }

  summary.format_name = detect_source_format(header, delimiter == '\t');
  summary.mapped_field_count = columns.mapped_field_count();
  note_missing_columns(columns, mapping, summary);
  sink.begin(summary.display_name, summary.format_name);
  RowBuilder builder(header, columns);
  // Ends only through the reader's status. Records are counted, not lines: blank lines yield none
  // and a quoted cell may span several, so row numbers can differ from line numbers in a text
  // editor. A failure here comes after earlier records have already gone to the sink.
  for (std::uint64_t k = 0;; ++k) {
    const auto status = reader->next();
    if (status == CsvReader::Status::End) break;
    if (status == CsvReader::Status::NotUtf8) return fail(not_utf8_message(name));
    if (status == CsvReader::Status::Damaged) {
      return fail(name + ": row " + std::to_string(k + 2) +
                  " is damaged. Re-export the file and try again.");
    }
    // The views in cells() and the quoted_break() flag describe the current record only, so the
    // record is built before next() is called again.
    sink.take(builder.build(reader->cells(), k + 2, reader->quoted_break()));
  }
  return summary;
}

Result<ParsedSource> parse_delimited_export(const std::string& path, char delimiter,
                                            const ColumnMapping& mapping) {
  return collect_records([&](RecordSink& sink) { return read_delimited_export(path, delimiter, mapping, sink); });
}

}  // namespace corvane
