// The XML parts of Office Open XML workbooks: relationships, shared
// strings and worksheets, fed with the same bytes (the strings the input
// yields as a shared-string table are the table its cells refer to).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/workbook/formats.h"

using namespace corvane::workbook;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<Relationship> rels;
  {
    MemoryStream in(bytes);
    (void)parse_relationships(in, "xl/workbook.xml", rels);
  }
  std::vector<std::string> strings;
  {
    MemoryStream in(bytes);
    (void)parse_xml_shared_strings(in, strings);
  }
  SheetBuilder sheet(1u << 20);
  MemoryStream in(bytes);
  if (parse_xml_worksheet(in, strings, sheet)) {
    corvane::WorkbookRows rows;
    (void)sheet.finish(rows);
  }
  (void)decode_escapes(bytes);
  return 0;
}
