// The first sheet of a spreadsheet workbook (xlsx, xlsm, xlsb, xls, ods) as
// a header record and text data records, the shape a delimited file has.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace corvane {

struct WorkbookRows {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;  // blank rows already dropped
};

// Fails with one message that begins with the file's display name.
Result<WorkbookRows> read_workbook_rows(const std::string& path);

}  // namespace corvane
