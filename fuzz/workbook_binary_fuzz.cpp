// The record parts of binary workbooks: the workbook's sheet list, shared
// strings and worksheets, fed with the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/workbook/formats.h"

using namespace corvane::workbook;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<SheetEntry> sheets;
  {
    MemoryStream in(bytes);
    (void)parse_binary_workbook(in, sheets);
  }
  std::vector<std::string> strings;
  {
    MemoryStream in(bytes);
    (void)parse_binary_shared_strings(in, strings);
  }
  SheetBuilder sheet(1u << 20);
  MemoryStream in(bytes);
  if (parse_binary_worksheet(in, strings, sheet)) {
    corvane::WorkbookRows rows;
    (void)sheet.finish(rows);
  }
  return 0;
}
