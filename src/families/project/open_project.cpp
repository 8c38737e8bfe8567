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
// The papers' titles, ISSNs and electronic ISSNs in order, each with its
// row: read from the index that holds exactly these
// (store::settle_indexes), so that no paper's row is read. A project
// without the electronic ISSN column is read as if every paper's were NULL.
constexpr const char* kJournalRows =
    "SELECT source_title, issn, eissn, rowid FROM papers WHERE source_title IS NOT NULL "
    "ORDER BY source_title, issn, eissn";
constexpr const char* kJournalRowsWithoutEissn =
    "SELECT source_title, issn, NULL, rowid FROM papers WHERE source_title IS NOT NULL ORDER BY source_title, issn";
constexpr const char* kRecordCount = "SELECT COUNT(*) FROM papers";

using Step = sql::Statement::Step;

// Where an ISSN text was first given: its first paper, and within one paper
// the ISSN before the electronic ISSN, the order in which a grouper given
// every paper in the order saved meets them.
struct FirstGiven {
  std::int64_t row = 0;
  bool electronic = false;

  bool operator<(const FirstGiven& other) const {
    return row != other.row ? row < other.row : !electronic && other.electronic;
  }
};

// One ISSN text under one title: the papers that give it as their ISSN (an
// electronic ISSN beside another counts none, being no paper's own), and
// where it was first given.
struct IssnPapers {
  std::string issn;
  std::uint64_t papers = 0;
  FirstGiven first;
};

// One title exactly as saved, with its papers, the ISSNs they give (no
// ISSN, NULL or empty, gives none) and the electronic ISSNs they give beside
// them: those in [issns_begin, issns_end) of the ISSNs read and
// [eissns_begin, eissns_end) of the electronic ones. An electronic ISSN may
// be there more than once, beside each of the title's ISSNs.
struct SavedTitle {
  std::string text;
  std::uint64_t papers = 0;
  std::int64_t first_row = 0;
  std::size_t issns_begin = 0, issns_end = 0;
  std::size_t eissns_begin = 0, eissns_end = 0;
};

struct SavedJournals {
  std::vector<SavedTitle> titles;
  std::vector<IssnPapers> issns;
  std::vector<IssnPapers> eissns;
};

// Counts the ISSN text of a row's `column` (none when NULL or empty) as one
// of a title's, [begin, end) of `read`: as the last one read when it is the
// same text, or else as a new one. False when the text cannot be read.
bool count_issn(const sql::Statement& rows, int column, FirstGiven given, std::vector<IssnPapers>& read,
                std::size_t begin, std::size_t& end, std::string& text) {
  if (rows.is_null(column)) return true;
  if (end == begin || !rows.same_text(column, read.back().issn)) {
    if (!rows.read_text(column, text)) return false;
    if (text.empty()) return true;
    read.push_back(IssnPapers{text, 0, given});
    ++end;
  }
  IssnPapers& issn = read.back();
  if (!given.electronic) ++issn.papers;
  issn.first = std::min(issn.first, given);
  return true;
}

// Reads the rows of kJournalRows: ordered by title, then ISSN, then
// electronic ISSN, so that the rows of one title, of one ISSN within it, and
// of one electronic ISSN within that, come together. False when a row cannot
// be read.
bool read_saved_journals(sql::Statement& rows, SavedJournals& out) {
  std::string text;
  while (true) {
    const Step step = rows.step();
    if (step == Step::Done) return true;
    std::int64_t row = 0;
    if (step == Step::Error || !rows.read_i64(3, row)) return false;
    if (out.titles.empty() || !rows.same_text(0, out.titles.back().text)) {
      if (!rows.read_text(0, text)) return false;
      out.titles.push_back(SavedTitle{text, 0, row, out.issns.size(), out.issns.size(), out.eissns.size(),
                                      out.eissns.size()});
    }
    SavedTitle& title = out.titles.back();
    ++title.papers;
    title.first_row = std::min(title.first_row, row);
    if (!count_issn(rows, 1, FirstGiven{row, false}, out.issns, title.issns_begin, title.issns_end, text) ||
        !count_issn(rows, 2, FirstGiven{row, true}, out.eissns, title.eissns_begin, title.eissns_end, text)) {
      return false;
    }
  }
}

