// The single names inside one record's author text. Sources list names in
// their own ways: most put ";" between them, BibTeX puts " and ", and older
// Scopus CSV exports put ", " between "Surname I." or "Surname, I." names.
// The author text is stored as the source wrote it; the names are split from
// it wherever they are counted, by the shape of the text alone, so that a
// list reads the same whichever reader, mapping or program version stored it.
#pragma once

#include <string_view>
#include <vector>

namespace corvane {

// The names of `text` in order, replacing `names`:
// - at ";" wherever the text holds one;
// - else at " and " (the word in any case, between white space, outside
//   braces) when every piece has the shape of a BibTeX name;
// - else at ", " when the pieces read as "Surname I." names, or as
//   "Surname, I." pairs, a suffix such as "Jr." or "III" joined to the name
//   before it;
// - else the whole text is one name.
// Each name is trimmed and loses the braces around the whole of it (a
// corporate name braced in BibTeX); an empty piece, a database's placeholder
// ("[No author name available]", "[Anonymous]") and BibTeX's "and others"
// are no names. The views point into `text`.
void split_author_names(std::string_view text, std::vector<std::string_view>& names);

// Whether `text` holds the word "and", in any case, between white space: the
// separator of a BibTeX author list.
bool holds_and_separator(std::string_view text);

}  // namespace corvane
