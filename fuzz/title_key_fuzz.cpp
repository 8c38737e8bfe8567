// Title and ISSN keys on arbitrary bytes: the character-by-character path
// agrees with the whole-text lowering, and every key has its fixed form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "journals/title_normalize.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Words separated by single spaces, none at either end.
void check_title_key(const std::string& key) {
  check(key.empty() || (key.front() != ' ' && key.back() != ' '));
  check(key.find("  ") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (std::uint8_t level = 0; level <= 2; ++level) {
    const std::string key = corvane::normalize_title(bytes, level);
    check(key == corvane::detail::normalize_title_unicode(bytes, level));
    check_title_key(key);
    const auto variants = corvane::build_title_variants(bytes, level);
    check(!variants.empty() && variants.size() <= 2 && variants.front() == key);
  }
  for (const char c : corvane::normalize_issn_key(bytes)) {
    check((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'));
  }
  return 0;
}
