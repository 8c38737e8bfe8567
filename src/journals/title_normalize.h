// Lookup keys for journal titles and ISSNs.
//
// The same functions key both sides of every comparison: the embedded lists
// when an index is built, and the journal being matched or the record being
// checked for duplicates. A title key is lower-case alphanumeric words joined
// by single spaces (possibly empty); an ISSN key is ASCII digits and upper-case
// ASCII letters only (possibly empty).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Level 0 (exact) only lower-cases and turns every non-alphanumeric character
// into a word break. Any other level also reads "&" and "+" as the word "and"
// and drops a leading word "the".
std::string normalize_title(std::string_view title, std::uint8_t level);
// The same key written into `key`, whose storage is reused: for callers that
// key many titles in a row.
void normalize_title_into(std::string& key, std::string_view title, std::uint8_t level);

// The character filter alone: alphanumeric characters stay as they are,
// every other character becomes one space (one space per character, so the
// result has as many characters as the input; ill-formed UTF-8 counts as
// one character per ill-formed byte sequence).
std::string normalize_title_text(std::string_view text);

// The keys to try for a title, in order: the whole title, then, at level 2
// and above, the text before the first ":" when that gives a different,
// non-empty key. The first form reads the process-wide level.
std::vector<std::string> build_title_variants(std::string_view title);
std::vector<std::string> build_title_variants(std::string_view title, std::uint8_t level);

// ASCII letters and digits kept (letters upper-cased), everything else dropped.
std::string normalize_issn_key(std::string_view text);

namespace detail {
// normalize_title with the whole text lower-cased at once by ICU. Titles
// whose lowering depends on context take this path; every other title goes
// character by character, which must give the same key (tests compare them).
std::string normalize_title_unicode(std::string_view title, std::uint8_t level);
}  // namespace detail

}  // namespace corvane
