/*
 * Turns the tables of the journal list publishers into five JSON files and a manifest that records
 * their sizes, hashes, editions and sources. find_list_sources picks the paths, and
 * write_journal_lists reads them, hands the sheets to the build functions and writes what comes
 * back. Each build function finds the header row, walks the rows below it and fills a BuiltList
 * with the JSON text, a record count and notes on the rows it left out; most also fill in the
 * edition. The output folder is touched after all five lists have been built, so a table that
 * cannot be used leaves the earlier files as they were.
 */
#include "lists/list_builder.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <system_error>
#include <unordered_map>

#include "base/files.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/sha256.h"
#include "base/text.h"
#include "journals/title_normalize.h"

namespace corvane::lists {

namespace {

// --- Header rows ---------------------------------------------------------

// A column title compared loosely: trimmed, ASCII lower case, inner runs of
// white space as one space.
std::string header_key(std::string_view cell) {
  std::string out;
  // White space is remembered here and written out when the next visible character arrives, so a
  // wrapped title such as "Print", line break, "ISSN" becomes "print issn".
  bool space = false;
  for (char c : text::trim(cell)) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      space = true;
      continue;
    }
    if (space && !out.empty()) out.push_back(' ');
    space = false;
    out.push_back(text::ascii_lower(c));
  }
  return out;
}

// Compares whole strings. The names must be spelled the way header_key writes them, in lower case
// with single spaces, or they can match no cell.
bool is_one_of(std::string_view h, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), h) != names.end();
}
bool has(std::string_view h, std::string_view part) { return h.find(part) != std::string_view::npos; }
bool begins(std::string_view h, std::string_view prefix) { return text::starts_with(h, prefix); }

using HeaderTest = bool (*)(std::string_view header);

// One column a list looks for. A row counts as the header when all required columns are found in
// it; an optional column that is not found is recorded as kAbsent and its cells read as empty.
struct Column {
  const char* title;  // how the maintainer would call it, for messages
  bool required;
  // Receives the cell after header_key, not the raw text.
  HeaderTest matches;
};

constexpr std::ptrdiff_t kAbsent = -1;

// Where a table's header is and which cell holds which column. `at` runs parallel to the Column
// array given to find_header, so the enums that index it must keep that array's order.
struct Header {
  std::size_t row = 0;
  std::vector<std::ptrdiff_t> at;  // per column: the cell index, or kAbsent
};

// Title lines above a table are common; a header further down than this is not.
constexpr std::size_t kHeaderScanRows = 200;

// The first row in which every required column has a title. Columns claim
// cells in the order given, each the leftmost cell not yet claimed.
std::optional<Header> find_header(const TableRows& rows, std::span<const Column> columns) {
  // The limit counts rows of the sheet from its top, blank ones included, so the last row tried
  // has index 199.
  const std::size_t scan = std::min(rows.size(), kHeaderScanRows);
  for (std::size_t r = 0; r < scan; ++r) {
    std::vector<std::string> keys;
    keys.reserve(rows[r].size());
    // Empty cells keep their place in `keys`, so an index into it is also the cell index in the
    // data rows.
    for (const auto& cell : rows[r]) keys.push_back(header_key(cell));
    std::vector<bool> claimed(keys.size(), false);
    Header header{r, std::vector<std::ptrdiff_t>(columns.size(), kAbsent)};
    bool complete = true;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      // A claimed cell is closed to later columns, which makes the order of the Column array
      // matter. With the cells "citescore quartile" and "citescore 2023", the Scopus quartile
      // column claims cell 0 and CiteScore is left with cell 1; in the opposite order CiteScore
      // would take the quartile cell.
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!claimed[i] && !keys[i].empty() && columns[c].matches(keys[i])) {
          claimed[i] = true;
          header.at[c] = static_cast<std::ptrdiff_t>(i);
          break;
        }
      }
      // One missing required column rules the row out, and the search goes on with the next row. A
      // missing optional column stays kAbsent and does not stop it.
      if (header.at[c] == kAbsent && columns[c].required) {
        complete = false;
        break;
      }
    }
    if (complete) return header;
  }
  return std::nullopt;
}

// Names the required columns for an error message, for example “Journal Title” and “Rating” for
// ABDC.
std::string required_titles(std::span<const Column> columns) {
  std::string out;
  for (const auto& c : columns) {
    if (!c.required) continue;
    if (!out.empty()) out += " and ";
    out += std::string("\u201C") + c.title + "\u201D";
  }
  return out;
}

// Reads one cell, trimmed. An absent column and a row shorter than the header both give an empty
// view, so callers need no bounds checks of their own. The result is a view, so text that must
// outlast the row is copied by the caller.
std::string_view cell_at(const std::vector<std::string>& row, std::ptrdiff_t at) {
  if (at < 0 || static_cast<std::size_t>(at) >= row.size()) return {};
  return text::trim(row[static_cast<std::size_t>(at)]);
}

// A title that keys to nothing at some level would meet every empty title
// of a record; such rows (stray punctuation, a lone "The") are left out.
bool usable_title(std::string_view title) {
  // Both levels are tested because a title may still give a key at level 0 and nothing at level 1.
  return !normalize_title(title, 0).empty() && !normalize_title(title, 1).empty();
}

// Builds one note line, such as: 3 rows left out (first: “The”). An empty example drops the part
// in brackets.
std::string count_note(std::size_t count, std::string_view what, std::string_view example) {
  std::string note = std::to_string(count) + " " + std::string(what);
  if (!example.empty()) note += " (first: \u201C" + std::string(example) + "\u201D)";
  return note;
}

// Counts rows of one kind and keeps the first as an example.
struct Tally {
  std::size_t count = 0;
  std::string example;
  void add(std::string_view row_text) {
    // The count is compared before it is raised, so the first call alone stores its text.
    if (count++ == 0) example.assign(row_text);
  }
  void note(std::vector<std::string>& notes, std::string_view what) const {
    // A kind of row that did not occur adds no note.
    if (count > 0) notes.push_back(count_note(count, what, example));
  }
};

