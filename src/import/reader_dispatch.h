// The one entry point from a source file's path to its records: the reader
// is chosen by the extension (and, for txt and tsv, by the content).
#pragma once

#include <string>

#include "base/result.h"
#include "import/column_mapping.h"
#include "import/source_record.h"

namespace corvane {

// The mapping serves delimited files and workbooks only. Fails with
// "A selected file could not be opened. Choose the files again." when `path`
// is not an existing file, otherwise with the chosen reader's message.
// Hands the records to `sink` as they are read.
Result<SourceSummary> read_source_file(const std::string& path, const ColumnMapping& mapping, RecordSink& sink);

// The same, keeping every record.
Result<ParsedSource> parse_source_file(const std::string& path, const ColumnMapping& mapping);

}  // namespace corvane
