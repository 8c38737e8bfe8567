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

// What the embedded lists are, composed by the build from MANIFEST.md: for
// each ranking list the editions or year it holds and the start of its
// file's SHA-256, e.g. "ABDC editions 2019, 2022, 2025 (sha256 910a2f6d1c4e);
// ABS/AJG 2024 (sha256 …); Scopus (sha256 …); FT50 (sha256 …)", followed by
// " — " and the manifest's edition note when it has one.
std::string_view data_versions();

struct EmbeddedFile {
  std::string_view name;   // file name in the data folder
  std::string_view bytes;
};

// The five lists, in the order above, then MANIFEST.md.
std::array<EmbeddedFile, 6> embedded_files();

}  // namespace corvane::journal_data
