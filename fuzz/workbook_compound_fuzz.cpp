// The compound-file container of legacy workbooks and the records of the
// Workbook stream found in it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "import/workbook/formats.h"

using namespace corvane::workbook;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  SheetBuilder sheet(1u << 20);
  if (read_legacy(bytes, sheet).outcome == Outcome::Read) {
    corvane::WorkbookRows rows;
    (void)sheet.finish(rows);
  }
  return 0;
}