// The first year 1900-2099 written as four digits on their own in `s`.
std::optional<int> year_in(std::string_view s) {
  // Tries each start from left to right and returns the first hit: "2019-2022" gives 2019. Text
  // shorter than four characters never enters the loop, because the bound is written as i + 4
  // rather than as a subtraction from the size.
  for (std::size_t i = 0; i + 4 <= s.size(); ++i) {
    // A digit on either side means the four belong to a longer number, so "12022" and "20225" hold
    // no year. Other neighbours are allowed: "JQL_2022b" gives 2022.
    if (i > 0 && text::is_ascii_digit(s[i - 1])) continue;
    if (i + 4 < s.size() && text::is_ascii_digit(s[i + 4])) continue;
    const std::string_view four = s.substr(i, 4);
    if (!std::all_of(four.begin(), four.end(), text::is_ascii_digit)) continue;
    if (four.substr(0, 2) != "19" && four.substr(0, 2) != "20") continue;
    // The four characters are known to be digits here, so stoi cannot throw.
    return std::stoi(std::string(four));
  }
  return std::nullopt;
}

// --- ABDC ------------------------------------------------------------------

const Column kAbdcColumns[] = {
    {"Journal Title", true, [](std::string_view h) { return is_one_of(h, {"journal title", "journal name", "title"}); }},
    {"Rating", true,
     [](std::string_view h) { return has(h, "rating") || has(h, "ranking") || begins(h, "abdc list"); }},
    {"Publisher", false, [](std::string_view h) { return begins(h, "publisher"); }},
    {"ISSN", false, [](std::string_view h) { return is_one_of(h, {"issn", "print issn", "issn print", "p-issn"}); }},
    {"ISSN Online", false,
     [](std::string_view h) { return is_one_of(h, {"issn online", "online issn", "e-issn", "eissn", "issn2"}); }},
    {"FoR", false,
     [](std::string_view h) {
       // Compared whole, since "for" as a mere part of a title would also match words such as
       // "format".
       return is_one_of(h, {"for", "for code", "abdc for code", "field of research", "field of research code"});
     }},
};
// Indexes for kAbdcColumns and for Header::at. The order must stay that of the array, as nothing
// else ties the two together.
enum AbdcColumn { kAbdcTitle, kAbdcGrade, kAbdcPublisher, kAbdcIssn, kAbdcIssn2, kAbdcFor };

// One sheet that holds one edition. `sheet` points into the vector given to build_abdc_list, which
// must stay unchanged while editions are in use.
struct AbdcEdition {
  int year = 0;
  const AbdcSheet* sheet = nullptr;
  Header header;
};

// A journal as it is written to the JSON. The text members come from the row that opened the
// record, which is its newest edition; rows of older editions add a grade and nothing else.
struct AbdcRecord {
  std::string t, p, issn, issn2, field;
  std::vector<std::pair<int, std::string>> grades;  // newest first
};

// Rows of two editions continue one record when the title is the same text
// and the ISSN cells give the same set of keys (in either order), so that
// no title or ISSN of any edition is lost to a merge.
std::string abdc_identity(std::string_view title, std::string_view issn, std::string_view issn2) {
  std::string a = normalize_issn_key(issn), b = normalize_issn_key(issn2);
  // The same ISSN in both cells counts once. Sorting the two keys then makes their cells
  // interchangeable: a lone ISSN gives an empty `a` and the key in `b`, whichever column it stood
  // in.
  if (a == b) b.clear();
  if (b < a) std::swap(a, b);
  std::string id(title);
  // The separator keeps the three parts apart, so that the end of a title cannot be taken for the
  // start of an ISSN key.
  id.push_back('\x1f');
  id += a;
  id.push_back('\x1f');
  id += b;
  return id;
}

std::string sheet_label(const AbdcSheet& s) { return s.file + ", sheet \u201C" + s.sheet.name + "\u201D"; }

}  // namespace