// The journal groups of the saved titles, as a grouper given every paper in
// the order saved makes them: each group under its spelling with the most
// papers, of equals the first saved, and with its ISSNs, most papers first,
// of equals the first given, the electronic ISSNs that are no paper's own
// after them. The grouper is given each title once, in the order first
// saved; the ISSNs are counted here.
std::vector<JournalGroup> journal_groups(SavedJournals& saved, JournalGrouper& grouper) {
  std::vector<SavedTitle>& titles = saved.titles;
  std::vector<std::uint32_t> order(titles.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return titles[a].first_row < titles[b].first_row; });
  for (std::uint32_t i : order) grouper.add(titles[i].text, "", titles[i].papers);
  std::vector<JournalGroup> groups = grouper.groups();

  std::vector<std::vector<std::uint32_t>> titles_of(groups.size());
  for (std::uint32_t i : order) {
    // A blank title names no journal.
    if (const auto group = grouper.group_of(titles[i].text)) titles_of[*group].push_back(i);
  }
  std::vector<IssnPapers*> all;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    all.clear();
    for (std::uint32_t t : titles_of[g]) {
      for (std::size_t i = titles[t].issns_begin; i < titles[t].issns_end; ++i) all.push_back(&saved.issns[i]);
    }
    const std::size_t own = all.size();
    for (std::uint32_t t : titles_of[g]) {
      for (std::size_t i = titles[t].eissns_begin; i < titles[t].eissns_end; ++i) all.push_back(&saved.eissns[i]);
    }
    if (titles_of[g].size() > 1 || all.size() > own) {
      // An ISSN given under several spellings of the journal, or beside
      // several ISSNs, or as one paper's ISSN and another's electronic ISSN,
      // counts once.
      std::sort(all.begin(), all.end(), [](const IssnPapers* a, const IssnPapers* b) { return a->issn < b->issn; });
      std::size_t kept = 0;
      for (IssnPapers* issn : all) {
        if (kept > 0 && all[kept - 1]->issn == issn->issn) {
          all[kept - 1]->papers += issn->papers;
          all[kept - 1]->first = std::min(all[kept - 1]->first, issn->first);
        } else {
          all[kept++] = issn;
        }
      }
      all.resize(kept);
    }
    std::sort(all.begin(), all.end(), [](const IssnPapers* a, const IssnPapers* b) {
      return a->papers != b->papers ? a->papers > b->papers : a->first < b->first;
    });
    groups[g].issns.reserve(all.size());
    for (IssnPapers* issn : all) groups[g].issns.push_back(std::move(issn->issn));
  }
  return groups;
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
  // A project made beside this one by a process that was killed left its
  // staging folder, which may be large; it goes now rather than at the next
  // project made here.
  store::remove_dead_staging_folders_beside(project_path);

  auto opened = store::open_project_database(project_path, store::Access::ReadCurrent);
  if (!opened) {
    return say(opened.failure(), {{FailureKind::NotFound, "The project could not be opened."},
                                  {FailureKind::Unavailable, "The project could not be opened."}});
  }
  sql::Database& db = opened->connection;

  store::ProjectInfo info;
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
  store::DatasetSummary summary;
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
      store::PaperSample p;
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
    auto rows = db.prepare(store::papers_have_eissn(db) ? kJournalRows : kJournalRowsWithoutEissn);
    if (!rows) return fail("Journal data could not be prepared.");
    // One index for the whole call: the journals are grouped and matched at
    // the same level.
    const auto index = get_journal_index();
    SavedJournals saved;
    // At most one ISSN a paper: the papers with a year are most of them.
    std::uint64_t dated = 0;
    for (const auto& [year, count] : summary.years) dated += count;
    saved.issns.reserve(dated);
    if (!read_saved_journals(*rows, saved)) return fail("A journal record is damaged.");
    JournalGrouper journals(index->level);
    summary.journals = match_journal_groups(*index, journal_groups(saved, journals));
    summary.unique_journals = journals.size();
  }
  if (!read_count(db, kRecordCount, summary.total_records)) {
    return fail("The project record count could not be read.");
  }
  summary.ready_records = summary.total_records;
  summary.matched_journals = store::count_matched_journals(summary.journals);

  std::string out;
  JsonWriter w(out);
  w.begin_object().key("dataset");
  store::write_dataset_summary(w, summary);
  w.key("project");
  store::write_project_info(w, info);
  w.end_object();
  return out;
}

}  // namespace corvane::project
