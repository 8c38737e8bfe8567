// The records of a legacy Workbook stream (globals, shared strings with
// their CONTINUE records, the first sheet's cells), without the container.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/workbook/formats.h"

using namespace corvane::workbook;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  SheetBuilder sheet(1u << 20);
  if (read_biff_workbook(bytes, sheet).outcome == Outcome::Read) {
    corvane::WorkbookRows rows;
    (void)sheet.finish(rows);
  }
  return 0;
}
