// The decisions of one stored run written to a new CSV file, after five
// comment records that say which run, rule and data they come from.
#include "families/screening/screening_export.h"

#include <array>
#include <string>

#include "base/sqlite.h"
#include "families/screening/screening_lists.h"
#include "families/screening/screening_project.h"
#include "store/csv_file.h"
#include "store/project_database.h"

namespace corvane::screening {

namespace {

using Step = sql::Statement::Step;

// The number of column names in write_leading_records and of values read_row appends. The shorter
// comment records are padded to it, so a new column means changing all three.
constexpr std::size_t kWidth = 10;

constexpr const char* kRun =
    "SELECT label, rule_json, data_manifest, created_at FROM screening_rules WHERE id = ?1";

// Columns in the order they are read and checked.
constexpr const char* kRows =
    "SELECT p.publication_year, s.decision, p.title, COALESCE(p.authors_raw, ''), COALESCE(p.source_title, ''), "
    "COALESCE(p.issn, ''), COALESCE(p.doi, ''), s.qualifying_list, s.qualifying_grade, s.reason";

struct Run {
  std::string label;
  std::string rule_json;
  std::string data_manifest;
  std::string created_at;
};

// An unknown id, a failed query and an unreadable column all give the same sentence, so the caller
// cannot tell them apart. The run is returned only when all four texts were read.
Result<Run> read_run(sql::Database& db, const std::string& rule_id) {
  const Failure missing = fail("That screening run no longer exists in this project.");
  auto st = db.prepare(kRun);
  Run run;
  if (!st || !st->bind_text(1, rule_id) || st->step() != Step::Row || !st->read_text(0, run.label) ||
      !st->read_text(1, run.rule_json) || !st->read_text(2, run.data_manifest) ||
      !st->read_text(3, run.created_at)) {
    return missing;
  }
  return run;
}

Status write_leading_records(store::CsvExportFile& file, const Run& run) {
  store::CsvRecord record;
  // The values are pointers into the caller's run, used only during this call. A null pointer
  // marks the opening line, which has a title and no value.
  const std::array<std::pair<const char*, const std::string*>, 5> comments = {{
      {"# Corvane Studio screening export", nullptr},
      {"# Rule", &run.label},
      {"# Definition", &run.rule_json},
      {"# Data", &run.data_manifest},
      {"# Run at", &run.created_at},
  }};
  for (const auto& [title, value] : comments) {
    record.clear();
    record.text(title);
    if (value != nullptr) record.text(*value);
    record.pad_to(kWidth);
    if (auto written = file.write_header(record); !written) return written;
  }
  record.clear();
  // The names must stand in the order in which read_row appends its values, not in the order of
  // the columns in kRows.
  for (const char* name : {"Decision", "Title", "Authors", "Year", "Source title", "ISSN", "DOI",
                           "Qualifying list", "Qualifying grade", "Reason"}) {
    record.text(name);
  }
  return file.write_header(record);
}

// Reads one row into the record, checking the values in their order.
Status read_row(const sql::Statement& st, store::CsvRecord& record) {
  std::optional<std::int32_t> year;
  std::string decision, title, authors, journal, issn, doi, reason;
  std::optional<std::string> list, grade;
  // The year is the first column read but the fourth value written, which is why all values are
  // gathered before the record is filled. A failed check returns before record.clear(), so no
  // half-filled record is left behind.
  if (!st.read_optional_i32(0, year)) return fail("A year value is damaged.");
  if (!st.read_text(1, decision)) return fail("A decision value is damaged.");
  if (!st.read_text(2, title)) return fail("A title value is damaged.");
  if (!st.read_text(3, authors)) return fail("An author value is damaged.");
  if (!st.read_text(4, journal)) return fail("A journal value is damaged.");
  if (!st.read_text(5, issn)) return fail("An ISSN value is damaged.");
  if (!st.read_text(6, doi)) return fail("A DOI value is damaged.");
  // The list and the grade may be null, as they are for a paper that no list qualified; the
  // optional appends below carry that through to the record.
  if (!st.read_text_or_null(7, list)) return fail("A list value is damaged.");
  if (!st.read_text_or_null(8, grade)) return fail("A grade value is damaged.");
  if (!st.read_text(9, reason)) return fail("A reason value is damaged.");
  record.clear();
  record.text(decision).text(title).text(authors).optional_integer(year).text(journal).text(issn).text(doi);
  record.optional_text(list).optional_text(grade).text(reason);
  return {};
}

}  // namespace

// The order of the checks matters: the filter is tested before the project is opened, and the
// destination and the run before the export file is begun, so a refusal on any of these starts no
// file. Success answers the number of decisions written.
Result<JsonText> export_screening_csv(const std::string& project_path, const std::string& rule_id,
                                   const std::string& decision, const std::string& destination_path) {
  if (!is_decision_filter(decision)) return fail(kDecisionFilterSentence);
  auto opened = screening::open_for_screening(project_path, store::Access::ReadCurrent);
  if (!opened) return opened.failure();
  sql::Database& db = opened->connection;
  if (auto free = store::check_destination(destination_path); !free) return free.failure();
  auto run = read_run(db, rule_id);
  if (!run) return run.failure();

  // From here on, returning early abandons the temporary file.
  auto file = store::CsvExportFile::begin(destination_path);
  if (!file) return file.failure();
  if (auto written = write_leading_records(*file, *run); !written) return written.failure();

  // kRows ends after its column list, so run_decisions() has to supply the rest of the query,
  // including the aliases p and s and the places for the two values bound below. Ordering by the
  // paper's rowid gives repeated exports of the same data the same order.
  auto rows = db.prepare(kRows + run_decisions() + " ORDER BY p.rowid ASC");
  if (!rows) return fail("The screening decisions could not be prepared for export.");
  if (!rows->bind_text(1, rule_id) || !rows->bind_text(2, decision)) {
    return fail("The screening decisions could not be read for export.");
  }
  std::uint64_t count = 0;
  store::CsvRecord record;
  for (;;) {
    // Done and Error must be kept apart: treating an error as the end of the rows would finish a
    // file that lacks some of the decisions.
    const Step step = rows->step();
    if (step == Step::Done) break;
    if (step == Step::Error) return fail("A screening decision could not be read for export.");
    // One damaged row ends the whole export rather than being left out, so a finished file never
    // silently misses a decision.
    if (auto read = read_row(*rows, record); !read) return read.failure();
    if (!file->write(record)) return file->failure("A screening decision could not be exported.");
    ++count;
  }
  // Has to come after the last row, and its own failure still fails the export. A run with no
  // matching decisions also gets here: the file then holds just the six leading records and the
  // answer is 0.
  if (auto finished = file->finish(); !finished) return finished.failure();
  // The bare digits are already valid JSON, so the count needs no further encoding.
  return std::to_string(count);
}

}  // namespace corvane::screening