// Works in three steps: give each sheet its header and year, settle which file provides each year,
// then walk the editions from newest to oldest and join their rows into records. A sheet without
// the table is skipped with a note, while a table without a year or a year held twice by one file
// ends the build.
Result<BuiltList> build_abdc_list(const std::vector<AbdcSheet>& sheets) {
  BuiltList out;
  // Find each sheet's header and edition; group by file.
  std::vector<std::string> files;
  std::map<std::string, std::vector<AbdcEdition>> by_file;
  for (const auto& s : sheets) {
    // Keeps the files in the order they were given, which the map below does not. The stable sort
    // further down falls back on this order when two files have the same newest edition.
    if (std::find(files.begin(), files.end(), s.file) == files.end()) files.push_back(s.file);
    auto header = find_header(s.sheet.rows, kAbdcColumns);
    if (!header) {
      out.notes.push_back("ABDC: " + sheet_label(s) + " skipped: no row titles the columns " +
                          required_titles(kAbdcColumns) + ".");
      continue;
    }
    auto year = year_in(s.sheet.name);
    // The sheet name is asked first; the title of the rating column, such as "2022 rating", is the
    // second choice.
    if (!year) year = year_in(cell_at(s.sheet.rows[header->row], header->at[kAbdcGrade]));
    if (!year) {
      return fail("ABDC: " + sheet_label(s) + " names no edition year, neither in its name nor in its rating column.");
    }
    // Within one file nothing says which of two sheets for the same year should count, so this is
    // an error. The same year in two files is settled below instead.
    for (const auto& e : by_file[s.file]) {
      if (e.year == *year) {
        return fail("ABDC: " + s.file + " holds the edition " + std::to_string(*year) + " twice (sheets \u201C" +
                    e.sheet->sheet.name + "\u201D and \u201C" + s.sheet.name + "\u201D).");
      }
    }
    // The header is moved into the edition, so `header` must not be used after this line.
    by_file[s.file].push_back(AbdcEdition{*year, &s, std::move(*header)});
  }
  // A later release of the list carries the earlier editions too, often
  // corrected: where files share an edition, the file with the newest
  // edition provides it.
  auto newest = [&](const std::string& f) {
    // A file in which no sheet had the table yields 0 and sorts behind those with an edition.
    int n = 0;
    for (const auto& e : by_file[f]) n = std::max(n, e.year);
    return n;
  };
  // Example: one file holds 2022 and 2019, another 2025 and 2022. The second comes first and
  // provides 2025 and 2022, and the first is left to provide 2019.
  std::stable_sort(files.begin(), files.end(),
                   [&](const std::string& a, const std::string& b) { return newest(a) > newest(b); });
  std::vector<AbdcEdition> editions;
  for (const auto& f : files) {
    for (auto& e : by_file[f]) {
      auto taken = std::find_if(editions.begin(), editions.end(), [&](const AbdcEdition& x) { return x.year == e.year; });
      if (taken != editions.end()) {
        // The note names both sheets, so a reader can see which table the grades of that year came
        // from.
        out.notes.push_back("ABDC: edition " + std::to_string(e.year) + " of " + sheet_label(*e.sheet) +
                            " left out; it is taken from " + sheet_label(*taken->sheet) + ".");
        continue;
      }
      editions.push_back(std::move(e));
    }
  }
  if (editions.empty()) return fail("ABDC: no sheet holds a table with the columns " + required_titles(kAbdcColumns) + ".");
  // Years are unique by now, so the sort has no ties to settle.
  std::sort(editions.begin(), editions.end(), [](const AbdcEdition& a, const AbdcEdition& b) { return a.year > b.year; });

  // Walking the editions newest first, each row either continues a record
  // that reached the edition just walked or opens a new one. Records are
  // thereby created in the order of their newest edition.
  std::vector<AbdcRecord> records;
  // Maps an identity to the records that the edition walked last has reached, by index into
  // `records`. It is a queue because one edition may hold several rows with the same identity;
  // those are paired in row order with the rows of the next older edition.
  std::unordered_map<std::string, std::deque<std::size_t>> open;
  Tally untitled;
  for (const auto& edition : editions) {
    // Collected apart from `open`, so that a row cannot continue a record that another row of the
    // same edition has just opened.
    std::unordered_map<std::string, std::deque<std::size_t>> reached;
    const auto& rows = edition.sheet->sheet.rows;
    const auto& at = edition.header.at;
    // Taken from this sheet's own header cell, as editions may title the column differently.
    const std::string header_title = header_key(cell_at(rows[edition.header.row], at[kAbdcTitle]));
    for (std::size_t r = edition.header.row + 1; r < rows.size(); ++r) {
      const auto& row = rows[r];
      const std::string_view title = cell_at(row, at[kAbdcTitle]);
      if (title.empty()) continue;
      // The header repeated inside the table is no journal.
      if (header_key(title) == header_title) continue;
      if (!usable_title(title)) {
        untitled.add(title);
        continue;
      }
      const std::string_view issn = cell_at(row, at[kAbdcIssn]), issn2 = cell_at(row, at[kAbdcIssn2]);
      const std::string id = abdc_identity(title, issn, issn2);
      const std::string grade(cell_at(row, at[kAbdcGrade]));
      std::size_t index;
      auto found = open.find(id);
      if (found != open.end() && !found->second.empty()) {
        index = found->second.front();
        // Taking the index off the queue gives a record at most one grade per edition. If the
        // newer edition had one such row and this one has two, the second opens a record of its
        // own.
        found->second.pop_front();
        records[index].grades.emplace_back(edition.year, grade);
      } else {
        index = records.size();
        // No row of the edition just walked is left to continue, so the record starts with this
        // edition's grade as its single entry.
        records.push_back(AbdcRecord{std::string(title), std::string(cell_at(row, at[kAbdcPublisher])),
                                     std::string(issn), std::string(issn2),
                                     std::string(cell_at(row, at[kAbdcFor])),
                                     {{edition.year, grade}}});
      }
      // New and continued records alike are offered to the next older edition.
      reached[id].push_back(index);
    }
    // Records that this edition did not reach are closed here. A journal rated in 2022, missing in
    // 2019 and rated again in 2016 therefore gives two records, one holding 2022 and the other
    // 2016.
    open = std::move(reached);
  }
  untitled.note(out.notes, "ABDC rows left out: their title has no letters or digits to match by");

  JsonWriter w(out.json);
  w.begin_array();
  for (const auto& rec : records) {
    w.begin_object()
        .field("t", rec.t)
        .field("p", rec.p)
        .field("issn", rec.issn)
        .field("issn2", rec.issn2)
        .field("for", rec.field)
        .key("r")
        .begin_object();
    // The years become the keys of "r", newest first. An empty rating cell is written as an empty
    // string, which still shows that the edition had a row for the journal.
    for (const auto& [year, grade] : rec.grades) w.field(std::to_string(year), grade);
    w.end_object().end_object();
  }
  w.end_array();
  out.records = records.size();
  // Oldest first, as a reader of the manifest counts them.
  for (auto e = editions.rbegin(); e != editions.rend(); ++e) {
    if (!out.holds.empty()) out.holds += ", ";
    out.holds += std::to_string(e->year);
  }
  std::string years;
  for (const auto& e : editions) {
    if (!years.empty()) years += ", ";
    years += std::to_string(e.year);
  }
  // Put in front of the notes on skipped sheets and rows gathered above, so that it heads the
  // list's part of the report.
  out.notes.insert(out.notes.begin(), "ABDC editions: " + years + ".");
  return out;
}

// --- ABS/AJG -----------------------------------------------------------------

namespace {

const Column kAbsColumns[] = {
    {"Journal Title", true,
     [](std::string_view h) { return is_one_of(h, {"journal title", "journal name", "title", "journaltitle"}); }},
    {"AJG 2024", true, [](std::string_view h) { return begins(h, "ajg") || begins(h, "abs"); }},
    {"Print ISSN", false, [](std::string_view h) { return is_one_of(h, {"print issn", "issn", "p-issn", "issn print"}); }},
    {"E-ISSN", false,
     [](std::string_view h) { return is_one_of(h, {"e-issn", "eissn", "online issn", "issn online", "electronic issn"}); }},
    {"Field", false, [](std::string_view h) { return is_one_of(h, {"field", "subject field", "field code"}); }},
};
// Indexes for kAbsColumns and for Header::at, in the order of that array.
enum AbsColumn { kAbsTitle, kAbsGrade, kAbsIssn, kAbsEissn, kAbsField };

// The cell must be exactly one of these. A star counts after 4 alone, so "3*" is rejected.
bool valid_abs_grade(std::string_view g) { return g == "1" || g == "2" || g == "3" || g == "4" || g == "4*"; }

}  // namespace

