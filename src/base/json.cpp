/*
 * Turns JSON text into values and values back into JSON text. Reading has three routes: a strict
 * parse of a whole text, a single pass over a flat object that puts byte arrays straight into
 * vectors, and a decoder that unescapes one string inside its own buffer. The second hands each
 * key and ordinary member to the first, so both refuse the same malformed input. Writing rests on
 * one string escaper and one digit generator. The streaming writer uses them, tracking commas and
 * indentation with a stack of open containers and a flag set between a key and its value.
 */
#include "base/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "base/text.h"

namespace corvane {

namespace {

// Thrown from the parser callback to stop the parse at a repeated key. It is not a
// Json::exception, so its handler can report a reason of its own.
struct DuplicateKey {};

}  // namespace

Result<Json> parse_json(std::string_view text, JsonParseOptions options) {
  // nlohmann skips a leading byte-order mark; our files must not carry one.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    return fail(FailureKind::Invalid, "unexpected byte-order mark");
  }
  // nlohmann takes a NUL byte for the end of the text, and would read
  // "[]\0anything" as []. No JSON text holds one (in a string it must be
  // escaped), so the whole text is refused.
  if (text.find('\0') != std::string_view::npos) return fail(FailureKind::Invalid, "unexpected NUL byte");
  try {
    // Without the check the parser accepts repeated keys, and the later value replaces the earlier
    // one.
    if (!options.reject_duplicate_keys) {
      Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/true);
      return value;
    }
    // One set of keys for each object still open, innermost last. Arrays push nothing, so
    // {"a":[{"a":1}]} passes: the inner "a" goes into a second set, which is dropped when its
    // object ends.
    std::vector<std::unordered_set<std::string>> seen;
    Json::parser_callback_t callback = [&seen](int, Json::parse_event_t event, Json& parsed) {
      switch (event) {
        case Json::parse_event_t::object_start: seen.emplace_back(); break;
        case Json::parse_event_t::object_end: seen.pop_back(); break;
        case Json::parse_event_t::key:
          if (!seen.back().insert(parsed.get<std::string>()).second) throw DuplicateKey{};
          break;
        default: break;
      }
      // True keeps the parsed element; false would make the parser discard it.
      return true;
    };
    Json value = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/true);
    return value;
  } catch (const DuplicateKey&) {
    return fail(FailureKind::Invalid, "duplicate key");
  } catch (const Json::exception& e) {
    return fail(FailureKind::Invalid, e.what());
  }
}

namespace {

bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads the plain shape of parse_json_with_byte_lists. Every other member's
// value is found by its brackets and strings only, then parsed on its own.
class PlainReader {
 public:
  // Only a view is kept, so the text must outlive the reader.
  explicit PlainReader(std::string_view text) : s_(text) {}

  // Gives the members that are not byte lists and adds the lists to `out`. No result means only
  // that the text is not of the plain shape: it may still be valid JSON, as when a byte list holds
  // 256.
  std::optional<Json> read(std::span<const std::string_view> byte_keys, std::vector<JsonByteList>& out) {
    const auto is_byte_list = [&](const std::string& key) {
      return std::find(byte_keys.begin(), byte_keys.end(), key) != byte_keys.end();
    };
    if (!eat('{')) return std::nullopt;
    Json rest = Json::object();
    do {
      skip_space();
      if (at_end() || s_[i_] != '"') return std::nullopt;
      const std::size_t key_end = string_end(i_);
      if (key_end == npos) return std::nullopt;
      auto key = parse_json(s_.substr(i_, key_end - i_));
      if (!key || !key->is_string()) return std::nullopt;
      std::string name = key->get<std::string>();
      // Byte lists are not entered in `rest`, so a repeated name has to be looked for in both
      // places.
      const bool seen = rest.contains(name) ||
                        std::any_of(out.begin(), out.end(), [&](const JsonByteList& b) { return b.key == name; });
      if (seen) return std::nullopt;
      i_ = key_end;
      if (!eat(':')) return std::nullopt;
      skip_space();
      if (is_byte_list(name)) {
        // A plain list ends at its first ']' and has one element more than
        // commas (or none): an exact allocation, then one strict reading.
        const std::size_t close = s_.find(']', i_);
        if (close == npos) return std::nullopt;
        // "[1, 2, 3]" has two commas and gets three bytes; "[]" has none, gets one, and is cut to
        // zero by the resize. The count is only a size: if the value is no array at all,
        // plain_bytes refuses it.
        const auto commas = std::count(s_.begin() + static_cast<std::ptrdiff_t>(i_),
                                       s_.begin() + static_cast<std::ptrdiff_t>(close), ',');
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(commas) + 1);
        const std::size_t count = plain_bytes(bytes.data(), bytes.size());
        if (count == npos) return std::nullopt;
        bytes.resize(count);
        out.push_back(JsonByteList{std::move(name), std::move(bytes)});
      } else {
        // A missing value, as in {"a":,}, gives an empty range here, which parse_json then
        // refuses.
        const std::size_t end = value_end(i_);
        if (end == npos) return std::nullopt;
        auto value = parse_json(s_.substr(i_, end - i_));
        if (!value) return std::nullopt;
        rest[name] = std::move(*value);
        i_ = end;
      }
    } while (eat(','));
    if (!eat('}')) return std::nullopt;
    skip_space();
    // Something after the closing brace, or an object without a single byte list, is not the plain
    // shape.
    if (!at_end() || out.empty()) return std::nullopt;
    return rest;
  }

