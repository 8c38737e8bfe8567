#include "import/author_names.h"

#include <unicode/uchar.h>

#include "base/text.h"

namespace corvane {

namespace {

// The end of the run of white space that starts at `pos` (`pos` itself when
// there is none).
std::size_t end_of_white(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!text::is_white_space(text::next_code_point(text, next))) break;
    pos = next;
  }
  return pos;
}

// Placeholders a database writes where it has no author.
bool is_placeholder(std::string_view name, AuthorListStyle style) {
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') return true;
  return style == AuthorListStyle::bibtex && text::equals_ascii_ci(name, "others");
}

void keep(std::string_view piece, AuthorListStyle style, std::vector<std::string_view>& names) {
  const std::string_view name = text::trim(piece);
  if (!name.empty() && !is_placeholder(name, style)) names.push_back(name);
}

// BibTeX: the word "and" in any case, with white space on both sides, at
// brace depth 0.
void split_bibtex(std::string_view text, std::vector<std::string_view>& names) {
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '{') {
      ++depth;
      ++i;
      continue;
    }
    if (c == '}') {
      if (depth > 0) --depth;
      ++i;
      continue;
    }
    const std::size_t word = end_of_white(text, i);
    if (word == i) {
      ++i;
      continue;
    }
    if (depth == 0 && word + 3 <= text.size() && text::equals_ascii_ci(text.substr(word, 3), "and")) {
      const std::size_t after = end_of_white(text, word + 3);
      if (after > word + 3) {
        keep(text.substr(start, i - start), AuthorListStyle::bibtex, names);
        start = after;
        i = after;
        continue;
      }
    }
    i = word;
  }
  keep(text.substr(start), AuthorListStyle::bibtex, names);
}

// "M.", "S.K.", "Yu.A.", "J.-M.": groups of an upper-case letter, any
// lower-case letters and a full stop, a hyphen allowed between groups.
bool is_initials(std::string_view text) {
  std::size_t pos = 0;
  while (true) {
    if (pos >= text.size() || !u_isupper(static_cast<UChar32>(text::next_code_point(text, pos)))) return false;
    while (pos < text.size()) {
      std::size_t next = pos;
      if (!u_islower(static_cast<UChar32>(text::next_code_point(text, next)))) break;
      pos = next;
    }
    if (pos >= text.size() || text[pos] != '.') return false;
    ++pos;
    if (pos == text.size()) return true;
    if (text[pos] == '-') ++pos;
  }
}

// "Datta S.K.": a surname, a blank, initials.
bool is_surname_initials(std::string_view piece) {
  piece = text::trim(piece);
  const std::size_t blank = piece.rfind(' ');
  if (blank == std::string_view::npos) return false;
  return !text::is_blank(piece.substr(0, blank)) && is_initials(piece.substr(blank + 1));
}

// Older Scopus exports: ", " between names, trusted only when every piece
// is a "Surname Initials." name; anything else ("Thompson F.R., III", an
// organisation with a comma) stays whole.
void split_scopus_commas(std::string_view text, std::vector<std::string_view>& names) {
  constexpr std::string_view kSeparator = ", ";
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(kSeparator, start);
    if (!is_surname_initials(text.substr(start, end - start))) {
      keep(text, AuthorListStyle::scopus_commas, names);
      return;
    }
    if (end == std::string_view::npos) break;
    start = end + kSeparator.size();
  }
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(kSeparator, start);
    keep(text.substr(start, end - start), AuthorListStyle::scopus_commas, names);
    if (end == std::string_view::npos) break;
    start = end + kSeparator.size();
  }
}

}  // namespace

AuthorListStyle author_list_style(std::string_view format_name) {
  if (format_name == "BibTeX") return AuthorListStyle::bibtex;
  if (format_name == "Scopus CSV") return AuthorListStyle::scopus_commas;
  return AuthorListStyle::semicolons;
}

void split_author_names(std::string_view text, AuthorListStyle style, std::vector<std::string_view>& names) {
  names.clear();
  if (text.find(';') != std::string_view::npos || style == AuthorListStyle::semicolons) {
    for (std::size_t start = 0;;) {
      const std::size_t end = text.find(';', start);
      keep(text.substr(start, end - start), style, names);
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    return;
  }
  if (style == AuthorListStyle::bibtex) {
    split_bibtex(text, names);
  } else {
    split_scopus_commas(text, names);
  }
}

}  // namespace corvane
