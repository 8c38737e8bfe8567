// The content part of OpenDocument spreadsheets, with its repeated rows
// and columns.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/workbook/formats.h"

using namespace corvane::workbook;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  SheetBuilder sheet(1u << 20);
  MemoryStream in(bytes);
  if (parse_open_document_content(in, sheet).outcome == Outcome::Read) {
    corvane::WorkbookRows rows;
    (void)sheet.finish(rows);
  }
  return 0;
}