 private:
  static constexpr std::size_t npos = std::string_view::npos;

  bool at_end() const { return i_ >= s_.size(); }
  void skip_space() {
    while (!at_end() && json_space(s_[i_])) ++i_;
  }
  // Takes `c` after optional white space. On a mismatch the character stays unread, so when the
  // member loop finds no comma the closing brace can still be tried at the same place.
  bool eat(char c) {
    skip_space();
    if (at_end() || s_[i_] != c) return false;
    ++i_;
    return true;
  }

  // Past the closing quote of the string opening at `i`, or npos.
  std::size_t string_end(std::size_t i) const {
    // A reverse solidus skips the character after it, so an escaped quote does not end the string.
    // One at the very end of the text runs past it and gives npos.
    for (++i; i < s_.size(); ++i) {
      if (s_[i] == '\\') {
        ++i;
      } else if (s_[i] == '"') {
        return i + 1;
      }
    }
    return npos;
  }

  // Past the value starting at `i`, found by its brackets and strings only:
  // the value is parsed afterwards.
  std::size_t value_end(std::size_t i) const {
    // Counts both bracket kinds together, so "[}" passes as a value here and is left for
    // parse_json to refuse. In [1,{"a":"]"}] the quoted bracket is stepped over with its string,
    // and the depth goes 1, 2, 1, 0.
    int depth = 0;
    while (i < s_.size()) {
      const char c = s_[i];
      if (c == '"') {
        i = string_end(i);
        if (i == npos || depth == 0) return i;
      } else if (c == '[' || c == '{') {
        ++depth;
        ++i;
      } else if (c == ']' || c == '}') {
        // A closing bracket at depth 0 belongs to the enclosing object: in {"a":1} the value ends
        // before the brace.
        if (depth == 0) return i;
        ++i;
        if (--depth == 0) return i;
      } else if (depth == 0 && (c == ',' || json_space(c))) {
        return i;
      } else {
        ++i;
      }
    }
    // A bare value may run to the end of the text; an open bracket may not.
    return depth == 0 ? i : npos;
  }

