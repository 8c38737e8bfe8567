// The shape of an ISSN, for the places that read ISSN cells as sources and
// lists write them: a cell may hold more than one, and list cells sometimes
// hold other text.
#pragma once

#include <string>
#include <string_view>

namespace corvane::issn {

// Whether `key` (ASCII letters and digits only, letters upper-cased) reads as
// an ISSN: seven digits and a check character, a digit or X.
bool is_issn_key(std::string_view key);

// The ISSN a cell gives. A cell naming several ISSNs ("1439-8516; 1439-7617")
// gives the first whose check character holds, or the first of them when
// none does; any other cell is given back whole. A hyphen may be written as
// any Unicode dash ("0001\u20134826").
std::string_view first_issn(std::string_view cell);

// The key of an ISSN text: its ASCII letters and digits, the letters
// upper-cased, so that "0276-7783" and "02767783" are one ISSN.
std::string key(std::string_view text);

}  // namespace corvane::issn
