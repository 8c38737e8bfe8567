/*
 * Checks, decodes and trims UTF-8 text, and offers ASCII-only case and hexadecimal helpers. The
 * decoding rests on one classifier, which measures how much of a sequence is well formed; lossy
 * decoding and the forward reader both turn its answer into either a character or U+FFFD. The
 * backward reader finds a likely start and lets the forward reader confirm it. Trimming uses these
 * readers only for bytes outside ASCII. No state is kept between calls.
 */
#include "base/text.h"

#include <simdjson.h>

namespace corvane::text {

bool is_valid_utf8(std::string_view bytes) {
  return simdjson::validate_utf8(bytes.data(), bytes.size());
}

namespace {

// Length of the well-formed prefix of a sequence starting at s[i] (0 when the
// lead byte itself is invalid) and its total expected length.
// Follows Table 3-7 of the Unicode standard so that "maximal subparts" come out right.
std::size_t valid_prefix(std::string_view s, std::size_t i, std::size_t& expected) {
  // The cast matters where char is signed: bytes from 0x80 up would otherwise compare as negative.
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  const std::size_t n = s.size();
  if (c < 0x80) {
    expected = 1;
    return 1;
  }
  // Only the second byte has a narrowed range. After E0 or F0 a higher minimum rejects overlong
  // forms, after ED a lower maximum rejects surrogates, and after F4 it rejects values above
  // U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    expected = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    expected = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    expected = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    expected = 1;
    return 0;
  }
  std::size_t len = 1;
  if (i + 1 >= n || b(i + 1) < lo || b(i + 1) > hi) return len;
  ++len;
  while (len < expected) {
    if (i + len >= n) return len;
    const unsigned char t = b(i + len);
    if (t < 0x80 || t > 0xBF) return len;
    ++len;
  }
  return len;
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 16);
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t expected = 0;
    const std::size_t len = valid_prefix(bytes, i, expected);
    // E2 82 41 gives length 2 of 3, so one U+FFFD replaces both bytes and 41 is read next as "A".
    if (len == expected && len > 0) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      i += (len == 0 ? 1 : len);
    }
  }
  return out;
}

// Needs pos below s.size(), as the lead byte is read unchecked. An ill-formed sequence moves pos
// past its well-formed prefix, or by one byte when there is none, so a loop always advances.
char32_t next_code_point(std::string_view s, std::size_t& pos) {
  std::size_t expected = 0;
  const std::size_t len = valid_prefix(s, pos, expected);
  if (len == 0 || len != expected) {
    pos += (len == 0 ? 1 : len);
    return 0xFFFD;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(s.data() + pos);
  char32_t c;
  switch (len) {
    case 1: c = p[0]; break;
    case 2: c = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu); break;
    // E2 82 AC gives 0x2000 | 0x80 | 0x2C, which is U+20AC.
    case 3: c = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu); break;
    default:
      c = ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
      break;
  }
  pos += len;
  return c;
}

// Needs end above 0. Steps back over at most four bytes, the longest sequence, stopping at the
// first that is not a continuation byte.
char32_t previous_code_point(std::string_view s, std::size_t& end) {
  std::size_t start = end;
  int steps = 0;
  while (start > 0 && steps < 4) {
    --start;
    ++steps;
    if ((static_cast<unsigned char>(s[start]) & 0xC0) != 0x80) break;
  }
  std::size_t p = start;
  const char32_t c = next_code_point(s, p);
  if (p != end) {  // not one well-formed sequence: step back a single byte
    end -= 1;
    return 0xFFFD;
  }
  end = start;
  return c;
}

void append_utf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, static_cast<std::size_t>(write_utf8(bytes, c) - bytes));
}

std::string_view trim_start(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (!is_white_space(b)) break;
      ++i;
      continue;
    }
    std::size_t next = i;
    // Ill-formed input decodes to U+FFFD, which is not white space, so trimming stops there and
    // keeps those bytes.
    if (!is_white_space(next_code_point(s, next))) break;
    i = next;
  }
  return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    const unsigned char b = static_cast<unsigned char>(s[end - 1]);
    if (b < 0x80) {
      if (!is_white_space(b)) break;
      --end;
      continue;
    }
    std::size_t prev = end;
    if (!is_white_space(previous_code_point(s, prev))) break;
    end = prev;
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

bool is_blank(std::string_view s) { return trim_start(s).empty(); }

std::string to_ascii_lower(std::string_view s) {
  std::string out(s);
  // Bytes of multi-byte sequences fall outside A to Z and pass unchanged, so UTF-8 stays intact.
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string to_ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

bool equals_ascii_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

bool starts_with(std::string_view s, std::string_view prefix) {
  // substr shortens the count to what s holds, so a prefix longer than s compares unequal.
  return s.substr(0, prefix.size()) == prefix;
}

std::string to_hex(const unsigned char* data, std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    // High half first: 0xA7 becomes "a7".
    out[2 * i] = digits[data[i] >> 4];
    out[2 * i + 1] = digits[data[i] & 15];
  }
  return out;
}

}  // namespace corvane::text
