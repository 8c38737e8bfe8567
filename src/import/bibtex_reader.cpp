#include "import/bibtex_reader.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/paths.h"
#include "base/text.h"
#include "import/author_names.h"
#include "import/text_encoding.h"

namespace corvane {

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Length of the white-space character at `i` of valid UTF-8, or 0.
std::size_t white_at(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return text::is_white_space(b) ? 1 : 0;
  std::size_t p = i;
  return text::is_white_space(text::next_code_point(s, p)) ? p - i : 0;
}

std::size_t skip_white(std::string_view s, std::size_t i) {
  while (i < s.size()) {
    const std::size_t len = white_at(s, i);
    if (len == 0) break;
    i += len;
  }
  return i;
}

// The escapes that databases put before characters TeX reserves (Web of
// Science writes 10.1162/grey\_a\_00389 and "Business \& Economics").
bool is_escaped_character(char c) { return c == '_' || c == '&' || c == '%' || c == '#' || c == '$'; }

// A brace group that holds only ASCII punctuation, such as {[}, {''} or {*}:
// the length of the group, or 0. Such groups protect a character from TeX,
// they do not separate words.
std::size_t punctuation_group_at(std::string_view s, std::size_t i) {
  if (s[i] != '{') return 0;
  std::size_t j = i + 1;
  while (j < s.size() && s[j] != '}') {
    const char c = s[j];
    if (static_cast<unsigned char>(c) >= 0x80 || c == '{' || text::is_ascii_alnum(c) ||
        text::is_white_space(static_cast<unsigned char>(c))) {
      return 0;
    }
    ++j;
  }
  return (j < s.size() && j > i + 1) ? j + 1 - i : 0;
}

// Values whose braces only shield characters: no blank may enter them, or a
// DOI would no longer meet the same DOI from another export.
bool is_identifier_field(std::string_view name) {
  return name == "doi" || name == "issn" || name == "eissn" || name == "isbn" || name == "url";
}

// Appends the character at `raw[i]`, or what the TeX sequence that starts
// there stands for: an escaped reserved character, or a quotation mark for
// TeX's `` and '' in text (Web of Science writes a quoted phrase as ``Caught
// Up''). Returns the position after what it read.
std::size_t append_resolved(std::string& out, std::string_view raw, std::size_t i, bool identifier) {
  const char c = raw[i];
  if (c == '\\' && i + 1 < raw.size() && is_escaped_character(raw[i + 1])) {
    out.push_back(raw[i + 1]);
    return i + 2;
  }
  if (!identifier && (c == '`' || c == '\'') && i + 1 < raw.size() && raw[i + 1] == c) {
    out.push_back('"');
    return i + 2;
  }
  out.push_back(c);
  return i + 1;
}

// The value with its TeX escapes resolved and its shielding braces dropped:
// a brace becomes a blank between words of text, and nothing around
// punctuation or inside an identifier.
std::string unshield(std::string_view raw, bool identifier) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    const char c = raw[i];
    if (c == '{' || c == '}') {
      const std::size_t group = identifier ? 0 : punctuation_group_at(raw, i);
      if (group > 0) {
        // {\&}, {''}: the shielded characters resolve as they do outside.
        const std::string_view inside = raw.substr(i + 1, group - 2);
        for (std::size_t j = 0; j < inside.size();) j = append_resolved(out, inside, j, identifier);
        i += group;
        continue;
      }
      if (!identifier) out.push_back(' ');
      ++i;
    } else {
      i = append_resolved(out, raw, i, identifier);
    }
  }
  return out;
}

// Every run of white space one blank, none at the ends.
std::string collapse_white(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  std::size_t i = 0;
  const std::size_t n = raw.size();
  while (i < n) {
    std::size_t len;
    while (i < n && (len = white_at(raw, i)) != 0) i += len;
    const std::size_t word = i;
    while (i < n) {
      const auto b = static_cast<unsigned char>(raw[i]);
      if (b < 0x80) {
        if (text::is_white_space(b)) break;
        ++i;
      } else {
        std::size_t next = i;
        if (text::is_white_space(text::next_code_point(raw, next))) break;
        i = next;
      }
    }
    if (i > word) {
      if (!out.empty()) out.push_back(' ');
      out.append(raw.substr(word, i - word));
    }
  }
  return out;
}

