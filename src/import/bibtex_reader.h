// BibTeX files: entries, their keys and fields, read in one forward scan.
// String macros are not expanded and LaTeX commands are not resolved; braces
// only delimit values.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "import/source_record.h"

namespace corvane {

// Fails with "{file} could not be read." or "{file} contains no readable
// BibTeX entries.", {file} being the display name of `path`.
Result<SourceSummary> read_bibtex(const std::string& path, RecordSink& sink);
Result<ParsedSource> parse_bibtex(const std::string& path);
// The same on bytes already in memory, named `display_name` in messages.
Result<SourceSummary> read_bibtex_text(std::string display_name, std::string_view bytes, RecordSink& sink);
Result<ParsedSource> parse_bibtex_text(std::string display_name, std::string_view bytes);

// The first run of ASCII digits in `text` (empty when there is none).
std::string_view extract_leading_digits(std::string_view text);

}  // namespace corvane
