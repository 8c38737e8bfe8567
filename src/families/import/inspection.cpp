/*
 * Reads the chosen files one after another through a single InspectionSink and builds the summary
 * shown before an import. For each file inspect_sources calls start_file, lets the reader hand its
 * records to take, then calls end_file with what the reader learned. The duplicate keys, journal
 * groups and issue counts live in the sink across files, so a record can repeat one from an
 * earlier file. Once the last file is read, the issues are added and the journals matched, and
 * write_import_inspection turns the result into JSON.
 */
#include "families/import/inspection.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "families/import/duplicate_rule.h"
#include "import/reader_dispatch.h"
#include "journals/journal_groups.h"

namespace corvane::import {

namespace {

// The values index both kIssueTexts and issue_counts_, and their order is the order in which
// issues are listed. kIssueKinds must stay last, since it serves as the number of kinds.
enum IssueKind {
  kDuplicates,
  kMissingTitle,
  kIncomplete,
  kExtra,
  kQuotedSpans,
  kUnrecognizedYear,
  kMissingSource,
  kNoYearColumn,
  kNoAuthorsColumn,
  kIssueKinds
};

struct IssueText {
  const char* kind;
  const char* guidance;
};

// One entry for each IssueKind, in the same order. The guidance of the quoted cells and of the two
// column kinds is unfinished here; add_issues completes it.
constexpr std::array<IssueText, kIssueKinds> kIssueTexts = {{
    {"Duplicate records",
     "Rows sharing a DOI \xE2\x80\x94 or, without a DOI, the same title and year \xE2\x80\x94 with an earlier "
     "row. The first occurrence is kept; every duplicate is listed for review and recorded in the project."},
    {"Missing title", "These rows have no title and will not be saved into the project."},
    {"Incomplete rows",
     "These rows have fewer columns than the header. The missing fields will be saved as empty; re-export to "
     "recover them."},
    {"Extra columns",
     "These rows have more columns than the header. The additional values are kept in the original row but "
     "not mapped."},
    {"Quoted cells across rows",
     "In these rows a cell opens with a quotation mark and runs past a line end or a tab, so it may hold the "
     "text of the rows after it. Check "},
    {"Unrecognized year", "The original value will be preserved for review."},
    {"Missing source title", "The paper can be imported, but journal matching will wait."},
    // The file names, and the end of the sentence, follow.
    {"Unrecognized year column", "No column of "},
    {"Unrecognized authors column", "No column of "},
}};

// The end of the guidance of the two column kinds, after the file names.
constexpr const char* kNoYearColumnEnd =
    " was recognized as the publication year, so these records have no year. Use \xE2\x80\x9C" "Match "
    "columns\xE2\x80\x9D to point it out before saving.";
constexpr const char* kNoAuthorsColumnEnd =
    " was recognized as the authors, so these records have no authors. Use \xE2\x80\x9C" "Match "
    "columns\xE2\x80\x9D to point it out before saving.";

// "a.csv", "a.csv and b.csv", "a.csv, b.csv and c.csv".
std::string name_list(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

// The rows the user should look at, named in the guidance of their issue.
class RowList {
 public:
  // Only the first kNamed rows are kept as text and later ones are just counted, so the list stays
  // short however many rows are affected.
  void add(const std::string& file, std::uint64_t row) {
    if (named_.size() < kNamed) {
      named_.push_back(file + " row " + std::to_string(row));
    } else {
      ++more_;
    }
  }
  std::string text() const {
    std::string out;
    for (std::size_t i = 0; i < named_.size(); ++i) {
      // The last name gets " and " only when no count follows. Two rows read "a.csv row 3 and
      // a.csv row 8"; twelve rows read as ten names joined by commas, then " and 2 more rows".
      if (i > 0) out += i + 1 == named_.size() && more_ == 0 ? " and " : ", ";
      out += named_[i];
    }
    if (more_ > 0) out += " and " + std::to_string(more_) + (more_ == 1 ? " more row" : " more rows");
    return out;
  }

 private:
  static constexpr std::size_t kNamed = 10;
  std::vector<std::string> named_;
  std::uint64_t more_ = 0;
};

}  // namespace

namespace {

// Takes each record as its reader makes it and keeps only what the answer
// shows: counts, issues, the duplicate keys, the journal groups and the
// samples. No file's records are held.
class InspectionSink final : public RecordSink {
 public:
  // The result is held by reference and filled in place, so it must outlive the sink. The level
  // must be that of the index later used to match the groups.
  InspectionSink(ImportInspection& result, std::uint8_t level) : result_(result), journals_(level) {}

