// Invariants every reader's output keeps, checked by the fuzz targets.
#pragma once

#include <cstdlib>

#include "base/text.h"
#include "import/source_record.h"

namespace corvane::fuzz {

// Aborts rather than using assert, so the checks also hold in builds with NDEBUG, and the fuzzer
// records the input as a crash.
inline void check(bool ok) {
  if (!ok) std::abort();
}

inline void check_source(const ParsedSource& p) {
  check(p.mapped_field_count <= 7);
  std::uint64_t previous_row = 0;
  for (const SourceRecord& r : p.records) {
    // Starting from 0, this demands rows counted from 1 and strictly rising, so no two records
    // share one.
    check(r.source_row > previous_row);
    previous_row = r.source_row;
    for (const std::string* s : {&r.title, &r.authors, &r.year_text, &r.source_title, &r.doi, &r.issn,
                                 &r.document_type, &r.language}) {
      check(text::is_valid_utf8(*s));
    }
    check(r.year == read_year(r.year_text));
    const OriginalFields& f = r.original_fields;
    for (std::size_t i = 0; i < f.size(); ++i) {
      check(text::is_valid_utf8(f[i].name) && text::is_valid_utf8(f[i].value));
      // Strictly ascending names also rule out duplicates, so find below has one possible answer.
      if (i > 0) check(f[i - 1].name < f[i].name);
      check(f.find(f[i].name) == f[i].value);
    }
  }
}

}  // namespace corvane::fuzz
