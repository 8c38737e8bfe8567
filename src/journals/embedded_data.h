// The bytes of the journal lists and their manifest, placed into the program
// by the build (cmake/parts/20-journal-data.cmake) from the data folder it was
// configured with. Nothing is read from disk at run time.
#pragma once

#include <array>
#include <string_view>

namespace corvane::journal_data {

// Every embedded text is followed by at least 64 readable bytes, so the JSON
// reader can use it in place.
inline constexpr bool kPadded = true;

std::string_view ft50_json();
std::string_view scopus_json();
std::string_view abs_json();
std::string_view abdc_json();
std::string_view title_issn_map_json();
std::string_view manifest_md();

struct EmbeddedFile {
  std::string_view name;   // file name in the data folder
  std::string_view bytes;
};

// The five lists, in the order above, then MANIFEST.md.
std::array<EmbeddedFile, 6> embedded_files();

}  // namespace corvane::journal_data