// Builds the ABS/AJG array from one sheet with one grade per journal. A missing header is an
// error; a row that cannot be used is counted and left out.
Result<BuiltList> build_abs_list(const TableSheet& sheet) {
  auto header = find_header(sheet.rows, kAbsColumns);
  if (!header) {
    return fail("ABS/AJG: " + sheet.name + " has no row that titles the columns " + required_titles(kAbsColumns) + ".");
  }
  BuiltList out;
  // The grade column is the leftmost one whose title starts with "ajg" or "abs". With "AJG 2024"
  // before "AJG 2021", the 2024 grades are read and 2024 is stored as the edition. If the sheet
  // name has no year either, `holds` stays empty and the build goes on.
  auto year = year_in(cell_at(sheet.rows[header->row], header->at[kAbsGrade]));
  if (!year) year = year_in(sheet.name);
  if (year) out.holds = std::to_string(*year);
  Tally ungraded, untitled;
  JsonWriter w(out.json);
  w.begin_array();
  for (std::size_t r = header->row + 1; r < sheet.rows.size(); ++r) {
    const auto& row = sheet.rows[r];
    const std::string_view title = cell_at(row, header->at[kAbsTitle]);
    const std::string_view grade = cell_at(row, header->at[kAbsGrade]);
    // Rows with neither title nor grade are spacing and are passed over without being counted.
    if (title.empty() && grade.empty()) continue;
    // The grade is tested before the title, so a header repeated inside the table ends here: its
    // grade cell reads "AJG 2024", not a grade.
    if (!valid_abs_grade(grade)) {
      // A row without a title shows its grade cell as the example, since an empty one would be
      // dropped from the note.
      ungraded.add(title.empty() ? grade : title);
      continue;
    }
    if (!usable_title(title)) {
      untitled.add(title);
      continue;
    }
    w.begin_object().field("t", title).field("r", grade);
    // An absent column and an empty cell both leave the key out of the object. The ABDC records
    // differ in this and hold empty strings instead.
    if (auto issn = cell_at(row, header->at[kAbsIssn]); !issn.empty()) w.field("issn", issn);
    if (auto eissn = cell_at(row, header->at[kAbsEissn]); !eissn.empty()) w.field("eissn", eissn);
    if (auto field = cell_at(row, header->at[kAbsField]); !field.empty()) w.field("f", field);
    w.end_object();
    ++out.records;
  }
  w.end_array();
  ungraded.note(out.notes, "ABS/AJG rows left out: their grade is not 1, 2, 3, 4 or 4*");
  untitled.note(out.notes, "ABS/AJG rows left out: their title has no letters or digits to match by");
  return out;
}

// --- FT50 --------------------------------------------------------------------

namespace {

const Column kFt50Columns[] = {
    {"Journal title", true,
     [](std::string_view h) { return is_one_of(h, {"journal title", "journal", "title", "journal name", "journals"}); }},
    {"Effective date", false,
     [](std::string_view h) { return is_one_of(h, {"list", "effective date", "year", "edition"}); }},
};

}  // namespace

// Builds a plain array of titles. The edition is not read from the header but from the cells of
// the optional second column, as the newest year found there.
Result<BuiltList> build_ft50_list(const TableSheet& sheet) {
  auto header = find_header(sheet.rows, kFt50Columns);
  if (!header) {
    return fail("FT50: " + sheet.name + " has no row that titles the column " + required_titles(kFt50Columns) + ".");
  }
  BuiltList out;
  Tally untitled;
  JsonWriter w(out.json);
  w.begin_array();
  int newest = 0;
  for (std::size_t r = header->row + 1; r < sheet.rows.size(); ++r) {
    // Read before the title is checked, so a year in a row without a usable title still counts.
    // Without the column, cell_at gives an empty text and no year is found.
    if (auto year = year_in(cell_at(sheet.rows[r], header->at[1]))) newest = std::max(newest, *year);
    const std::string_view title = cell_at(sheet.rows[r], header->at[0]);
    if (title.empty()) continue;
    if (!usable_title(title)) {
      untitled.add(title);
      continue;
    }
    w.string(title);
    ++out.records;
  }
  w.end_array();
  untitled.note(out.notes, "FT50 rows left out: their title has no letters or digits to match by");
  // A different number is reported but does not fail the build.
  if (out.records != 50) out.notes.push_back("FT50: the file lists " + std::to_string(out.records) + " journals, not 50.");
  if (newest > 0) out.holds = std::to_string(newest);
  return out;
}

// --- Scopus --------------------------------------------------------------------

namespace {

const Column kScopusColumns[] = {
    {"Title", true,
     [](std::string_view h) { return is_one_of(h, {"title", "source title", "journal title"}) || begins(h, "source title"); }},
    {"Publisher", false, [](std::string_view h) { return begins(h, "publisher"); }},
    {"Quartile", false, [](std::string_view h) { return has(h, "quartile"); }},
    {"Highest percentile", false, [](std::string_view h) { return has(h, "highest percentile"); }},
    {"CiteScore", false, [](std::string_view h) { return h == "score" || begins(h, "citescore"); }},
    {"SNIP", false, [](std::string_view h) { return h == "snip" || begins(h, "snip "); }},
    {"SJR", false, [](std::string_view h) { return h == "sjr" || begins(h, "sjr "); }},
    {"Citations", false, [](std::string_view h) { return begins(h, "citations"); }},
    {"Documents", false, [](std::string_view h) { return begins(h, "documents"); }},
    {"% Cited", false, [](std::string_view h) { return is_one_of(h, {"% cited", "percent cited"}); }},
};
// Indexes for kScopusColumns and for Header::at, in the order of that array. kScQuartile has to
// stay before kScCiteScore: a title such as "CiteScore quartile" passes both tests, and the
// earlier column claims it.
enum ScopusColumn {
  kScTitle, kScPublisher, kScQuartile, kScPercentile, kScCiteScore, kScSnip, kScSjr,
  kScCitations, kScDocuments, kScPercentCited
};

// A metric cell as a number; blank and unreadable cells (a dash, "N/A") give
// none, and `unreadable` tells the two apart.
std::optional<double> metric(std::string_view cell, bool& unreadable, bool percent = false) {
  unreadable = false;
  if (cell.empty()) return std::nullopt;
  // The sign is dropped for percent columns alone, and the trim also accepts "85 %". In other
  // columns "85%" fails to parse and is reported as unreadable.
  if (percent && cell.back() == '%') cell = text::trim(cell.substr(0, cell.size() - 1));
  double value = 0;
  auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  // The number must fill the whole cell: "1,204" parses as 1 and stops at the comma, so it is
  // refused rather than stored as 1. from_chars also accepts "inf" and "nan", which the last test
  // turns away.
  if (ec != std::errc() || end != cell.data() + cell.size() || !std::isfinite(value)) {
    // The usual marks for "no value" give no number but are not reported as unreadable.
    unreadable = !(cell == "-" || cell == "N/A" || cell == "n/a");
    return std::nullopt;
  }
  return value;
}

// Publishers are compared as loosely as column titles, so a difference in case or spacing does not
// make two publishers.
std::string publisher_key(std::string_view publisher) { return header_key(publisher); }

}  // namespace

