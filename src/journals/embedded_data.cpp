/*
 * Hands out the texts linked into the program as string views, each spanning a pair of symbols
 * that mark its first byte and the byte past its last. Nothing is copied and no state is kept, so
 * the views hold for the whole run and can be asked for in any order.
 */
#include "journals/embedded_data.h"

// Start and end symbols come from the assembly file that the build generates;
// the file names here must match the ones it embeds.
#define CORVANE_EMBEDDED(id)                         \
  extern "C" const char corvane_journal_##id##_start[]; \
  extern "C" const char corvane_journal_##id##_end[];
CORVANE_EMBEDDED(ft50)
CORVANE_EMBEDDED(scopus)
CORVANE_EMBEDDED(abs)
CORVANE_EMBEDDED(abdc)
CORVANE_EMBEDDED(title_issn_map)
CORVANE_EMBEDDED(manifest)
CORVANE_EMBEDDED(versions)
#undef CORVANE_EMBEDDED

namespace corvane::journal_data {

namespace {
// The length is the distance between the symbols, so it leaves out the readable bytes that follow
// a text; two equal addresses give an empty view.
std::string_view span(const char* start, const char* end) {
  return {start, static_cast<std::size_t>(end - start)};
}
}  // namespace

std::string_view ft50_json() { return span(corvane_journal_ft50_start, corvane_journal_ft50_end); }
std::string_view scopus_json() { return span(corvane_journal_scopus_start, corvane_journal_scopus_end); }
std::string_view abs_json() { return span(corvane_journal_abs_start, corvane_journal_abs_end); }
std::string_view abdc_json() { return span(corvane_journal_abdc_start, corvane_journal_abdc_end); }
std::string_view title_issn_map_json() {
  return span(corvane_journal_title_issn_map_start, corvane_journal_title_issn_map_end);
}
std::string_view manifest_md() { return span(corvane_journal_manifest_start, corvane_journal_manifest_end); }
std::string_view data_versions() { return span(corvane_journal_versions_start, corvane_journal_versions_end); }

// The versions text is left out, being composed by the build rather than a file of the data
// folder.
std::array<EmbeddedFile, 6> embedded_files() {
  return {{{"ft50.json", ft50_json()},
           {"scopus_sources.json", scopus_json()},
           {"abs_ajg_2024.json", abs_json()},
           {"abdc.json", abdc_json()},
           {"title_issn_map.json", title_issn_map_json()},
           {"MANIFEST.md", manifest_md()}}};
}

}  // namespace corvane::journal_data
