/*
 * Recognises tagged plain-text exports and turns them into source records. The reader decodes and
 * checks the whole text first, then walks it line by line, collecting tags into one map that is
 * emptied at each "ER" line. A titled record is built from that map and handed to the sink at
 * once, so records are not held here. TagIndex mirrors the map's positions and has to be cleared
 * while the map still holds its tags.
 */
#include "import/wos_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/paths.h"
#include "base/text.h"
#include "import/text_encoding.h"

namespace corvane {

namespace {

constexpr std::size_t kDetectLines = 40;

// Accepts "TI" and "Z9" but not "9Z" or "Ti". TagIndex::key relies on exactly this range of
// characters.
bool is_tag_start(std::string_view line) {
  return line.size() >= 2 && line[0] >= 'A' && line[0] <= 'Z' &&
         ((line[1] >= 'A' && line[1] <= 'Z') || text::is_ascii_digit(line[1]));
}

bool is_tag_line(std::string_view line) {
  return line.size() >= 3 && is_tag_start(line) && line[2] == ' ';
}

// Calls `f(line)` for each line: split at line feeds, a carriage return right
// before a line feed dropped with it, a last line without a line feed kept
// when it is not empty. `f` returns false to stop.
template <class F>
void for_each_line(std::string_view text, F&& f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t lf = text.find('\n', pos);
    std::string_view line;
    if (lf == std::string_view::npos) {
      line = text.substr(pos);
      pos = text.size();
    } else {
      line = text.substr(pos, lf - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      pos = lf + 1;
    }
    if (!f(line)) return;
  }
}

// The start of the file, up to and including its 40th line feed (or all of it).
Result<std::string> read_head(const std::string& path) {
  if (!paths::usable(path)) return fail("unusable path");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("cannot open");
  std::string head;
  std::size_t line_feeds = 0;
  char buffer[65536];
  while (line_feeds < kDetectLines) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data came; the same read is simply repeated.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return fail("cannot read");
    }
    if (got == 0) break;
    // The chunk is kept whole, so the head may run past the 40th line feed; the detection counts
    // lines for itself.
    head.append(buffer, static_cast<std::size_t>(got));
    line_feeds += static_cast<std::size_t>(std::count(buffer, buffer + got, '\n'));
  }
  ::close(fd);
  return head;
}

using TagMap = std::vector<std::pair<std::string, std::string>>;

// Where each of the 26 × 36 possible tags stands in the record map, so that
// a record with many tags and long continuations stays linear.
class TagIndex {
 public:
  TagIndex() { slots_.fill(kNone); }
  std::string* find(TagMap& map, std::string_view tag) const {
    const std::uint16_t slot = slots_[key(tag)];
    // Slots hold positions rather than pointers, because the vector may move its entries as it
    // grows.
    return slot == kNone ? nullptr : &map[slot].second;
  }
  // Call this only when find() gave null: a second entry for the same tag would hide the first.
  void add(TagMap& map, std::string_view tag, std::string_view value) {
    slots_[key(tag)] = static_cast<std::uint16_t>(map.size());
    map.emplace_back(std::string(tag), std::string(value));
  }
  // Resets the slots of the tags in `map` instead of all 936. It needs the map before it is moved
  // from or cleared, or old positions would leak into the next record.
  void clear(const TagMap& map) {
    for (const auto& entry : map) slots_[key(entry.first)] = kNone;
  }

 private:
  // Cannot clash with a real position, since a map without repeated tags has at most 936 entries.
  static constexpr std::uint16_t kNone = 0xFFFF;
  // Letters take places 0 to 25 and digits 26 to 35 within a block of 36 per first letter. "TI"
  // gives 19 * 36 + 8 = 692 and "Z9" gives 25 * 36 + 35 = 935, the last slot.
  static std::size_t key(std::string_view tag) {
    const std::size_t second = text::is_ascii_digit(tag[1]) ? 26 + (tag[1] - '0') : tag[1] - 'A';
    return static_cast<std::size_t>(tag[0] - 'A') * 36 + second;
  }
  std::array<std::uint16_t, 26 * 36> slots_;
};