// Builds the Scopus records in two passes. The first turns rows into Source entries, and the
// second compares entries that share a normalised title, which can be done once all rows are
// known. The file name is written into each record and is the last place searched for a year.
Result<BuiltList> build_scopus_list(const TableSheet& sheet, std::string_view file_name) {
  auto header = find_header(sheet.rows, kScopusColumns);
  if (!header) {
    return fail("Scopus: " + sheet.name + " has no row that titles the column " + required_titles(kScopusColumns) + ".");
  }
  const auto& at = header->at;
  BuiltList out;
  auto year = year_in(cell_at(sheet.rows[header->row], at[kScCiteScore]));
  if (!year) year = year_in(sheet.name);
  if (!year) year = year_in(file_name);
  if (year) out.holds = std::to_string(*year);
  // Starts at 1 because the title, column 0, is required and has been found by now.
  for (std::size_t c = 1; c < std::size(kScopusColumns); ++c) {
    if (at[c] == kAbsent) out.notes.push_back(std::string("Scopus: no column \u201C") + kScopusColumns[c].title + "\u201D; its values are null.");
  }

  // A row held until the groups are known. An empty optional means that the cell or its column
  // gave no value, so a missing metric stays distinct from a metric of 0.
  struct Source {
    std::string title, normalized;
    std::optional<std::string> publisher, quartile, percentile;
    std::optional<double> cite_score, snip, sjr, percent_cited;
    std::optional<double> citations, documents;
    // These defaults stand for a title that occurs once; the grouping below changes them for
    // shared titles.
    bool ambiguous = false;
    int variant = 1;
  };
  std::vector<Source> sources;
  Tally untitled, unreadable_metric, odd_quartile;
  for (std::size_t r = header->row + 1; r < sheet.rows.size(); ++r) {
    const auto& row = sheet.rows[r];
    const std::string_view title = cell_at(row, at[kScTitle]);
    if (title.empty()) continue;
    if (!usable_title(title)) {
      untitled.add(title);
      continue;
    }
    Source s;
    s.title.assign(title);
    s.normalized = normalize_title(title, 0);
    // An absent column and an empty cell both give no value.
    auto optional_text = [&](int column) -> std::optional<std::string> {
      const std::string_view v = cell_at(row, at[column]);
      if (v.empty()) return std::nullopt;
      return std::string(v);
    };
    s.publisher = optional_text(kScPublisher);
    s.percentile = optional_text(kScPercentile);
    if (auto q = optional_text(kScQuartile)) {
      // Lower case is accepted and stored as upper case, so "q1" becomes "Q1". Other text is
      // counted and leaves the quartile empty.
      const std::string upper = text::to_ascii_upper(*q);
      if (upper == "Q1" || upper == "Q2" || upper == "Q3" || upper == "Q4") {
        s.quartile = upper;
      } else {
        odd_quartile.add(*q);
      }
    }
    auto number = [&](int column, std::optional<double>& into, bool percent = false) {
      bool unreadable = false;
      into = metric(cell_at(row, at[column]), unreadable, percent);
      // The tally gets the cell's own text, so the note can show what failed to parse.
      if (unreadable) unreadable_metric.add(cell_at(row, at[column]));
    };
    number(kScCiteScore, s.cite_score);
    number(kScSnip, s.snip);
    number(kScSjr, s.sjr);
    number(kScCitations, s.citations);
    number(kScDocuments, s.documents);
    number(kScPercentCited, s.percent_cited, true);
    sources.push_back(std::move(s));
  }
  untitled.note(out.notes, "Scopus rows left out: their title has no letters or digits to match by");
  unreadable_metric.note(out.notes, "Scopus metric cells that are not numbers, written as null");
  odd_quartile.note(out.notes, "Scopus quartile cells other than Q1 to Q4, written as null");

  // Journals of one normalised title are told apart by publisher; where the
  // publishers differ, or one is unknown, no title lookup can choose between
  // them, so every one of them is marked.
  std::unordered_map<std::string, std::vector<std::size_t>> groups;
  // Each group lists its members in ascending row order. The order of the groups themselves is
  // unspecified, but variants are numbered within a group, so the output does not depend on it.
  for (std::size_t i = 0; i < sources.size(); ++i) groups[sources[i].normalized].push_back(i);
  std::size_t ambiguous = 0;
  for (const auto& [key, members] : groups) {
    if (members.size() < 2) continue;
    bool differ = false;
    // Comparing each member with the first is enough, because equal keys all equal the first one.
    // If the first has no publisher, the group counts as differing.
    const auto& first = sources[members.front()].publisher;
    for (std::size_t m : members) {
      const auto& p = sources[m].publisher;
      if (!p || !first || publisher_key(*p) != publisher_key(*first)) differ = true;
    }
    int variant = 1;
    // Publishers X, X and Y give variants 1, 2 and 3, and all three are marked, the two of X
    // included. If all three were X, the numbers would be the same but none would be marked.
    for (std::size_t m : members) {
      sources[m].variant = variant++;
      sources[m].ambiguous = differ;
      // Adds 1 for a marked record and 0 otherwise.
      ambiguous += differ;
    }
  }
  if (ambiguous > 0) {
    out.notes.push_back("Scopus: " + std::to_string(ambiguous) +
                        " records share a normalised title with a journal of another publisher and are marked ambiguous.");
  }

  JsonWriter w(out.json);
  w.begin_array();
  for (const auto& s : sources) {
    w.begin_object()
        .field("normalizedTitle", s.normalized)
        .field("variant", static_cast<std::uint64_t>(s.variant))
        .field("ambiguousTitle", s.ambiguous)
        .field("title", s.title)
        .field("citeScore", s.cite_score)
        .field("highestPercentile", s.percentile)
        .field("citeScoreQuartile", s.quartile)
        .field("citations2022_2025", s.citations)
        .field("documents2022_2025", s.documents)
        .field("percentCited", s.percent_cited)
        .field("snip", s.snip)
        .field("sjr", s.sjr)
        .field("publisher", s.publisher)
        .key("sourceFiles")
        .begin_array()
        .string(file_name)
        .end_array()
        .end_object();
  }
  w.end_array();
  out.records = sources.size();
  return out;
}

// --- Title-to-ISSN map ---------------------------------------------------------

