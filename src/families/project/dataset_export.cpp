// The dataset export of the Export sheet and the plain project export: every
// paper of a project as one CSV record, in saved order, streamed row by row
// from the database into the export file.
#include "families/project/dataset_export.h"

#include <simdjson.h>

#include <array>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "base/json.h"
#include "base/sqlite.h"
#include "base/text_table.h"
#include "journals/datasets.h"
#include "journals/match.h"
#include "store/csv_file.h"
#include "store/project_database.h"

namespace corvane::project {

namespace {

using Step = sql::Statement::Step;

constexpr const char* kNoProject = "Open a valid Corvane project before exporting.";
constexpr const char* kNotPrepared = "The project records could not be prepared for export.";
constexpr const char* kNotStarted = "The project records could not be read for export.";
constexpr const char* kRowUnreadable = "A project record could not be read for export.";
constexpr const char* kRowNotWritten = "A project record could not be exported.";
constexpr const char* kSourceRecordDamaged = "A source record is damaged.";

constexpr std::array<const char*, 7> kCoreHeader = {"Title", "Authors", "Year", "Source title",
                                                     "Cited by", "DOI", "ISSN"};
// After the ABDC column, which names the edition (abdc_header).
constexpr std::array<const char*, 8> kRatingsHeader = {
    "ABS/AJG 2024", "FT50", "Scopus CiteScore", "CiteScore quartile", "SNIP", "SJR", "Publisher",
    "Ranking matched by"};
constexpr std::array<const char*, 4> kScreeningHeader = {"Screening decision", "Qualifying list",
                                                          "Qualifying grade", "Screening reason"};

// "ABDC 2025" where the lists hold the 2025 edition; else the newest they hold.
std::string abdc_header() {
  const auto& editions = embedded_abdc_editions();
  return editions.empty() ? std::string("ABDC") : "ABDC " + editions.front();
}

constexpr const char* kSourceRecords = "SELECT original_record_json FROM papers";

// The rows of the dataset export: the core values (columns 0 to 6), the
// source record (7), the electronic ISSN (8; NULL for a project without
// that column) and, for a run, the paper's decision in it (9 to 12). One
// run gives a paper at most one decision: its key is (paper, run).
std::string dataset_rows(bool run, bool eissn) {
  std::string query =
      "SELECT p.title, p.authors_raw, p.publication_year, p.source_title, p.citation_count, p.doi, p.issn, "
      "p.original_record_json, ";
  query += eissn ? "p.eissn" : "NULL";
  if (run) {
    query += ", s.decision, s.qualifying_list, s.qualifying_grade, s.reason FROM papers AS p "
             "LEFT JOIN paper_screening AS s ON s.paper_id = p.id AND s.rule_id = ?1";
  } else {
    query += " FROM papers AS p";
  }
  return query + " ORDER BY p.rowid";
}
constexpr const char* kProjectRows =
    "SELECT title, authors_raw, publication_year, source_title, citation_count, doi, issn FROM papers "
    "ORDER BY rowid";

// The seven core values of one paper.
struct CoreValues {
  std::string title, authors, journal, doi, issn;
  std::optional<std::int32_t> year;
  std::optional<std::uint32_t> citations;
};

// A text column that may be null, null read as the empty text.
bool read_text_or_empty(const sql::Statement& s, int column, std::string& out) {
  if (s.is_null(column)) {
    out.clear();
    return true;
  }
  return s.read_text(column, out);
}

// Reads the core columns 0..6 (title, authors, year, journal, citations, DOI,
// ISSN) in the order given by `order`, so that a row with several damaged
// values names the first one in that order. Answers the damaged value's
// sentence, or nullptr.
enum class Core { title, authors, year, journal, citations, doi, issn };

const char* read_core(const sql::Statement& row, std::span<const Core> order, CoreValues& v) {
  for (const Core c : order) {
    switch (c) {
      case Core::title:
        if (!row.read_text(0, v.title)) return "A title value is damaged.";
        break;
      case Core::authors:
        if (!read_text_or_empty(row, 1, v.authors)) return "An author value is damaged.";
        break;
      case Core::year:
        if (!row.read_optional_i32(2, v.year)) return "A year value is damaged.";
        break;
      case Core::journal:
        if (!read_text_or_empty(row, 3, v.journal)) return "A journal value is damaged.";
        break;
      case Core::citations:
        if (!row.read_optional_u32(4, v.citations)) return "A citation value is damaged.";
        break;
      case Core::doi:
        if (!read_text_or_empty(row, 5, v.doi)) return "A DOI value is damaged.";
        break;
      case Core::issn:
        if (!read_text_or_empty(row, 6, v.issn)) return "An ISSN value is damaged.";
        break;
    }
  }
  return nullptr;
}

constexpr std::array<Core, 7> kDatasetReadOrder = {Core::title,     Core::authors, Core::year, Core::journal,
                                                   Core::citations, Core::doi,     Core::issn};
constexpr std::array<Core, 7> kProjectReadOrder = {Core::year,    Core::citations, Core::title, Core::authors,
                                                   Core::journal, Core::doi,       Core::issn};

void add_core_cells(store::CsvRecord& record, const CoreValues& v) {
  record.text(v.title)
      .text(v.authors)
      .optional_integer(v.year)
      .text(v.journal)
      .optional_integer(v.citations)
      .text(v.doi)
      .text(v.issn);
}

// Source records as the import saved them: a JSON object from each source
// field name to its text. Anything else (not JSON, not an object, a value
// that is not a text) counts as a record without fields.
class SourceRecordReader {
 public:
  struct Field {
    std::string_view name;
    std::string_view value;
  };

