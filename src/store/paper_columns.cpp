/*
 * Loads one column of the papers table into memory in a single pass of rowid and value. The reader
 * prepares a fixed statement, reserves room by the largest rowid, adds row after row and then
 * calls finish(), which readies the lookup by rowid. A failed step or value drops what was
 * gathered, so a column cut short is not returned.
 */
#include "store/paper_columns.h"

#include <algorithm>
#include <string>

#include "store/project_database.h"

namespace corvane::store {

namespace {

using Step = sql::Statement::Step;

// Each of these is served by a covering index.
const char* query_of(PaperText column) {
  switch (column) {
    case PaperText::JournalTitle: return "SELECT rowid, COALESCE(source_title, '') FROM papers";
    case PaperText::Issn: return "SELECT rowid, COALESCE(issn, '') FROM papers";
    case PaperText::ElectronicIssn: return "SELECT rowid, eissn FROM papers WHERE eissn IS NOT NULL";
    case PaperText::DocumentType: return "SELECT rowid, COALESCE(document_type, '') FROM papers";
    case PaperText::Language: return "SELECT rowid, COALESCE(language, '') FROM papers";
  }
  return "";
}

// Nulls stay null here: a paper without a year still gets a row, holding an empty optional.
constexpr const char* kYearsByRow = "SELECT rowid, publication_year FROM papers";

}  // namespace

std::size_t expected_paper_rows(sql::Database& db) {
  auto st = db.prepare("SELECT MAX(rowid) FROM papers");
  std::int64_t largest = 0;
  // MAX over an empty table still yields one row, holding null, hence the null test.
  if (!st || st->step() != Step::Row || st->is_null(0) || !st->read_i64(0, largest) || largest <= 0) return 0;
  return static_cast<std::size_t>(std::min<std::int64_t>(largest, std::int64_t{1} << 24));
}

Result<TextColumn> read_text_column(sql::Database& db, PaperText which) {
  TextColumn column;
  // Without the column the query could not be prepared; an empty column is the answer instead of
  // IoError.
  if (which == PaperText::ElectronicIssn && !papers_have_eissn(db)) {
    column.finish();
    return column;
  }
  auto st = db.prepare(query_of(which));
  if (!st) return fail(FailureKind::IoError, st.error());
  // Grown as it is read, the column would copy its rows a few times over.
  column.reserve(expected_paper_rows(db));
  std::string text;
  for (;;) {
    const Step step = st->step();
    if (step == Step::Done) break;
    std::int64_t rowid = 0;
    if (step == Step::Error || !st->read_i64(0, rowid) || !st->read_text(1, text)) {
      return fail(FailureKind::Damaged, "a row of a paper column");
    }
    column.add(rowid, text);
  }
  // Must follow the last add(). Rowids 1 to 5000 span 4999, under 4 * 5000 + 1024, and get a
  // direct table; rowids 1 and 5000 alone exceed 1032 and are sorted for binary search.
  column.finish();
  return column;
}

Result<YearColumn> read_year_column(sql::Database& db) {
  auto st = db.prepare(kYearsByRow);
  if (!st) return fail(FailureKind::IoError, st.error());
  YearColumn column;
  column.reserve(expected_paper_rows(db));
  for (;;) {
    const Step step = st->step();
    if (step == Step::Done) break;
    std::int64_t rowid = 0;
    std::optional<std::int32_t> year;
    if (step == Step::Error || !st->read_i64(0, rowid) || !st->read_optional_i32(1, year)) {
      return fail(FailureKind::Damaged, "a row of the year column");
    }
    column.add(rowid, year);
  }
  column.finish();
  return column;
}

// Compare only values read on the same connection; its own commits do not change the number.
std::optional<std::int64_t> data_version(sql::Database& db) {
  auto st = db.prepare("PRAGMA data_version");
  std::int64_t version = 0;
  if (!st || st->step() != Step::Row || !st->read_i64(0, version)) return std::nullopt;
  return version;
}

}  // namespace corvane::store