  // Clears the counts of one file only; what is shared between files carries on.
  void start_file() { file_ = SourceFileSummary{}; }
  void begin(const std::string& display_name, const std::string& format_name) override {
    file_.file_name = display_name;
    file_.source_format = format_name;
  }

  // A record leaves by one of three ways: without a title, as a duplicate, or kept. Ten records
  // with one untitled and two duplicates therefore give a total of 10 and 7 kept.
  void take(SourceRecord&& record) override {
    store::DatasetSummary& summary = result_.combined;
    // Counted before the early returns below, so untitled and duplicate rows are included in these
    // issues.
    if (record.column_count_status == ColumnCountStatus::More) ++issue_counts_[kExtra];
    if (record.column_count_status == ColumnCountStatus::Fewer) ++issue_counts_[kIncomplete];
    if (record.quoted_cell_spans) {
      ++issue_counts_[kQuotedSpans];
      quoted_span_rows_.add(file_.file_name, record.source_row);
    }
    ++summary.total_records;
    ++file_.total_records;
    if (record.title.empty()) {
      ++issue_counts_[kMissingTitle];
      // Leaves before the duplicate check, so an untitled record never adds a key that a later
      // record could repeat.
      return;
    }
    // The call also adds the key of a new record, so it must run exactly once per record; a second
    // call would report the record as its own duplicate.
    if (auto reason = check_duplicate(keys_, record.title, record.doi, record.year)) {
      ++result_.duplicate_records;
      ++file_.duplicate_records;
      // The limit applies to the samples alone; the counts above go on past it.
      if (result_.duplicate_samples.size() < kDuplicateSampleLimit) {
        result_.duplicate_samples.push_back(DuplicateSample{file_.file_name, std::move(record.title), record.year,
                                                            std::move(record.source_title), std::move(record.doi),
                                                            std::string(*reason)});
      }
      return;
    }
    if (!text::is_blank(record.source_title)) {
      journals_.add(record.source_title, record.issn, 1, 0, record.eissn);
    } else {
      ++issue_counts_[kMissingSource];
    }
    if (record.year) ++summary.years[*record.year];
    ++summary.ready_records;
    ++file_.kept_records;
    // Tells a year that was given but not understood from one that was left out, which raises no
    // issue here.
    if (!record.year_text.empty() && !record.year) ++issue_counts_[kUnrecognizedYear];
    // Must stay the last step, because it moves the texts out of the record that the steps above
    // still read.
    if (summary.papers.size() < kPaperSampleLimit) {
      summary.papers.push_back(store::PaperSample{std::move(record.title), std::move(record.authors), record.year,
                                           std::move(record.source_title), record.citation_count,
                                           std::move(record.doi), std::move(record.issn)});
    }
  }

  // The file read: its display name and format as its reader gives them.
  void end_file(const SourceSummary& read) {
    file_.file_name = read.display_name;
    file_.source_format = read.format_name;
    // The kept records of a file without a year or an authors column have
    // neither, whatever else they hold.
    if (read.no_year_column && file_.kept_records > 0) {
      // Adds the kept records rather than 1: a file with 40 kept records and no year column raises
      // the count by 40. Duplicates and untitled rows are left out.
      issue_counts_[kNoYearColumn] += file_.kept_records;
      no_year_files_.push_back(read.display_name);
    }
    if (read.no_authors_column && file_.kept_records > 0) {
      issue_counts_[kNoAuthorsColumn] += file_.kept_records;
      no_authors_files_.push_back(read.display_name);
    }
    // Leaves file_ moved from, so start_file must run before the next file.
    result_.files.push_back(std::move(file_));
  }

  const JournalGrouper& journals() const { return journals_; }

