#include "import/author_names.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

#include "base/text.h"

namespace corvane {

namespace {

// The end of the run of white space that starts at `pos` (`pos` itself when
// there is none).
std::size_t end_of_white(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {  // most names are ASCII: no decoding for them
      if (!text::is_white_space(byte)) break;
      ++pos;
      continue;
    }
    std::size_t next = pos;
    if (!text::is_white_space(text::next_code_point(text, next))) break;
    pos = next;
  }
  return pos;
}

// The end of the word that starts at `pos`: the first white space after it.
std::size_t end_of_word(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (text::is_white_space(byte)) break;
      ++pos;
      continue;
    }
    std::size_t next = pos;
    if (text::is_white_space(text::next_code_point(text, next))) break;
    pos = next;
  }
  return pos;
}

// The length of "and" (any case) at `pos` followed by white space, or 0.
std::size_t and_word_at(std::string_view text, std::size_t pos) {
  if (pos + 3 > text.size() || !text::equals_ascii_ci(text.substr(pos, 3), "and")) return 0;
  return end_of_white(text, pos + 3) > pos + 3 ? 3 : 0;
}

// `name` without the braces around the whole of it: BibTeX's way of keeping
// a corporate name, "and" and all, in one piece.
std::string_view unbraced(std::string_view name) {
  if (name.size() < 2 || name.front() != '{' || name.back() != '}') return name;
  int depth = 0;
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == '{') ++depth;
    if (name[i] == '}' && --depth == 0) return name;  // the first group closes before the end
  }
  return text::trim(name.substr(1, name.size() - 2));
}

// The name a piece of a list stands for, or nothing: trimmed and unbraced;
// an empty piece, a placeholder such as "[No author name available]", and
// the "others" that closes a BibTeX list are nobody.
std::string_view name_of(std::string_view piece, bool and_list) {
  const std::string_view name = unbraced(text::trim(piece));
  if (name.empty() || (name.front() == '[' && name.back() == ']')) return {};
  if (and_list && text::equals_ascii_ci(name, "others")) return {};
  return name;
}

// Keeps in `names` the names its pieces stand for, in order.
void keep_names(std::vector<std::string_view>& names, bool and_list) {
  std::size_t kept = 0;
  for (const std::string_view piece : names) {
    const std::string_view name = name_of(piece, and_list);
    if (!name.empty()) names[kept++] = name;
  }
  names.resize(kept);
}

// The pieces between the words "and" that stand at brace depth 0.
void split_at_and(std::string_view text, std::vector<std::string_view>& pieces) {
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '{' || c == '}') {
      depth = c == '{' ? depth + 1 : std::max(0, depth - 1);
      ++i;
      continue;
    }
    const std::size_t word = end_of_white(text, i);
    if (word == i) {
      ++i;
      continue;
    }
    if (depth == 0 && and_word_at(text, word) > 0) {
      pieces.push_back(text.substr(start, i - start));
      start = i = end_of_white(text, word + 3);
      continue;
    }
    i = word;
  }
  pieces.push_back(text.substr(start));
}

// Lower-case words that belong to surnames: "de la Fuente", "van der Berg".
constexpr std::array<std::string_view, 24> kParticles = {
    "al", "bin", "da", "das", "de", "del", "della", "den", "der", "di", "do", "dos",
    "du", "e", "el", "ibn", "la", "le", "van", "von", "ten", "ter", "y", "zu",
};

// A word of a person's name: one with a letter that is not lower case
// ("Smith", "J.", "d'Alembert", a name in a script without case), or a
// particle. Words such as "of" or "and" are not.
bool is_name_word(std::string_view word) {
  if (!word.empty() && word[0] >= 'A' && word[0] <= 'Z') return true;
  for (std::size_t pos = 0; pos < word.size();) {
    const auto c = static_cast<UChar32>(text::next_code_point(word, pos));
    if (u_isalpha(c) && !u_islower(c)) return true;
  }
  return std::find(kParticles.begin(), kParticles.end(), word) != kParticles.end();
}

// One or more words, every one of them a name word; counts them into `words`.
bool has_name_words(std::string_view text, std::size_t& words) {
  words = 0;
  for (std::size_t i = end_of_white(text, 0); i < text.size();) {
    const std::size_t end = end_of_word(text, i);
    if (!is_name_word(text.substr(i, end - i))) return false;
    ++words;
    i = end_of_white(text, end);
  }
  return words > 0;
}

bool has_name_words(std::string_view text) {
  std::size_t words;
  return has_name_words(text, words);
}