  // The record's fields in their stored order, or false for any other form.
  // The views stay valid until the next call.
  bool read(std::string_view json, std::vector<Field>& out) {
    out.clear();
    padded_.assign(json.begin(), json.end());
    padded_.resize(json.size() + simdjson::SIMDJSON_PADDING);
    simdjson::dom::object object;
    if (parser_.parse(padded_.data(), json.size(), false).get_object().get(object)) return false;
    for (const auto member : object) {
      std::string_view value;
      if (member.value.get_string().get(value)) {
        out.clear();
        return false;
      }
      out.push_back({member.key, value});
    }
    return true;
  }

 private:
  simdjson::dom::parser parser_;
  std::vector<char> padded_;
};

// The names of every field in the projects' source records, in byte order.
Result<std::vector<std::string>> collect_source_fields(sql::Database& db) {
  auto rows = db.prepare(kSourceRecords);
  if (!rows) return fail("The source records could not be prepared.");
  std::set<std::string, std::less<>> names;
  SourceRecordReader reader;
  std::vector<SourceRecordReader::Field> fields;
  std::string json;
  bool first = true;
  while (true) {
    const Step step = rows->step();
    if (step == Step::Done) break;
    if (step == Step::Error) return fail(first ? "The source records could not be read." : kSourceRecordDamaged);
    first = false;
    if (!rows->read_text(0, json)) return fail(kSourceRecordDamaged);
    if (!reader.read(json, fields)) continue;
    for (const auto& field : fields) {
      if (names.find(field.name) == names.end()) names.emplace(field.name);
    }
  }
  return std::vector<std::string>(names.begin(), names.end());
}

// The nine rating cells of one journal.
store::CsvRecord rating_cells(const JournalMatch& m) {
  store::CsvRecord cells;
  cells.optional_text(m.abdc2025).optional_text(m.abs);
  if (m.ft50) {
    cells.text("Yes");
  } else {
    cells.empty();
  }
  cells.optional_number(m.cite_score)
      .optional_text(m.cite_score_quartile)
      .optional_number(m.snip)
      .optional_number(m.sjr)
      .optional_text(m.publisher);
  if (m.matched_by == MatchedBy::unmatched) {
    cells.empty();
  } else {
    cells.text(matched_by_text(m.matched_by));
  }
  return cells;
}

// Each distinct (journal, ISSN, electronic ISSN), exactly as stored, is
// matched once per export, at one level: most projects have far fewer
// journals than papers. A project may still hold as many pairs as papers
// (each paper its own ISSN), so an entry is kept small: its key names the
// journal by number instead of by its title, and its value is the number of
// its rating cells, of which each distinct set is held once (a project's
// pairs share a few hundred sets at most, the unmatched one above all).
class JournalCache {
 public:
  // Valid until the next call.
  const store::CsvRecord& cells(const std::string& journal, const std::string& issn, const std::string& eissn) {
    const std::uint32_t title = titles_.try_emplace(journal).first;
    make_pair_key(issns_, issn, eissn);
    key_.assign(reinterpret_cast<const char*>(&title), sizeof title).append(issns_);
    const auto [position, added] = pairs_.try_emplace(key_);
    if (added) {
      if (!index_) index_ = get_journal_index();
      std::vector<std::string> issns;
      for (const std::string* text : {&issn, &eissn}) {
        if (!text->empty()) issns.push_back(*text);
      }
      store::CsvRecord found = rating_cells(match_journal_issns(*index_, journal, issns, 0));
      const auto [kept, new_cells] = cell_sets_.try_emplace(found.bytes(), static_cast<std::uint32_t>(sets_.size()));
      if (new_cells) sets_.push_back(std::move(found));
      pairs_[position].value = cell_sets_[kept].value;
    }
    return sets_[pairs_[position].value];
  }