namespace {

bool is_title_column(std::string_view h) {
  return is_one_of(h, {"title", "source title", "journal title", "journal name", "full journal title"}) ||
         begins(h, "source title");
}

// The map's form of an ISSN cell: 8 characters, seven digits and a check
// digit or "x"; none for anything else.
std::optional<std::string> map_issn(std::string_view cell) {
  // normalize_issn_key does the clean-up, and the checks below look at the shape of its result.
  // The check digit is not recalculated.
  std::string key = normalize_issn_key(cell);
  if (key.size() != 8) return std::nullopt;
  for (std::size_t i = 0; i < 7; ++i) {
    if (!text::is_ascii_digit(key[i])) return std::nullopt;
  }
  // The key's upper-case X is turned into the lower-case form used in the map.
  if (key[7] == 'X') {
    key[7] = 'x';
  } else if (!text::is_ascii_digit(key[7])) {
    return std::nullopt;
  }
  return key;
}

// Lower-cases beyond ASCII. The root locale keeps the result independent of the machine's language
// setting; under Turkish rules, for instance, "I" would become a dotless letter.
std::string unicode_lower(std::string_view s) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

}  // namespace

// Builds one object from lower-case title to ISSN out of several sheets. The order of the sheets
// matters: the first row to use a title owns it, and later rows are merely compared with the
// owner. A title claimed by journals with unrelated ISSNs is left out altogether.
Result<BuiltList> build_title_issn_map(const std::vector<const TableSheet*>& sheets) {
  struct Member {
    std::string name, issn;
    std::vector<std::string> all_issns;  // every valid ISSN of the row
    // An ambiguous member stays in `members` so that its keys remain taken; otherwise a later row
    // with the same title could enter the map as if it were unique. It is skipped when the JSON is
    // written.
    bool ambiguous = false;
  };
  std::vector<Member> members;
  // Member names compete for a key at the exact and at the standard level.
  std::unordered_map<std::string, std::size_t> exact_owner, standard_owner;
  Tally no_issn, repeated, ambiguous, untitled;
  for (const TableSheet* sheet : sheets) {
    // The header: a title column and at least one ISSN column.
    std::optional<std::size_t> header_row;
    std::ptrdiff_t title_at = kAbsent;
    std::vector<std::size_t> issn_at;
    for (std::size_t r = 0; r < std::min(sheet->rows.size(), kHeaderScanRows) && !header_row; ++r) {
      // Reset for each row, so that a title in one row and an ISSN in another cannot combine into
      // a header.
      title_at = kAbsent;
      issn_at.clear();
      for (std::size_t i = 0; i < sheet->rows[r].size(); ++i) {
        const std::string h = header_key(sheet->rows[r][i]);
        // The leftmost title column wins. Any other cell with "issn" in it counts as an ISSN
        // column, so print and online columns are both used.
        if (title_at == kAbsent && is_title_column(h)) {
          title_at = static_cast<std::ptrdiff_t>(i);
        } else if (has(h, "issn")) {
          issn_at.push_back(i);
        }
      }
      if (title_at != kAbsent && !issn_at.empty()) header_row = r;
    }
    // A sheet without these columns fails the whole map, unlike an ABDC sheet, which is skipped.
    if (!header_row) {
      return fail("Title/ISSN: " + sheet->name +
                  " has no row that titles a \u201CTitle\u201D column and an \u201CISSN\u201D column.");
    }
    for (std::size_t r = *header_row + 1; r < sheet->rows.size(); ++r) {
      const auto& row = sheet->rows[r];
      const std::string_view title = cell_at(row, title_at);
      if (title.empty()) continue;
      Member m;
      for (std::size_t i : issn_at) {
        if (auto issn = map_issn(cell_at(row, static_cast<std::ptrdiff_t>(i)))) m.all_issns.push_back(std::move(*issn));
      }
      if (m.all_issns.empty()) {
        // Checked before the title is normalised, so a row lacking both a valid ISSN and a usable
        // title is counted here alone.
        no_issn.add(title);
        continue;
      }
      // The leftmost valid ISSN is the one written to the map. The others serve to recognise the
      // journal when its title turns up again.
      m.issn = m.all_issns.front();
      m.name = unicode_lower(title);
      // Both keys come from the lowered name that is written to the map, not from the cell as it
      // stood.
      std::string exact = normalize_title(m.name, 0), standard = normalize_title(m.name, 1);
      if (exact.empty() || standard.empty()) {
        untitled.add(title);
        continue;
      }
      // A title already taken is the same journal again when the ISSNs
      // meet; otherwise two journals share it and the map cannot choose.
      bool taken = false;
      // Both levels are checked because the two keys may belong to different owners, and each
      // owner is then judged on its own ISSNs.
      for (auto* owners : {&exact_owner, &standard_owner}) {
        auto found = owners->find(owners == &exact_owner ? exact : standard);
        if (found == owners->end()) continue;
        taken = true;
        Member& owner = members[found->second];
        // One shared ISSN is enough. An owner with A and B meets a row with B, and the row is a
        // repeat; a row with just C marks the owner ambiguous.
        const bool same = std::any_of(m.all_issns.begin(), m.all_issns.end(), [&](const std::string& i) {
          return std::find(owner.all_issns.begin(), owner.all_issns.end(), i) != owner.all_issns.end();
        });
        // An owner already marked is not counted again, so the tally gives the number of titles
        // and not of clashes.
        if (!same && !owner.ambiguous) {
          owner.ambiguous = true;
          ambiguous.add(owner.name);
        }
      }
      // The row is dropped whole: its ISSNs are not added to the owner, and a key of its own that
      // was still free is not reserved.
      if (taken) {
        repeated.add(title);
        continue;
      }
      // The size before push_back is the index the member is about to get. Indexes are stored
      // because growth of the vector would invalidate pointers to its elements.
      exact_owner.emplace(std::move(exact), members.size());
      standard_owner.emplace(std::move(standard), members.size());
      members.push_back(std::move(m));
    }
  }

  BuiltList out;
  JsonWriter w(out.json);
  w.begin_object();
  for (const auto& m : members) {
    // Ambiguous titles are not counted as records either.
    if (m.ambiguous) continue;
    w.field(m.name, m.issn);
    ++out.records;
  }
  w.end_object();
  no_issn.note(out.notes, "title/ISSN rows left out: no valid ISSN");
  repeated.note(out.notes, "title/ISSN rows left out: an earlier title has the same key");
  ambiguous.note(out.notes, "titles left out of the map: journals with other ISSNs have the same key");
  untitled.note(out.notes, "title/ISSN rows left out: their title has no letters or digits to match by");
  return out;
}

