// The lookup index of one title-matching level over the five journal lists,
// and the process-wide cache that keeps at most one index per level.
//
// Every title and ISSN of the lists is keyed once, at build time, with the
// functions of title_normalize.h; a lookup is then one hash probe. The maps
// hold positions into the lists (which the index keeps alive), except the
// title-to-ISSN map, which holds a copy of the ISSN text. Where several
// records give the same key, the first in list order owns it. At level 2 a
// title with a colon subtitle is also keyed by its part before the colon,
// where the part names one journal: no whole title has that key unless it
// is the same journal by its ISSNs, and no other journal shares the part.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>

#include "base/text_table.h"
#include "journals/datasets.h"

namespace corvane {

using KeySet = TextTable<bool>;

// What the paper being matched says besides the title key looked up: its
// own ISSN keys (print and electronic, each shaped as one ISSN), and whether
// the key is its title's part before the colon rather than the whole title.
struct PaperSide {
  std::span<const std::string> issns;
  bool cut = false;
};

struct JournalIndex {
  std::uint8_t level = 1;  // the level the title keys were made at

  // The lists the positions refer to.
  std::shared_ptr<const Ft50Titles> ft50;
  std::shared_ptr<const ScopusList> scopus;
  std::shared_ptr<const AbsList> abs;
  std::shared_ptr<const AbdcList> abdc;
  std::shared_ptr<const TitleIssnMap> title_issn;
  // The newest ABDC edition the list holds grades for (empty for a list
  // without grades): the edition whose grade a match reports.
  std::string abdc_edition;

  TextTable<std::uint32_t> abdc_by_issn;     // ISSN key → ABDC position (issn, issn2)
  TextTable<std::uint32_t> abdc_by_title;    // title key → ABDC position
  TextTable<std::uint32_t> abs_by_issn;      // ISSN key → ABS/AJG position (issn, eissn)
  TextTable<std::uint32_t> abs_by_title;     // title key → ABS/AJG position
  KeySet ft50_titles;                       // title keys of the FT50 list
  TextTable<std::string> issn_by_title;      // title key → ISSN text of the map
  TextTable<std::uint32_t> scopus_by_title;  // title key → Scopus position (unambiguous titles only)

  // Level 2 only: the keys made from a title's part before its colon, each
  // with the whole title key it was cut from, per list.
  struct ShortTitles {
    TextTable<std::string> abdc, abs, scopus, ft50, map;
  } short_titles;
  // Level 2 only: the ISSN keys known for each whole title key, from the
  // ABDC (issn, issn2) and ABS/AJG (issn, eissn) records and the map, as
  // one text of 8-character keys. Cells that hold no ISSN are left out.
  TextTable<std::string> issns_by_title;
  // Level 2 only: every ISSN key that issns_by_title knows for some title.
  KeySet listed_issns;

  // The record a key leads to, or null. A title key found only at the
  // extended level is weaker evidence than a whole title on both sides:
  // - a list title's part before its colon is met only by a paper's whole
  //   title, never by the paper's own part;
  // - a list title's part, and the paper's own part, give way to the
  //   paper's ISSNs when the journal found is known by other ISSNs (so
  //   "Evolution", ISSN 0014-3820, never meets "Evolution: Education and
  //   Outreach", and a proceedings volume, ISSN 1877-0428, titled
  //   "TRANSPORTATION: ..." never meets the journal "Transportation");
  // - where the lists know no ISSN for the journal found, they give way when
  //   one of the paper's ISSNs is another journal's in the lists.
  // The paper's ISSN keys are taken as given: PaperSide holds only keys
  // shaped as one ISSN (see add_issn_key).
  const AbdcEntry* abdc_for_issn(std::string_view issn_key) const;
  const AbdcEntry* abdc_for_title(std::string_view title_key, const PaperSide& paper = {}) const;
  const AbsEntry* abs_for_issn(std::string_view issn_key) const;
  const AbsEntry* abs_for_title(std::string_view title_key, const PaperSide& paper = {}) const;
  const ScopusSource* scopus_for_title(std::string_view title_key, const PaperSide& paper = {}) const;
  const std::string* issn_for_title(std::string_view title_key, const PaperSide& paper = {}) const;
  bool in_ft50(std::string_view title_key, const PaperSide& paper = {}) const;

 private:
  // Whether a key of a lookup whose parts are `shorts` is turned away.
  bool turned_away(const TextTable<std::string>& shorts, std::string_view key, const PaperSide& paper) const;
};

// Builds the index of `level` from `lists`, loading each list on first use.
std::shared_ptr<const JournalIndex> build_journal_index(const JournalLists& lists, std::uint8_t level);

// At most one index per level. The build runs outside the lock: two callers
// that miss the same level at once both build, the later insertion replaces
// the earlier, and each keeps the (equal) index it built.
class JournalIndexCache {
 public:
  explicit JournalIndexCache(const JournalLists& lists) : lists_(lists) {}
  std::shared_ptr<const JournalIndex> get(std::uint8_t level);

 private:
  const JournalLists& lists_;
  std::shared_mutex mutex_;
  std::map<std::uint8_t, std::shared_ptr<const JournalIndex>> entries_;
};

// The cache over the embedded lists.
JournalIndexCache& journal_index_cache();

// The index of the current process-wide level.
std::shared_ptr<const JournalIndex> get_journal_index();

}  // namespace corvane