// The position of the "}" that closes the group opened at `open`, or npos.
std::size_t closing_brace(std::string_view raw, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < raw.size(); ++i) {
    if (raw[i] == '{') ++depth;
    if (raw[i] == '}' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// An author list unshielded, except that a brace group holding the word
// "and" keeps its braces: they are what tells the corporate name {Barnes and
// Noble} from the two authors Barnes and Noble.
std::string unshield_authors(std::string_view raw) {
  std::string out;
  std::size_t done = 0;
  for (std::size_t i = raw.find('{'); i != std::string_view::npos; i = raw.find('{', i + 1)) {
    const std::size_t close = closing_brace(raw, i);
    if (close == std::string_view::npos) break;
    std::string inside = collapse_white(unshield(raw.substr(i + 1, close - i - 1), false));
    if (holds_and_separator(inside)) {
      out += unshield(raw.substr(done, i - done), false);
      out += '{';
      out += inside;
      out += '}';
      done = close + 1;
    }
    i = close;
  }
  out += unshield(raw.substr(done), false);
  return out;
}

std::string clean_value(std::string_view raw, std::string_view field_name) {
  if (field_name == "author") return collapse_white(unshield_authors(raw));
  return collapse_white(unshield(raw, is_identifier_field(field_name)));
}

// "@", an entry type and an opening delimiter after optional white space.
bool entry_starts_at(std::string_view s, std::size_t i) {
  if (i >= s.size() || s[i] != '@') return false;
  std::size_t p = i + 1;
  while (p < s.size() && text::is_ascii_alnum(s[p])) ++p;
  if (p == i + 1) return false;
  p = skip_white(s, p);
  return p < s.size() && (s[p] == '{' || s[p] == '(');
}

// An entry that starts a line ends whatever is still open before it: a value
// whose braces or quotes never close would otherwise swallow the entries that
// follow it.
bool is_boundary(std::string_view s, std::size_t i) {
  return s[i] == '@' && (i == 0 || s[i - 1] == '\n') && entry_starts_at(s, i);
}

// Skips a string, comment or preamble entry whose opening delimiter ends just
// before `i`; returns the position after its end. One opened with "(" ends at
// the matching ")", parentheses inside braces not counting.
std::size_t skip_entry(std::string_view s, std::size_t i, char open) {
  int braces = open == '{' ? 1 : 0;
  int parens = open == '(' ? 1 : 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '{') {
      ++braces;
    } else if (c == '}') {
      if (braces > 0) --braces;
      if (open == '{' && braces == 0) return i + 1;
    } else if (c == '@' && is_boundary(s, i)) {
      return i;
    } else if (open == '(' && braces == 0) {
      if (c == '(') ++parens;
      if (c == ')' && --parens == 0) return i + 1;
    }
  }
  return s.size();
}

struct Scan {
  std::string_view s;
  std::size_t pos = 0;
  char close = '}';
  bool cut = false;  // stopped at an entry that starts a line: the entry ends

  bool stop_here(std::size_t i) {
    if (s[i] != '@' || !is_boundary(s, i)) return false;
    cut = true;
    return true;
  }

