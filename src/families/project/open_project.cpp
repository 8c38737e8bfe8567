// Opening a saved project: its identity from metadata.json and a summary of
// the saved records, with every journal matched anew at the current level.
#include "families/project/open_project.h"

#include <algorithm>
#include <vector>

#include "base/files.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/sqlite.h"
#include "base/text.h"
#include "journals/journal_groups.h"
#include "store/dataset_summary.h"
#include "store/project_database.h"
#include "store/project_folder.h"
#include "store/project_info.h"

namespace corvane::project {

namespace {

constexpr const char* kImportTotals =
    "SELECT COUNT(*), COALESCE(MAX(source_sha256), ''), COALESCE(SUM(record_count), 0), "
    "COALESCE(SUM(duplicates_skipped), 0), COALESCE(SUM(records_skipped), 0) FROM imports";
constexpr const char* kSingleImportName = "SELECT source_file_name FROM imports";
constexpr const char* kYearHistogram =
    "SELECT publication_year, COUNT(*) FROM papers WHERE publication_year IS NOT NULL GROUP BY "
    "publication_year ORDER BY publication_year";
constexpr const char* kPaperSamples =
    "SELECT title, COALESCE(authors_raw, ''), publication_year, COALESCE(source_title, ''), citation_count, "
    "COALESCE(doi, ''), COALESCE(issn, '') FROM papers ORDER BY rowid LIMIT 100";
// The papers' (title, ISSN) pairs in order, each with its row: read from
// the index that holds exactly these (store::add_reading_indexes), so that
// no paper's row is read. A NULL ISSN and an empty one are pairs apart.
constexpr const char* kJournalRows =
    "SELECT source_title, issn, rowid FROM papers WHERE source_title IS NOT NULL ORDER BY source_title, issn";
constexpr const char* kRecordCount = "SELECT COUNT(*) FROM papers";

using Step = sql::Statement::Step;

// One stored (title, ISSN) pair: its papers and its first row.
struct JournalPair {
  std::uint32_t title = 0;  // into the titles read
  bool null_issn = false;
  std::string issn;
  std::uint64_t papers = 0;
  std::int64_t first_row = 0;
};

// Every stored pair once, in the order first saved, into `journals`: the
// groups, and the spelling and the ISSN a group shows among equals, are
// those that order gives. False when a row cannot be read.
bool group_journal_pairs(sql::Statement& rows, JournalGrouper& journals) {
  std::vector<std::string> titles;
  std::vector<JournalPair> pairs;
  std::string title, issn;
  while (true) {
    const sql::Statement::Step step = rows.step();
    if (step == sql::Statement::Step::Done) break;
    std::int64_t row = 0;
    const bool null_issn = step == sql::Statement::Step::Row && rows.is_null(1);
    if (step == sql::Statement::Step::Error || !rows.read_text(0, title) ||
        (!null_issn && !rows.read_text(1, issn)) || !rows.read_i64(2, row)) {
      return false;
    }
    if (null_issn) issn.clear();
    // The rows come ordered by pair, so a pair's rows are together.
    if (titles.empty() || titles.back() != title) {
      titles.push_back(title);
    } else if (JournalPair& last = pairs.back(); last.null_issn == null_issn && last.issn == issn) {
      ++last.papers;
      last.first_row = std::min(last.first_row, row);
      continue;
    }
    pairs.push_back(JournalPair{static_cast<std::uint32_t>(titles.size() - 1), null_issn, issn, 1, row});
  }
  std::sort(pairs.begin(), pairs.end(),
            [](const JournalPair& a, const JournalPair& b) { return a.first_row < b.first_row; });
  journals.reserve(titles.size(), pairs.size());
  for (const JournalPair& pair : pairs) journals.add(titles[pair.title], pair.issn, pair.papers);
  return true;
}

// Runs a one-row query and reads its single unsigned count.
bool read_count(sql::Database& db, const char* query, std::uint64_t& out) {
  auto s = db.prepare(query);
  return s && s->step() == Step::Row && s->read_u64(0, out);
}

}  // namespace

Result<JsonText> open_project(const std::string& project_path) {
  const auto extension = paths::extension(project_path);
  if (!files::is_directory(project_path) || !extension || *extension != store::kProjectExtension) {
    return fail("Choose a Corvane project folder ending in .corvane.");
  }
  if (!files::is_regular_file(paths::join(project_path, store::kMetadataFileName)) ||
      !files::is_regular_file(store::database_path(project_path))) {
    return fail("This project is incomplete or some required files are missing.");
  }
  auto identity = store::read_project_identity(project_path);
  if (!identity) return identity.failure();

  auto opened = store::open_project_database(project_path, store::Access::ReadCurrent);
  if (!opened) {
    return say(opened.failure(), {{Kind::NotFound, "The project could not be opened."},
                                  {Kind::Unavailable, "The project could not be opened."}});
  }
  sql::Database& db = opened->connection;

  ProjectInfo info;
  info.project_id = identity->project_id;
  info.project_path = project_path;
  info.project_name = identity->name;
  info.schema_version = opened->schema_version.value_or(store::kCurrentSchemaVersion);

  constexpr const char* kHistoryMissing = "The project import history is missing.";
  std::uint64_t imports = 0;
  {
    auto totals = db.prepare(kImportTotals);
    if (!totals || totals->step() != Step::Row || !totals->read_u64(0, imports) ||
        !totals->read_text(1, info.source_sha256) || !totals->read_u64(2, info.record_count) ||
        !totals->read_u64(3, info.duplicates_skipped) || !totals->read_u64(4, info.records_skipped)) {
      return fail(kHistoryMissing);
    }
  }
  DatasetSummary summary;
  summary.source_path = project_path;
  summary.source_format = "Saved Corvane project";
  summary.confidence = "High";
  summary.mapped_fields = 7;
  if (imports == 0) return fail(kHistoryMissing);
  if (imports == 1) {
    auto name = db.prepare(kSingleImportName);
    if (!name || name->step() != Step::Row || !name->read_text(0, summary.file_name)) {
      return fail(kHistoryMissing);
    }
  } else {
    summary.file_name = std::to_string(imports) + " merged source files";
  }

  {
    auto years = db.prepare(kYearHistogram);
    if (!years) return fail("Publication-year data could not be prepared.");
    while (true) {
      const Step step = years->step();
      if (step == Step::Done) break;
      std::int32_t year = 0;
      std::uint64_t count = 0;
      if (step == Step::Error || !years->read_i32(0, year) || !years->read_u64(1, count)) {
        return fail("A publication-year value is damaged.");
      }
      summary.years[year] = count;
    }
  }
  {
    auto papers = db.prepare(kPaperSamples);
    if (!papers) return fail("Project records could not be prepared.");
    while (true) {
      const Step step = papers->step();
      if (step == Step::Done) break;
      PaperSample p;
      if (step == Step::Error || !papers->read_text(0, p.title) || !papers->read_text(1, p.authors) ||
          !papers->read_optional_i32(2, p.year) || !papers->read_text(3, p.journal) ||
          !papers->read_optional_u32(4, p.citations) || !papers->read_text(5, p.doi) ||
          !papers->read_text(6, p.issn)) {
        return fail("A project record is damaged.");
      }
      summary.papers.push_back(std::move(p));
    }
  }
  {
    auto rows = db.prepare(kJournalRows);
    if (!rows) return fail("Journal data could not be prepared.");
    // One index for the whole call: the journals are grouped and matched at
    // the same level.
    const auto index = get_journal_index();
    JournalGrouper journals(index->level);
    if (!group_journal_pairs(*rows, journals)) return fail("A journal record is damaged.");
    summary.journals = match_journal_groups(*index, journals);
    summary.unique_journals = journals.size();
  }
  if (!read_count(db, kRecordCount, summary.total_records)) {
    return fail("The project record count could not be read.");
  }
  summary.ready_records = summary.total_records;
  summary.matched_journals = count_matched_journals(summary.journals);

  std::string out;
  JsonWriter w(out);
  w.begin_object().key("dataset");
  write_dataset_summary(w, summary);
  w.key("project");
  write_project_info(w, info);
  w.end_object();
  return out;
}

}  // namespace corvane::project
