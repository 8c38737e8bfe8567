// The first sheet of a workbook, as the workbook reader gives it, from a
// file or from bytes in memory.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "import/workbook_reader.h"

namespace corvane::workbook {

// As read_workbook_rows, for bytes already in memory; `extension` chooses
// the kind exactly as a file's extension does.
Result<WorkbookRows> read_workbook_bytes(std::string_view bytes, std::string_view extension,
                                         const std::string& display_name);

}  // namespace corvane::workbook
