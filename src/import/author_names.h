// The single names inside one record's author text. Each source writes its
// list its own way: most put ";" between names, BibTeX puts " and ", and
// older Scopus CSV exports put ", " between "Surname Initials." names. The
// author text is stored as the source wrote it; the names are split from it
// wherever they are counted.
#pragma once

#include <string_view>
#include <vector>

namespace corvane {

enum class AuthorListStyle {
  semicolons,     // names between ";" (or one name)
  bibtex,         // names between " and ", outside braces
  scopus_commas,  // ";" when present, else ", " between "Surname Initials." names
};

// The style of the source whose format name an import records, such as
// "BibTeX" or "Scopus CSV"; any other source lists names between ";".
AuthorListStyle author_list_style(std::string_view format_name);

// The names of `text` in order, replacing `names`: split at ";" wherever the
// text holds one, else as its style says; each name trimmed, and neither an
// empty piece nor a database's placeholder ("[No author name available]",
// "[Anonymous]", BibTeX's "others") counts as a name. A Scopus text that
// does not read as a list of "Surname Initials." names stays one name. The
// views point into `text`.
void split_author_names(std::string_view text, AuthorListStyle style, std::vector<std::string_view>& names);

}  // namespace corvane
