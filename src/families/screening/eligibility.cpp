/*
 * Tests one paper against a rule's publication window, document types and languages, and answers
 * either nothing or a sentence saying why it fails. Building an EligibilityTest folds the rule's
 * items once with unicode_lower; check then folds the paper's values the same way, so both sides
 * compare in one form. The tests run in a fixed order and the first failure ends them. The ICU
 * case map behind the folding is kept per thread, so threads share no state here.
 */
#include "families/screening/eligibility.h"

#include <memory>

#include <unicode/ucasemap.h>

#include "base/text.h"

namespace corvane::screening {

namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// Opened on the thread's first call and closed when the thread ends. A failed open is kept as null
// for the rest of the thread's life, since the initializer runs once, so callers must handle null.
UCaseMap* root_case_map() {
  thread_local std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, CaseMapCloser> opened(ucasemap_open("", 0, &status));
    if (U_FAILURE(status)) opened.reset();
    return opened;
  }();
  return map.get();
}

bool is_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::vector<std::string> lowered(const std::vector<std::string>& items) {
  std::vector<std::string> out;
  out.reserve(items.size());
  for (const auto& item : items) out.push_back(unicode_lower(item));
  return out;
}

// Trims and folds the paper's value and looks for any item inside it. The
// empty optional means the value is blank; otherwise whether an item matched.
std::optional<bool> contains_any(std::string_view value, const std::vector<std::string>& items) {
  const std::string_view trimmed = text::trim(value);
  if (trimmed.empty()) return std::nullopt;
  const std::string folded = unicode_lower(trimmed);
  for (const auto& item : items) {
    // A plain substring search: the item "article" matches the value "Review Article". Items are
    // not trimmed, so " article" does not match "Article", and an empty item matches any value
    // that is not blank.
    if (folded.find(item) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::string unicode_lower(std::string_view text) {
  if (is_ascii(text)) return text::to_ascii_lower(text);
  UCaseMap* map = root_case_map();
  if (map != nullptr) {
    // A lower-case mapping grows UTF-8 text by half at most (İ: 2 bytes to 3).
    std::string out(text.size() + text.size() / 2 + 4, '\0');
    // The second attempt is for a buffer that proved too small: ICU then reports the full length
    // needed, and the buffer is enlarged to exactly that. Any other error leaves the loop for the
    // ASCII fallback.
    for (int attempt = 0; attempt < 2; ++attempt) {
      UErrorCode status = U_ZERO_ERROR;
      const int32_t length =
          ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()), text.data(),
                               static_cast<int32_t>(text.size()), &status);
      if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(length), '\0');
        continue;
      }
      if (U_SUCCESS(status)) {
        // The buffer was sized by estimate, so the unused zero bytes at its end must be cut off or
        // later searches and comparisons would see them.
        out.resize(static_cast<std::size_t>(length));
        return out;
      }
      break;
    }
  }
  // Without the case map only the ASCII letters can be folded.
  return text::to_ascii_lower(text);
}

EligibilityTest::EligibilityTest(const QualityRule& rule)
    : year_from_(rule.year_from),
      year_to_(rule.year_to),
      document_types_(lowered(rule.document_types)),
      languages_(lowered(rule.languages)) {}

std::optional<std::string> EligibilityTest::check(std::optional<std::int32_t> year,
                                                  std::string_view document_type,
                                                  std::string_view language) const {
  // Both bounds are inclusive and each works alone: with a lower bound of 2015, 2015 passes and
  // 2014 gives "Published 2014, before 2015". A paper without a year fails as soon as either bound
  // is set.
  if (year_from_) {
    if (!year) return std::string("No publication year recorded");
    if (*year < *year_from_) {
      return "Published " + std::to_string(*year) + ", before " + std::to_string(*year_from_);
    }
  }
  if (year_to_) {
    if (!year) return std::string("No publication year recorded");
    if (*year > *year_to_) {
      return "Published " + std::to_string(*year) + ", after " + std::to_string(*year_to_);
    }
  }
  // An empty list means no restriction, so even a blank value passes. With items listed, a blank
  // value and a value that matches nothing get different reasons; the latter quotes the paper's
  // own spelling, not the folded one.
  if (!document_types_.empty()) {
    const auto matched = contains_any(document_type, document_types_);
    if (!matched) return std::string("No document type recorded");
    if (!*matched) return "Document type: " + std::string(text::trim(document_type));
  }
  if (!languages_.empty()) {
    const auto matched = contains_any(language, languages_);
    if (!matched) return std::string("No language recorded");
    if (!*matched) return "Language: " + std::string(text::trim(language));
  }
  return std::nullopt;
}

// Folds the rule's items on each call; for many papers under one rule, build a single
// EligibilityTest instead.
std::optional<std::string> check_eligibility(const QualityRule& rule, std::optional<std::int32_t> year,
                                             std::string_view document_type, std::string_view language) {
  return EligibilityTest(rule).check(year, document_type, language);
}

}  // namespace corvane::screening
