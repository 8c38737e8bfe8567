#include "import/workbook_reader.h"

#include "app/paths.h"

namespace corvane {

Result<WorkbookRows> read_workbook_rows(const std::string& path) {
  return fail(paths::display_name(path) + " could not be opened as an Excel workbook.");
}

}  // namespace corvane