// --- Finding the files and writing the folder --------------------------------

namespace {

const std::string_view kTableExtensions[] = {"csv", "tsv", "txt", "xlsx", "xlsm", "xlsb", "xls", "ods"};
// The types accepted for ABDC, whose editions are found sheet by sheet. The text formats in the
// longer list above are accepted for the other sources.
const std::string_view kWorkbookExtensions[] = {"xlsx", "xlsm", "xlsb", "xls", "ods"};

bool has_extension(const std::string& path, std::span<const std::string_view> allowed) {
  // A path without an extension gives an empty text, which is in neither list. The lists are
  // written without the dot and in lower case.
  const std::string ext = text::to_ascii_lower(paths::extension(path).value_or(""));
  return std::find(allowed.begin(), allowed.end(), ext) != allowed.end();
}

struct FoundFile {
  std::string path;      // as found under the folder
  std::string name;      // file name, lower case
  std::string relative;  // path within the folder, lower case
};

// Looks for the word in file names first and turns to the path within the folder if no name has
// it. "abdc/2022.xlsx" is thus found through its folder, but not once another workbook carries
// "abdc" in its own name.
std::vector<std::string> files_named(const std::vector<FoundFile>& files, std::string_view word,
                                     std::span<const std::string_view> extensions) {
  std::vector<std::string> found;
  for (const auto& f : files) {
    if (has(f.name, word) && has_extension(f.path, extensions)) found.push_back(f.path);
  }
  if (!found.empty()) return found;
  for (const auto& f : files) {
    if (has(f.relative, word) && has_extension(f.path, extensions)) found.push_back(f.path);
  }
  return found;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& i : items) {
    if (!out.empty()) out += ", ";
    out += i;
  }
  return out;
}

}  // namespace

// Fills the gaps in `named`: a path the caller has given is kept, and the folder is searched for
// the rest. ABDC may have several workbooks, three lists need exactly one file each, and the extra
// title and ISSN tables may be missing.
Result<ListSources> find_list_sources(const std::string& folder, ListSources named) {
  namespace fs = std::filesystem;
  if (!paths::usable(folder) || !files::is_directory(folder)) return fail(folder + " is not a folder.");
  std::vector<FoundFile> files;
  std::error_code ec;
  // The error_code forms report trouble through `ec` instead of throwing, and an error while
  // advancing ends the loop and is reported after it. Folders without read permission are skipped.
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string path = it->path().string();
    files.push_back(FoundFile{path, text::to_ascii_lower(it->path().filename().string()),
                              text::to_ascii_lower(fs::relative(it->path(), folder, ec).string())});
  }
  if (ec) return fail(folder + " could not be searched: " + ec.message());
  // Directory order is unspecified. Sorting by path gives the same order of sources, and so the
  // same manifest, on each run over the same folder.
  std::sort(files.begin(), files.end(), [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });

  ListSources sources = std::move(named);
  if (sources.abdc.empty()) sources.abdc = files_named(files, "abdc", kWorkbookExtensions);
  if (sources.abdc.empty()) return fail("No ABDC workbook in " + folder + " (its name must contain \u201Cabdc\u201D).");
  struct One {
    const char* list;
    const char* word;
    std::string* into;
  };
  for (const One& one : {One{"ABS/AJG", "ajg", &sources.ajg}, One{"FT50", "ft50", &sources.ft50},
                         One{"Scopus", "scopus", &sources.scopus}}) {
    // A path given by the caller is not checked against the word or the extensions.
    if (!one.into->empty()) continue;
    auto found = files_named(files, one.word, kTableExtensions);
    if (found.empty()) {
      return fail(std::string("No ") + one.list + " file in " + folder + " (its name must contain \u201C" + one.word +
                  "\u201D).");
    }
    // Choosing one silently could build from the wrong edition, so the message lists the
    // candidates and the option that settles it, such as --ajg.
    if (found.size() > 1) {
      return fail(std::string("Several files could be the ") + one.list + " list: " + joined(found) +
                  ". Name one with --" + one.word + ".");
    }
    *one.into = found.front();
  }
  if (sources.title_issn.empty()) {
    for (std::string& path : files_named(files, "issn", kTableExtensions)) {
      // A list file may have "issn" in its name or folder as well. Once used as a list it is not
      // taken again as an extra title table.
      const bool chosen = path == sources.ajg || path == sources.ft50 || path == sources.scopus ||
                          std::find(sources.abdc.begin(), sources.abdc.end(), path) != sources.abdc.end();
      if (!chosen) sources.title_issn.push_back(std::move(path));
    }
  }
  return sources;
}

namespace {

struct ReadTable {
  std::string path, file;
  std::vector<TableSheet> sheets;
};

Result<ReadTable> read_source(const std::string& path, const char* list) {
  auto sheets = read_table_sheets(path);
  if (!sheets) return fail(std::string(list) + ": " + sheets.error());
  // With this check a successful result holds at least one sheet, which the callers rely on when
  // they take sheets.front().
  if (sheets->empty()) return fail(std::string(list) + ": " + paths::display_name(path) + " holds no table.");
  return ReadTable{path, paths::display_name(path), std::move(sheets).value()};
}

struct OutputFile {
  const char* name;
  const char* list;
  std::string bytes;
};

// Leaves a file alone when it already has these bytes, so its time stamp stays and a repeated run
// does not make it look new.
Status write_if_changed(const std::string& path, std::string_view bytes) {
  if (files::is_regular_file(path)) {
    auto old = files::read_file(path);
    // An old file that cannot be read counts as different and is replaced.
    if (old && *old == bytes) return {};
  }
  // The bytes go to a neighbouring ".tmp" path first and replace the target from there.
  const auto error = files::write_staged(path + ".tmp", path, bytes, files::Activation::Replace, false);
  if (error != files::StagedError::None) return fail(path + " could not be written.");
  return {};
}

}  // namespace