// A linear search for build_record, which gets the map alone after the index has been cleared.
std::string* find_tag(TagMap& map, std::string_view tag) {
  for (auto& [name, value] : map) {
    if (name == tag) return &value;
  }
  return nullptr;
}

// Empty parts add nothing and an empty value gets no leading separator, so "" and "A" give "A",
// and "A" and "B" joined by "; " give "A; B".
void append_part(std::string& value, std::string_view separator, std::string_view part) {
  if (part.empty()) return;
  if (!value.empty()) value.append(separator);
  value.append(part);
}

SourceRecord build_record(TagMap map, const std::shared_ptr<FieldNameTable>& table,
                          std::uint64_t row) {
  auto get = [&](std::string_view tag) {
    std::string* v = find_tag(map, tag);
    return v ? *v : std::string();
  };
  // A tag that is present but empty counts as missing, so the second one is used for it as well.
  auto first_of = [&](std::string_view a, std::string_view b) {
    std::string v = get(a);
    return v.empty() ? get(b) : v;
  };
  SourceRecord r;
  r.title = get("TI");
  r.authors = first_of("AF", "AU");
  r.year_text = get("PY");
  // The early-access date stands in only when "PY" is missing or empty, and the year is then read
  // from whichever text was kept.
  if (r.year_text.empty()) r.year_text = early_access_year(get("EA"));
  r.year = read_year(r.year_text);
  r.source_title = first_of("SO", "J9");
  r.doi = get("DI");
  r.issn = get("SN");
  r.eissn = get("EI");
  settle_issns(r);
  if (std::string* tc = find_tag(map, "TC")) r.citation_count = read_count(*tc);
  // "Z9" is consulted when "TC" is missing or its text gave no count.
  if (!r.citation_count) {
    if (std::string* z9 = find_tag(map, "Z9")) r.citation_count = read_count(*z9);
  }
  r.document_type = first_of("DT", "PT");
  r.language = get("LA");
  // The map is given away here, so every lookup by tag has to come before this line.
  r.original_fields = OriginalFields::from_pairs(std::move(map), table);
  r.source_row = row;
  r.column_count_status = ColumnCountStatus::Equal;
  return r;
}

}  // namespace

bool detect_wos_plain_text_bytes(std::string_view bytes) {
  std::size_t lines = 0, tags = 0;
  bool tab = false;
  for_each_line(bytes, [&](std::string_view line) {
    if (lines++ == kDetectLines) return false;
    if (line.find('\t') != std::string_view::npos) {
      tab = true;
      return false;
    }
    if (is_tag_line(line)) ++tags;
    return true;
  });
  return !tab && tags > 2;
}

Result<bool> detect_wos_plain_text(const std::string& path) {
  auto head = read_head(path);
  if (!head) return fail(paths::display_name(path) + " could not be read.");
  if (encoding_of(*head) == TextEncoding::Utf8) return detect_wos_plain_text_bytes(*head);
  // UTF-16: its lines are told only once the whole file is decoded. A file
  // that does not decode is no tagged export; the reader of tab-delimited
  // text then says what is wrong with it.
  auto bytes = files::read_file(path);
  if (!bytes) return fail(paths::display_name(path) + " could not be read.");
  const auto text = decode_text_file(std::move(*bytes));
  return text && detect_wos_plain_text_bytes(*text);
}

Result<SourceSummary> read_wos_plain_text(const std::string& path, RecordSink& sink) {
  std::string name = paths::display_name(path);
  auto bytes = files::read_file(path);
  if (!bytes) return fail(name + " could not be read.");
  return read_wos_plain_text_bytes(std::move(name), *bytes, sink);
}

Result<ParsedSource> parse_wos_plain_text(const std::string& path) {
  return collect_records([&](RecordSink& sink) { return read_wos_plain_text(path, sink); });
}

