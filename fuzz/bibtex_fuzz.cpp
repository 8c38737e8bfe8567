// BibTeX reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/bibtex_reader.h"
#include "reader_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto parsed = corvane::parse_bibtex_text("fuzz.bib", bytes);
  // A refused input is a valid outcome; only a successful parse has promises to keep.
  if (parsed.ok()) {
    corvane::fuzz::check_source(*parsed);
    // Text without a single entry has to come back as an error, not as an empty success.
    corvane::fuzz::check(!parsed->records.empty());
    for (const auto& r : parsed->records) {
      corvane::fuzz::check(r.original_fields.find("entry type").has_value());
      corvane::fuzz::check(r.column_count_status == corvane::ColumnCountStatus::Equal);
    }
  }
  return 0;
}
