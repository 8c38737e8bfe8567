// The journals of a set of papers. Records name a journal by a title and an
// ISSN as their database wrote them, so one journal comes in several
// spellings ("Annals of Operations Research", "ANNALS OF OPERATIONS
// RESEARCH") and with or without its ISSN. A group gathers every title whose
// key at a title-matching level is the same (the key journal matching
// reads), so that a journal is one row and one count wherever journals are
// listed or counted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_table.h"
#include "journals/journal_index.h"
#include "journals/match.h"

namespace corvane {

struct JournalGroup {
  std::string title;               // the spelling with the most papers; of equals, the first seen
  // The ISSN texts given, most papers first; of equals, the first seen. The
  // electronic ISSNs given beside them come after them, as no paper's own.
  std::vector<std::string> issns;
  std::uint64_t papers = 0;
  std::uint64_t citations = 0;
};

class JournalGrouper {
 public:
  explicit JournalGrouper(std::uint8_t level) : level_(level) {}

  // Papers (and their citations) under one title and ISSN as records give
  // them. A blank title names no journal; an empty ISSN is no ISSN. An
  // electronic ISSN given beside the ISSN is known for the journal too.
  void add(std::string_view title, std::string_view issn, std::uint64_t papers, std::uint64_t citations = 0,
           std::string_view eissn = {});

  std::size_t size() const { return groups_.size(); }
  // The position in groups() of the group of a title given to add(); none
  // for a title never added or a blank one.
  std::optional<std::uint32_t> group_of(std::string_view title) const;
  // In the order each group was first added to.
  std::vector<JournalGroup> groups() const;

 private:
  struct Count {
    std::string text;
    std::uint64_t papers = 0;
  };
  struct Building {
    std::vector<Count> spellings;
    std::vector<Count> issns;
    std::uint64_t papers = 0;
    std::uint64_t citations = 0;
  };
  // A title as records spell it: its group and its place among the group's
  // spellings, so that a title seen again is not keyed again.
  struct TitlePlace {
    std::uint32_t group = 0;
    std::uint32_t spelling = 0;
  };

  TitlePlace place_title(std::string_view title);
  void add_issn(std::uint32_t group, std::string_view issn, std::uint64_t papers);

  std::uint8_t level_;
  TextTable<TitlePlace> titles_;     // each spelling seen
  TextTable<std::uint32_t> by_key_;  // title key to group
  TextTable<std::uint32_t> issns_;   // group and ISSN text to the ISSN's place in its group
  std::vector<Building> groups_;
  std::string title_key_, issn_key_;
};

// A group's ratings: through the first of its ISSNs that a list knows, else
// by its title (showing its most common ISSN). Every ISSN of the group is
// the journal's own where a title found only at the extended level is
// weighed against it.
JournalMatch match_journal_group(const JournalIndex& index, const JournalGroup& group);

// Every group matched, as the journal list of a dataset: in byte order of
// the title shown, then of the ISSN shown.
std::vector<JournalMatch> match_journal_groups(const JournalIndex& index, const JournalGrouper& grouper);
std::vector<JournalMatch> match_journal_groups(const JournalIndex& index, const std::vector<JournalGroup>& groups);

}  // namespace corvane