// Reads and builds all lists first, then composes the manifest and writes the files at the end.
// The first failure is passed on as it is.
Result<BuildReport> write_journal_lists(const ListSources& sources, const std::string& out_folder) {
  struct SourceFile {
    std::string list, path;
  };
  // Gathers the source files in the order they are read, which becomes the order of the manifest's
  // Sources table.
  std::vector<SourceFile> used;

  std::vector<ReadTable> abdc_tables;
  std::vector<AbdcSheet> abdc_sheets;
  for (const auto& path : sources.abdc) {
    auto table = read_source(path, "ABDC");
    if (!table) return table.failure();
    abdc_tables.push_back(std::move(table).value());
    used.push_back({"ABDC", path});
  }
  for (const auto& table : abdc_tables) {
    // All sheets of all ABDC workbooks go in together, since an edition may occur in more than one
    // file.
    for (const auto& sheet : table.sheets) abdc_sheets.push_back(AbdcSheet{table.file, sheet});
  }
  auto abdc = build_abdc_list(abdc_sheets);
  if (!abdc) return abdc.failure();

  auto ajg_table = read_source(sources.ajg, "ABS/AJG");
  if (!ajg_table) return ajg_table.failure();
  used.push_back({"ABS/AJG", sources.ajg});
  // The lists other than ABDC are read from the first sheet of their file; further sheets are
  // ignored.
  auto abs = build_abs_list(ajg_table->sheets.front());
  if (!abs) return abs.failure();

  auto ft50_table = read_source(sources.ft50, "FT50");
  if (!ft50_table) return ft50_table.failure();
  used.push_back({"FT50", sources.ft50});
  auto ft50 = build_ft50_list(ft50_table->sheets.front());
  if (!ft50) return ft50.failure();

  auto scopus_table = read_source(sources.scopus, "Scopus");
  if (!scopus_table) return scopus_table.failure();
  used.push_back({"Scopus", sources.scopus});
  auto scopus = build_scopus_list(scopus_table->sheets.front(), scopus_table->file);
  if (!scopus) return scopus.failure();

  std::vector<ReadTable> map_tables;
  for (const auto& path : sources.title_issn) {
    auto table = read_source(path, "Title/ISSN");
    if (!table) return table.failure();
    map_tables.push_back(std::move(table).value());
    used.push_back({"Title/ISSN", path});
  }
  // The Scopus sheet comes first, so its titles and ISSNs take precedence over those of the extra
  // tables. It must therefore have an ISSN column, or the map and the whole run fail. The pointers
  // refer to scopus_table and map_tables, which have to stay in place until the map is built.
  std::vector<const TableSheet*> map_sheets{&scopus_table->sheets.front()};
  for (const auto& t : map_tables) map_sheets.push_back(&t.sheets.front());
  auto map = build_title_issn_map(map_sheets);
  if (!map) return map.failure();

  // The names and their order are those the build embeds.
  std::vector<OutputFile> outputs;
  // The JSON text is moved out of each list here. The counts, editions and notes stay behind and
  // are still used below.
  outputs.push_back({"ft50.json", "FT50", std::move(ft50->json)});
  outputs.push_back({"scopus_sources.json", "Scopus sources", std::move(scopus->json)});
  outputs.push_back({"abs_ajg_2024.json", "ABS/AJG", std::move(abs->json)});
  outputs.push_back({"abdc.json", "ABDC", std::move(abdc->json)});
  outputs.push_back({"title_issn_map.json", "title-to-ISSN map", std::move(map->json)});
  // Must keep the order of `outputs`, because the report pairs the two by index.
  const std::size_t counts[] = {ft50->records, scopus->records, abs->records, abdc->records, map->records};

  std::string manifest =
      "# Journal lists\n\n"
      "Built by corvane-lists from the official files listed under Sources. The lists belong to their "
      "publishers: keep this folder out of the source tree.\n\n"
      "| file | bytes | sha256 |\n|---|---|---|\n";
  for (const auto& o : outputs) {
    // Size and hash are taken from the bytes in memory, which are the ones written below.
    manifest += "| " + std::string(o.name) + " | " + std::to_string(o.bytes.size()) + " | " + Sha256::of(o.bytes) + " |\n";
  }
  // Read by the build (cmake/journal_data_versions.cmake) for the data
  // versions that every screening run stores.
  manifest += "\n## Data versions\n\n| list | file | editions or year |\n|---|---|---|\n";
  struct Versioned {
    const char* list;
    const char* file;
    const BuiltList& built;
  };
  // The title-to-ISSN map has no row here, as its builder sets no edition.
  for (const Versioned& v : {Versioned{"ABDC", "abdc.json", *abdc}, Versioned{"ABS/AJG", "abs_ajg_2024.json", *abs},
                             Versioned{"Scopus", "scopus_sources.json", *scopus}, Versioned{"FT50", "ft50.json", *ft50}}) {
    manifest += "| " + std::string(v.list) + " | " + v.file + " | " + v.built.holds + " |\n";
  }
  manifest += "\n## Sources\n\n| list | file | bytes | sha256 |\n|---|---|---|---|\n";
  for (const auto& s : used) {
    // The source is read a second time for its hash, and a failure ends the run before anything is
    // written.
    auto digest = Sha256::of_file(s.path);
    if (!digest) return fail(s.path + " could not be read again: " + digest.error());
    std::error_code size_error;
    const auto size = std::filesystem::file_size(s.path, size_error);
    manifest += "| " + s.list + " | " + paths::display_name(s.path) + " | " +
                (size_error ? std::string("?") : std::to_string(size)) + " | " + *digest + " |\n";
  }

  if (auto made = files::create_directories(out_folder); !made) {
    return fail(out_folder + " could not be created: " + made.error());
  }
  // The manifest is written after the lists. If one of these writes fails, the files before it are
  // already in place and the manifest is still the earlier one, if there was any.
  for (const auto& o : outputs) {
    if (auto written = write_if_changed(paths::join(out_folder, o.name), o.bytes); !written) return written.failure();
  }
  if (auto written = write_if_changed(paths::join(out_folder, "MANIFEST.md"), manifest); !written) {
    return written.failure();
  }

  BuildReport report;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    // Index 4 is the title-to-ISSN map, which holds titles and not records.
    report.lines.push_back(std::string(outputs[i].name) + ": " + std::to_string(counts[i]) + " " +
                           (i == 4 ? "titles" : "records") + " (" + outputs[i].list + ")");
  }
  // The notes follow the order of the outputs and are indented beneath the summary lines.
  for (const BuiltList* list : {&*ft50, &*scopus, &*abs, &*abdc, &*map}) {
    for (const auto& note : list->notes) report.lines.push_back("  " + note);
  }
  return report;
}

}  // namespace corvane::lists
