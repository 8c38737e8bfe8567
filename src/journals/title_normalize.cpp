#include "journals/title_normalize.h"

#include <cstring>
#include <memory>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "base/issn.h"
#include "base/text.h"
#include "journals/title_level.h"

namespace corvane {

namespace {

bool is_alphanumeric(UChar32 c) {
  if (c < 0x80) return text::is_ascii_alnum(static_cast<char>(c));
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Collects words: characters are appended to the current word, a break ends
// it, and words are joined by single spaces with none at either end.
class WordJoiner {
 public:
  explicit WordJoiner(std::size_t reserve) { out_.reserve(reserve); }
  void brk() { pending_space_ = true; }
  void put(UChar32 c) {
    if (pending_space_ && !out_.empty()) out_.push_back(' ');
    pending_space_ = false;
    text::append_utf8(out_, static_cast<char32_t>(c));
  }
  std::string finish(std::uint8_t level) {
    if (level != 0 && out_.compare(0, 3, "the") == 0 && (out_.size() == 3 || out_[3] == ' ')) {
      out_.erase(0, out_.size() == 3 ? 3 : 4);
    }
    return std::move(out_);
  }

 private:
  std::string out_;
  bool pending_space_ = false;
};

// Characters whose full lower-case mapping is not their simple one in the
// root locale: capital I with dot above (two characters) and capital sigma
// (final or not, by context). A title holding either takes the whole-text
// path; for every other character the simple mapping is the full one.
constexpr bool needs_context(char32_t c) { return c == 0x130 || c == 0x3A3; }

// The steps of normalize_title in one pass, character by character, written
// straight into a buffer: ASCII bytes inline, other characters through
// their simple lower-case mapping. Returns false, leaving `key` unspecified,
// when the title holds a character of needs_context.
bool normalize_title_simple(std::string& key, std::string_view title, std::uint8_t level) {
  // "&" and "+" grow to " and " (five bytes for one); a lower-case mapping
  // grows by half at most (two bytes to three).
  char local[512];
  std::unique_ptr<char[]> heap;
  char* buffer = local;
  if (title.size() * 5 > sizeof local) {
    heap = std::make_unique<char[]>(title.size() * 5);
    buffer = heap.get();
  }
  char* out = buffer;
  bool pending_space = false;
  for (std::size_t pos = 0; pos < title.size();) {
    const char c = title[pos];
    if (static_cast<unsigned char>(c) < 0x80) {
      ++pos;
      if (text::is_ascii_alnum(c)) {
        if (pending_space && out != buffer) *out++ = ' ';
        pending_space = false;
        *out++ = text::ascii_lower(c);
      } else if (level != 0 && (c == '&' || c == '+')) {
        if (out != buffer) *out++ = ' ';
        std::memcpy(out, "and", 3);
        out += 3;
        pending_space = true;
      } else {
        pending_space = true;
      }
      continue;
    }
    const char32_t decoded = text::next_code_point(title, pos);  // U+FFFD for ill-formed bytes
    if (needs_context(decoded)) return false;
    const UChar32 lower = u_tolower(static_cast<UChar32>(decoded));
    if (!is_alphanumeric(lower)) {
      pending_space = true;
      continue;
    }
    if (pending_space && out != buffer) *out++ = ' ';
    pending_space = false;
    out = text::write_utf8(out, static_cast<char32_t>(lower));
  }
  const char* start = buffer;
  if (level != 0 && out - buffer >= 3 && std::memcmp(buffer, "the", 3) == 0 &&
      (out - buffer == 3 || buffer[3] == ' ')) {
    start = out - buffer == 3 ? out : buffer + 4;
  }
  key.assign(start, static_cast<std::size_t>(out - start));
  return true;
}

}  // namespace

namespace detail {

std::string normalize_title_unicode(std::string_view title, std::uint8_t level) {
  // To UTF-16 (ill-formed bytes become U+FFFD, which is not alphanumeric),
  // with "&" and "+" spelled out first at the levels that read them as "and".
  std::u16string wide;
  wide.reserve(title.size() + 8);
  for (std::size_t pos = 0; pos < title.size();) {
    const char32_t c = text::next_code_point(title, pos);
    if (level != 0 && (c == U'&' || c == U'+')) {
      wide.append(u" and ");
    } else if (c < 0x10000) {
      wide.push_back(static_cast<char16_t>(c));
    } else {
      wide.push_back(static_cast<char16_t>(U16_LEAD(c)));
      wide.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
  }

  // Full lower-case mapping of the root locale, over the whole text at once
  // so that context-dependent mappings (final sigma) see their neighbours.
  std::u16string lower(wide.size() + wide.size() / 2 + 8, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        u_strToLower(reinterpret_cast<UChar*>(lower.data()), static_cast<int32_t>(lower.size()),
                     reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()),
                     "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      lower.assign(static_cast<std::size_t>(length), u'\0');
      continue;
    }
    if (U_FAILURE(status)) {
      lower = wide;  // cannot happen for a valid buffer; keep the text as it was
    } else {
      lower.resize(static_cast<std::size_t>(length));
    }
    break;
  }

  WordJoiner words(title.size() + 8);
  const auto* units = reinterpret_cast<const UChar*>(lower.data());
  const auto count = static_cast<int32_t>(lower.size());
  for (int32_t i = 0; i < count;) {
    UChar32 c;
    U16_NEXT(units, i, count, c);
    if (is_alphanumeric(c)) {
      words.put(c);
    } else {
      words.brk();
    }
  }
  return words.finish(level);
}

}  // namespace detail

void normalize_title_into(std::string& key, std::string_view title, std::uint8_t level) {
  if (!normalize_title_simple(key, title, level)) key = detail::normalize_title_unicode(title, level);
}

std::string normalize_title(std::string_view title, std::uint8_t level) {
  std::string key;
  normalize_title_into(key, title, level);
  return key;
}

std::string normalize_title_text(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t pos = 0; pos < input.size();) {
    const std::size_t start = pos;
    const char32_t c = text::next_code_point(input, pos);
    if (is_alphanumeric(static_cast<UChar32>(c))) {
      out.append(input.substr(start, pos - start));
    } else {
      out.push_back(' ');
    }
  }
  return out;
}

std::vector<std::string> build_title_variants(std::string_view title, std::uint8_t level) {
  std::vector<std::string> variants;
  variants.push_back(normalize_title(title, level));
  if (level >= 2) {
    if (const auto colon = title.find(':'); colon != std::string_view::npos) {
      std::string shortened = normalize_title(title.substr(0, colon), level);
      if (!shortened.empty() && shortened != variants.front()) variants.push_back(std::move(shortened));
    }
  }
  return variants;
}

std::vector<std::string> build_title_variants(std::string_view title) {
  return build_title_variants(title, title_matching_level());
}

std::string normalize_issn_key(std::string_view input) { return issn::key(input); }

}  // namespace corvane