  // One operand of a value: quoted, braced or bare, appended to `raw`.
  void operand(std::string& raw) {
    const std::size_t n = s.size();
    if (pos >= n) return;
    const char c = s[pos];
    std::size_t i = pos + 1;
    if (c == '"') {
      while (i < n && s[i] != '"' && !stop_here(i)) ++i;
      raw.append(s.substr(pos + 1, i - pos - 1));
      pos = (i < n && !cut) ? i + 1 : i;
    } else if (c == '{') {
      int depth = 1;
      for (; i < n && !stop_here(i); ++i) {
        if (s[i] == '{') {
          ++depth;
        } else if (s[i] == '}' && --depth == 0) {
          break;
        }
      }
      raw.append(s.substr(pos + 1, i - pos - 1));
      pos = (i < n && !cut) ? i + 1 : i;
    } else {
      i = pos;
      while (i < n && s[i] != ',' && s[i] != close && s[i] != '#' && !stop_here(i)) ++i;
      raw.append(text::trim_end(s.substr(pos, i - pos)));
      pos = i;
    }
  }

  // A value: operands joined by "#".
  std::string value() {
    std::string raw;
    pos = skip_white(s, pos);
    operand(raw);
    while (!cut) {
      const std::size_t q = skip_white(s, pos);
      if (q >= s.size() || s[q] != '#') break;
      pos = skip_white(s, q + 1);
      operand(raw);
    }
    return raw;
  }
};

struct NamesSeen {
  bool title = false, author = false, year = false, doi = false, issn = false, source = false,
       citations = false;

  void add(std::string_view name) {
    if (name == "title") title = true;
    if (name == "author") author = true;
    if (name == "year") year = true;
    if (name == "doi") doi = true;
    if (name == "issn") issn = true;
    if (name == "journal" || name == "booktitle") source = true;
    if (name == "times-cited" || name == "note") citations = true;
  }
  unsigned count() const {
    return unsigned(title) + unsigned(author) + unsigned(year) + unsigned(doi) + unsigned(issn) +
           unsigned(source) + unsigned(citations);
  }
};

std::optional<std::uint32_t> citation_count(const OriginalFields& fields) {
  if (auto times = fields.find("times-cited")) {
    if (auto n = read_count(*times)) return n;
  }
  auto note = fields.find("note");
  if (!note) return std::nullopt;
  const std::string lowered = text::to_ascii_lower(*note);
  const std::size_t at = lowered.find("cited by");
  if (at == std::string::npos) return std::nullopt;
  return read_count(extract_leading_digits(std::string_view(lowered).substr(at + 8)));
}

SourceRecord build_record(OriginalFields fields, std::uint64_t row) {
  auto get = [&](std::string_view name) { return std::string(fields.find(name).value_or("")); };
  SourceRecord r;
  r.title = get("title");
  r.authors = get("author");
  r.year_text = get("year");
  // Web of Science writes the early-access date under either spelling.
  for (const char* early : {"early access date", "earlyaccessdate"}) {
    if (r.year_text.empty()) r.year_text = early_access_year(get(early));
  }
  r.year = read_year(r.year_text);
  r.source_title = get("journal");
  if (r.source_title.empty()) r.source_title = get("booktitle");
  if (r.source_title.empty()) r.source_title = get("series");
  r.doi = get("doi");
  r.issn = get("issn");
  r.eissn = get("eissn");
  settle_issns(r);
  r.citation_count = citation_count(fields);
  // Scopus wrote the document type as "document_type" until it took up "type".
  r.document_type = get("type");
  if (r.document_type.empty()) r.document_type = get("document_type");
  if (r.document_type.empty()) r.document_type = get("entry type");
  r.language = get("language");
  r.original_fields = std::move(fields);
  r.source_row = row;
  r.column_count_status = ColumnCountStatus::Equal;
  return r;
}

}  // namespace

std::string_view extract_leading_digits(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && !text::is_ascii_digit(text[i])) ++i;
  std::size_t j = i;
  while (j < text.size() && text::is_ascii_digit(text[j])) ++j;
  return text.substr(i, j - i);
}

Result<SourceSummary> read_bibtex(const std::string& path, RecordSink& sink) {
  std::string name = paths::display_name(path);
  auto bytes = files::read_file(path);
  if (!bytes) return fail(name + " could not be read.");
  return read_bibtex_text(std::move(name), *bytes, sink);
}