// A piece of a BibTeX author list: "Last, First", "von Last, Jr, First",
// "First Last" (two words or more), a braced corporate name, or "others".
// A single word alone ("Barnes and Noble") is not enough to call the text a
// list.
bool is_bibtex_name(std::string_view piece) {
  piece = text::trim(piece);
  if (unbraced(piece) != piece || text::equals_ascii_ci(piece, "others")) return true;
  if (piece.find(',') == std::string_view::npos) {
    std::size_t words;
    return has_name_words(piece, words) && words >= 2;
  }
  std::size_t parts = 0;
  for (std::size_t start = 0;; ++parts) {
    const std::size_t comma = piece.find(',', start);
    if (parts == 3 || !has_name_words(piece.substr(start, comma - start))) return false;
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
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
  return has_name_words(piece.substr(0, blank)) && is_initials(piece.substr(blank + 1));
}

// What follows a name after a comma: "Thompson F.R., III", "Smith, J., Jr.".
bool is_suffix(std::string_view piece) {
  piece = text::trim(piece);
  for (std::string_view suffix : {"Jr.", "Jr", "JR", "Sr.", "Sr", "SR", "II", "III", "IV"}) {
    if (piece == suffix) return true;
  }
  return false;
}

// A name of one word, "Nasrullah": a capital, then letters, hyphens or
// apostrophes.
bool is_one_word_name(std::string_view piece) {
  piece = text::trim(piece);
  std::size_t pos = 0, letters = 0;
  while (pos < piece.size()) {
    const auto c = static_cast<UChar32>(text::next_code_point(piece, pos));
    if (letters == 0 && !u_isupper(c)) return false;
    if (u_isalpha(c)) {
      ++letters;
    } else if (c != '-' && c != '\'' && c != 0x2019) {
      return false;
    }
  }
  return letters >= 2;
}

// From the start of `a` to the end of `b`, both inside one text.
std::string_view span(std::string_view a, std::string_view b) {
  return std::string_view(a.data(), static_cast<std::size_t>(b.data() + b.size() - a.data()));
}

// Names between ", ": "Datta S.K., Bonnet C." or "Koriat, A., Nelson, T.O.",
// a suffix joined to the name before it. A one-word name is trusted only
// among two names with initials or more, since "Okafor, Chidi N." is one
// person written surname first. Fills `names` and answers true, or answers
// false with `names` empty.
bool split_comma_list(std::string_view text, std::vector<std::string_view>& names) {
  constexpr std::string_view kSeparator = ", ";
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(kSeparator, start);
    names.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + kSeparator.size();
  }
  // The names are written over the pieces they are read from: each takes
  // one piece or more.
  const std::size_t pieces = names.size();
  std::size_t kept = 0, with_initials = 0, one_word = 0;
  for (std::size_t i = 0; i < pieces && pieces > 1;) {
    const std::string_view piece = names[i];
    if (is_surname_initials(piece)) {
      names[kept++] = piece;
      ++with_initials;
      i += 1;
    } else if (i + 1 < pieces && has_name_words(piece) && is_initials(text::trim(names[i + 1]))) {
      names[kept++] = span(piece, names[i + 1]);
      ++with_initials;
      i += 2;
    } else if (kept > 0 && is_suffix(piece)) {
      names[kept - 1] = span(names[kept - 1], piece);
      i += 1;
    } else if (is_one_word_name(piece)) {
      names[kept++] = piece;
      ++one_word;
      i += 1;
    } else {
      with_initials = 0;
      break;
    }
  }
  if (with_initials == 0 || (one_word > 0 && with_initials < 2)) {
    names.clear();
    return false;
  }
  names.resize(kept);
  return true;
}

}  // namespace

bool holds_and_separator(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t word = end_of_white(text, i);
    if (word > i && and_word_at(text, word) > 0) return true;
    i = word > i ? word : i + 1;
  }
  return false;
}

void split_author_names(std::string_view text, std::vector<std::string_view>& names) {
  names.clear();
  if (text.find(';') != std::string_view::npos) {
    for (std::size_t start = 0;;) {
      const std::size_t end = text.find(';', start);
      names.push_back(text.substr(start, end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    keep_names(names, false);
    return;
  }
  split_at_and(text, names);
  if (names.size() > 1 && std::all_of(names.begin(), names.end(), is_bibtex_name)) {
    keep_names(names, true);
    return;
  }
  names.clear();
  if (!split_comma_list(text, names)) names.push_back(text);
  keep_names(names, false);
}

}  // namespace corvane