  // Call once, after the last end_file: the counts and file names are complete only then, and a
  // second call would append the issues again.
  void add_issues() {
    store::DatasetSummary& summary = result_.combined;
    issue_counts_[kDuplicates] = result_.duplicate_records;
    for (int kind = 0; kind < kIssueKinds; ++kind) {
      // Kinds that did not occur are left out of the list.
      if (issue_counts_[kind] > 0) {
        std::string guidance = kIssueTexts[kind].guidance;
        if (kind == kQuotedSpans) guidance += quoted_span_rows_.text() + " in the source file before saving.";
        if (kind == kNoYearColumn) guidance += name_list(no_year_files_) + kNoYearColumnEnd;
        if (kind == kNoAuthorsColumn) guidance += name_list(no_authors_files_) + kNoAuthorsColumnEnd;
        summary.issues.push_back(store::ImportIssue{kIssueTexts[kind].kind, issue_counts_[kind], std::move(guidance)});
      }
    }
  }

 private:
  ImportInspection& result_;
  SourceFileSummary file_;
  DuplicateKeySet keys_;
  JournalGrouper journals_;
  std::array<std::uint64_t, kIssueKinds> issue_counts_{};
  RowList quoted_span_rows_;
  std::vector<std::string> no_year_files_, no_authors_files_;
};

}  // namespace

Result<ImportInspection> inspect_sources(const std::vector<std::string>& paths, const ColumnMapping& mapping) {
  if (paths.empty()) return fail("Choose at least one source file to import.");

  ImportInspection result;
  store::DatasetSummary& summary = result.combined;
  // One index for the whole call: the journals are grouped and matched at
  // the same level.
  const auto index = get_journal_index();
  InspectionSink sink(result, index->level);
  unsigned largest_mapped = 0;
  std::string single_name, single_format;

  for (const std::string& path : paths) {
    sink.start_file();
    auto read = read_source_file(path, mapping, sink);
    // One unreadable file fails the whole inspection, and the counts of the files before it are
    // discarded with the result.
    if (!read) return read.failure();
    largest_mapped = std::max(largest_mapped, read->mapped_field_count);
    single_name = read->display_name;
    single_format = read->format_name;
    sink.end_file(*read);
  }

  // The total includes untitled records, so files holding nothing but those still pass and are
  // reported through their issue.
  if (summary.total_records == 0) return fail("The selected files contain no research records.");
  sink.add_issues();

  // Runs after all files, since a journal group can gather papers from several of them.
  summary.journals = match_journal_groups(*index, sink.journals());
  summary.matched_journals = store::count_matched_journals(summary.journals);

  summary.source_path = paths.front();
  // The name and format kept by the loop are those of the last file read, so they describe the
  // import only when there is a single path.
  if (paths.size() == 1) {
    summary.file_name = single_name;
    summary.source_format = single_format;
  } else {
    summary.file_name = std::to_string(paths.size()) + " source files";
    summary.source_format = "Merged import";
  }
  summary.mapped_fields = largest_mapped;
  // The file with the most mapped fields decides: files with 4 and 6 give 6 and "High", while a
  // best of 4 gives "Medium".
  summary.confidence = largest_mapped >= 5 ? "High" : "Medium";
  summary.unique_journals = sink.journals().size();
  return result;
}

void write_import_inspection(JsonWriter& out, const ImportInspection& inspection) {
  out.begin_object().key("combined");
  store::write_dataset_summary(out, inspection.combined);
  out.key("files").begin_array();
  for (const SourceFileSummary& f : inspection.files) {
    out.begin_object()
        .field("fileName", f.file_name)
        .field("sourceFormat", f.source_format)
        .field("totalRecords", f.total_records)
        .field("keptRecords", f.kept_records)
        .field("duplicateRecords", f.duplicate_records)
        .end_object();
  }
  out.end_array();
  out.field("duplicateRecords", inspection.duplicate_records);
  out.key("duplicateSamples").begin_array();
  for (const DuplicateSample& d : inspection.duplicate_samples) {
    out.begin_object()
        .field("fileName", d.file_name)
        .field("title", d.title)
        .field("year", d.year)
        .field("journal", d.journal)
        .field("doi", d.doi)
        .field("matchedOn", d.matched_on)
        .end_object();
  }
  out.end_array();
  out.end_object();
}

}  // namespace corvane::import
