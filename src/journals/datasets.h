// The five journal-quality lists that ship inside the program.
//
// Each list is a compact JSON text compiled into the program; it is parsed on
// its first use, once, and then shared read-only until the process ends.
// Records are read by key (unknown keys are skipped); a key given twice, a
// required key missing or a value of the wrong type is a defect of the build,
// so the loaders abort rather than hand out a partial list. The parse_*
// functions report the same defects as values, for tests and tools.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/result.h"

namespace corvane {

// One ABDC record: a journal over a run of editions. One journal may have
// several records; the list gives the newer editions first.
struct AbdcEntry {
  std::string t;      // title
  std::string issn;   // first ISSN cell as published (may hold other text), or empty
  std::string issn2;  // second ISSN cell, or empty
  // Edition ("2010" ... "2025") to grade ("A*", "A", "B", "C", as published),
  // in the order of the record.
  std::vector<std::pair<std::string, std::string>> r;

  // The grade of one edition, or null when the record does not cover it.
  const std::string* grade(std::string_view edition) const;
};

// One ABS/AJG 2024 record.
struct AbsEntry {
  std::string t;      // title
  std::string r;      // grade: "1", "2", "3", "4" or "4*"
  std::string issn;   // print ISSN as written, or empty
  std::string eissn;  // electronic ISSN as written, or empty
};

// One Scopus source with its metrics.
struct ScopusSource {
  std::string title;             // as published; may be empty
  std::string normalized_title;  // a lower-case form, keyed only when `title` is blank
  bool ambiguous_title = false;  // another source has the same normalised title
  std::optional<double> cite_score;
  std::optional<std::string> cite_score_quartile;  // "Q1" to "Q4"
  std::optional<std::string> highest_percentile;   // three lines: per cent, rank, subject area
  std::optional<double> snip;
  std::optional<double> sjr;
  std::optional<std::string> publisher;
};

using Ft50Titles = std::vector<std::string>;
using AbdcList = std::vector<AbdcEntry>;

// The ABDC editions a list holds grades for (a non-empty grade in at least
// one record), newest first: the editions a screening rule may name.
std::vector<std::string> abdc_editions(const AbdcList& list);
using AbsList = std::vector<AbsEntry>;
using ScopusList = std::vector<ScopusSource>;
// Lower-case title with its punctuation → ISSN of 8 characters, no hyphen,
// check character ten written as "x".
using TitleIssnMap = std::unordered_map<std::string, std::string>;

// Strict readers of one list text. `padded` tells that at least 64 readable
// bytes follow the text, which spares a copy of it.
Result<Ft50Titles> parse_ft50_titles(std::string_view json, bool padded = false);
Result<ScopusList> parse_scopus_sources(std::string_view json, bool padded = false);
Result<AbsList> parse_abs_entries(std::string_view json, bool padded = false);
Result<AbdcList> parse_abdc_entries(std::string_view json, bool padded = false);
Result<TitleIssnMap> parse_title_issn_map(std::string_view json, bool padded = false);

enum class JournalListKind { ft50, scopus, abs, abdc, title_issn_map };

// The five lists over five texts, each parsed on its first use under its own
// one-time guard: a caller that arrives while a list is being parsed waits
// for it and gets the same list. A defective text aborts the process.
class JournalLists {
 public:
  struct Texts {
    std::string_view ft50;
    std::string_view scopus;
    std::string_view abs;
    std::string_view abdc;
    std::string_view title_issn_map;
    bool padded = false;  // see parse_ft50_titles
  };

  // The texts must outlive this object.
  explicit JournalLists(Texts texts) : texts_(texts) {}
  JournalLists(const JournalLists&) = delete;
  JournalLists& operator=(const JournalLists&) = delete;

  std::shared_ptr<const Ft50Titles> ft50_titles() const;
  std::shared_ptr<const ScopusList> scopus_sources() const;
  std::shared_ptr<const AbsList> abs_entries() const;
  std::shared_ptr<const AbdcList> abdc_entries() const;
  std::shared_ptr<const TitleIssnMap> title_issn_map() const;

  // How many times a list text has been parsed (0 or 1).
  int parse_count(JournalListKind kind) const;

 private:
  template <class T>
  struct Slot {
    std::once_flag once;
    std::shared_ptr<const T> value;
    std::atomic<int> parses{0};
  };
  template <class T, class Parse>
  std::shared_ptr<const T> load(Slot<T>& slot, std::string_view text, const char* name,
                                Parse parse) const;

  Texts texts_;
  mutable Slot<Ft50Titles> ft50_;
  mutable Slot<ScopusList> scopus_;
  mutable Slot<AbsList> abs_;
  mutable Slot<AbdcList> abdc_;
  mutable Slot<TitleIssnMap> title_issn_map_;
};

// The lists compiled into the program.
const JournalLists& embedded_journal_lists();

std::shared_ptr<const Ft50Titles> load_ft50_titles();
std::shared_ptr<const ScopusList> load_scopus_sources();
std::shared_ptr<const AbsList> load_abs_entries();
std::shared_ptr<const AbdcList> load_abdc_entries();
// abdc_editions of the embedded ABDC list, worked out once.
const std::vector<std::string>& embedded_abdc_editions();
std::shared_ptr<const TitleIssnMap> load_title_issn_map();

}  // namespace corvane
