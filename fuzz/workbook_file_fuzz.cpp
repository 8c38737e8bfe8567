// Whole workbook files of any kind: the zip and compound-file containers
// and every format behind them, tried in turn as for an unknown extension.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/workbook/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto rows = corvane::workbook::read_workbook_bytes(bytes, "", "fuzz");
  (void)rows;
  return 0;
}