Result<ParsedSource> parse_bibtex(const std::string& path) {
  return collect_records([&](RecordSink& sink) { return read_bibtex(path, sink); });
}

Result<ParsedSource> parse_bibtex_text(std::string display_name, std::string_view bytes) {
  return collect_records([&](RecordSink& sink) { return read_bibtex_text(std::move(display_name), bytes, sink); });
}

Result<SourceSummary> read_bibtex_text(std::string display_name, std::string_view bytes, RecordSink& sink) {
  std::string decoded;
  if (const TextEncoding encoding = encoding_of(bytes); encoding != TextEncoding::Utf8) {
    auto from_utf16 = utf16_to_utf8(bytes.substr(kUtf16MarkSize), encoding);
    if (!from_utf16) return fail(not_utf8_message(display_name));
    decoded = std::move(*from_utf16);
  } else {
    decoded = text::decode_utf8_lossy(bytes);
  }
  const std::string_view s = decoded;
  const std::size_t n = s.size();

  SourceSummary out;
  out.display_name = std::move(display_name);
  out.format_name = "BibTeX";
  sink.begin(out.display_name, out.format_name);
  auto table = std::make_shared<FieldNameTable>();
  NamesSeen seen;
  std::uint64_t entries = 0;
  std::size_t pos = 0;

  while (true) {
    const std::size_t at = s.find('@', pos);
    if (at == std::string_view::npos) break;
    // An "@" opens an entry only when a type and an opening delimiter follow,
    // so an e-mail address in free text is passed over.
    std::size_t p = at + 1;
    while (p < n && text::is_ascii_alnum(s[p])) ++p;
    const std::string type = text::to_ascii_lower(s.substr(at + 1, p - at - 1));
    const std::size_t q = skip_white(s, p);
    if (type.empty() || q >= n || (s[q] != '{' && s[q] != '(')) {
      pos = at + 1;
      continue;
    }
    const char open = s[q];
    if (type == "string" || type == "comment" || type == "preamble") {
      pos = skip_entry(s, q + 1, open);
      continue;
    }

    Scan scan{s, q + 1, open == '{' ? '}' : ')'};
    std::size_t key_end = scan.pos;
    while (key_end < n && s[key_end] != ',' && s[key_end] != scan.close && !scan.stop_here(key_end)) {
      ++key_end;
    }
    const std::string_view key = text::trim(s.substr(scan.pos, key_end - scan.pos));
    Pairs fields;
    fields.emplace_back("entry type", type);
    if (!key.empty()) fields.emplace_back("citation key", std::string(key));
    scan.pos = key_end;

    while (!scan.cut) {
      while (scan.pos < n) {
        if (s[scan.pos] == ',') {
          ++scan.pos;
          continue;
        }
        const std::size_t len = white_at(s, scan.pos);
        if (len == 0) break;
        scan.pos += len;
      }
      if (scan.pos >= n) break;
      if (s[scan.pos] == scan.close) {
        ++scan.pos;
        break;
      }
      std::size_t eq = scan.pos;
      while (eq < n && s[eq] != '=' && s[eq] != scan.close && !scan.stop_here(eq)) ++eq;
      if (eq >= n || scan.cut) {
        scan.pos = eq;
        break;
      }
      if (s[eq] == scan.close) {
        scan.pos = eq + 1;
        break;
      }
      std::string field_name = text::to_ascii_lower(text::trim(s.substr(scan.pos, eq - scan.pos)));
      scan.pos = eq + 1;
      std::string value = clean_value(scan.value(), field_name);
      if (!field_name.empty()) fields.emplace_back(std::move(field_name), std::move(value));
    }

    ++entries;
    for (const auto& f : fields) seen.add(f.first);
    sink.take(build_record(OriginalFields::from_pairs(std::move(fields), table), entries));
    pos = scan.pos;
  }

  if (entries == 0) return fail(out.display_name + " contains no readable BibTeX entries.");
  out.mapped_field_count = seen.count();
  return out;
}

}  // namespace corvane
