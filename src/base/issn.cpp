#include "base/issn.h"

#include <cctype>
#include <vector>

#include "base/text.h"

namespace corvane::issn {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_key_char(char c) { return is_digit(c) || c == 'X' || c == 'x'; }

// The length of the ISSN character that `text` begins with: a digit, X, or
// a hyphen, which text copied from a typeset page often gives as one of the
// Unicode dashes (U+2010 to U+2015, or the minus sign U+2212, in UTF-8);
// 0 for anything else, which parts two ISSNs.
std::size_t issn_char_length(std::string_view text) {
  if (is_key_char(text[0]) || text[0] == '-') return 1;
  if (text.size() < 3 || text[0] != '\xE2') return 0;
  const auto second = static_cast<unsigned char>(text[1]), third = static_cast<unsigned char>(text[2]);
  const bool dash = (second == 0x80 && third >= 0x90 && third <= 0x95) || (second == 0x88 && third == 0x92);
  return dash ? 3 : 0;
}

// The key of a part written with ISSN characters alone: its digits and
// check character, without hyphens.
std::string_view::size_type key_of(std::string_view part, char (&key)[8]) {
  std::string_view::size_type n = 0;
  for (const char c : part) {
    if (!is_key_char(c)) continue;
    if (n == 8) return 9;
    key[n++] = c == 'x' ? 'X' : c;
  }
  return n;
}

bool check_character_holds(const char (&key)[8]) {
  int sum = 0;
  for (int i = 0; i < 7; ++i) sum += (key[i] - '0') * (8 - i);
  const int check = (11 - sum % 11) % 11;
  return key[7] == (check == 10 ? 'X' : static_cast<char>('0' + check));
}

}  // namespace

bool is_issn_key(std::string_view key) {
  if (key.size() != 8) return false;
  for (std::size_t i = 0; i < 7; ++i) {
    if (!is_digit(key[i])) return false;
  }
  return is_digit(key[7]) || key[7] == 'X';
}

std::string_view first_issn(std::string_view cell) {
  struct Found {
    std::string_view part;
    bool holds;
  };
  std::vector<Found> found;
  std::size_t at = 0;
  while (at < cell.size()) {
    if (issn_char_length(cell.substr(at)) == 0) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < cell.size()) {
      const std::size_t length = issn_char_length(cell.substr(at));
      if (length == 0) break;
      at += length;
    }
    // A part that runs on into letters or other text is a word, not an ISSN.
    const bool bounded = (start == 0 || !std::isalnum(static_cast<unsigned char>(cell[start - 1]))) &&
                         (at == cell.size() || !std::isalnum(static_cast<unsigned char>(cell[at])));
    const std::string_view part = cell.substr(start, at - start);
    char key[8];
    if (bounded && key_of(part, key) == 8 && is_issn_key(std::string_view(key, 8))) {
      found.push_back(Found{part, check_character_holds(key)});
    }
  }
  if (found.size() < 2) return cell;
  for (const Found& f : found) {
    if (f.holds) return f.part;
  }
  return found.front().part;
}

std::string key(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (text::is_ascii_alnum(c)) out.push_back(text::ascii_upper(c));
  }
  return out;
}

}  // namespace corvane::issn