  // Reads "[n, ...]" of plain decimals 0..255 into `out`, which has room
  // for `room`; answers how many, or npos when the array is anything else.
  // Works on local pointers: the stores through `out` may alias any member.
  std::size_t plain_bytes(std::uint8_t* out, std::size_t room) {
    // On failure `i_` may already stand past the bracket, so the reader cannot go on from there;
    // read() gives up at once.
    if (!eat('[')) return npos;
    const char* p = s_.data() + i_;
    const char* const end = s_.data() + s_.size();
    const auto skip = [&] {
      while (p != end && json_space(*p)) ++p;
    };
    const auto digit = [&](const char* q) { return q != end && *q >= '0' && *q <= '9'; };
    std::size_t count = 0;
    skip();
    // The empty array is settled before the loop. Inside it a digit must follow each comma, which
    // refuses "[1,]".
    if (p != end && *p == ']') {
      i_ = static_cast<std::size_t>(p + 1 - s_.data());
      return 0;
    }
    while (true) {
      skip();
      if (!digit(p)) return npos;
      unsigned value = static_cast<unsigned>(*p++ - '0');
      if (digit(p)) {
        if (value == 0) return npos;  // a leading zero
        value = value * 10 + static_cast<unsigned>(*p++ - '0');
        if (digit(p)) {
          value = value * 10 + static_cast<unsigned>(*p++ - '0');
          // At most three digits are read, so `value` stays below 1000 and cannot overflow before
          // the range check.
          if (value > 255 || digit(p)) return npos;
        }
      }
      // Keeps the store below within `out`, whatever room the caller gave.
      if (count == room) return npos;
      out[count++] = static_cast<std::uint8_t>(value);
      skip();
      if (p == end) return npos;
      if (*p == ']') {
        i_ = static_cast<std::size_t>(p + 1 - s_.data());
        return count;
      }
      if (*p++ != ',') return npos;  // a fraction, an exponent, or not a list
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

// The caller gets either the rest and all the lists, or neither: lists read before a failure are
// dropped.
std::optional<Json> parse_json_with_byte_lists(std::string_view text, std::span<const std::string_view> byte_keys,
                                               std::vector<JsonByteList>& lists) {
  lists.clear();
  std::optional<Json> rest = PlainReader(text).read(byte_keys, lists);
  if (!rest) lists.clear();
  return rest;
}

namespace {

// The four hexadecimal digits of a \u escape at `p` (past the "\u").
std::optional<unsigned> hex4(const char* p, const char* end) {
  if (end - p < 4) return std::nullopt;
  unsigned value = 0;
  for (int k = 0; k < 4; ++k) {
    const int digit = text::hex_digit_value(p[k]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

}  // namespace

// Decodes the string whose opening quote is at `start`, writing its text from `out`, which may not
// lie after `start`. Answers the position past the closing quote and the decoded length. The
// buffer may already be changed when it fails.
std::optional<JsonStringRead> decode_json_string_in_place(std::span<char> text, std::size_t start, std::size_t out) {
  if (start >= text.size() || out > start || text[start] != '"') return std::nullopt;
  char* const end = text.data() + text.size();
  const char* r = text.data() + start + 1;
  char* const first = text.data() + out;
  char* w = first;
  // Every escape is longer than what it stands for, so `w` never passes `r`.
  while (true) {
    const char* run = r;
    while (run != end) {
      const auto c = static_cast<unsigned char>(*run);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++run;
    }
    if (run == end) return std::nullopt;
    // Source and target may overlap, so this has to be memmove: the write position trails by at
    // least the opening quote.
    if (w != r) std::memmove(w, r, static_cast<std::size_t>(run - r));
    w += run - r;
    r = run;
    if (*r == '"') break;
    if (*r != '\\' || end - r < 2) return std::nullopt;  // a control character, or a final reverse solidus
    const char escape = r[1];
    r += 2;
    switch (escape) {
      case '"': case '\\': case '/': *w++ = escape; continue;
      case 'b': *w++ = '\b'; continue;
      case 'f': *w++ = '\f'; continue;
      case 'n': *w++ = '\n'; continue;
      case 'r': *w++ = '\r'; continue;
      case 't': *w++ = '\t'; continue;
      case 'u': break;
      default: return std::nullopt;
    }
    auto unit = hex4(r, end);
    if (!unit) return std::nullopt;
    r += 4;
    std::uint32_t code = *unit;
    // A low surrogate may only follow a high one, and a high one must be followed at once by the
    // escape of a low one. Half a pair is no character and has no UTF-8 form.
    if (code >= 0xDC00 && code <= 0xDFFF) return std::nullopt;
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (end - r < 2 || r[0] != '\\' || r[1] != 'u') return std::nullopt;
      auto low = hex4(r + 2, end);
      if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
      r += 6;
      code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
    }
    w = text::write_utf8(w, code);
  }
  // What the escapes wrote is well-formed and begins a character of its own,
  // so the decoded text is UTF-8 exactly when the string's own bytes were.
  const auto length = static_cast<std::size_t>(w - first);
  if (!text::is_valid_utf8(std::string_view(first, length))) return std::nullopt;
  return JsonStringRead{static_cast<std::size_t>(r + 1 - text.data()), length};
}

// Appends `s` quoted and escaped. `s` must not point into `out`, whose growth may move the bytes.
void append_json_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  // Declared outside the branch because `s` views it for the rest of the function.
  std::string repaired;
  if (!text::is_valid_utf8(s)) {
    repaired = text::decode_utf8_lossy(s);
    s = repaired;
  }
  out.push_back('"');
  // Start of the bytes not yet copied. Stretches without escapes go out in one append: for a"b
  // that is "a", then the escape, then "b" after the loop.
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default:
        out.append("\\u00");
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
}

std::string json_string(std::string_view s) {
  std::string out;
  append_json_string(out, s);
  return out;
}

namespace {

// Shortest round-trip digits of a finite, non-zero |value| and the decimal
// exponent of the first digit: value = 0.d1d2d3... x 10^point.
void shortest_digits(double value, std::string& digits, int& point) {
  // Without a precision to_chars gives the fewest digits that read back as the same value. 1234.5
  // comes as 1.2345e+03, hence digits "12345" and point 4; 0.05 comes as 5e-02, hence "5" and -1.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  int exponent = 0;
  // from_chars accepts a minus sign but not a plus, which is stepped over first.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
  digits.clear();
  for (char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  point = exponent + 1;
}

}  // namespace

// JSON has no infinity or NaN, so these become null. Other results carry a fraction or an
// exponent, so that they read back as floating-point numbers.
std::string format_json_double(double value) {
  if (!std::isfinite(value)) return "null";
  // Zero is settled here because shortest_digits needs a non-zero value. Negative zero compares
  // equal to zero, so its sign has to be asked for.
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  std::string digits;
  int point = 0;
  shortest_digits(value, digits, point);
  const int length = static_cast<int>(digits.size());
  std::string out;
  if (value < 0) out.push_back('-');
  // Whole numbers: 1500 has digits "15" and point 4, so two zeros are added to give 1500.0. From
  // 1e16 on the point is 17 or more and the exponent form is used.
  if (point >= length && point <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (point > 0 && point <= 16) {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(point));
  } else if (point > -5 && point <= 0) {
    // 0.0001 has point -3, so three zeros go before its digit. The smallest point taken here is -4
    // (0.00001); 0.000001 becomes 1e-6.
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    // The written exponent counts from after the first digit, one less than `point`: 1.5e20 has
    // point 21.
    out.push_back('e');
    out += std::to_string(point - 1);
  }
  return out;
}

// Unlike format_json_double it never uses an exponent, adds no ".0" and drops the sign of zero:
// 1e20 is written as a 1 and twenty zeros.
std::string format_plain_double(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-inf" : "inf");
  if (value == 0) return "0";
  std::string digits;
  int point = 0;
  shortest_digits(value, digits, point);
  const int length = static_cast<int>(digits.size());
  std::string out;
  if (value < 0) out.push_back('-');
  if (point >= length) {
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
  } else if (point > 0) {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(point));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  }
  return out;
}

void JsonWriter::newline_indent(std::size_t depth) {
  out_.push_back('\n');
  out_.append(depth * 2, ' ');
}

// Has to run before each key and each value, since it alone places commas and line breaks. A value
// after a key takes neither, as the key has had them; a top-level value has no container to be
// parted in.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (stack_.empty()) return;
  Level& level = stack_.back();
  if (!level.first) out_.push_back(',');
  level.first = false;
  if (pretty_) newline_indent(stack_.size());
}

JsonWriter& JsonWriter::begin_object() {
  before_value();
  out_.push_back('{');
  stack_.push_back({});
  return *this;
}

// A container must be open. Its level is popped before indenting, so the bracket lines up with the
// line that opened it, and an empty container stays on one line even when pretty.
JsonWriter& JsonWriter::close(char bracket) {
  const bool empty = stack_.back().first;
  stack_.pop_back();
  if (pretty_ && !empty) newline_indent(stack_.size());
  out_.push_back(bracket);
  return *this;
}

JsonWriter& JsonWriter::end_object() { return close('}'); }

JsonWriter& JsonWriter::begin_array() {
  before_value();
  out_.push_back('[');
  stack_.push_back({});
  return *this;
}

JsonWriter& JsonWriter::end_array() { return close(']'); }

// The key takes the comma and indentation for the whole member, and the flag makes the next value
// skip them.
JsonWriter& JsonWriter::key(std::string_view name) {
  before_value();
  append_json_string(out_, name);
  out_.append(pretty_ ? ": " : ":");
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view value) {
  before_value();
  append_json_string(out_, value);
  return *this;
}

JsonWriter& JsonWriter::null() {
  before_value();
  out_.append("null");
  return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
  before_value();
  out_.append(value ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::number(std::uint64_t value) {
  before_value();
  // Enough for the longest 64-bit value, which has 20 digits, so the conversion cannot fail.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, res.ptr);
  return *this;
}

JsonWriter& JsonWriter::number(std::int64_t value) {
  before_value();
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, res.ptr);
  return *this;
}

// A value that is not finite is written as null, and 3 as 3.0.
JsonWriter& JsonWriter::number(double value) {
  before_value();
  out_.append(format_json_double(value));
  return *this;
}

// Both branches call before_value themselves; calling it here too would write a second comma.
JsonWriter& JsonWriter::optional_string(const std::optional<std::string>& value) {
  return value ? string(*value) : null();
}

}  // namespace corvane