 private:
  std::shared_ptr<const JournalIndex> index_;  // fetched with the first journal
  std::string issns_, key_;
  TextTable<char> titles_;                     // each journal title once, numbered
  TextTable<std::uint32_t> pairs_;             // (title number, ISSNs) to a set of cells
  TextTable<std::uint32_t> cell_sets_;         // the bytes of a set of cells to its number
  std::vector<store::CsvRecord> sets_;
};

struct DatasetOptions {
  bool ratings = false;
  bool original = false;
  std::optional<std::string> run;  // a non-empty run identifier adds the decision columns
};

Result<std::uint64_t> write_dataset(sql::Database& db, const std::string& destination, const DatasetOptions& options) {
  std::vector<std::string> source_fields;
  if (options.original) {
    auto collected = collect_source_fields(db);
    if (!collected) return collected.failure();
    source_fields = std::move(collected).value();
  }
  TextTable<std::size_t> field_column;
  for (std::size_t i = 0; i < source_fields.size(); ++i) field_column.insert(source_fields[i], i);

  auto file = store::CsvExportFile::begin(destination);
  if (!file) return file.failure();

  store::CsvRecord record;
  for (const char* h : kCoreHeader) record.text(h);
  if (options.ratings) {
    record.text(abdc_header());
    for (const char* h : kRatingsHeader) record.text(h);
  }
  if (options.run) {
    for (const char* h : kScreeningHeader) record.text(h);
  }
  for (const auto& name : source_fields) record.text("Source: " + name);
  if (auto written = file->write_header(record); !written) return written.failure();

  auto rows = db.prepare(dataset_rows(options.run.has_value(), store::papers_have_eissn(db)));
  if (!rows) return fail(kNotPrepared);
  if (options.run && !rows->bind_text(1, *options.run)) return fail(kNotStarted);

  JournalCache journals;
  SourceRecordReader reader;
  std::vector<SourceRecordReader::Field> fields;
  std::vector<std::string_view> source_cells(source_fields.size());
  CoreValues core;
  std::string source_record, eissn;
  std::array<std::optional<std::string>, 4> decision;
  constexpr std::array<const char*, 4> kDecisionDamaged = {"A decision value is damaged.",
                                                           "A list value is damaged.", "A grade value is damaged.",
                                                           "A reason value is damaged."};
  std::uint64_t count = 0;
  while (true) {
    const Step step = rows->step();
    if (step == Step::Done) break;
    if (step == Step::Error) return fail(count == 0 ? kNotStarted : kRowUnreadable);

    if (const char* damaged = read_core(*rows, kDatasetReadOrder, core)) return fail(damaged);
    if (!rows->read_text(7, source_record)) return fail(kSourceRecordDamaged);
    if (options.ratings && !read_text_or_empty(*rows, 8, eissn)) return fail("An ISSN value is damaged.");
    if (options.run) {
      for (int i = 0; i < 4; ++i) {
        if (!rows->read_text_or_null(9 + i, decision[static_cast<std::size_t>(i)])) {
          return fail(kDecisionDamaged[static_cast<std::size_t>(i)]);
        }
      }
    }

    record.clear();
    add_core_cells(record, core);
    if (options.ratings) record.append(journals.cells(core.journal, core.issn, eissn));
    if (options.run) {
      for (const auto& value : decision) record.optional_text(value);
    }
    if (options.original) {
      std::fill(source_cells.begin(), source_cells.end(), std::string_view());
      if (reader.read(source_record, fields)) {
        // A name given twice keeps its last value.
        for (const auto& field : fields) {
          if (const std::size_t* column = field_column.find(field.name)) source_cells[*column] = field.value;
        }
      }
      for (const auto cell : source_cells) record.text(cell);
    }
    if (!file->write(record)) return file->failure(kRowNotWritten);
    ++count;
  }
  if (auto finished = file->finish(); !finished) return finished.failure();
  return count;
}

Result<std::uint64_t> write_project(sql::Database& db, const std::string& destination) {
  auto file = store::CsvExportFile::begin(destination);
  if (!file) return file.failure();
  store::CsvRecord record;
  for (const char* h : kCoreHeader) record.text(h);
  if (auto written = file->write_header(record); !written) return written.failure();

  auto rows = db.prepare(kProjectRows);
  if (!rows) return fail(kNotPrepared);
  CoreValues core;
  std::uint64_t count = 0;
  while (true) {
    const Step step = rows->step();
    if (step == Step::Done) break;
    if (step == Step::Error) return fail(count == 0 ? kNotStarted : kRowUnreadable);
    if (const char* damaged = read_core(*rows, kProjectReadOrder, core)) return fail(damaged);
    record.clear();
    add_core_cells(record, core);
    if (!file->write(record)) return file->failure(kRowNotWritten);
    ++count;
  }
  if (auto finished = file->finish(); !finished) return finished.failure();
  return count;
}

Result<JsonText> export_result(const std::string& destination, std::uint64_t count) {
  std::string out;
  JsonWriter(out).begin_object().field("destinationPath", destination).field("recordCount", count).end_object();
  return out;
}

}  // namespace

Result<JsonText> export_dataset_csv(const std::string& project_path, const std::string& destination_path,
                                 bool include_rankings, bool include_original,
                                 const std::optional<std::string>& screening_rule_id) {
  if (!files::is_regular_file(store::database_path(project_path))) return fail(kNoProject);
  if (auto free = store::check_destination(destination_path); !free) return free.failure();

  auto opened = store::open_project_database(project_path, store::Access::ReadCurrent);
  if (!opened) {
    return say(opened.failure(),
               {{FailureKind::NotFound, kNoProject}, {FailureKind::Unavailable, "The project could not be opened."}});
  }

  DatasetOptions options;
  options.ratings = include_rankings;
  options.original = include_original;
  if (screening_rule_id && !screening_rule_id->empty()) options.run = screening_rule_id;
  auto written = write_dataset(opened->connection, destination_path, options);
  if (!written) return written.failure();
  return export_result(destination_path, *written);
}

Result<JsonText> export_project_csv(const std::string& project_path, const std::string& destination_path) {
  if (!files::is_regular_file(store::database_path(project_path))) return fail(kNoProject);
  if (auto free = store::check_destination(destination_path); !free) return free.failure();

  // Read as it is: an older project is exported without being upgraded.
  auto opened = store::open_project_database(project_path, store::Access::ReadOnly);
  if (!opened) {
    return say(opened.failure(),
               {{FailureKind::NotFound, kNoProject}, {FailureKind::Unavailable, "The project could not be opened for export."}});
  }

  auto written = write_project(opened->connection, destination_path);
  if (!written) return written.failure();
  return export_result(destination_path, *written);
}

}  // namespace corvane::project
