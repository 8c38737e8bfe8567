// Tagged plain-text exports: one field per line opened by a two-letter tag,
// continuation lines indented, every record closed by a line "ER".
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "import/source_record.h"

namespace corvane {

// True when at least three of the first 40 lines are tag lines and none of
// them holds a tab (a file with a UTF-16 mark is decoded first). Fails with
// "{file} could not be read.".
Result<bool> detect_wos_plain_text(const std::string& path);
bool detect_wos_plain_text_bytes(std::string_view bytes);

// Fails with "{file} could not be read.", with the sentence for text that is
// not UTF-8 (UTF-16 with its mark is decoded), or with the no-records message.
Result<SourceSummary> read_wos_plain_text(const std::string& path, RecordSink& sink);
Result<ParsedSource> parse_wos_plain_text(const std::string& path);
// The same on bytes already in memory, named `display_name` in messages.
Result<SourceSummary> read_wos_plain_text_bytes(std::string display_name, std::string_view bytes, RecordSink& sink);
Result<ParsedSource> parse_wos_plain_text_bytes(std::string display_name, std::string_view bytes);

}  // namespace corvane