Result<ParsedSource> parse_wos_plain_text_bytes(std::string display_name, std::string_view bytes) {
  // `display_name` is moved inside the lambda, so the lambda can serve for one call only.
  return collect_records(
      [&](RecordSink& sink) { return read_wos_plain_text_bytes(std::move(display_name), bytes, sink); });
}

Result<SourceSummary> read_wos_plain_text_bytes(std::string display_name, std::string_view bytes, RecordSink& sink) {
  std::string from_utf16;
  if (const TextEncoding encoding = encoding_of(bytes); encoding != TextEncoding::Utf8) {
    auto decoded = utf16_to_utf8(bytes.substr(kUtf16MarkSize), encoding);
    if (!decoded) return fail(not_utf8_message(display_name));
    from_utf16 = std::move(*decoded);
    // `bytes` now views `from_utf16`, which is declared outside the block because the rest of the
    // function reads from it.
    bytes = from_utf16;
  }
  // Text in another encoding would lose its accented letters without a word.
  if (!text::is_valid_utf8(bytes)) return fail(not_utf8_message(display_name));
  SourceSummary out;
  out.display_name = std::move(display_name);
  out.format_name = "Web of Science plain text";
  out.mapped_field_count = 7;
  sink.begin(out.display_name, out.format_name);
  std::uint64_t records = 0;
  auto table = std::make_shared<FieldNameTable>();
  TagMap map;
  TagIndex index;
  std::string* current = nullptr;  // the value that continuation lines extend
  bool current_is_author = false;
  // Counts every "ER", with or without a title, and becomes the record's source row. With three
  // records of which the second has no title, the sink gets rows 1 and 3 while `records` is 2.
  std::uint64_t ended = 0;

  for_each_line(bytes, [&](std::string_view raw) {
    // Only the end is trimmed. The indent must survive, because it keeps a continuation such as "
    // AI in schools" from passing for a line with the tag "AI".
    const std::string_view line = text::trim_end(raw);
    if (line.empty()) return true;
    // Tested before the tag rule below, which would otherwise take "ER" for a field with an empty
    // value.
    if (line == "ER") {
      ++ended;
      // Must come before the map is moved into build_record, since the tags in it tell which slots
      // to reset.
      index.clear(map);
      std::string* title = find_tag(map, "TI");
      if (title && !title->empty()) {
        sink.take(build_record(std::move(map), table, ended));
        ++records;
      }
      map.clear();
      // The old pointer leads into the emptied map; null also makes stray lines before the next
      // tag be ignored.
      current = nullptr;
      return true;
    }
    if (line == "EF") return false;
    // A tag alone on its line is that tag with an empty value, not a
    // continuation of the field before it.
    if (is_tag_line(line) || (line.size() == 2 && is_tag_start(line))) {
      const std::string_view tag = line.substr(0, 2);
      if (tag == "FN" || tag == "VR") return true;
      const std::string_view value = line.size() > 2 ? text::trim(line.substr(3)) : std::string_view();
      if (std::string* existing = index.find(map, tag)) {
        append_part(*existing, "; ", value);
      } else {
        index.add(map, tag, value);
      }
      // Looked up again because add() may have moved the entries, which would leave an earlier
      // pointer dangling.
      current = index.find(map, tag);
      current_is_author = tag == "AU" || tag == "AF";
      return true;
    }
    if (!current) return true;
    // Author lines hold one name each and are joined as a list, "A; B", while other fields are
    // wrapped text and are joined by a space.
    append_part(*current, current_is_author ? "; " : " ", text::trim(line));
    return true;
  });

  // Text with "ER" lines but no titled record fails as well, after sink.begin() has already been
  // called.
  if (records == 0) {
    return fail(out.display_name +
                ": no Web of Science records were found. Export as 'Plain text' or 'Tab "
                "delimited' including full record data.");
  }
  return out;
}

}  // namespace corvane
