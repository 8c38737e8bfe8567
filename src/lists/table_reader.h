// The sheets of an official list file, as rows of text cells, for the list
// builder: every sheet of an Office Open XML workbook (the ABDC workbook has
// one sheet per edition), the first sheet of any other workbook kind, or the
// one table of a comma- or tab-delimited file.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace corvane::lists {

using TableRows = std::vector<std::vector<std::string>>;

struct TableSheet {
  std::string name;  // the sheet's name; the file name for a delimited file
  // Every row that holds a value, from the first such row on (the title
  // lines above a header included); cells are not trimmed by the reader
  // for delimited files and trimmed for workbook text cells.
  TableRows rows;
};

// Workbooks are recognised by the extensions xlsx, xlsm, xlsb, xls and ods
// (in any letter case); tsv and txt files are read as tab-delimited, every
// other file as comma-delimited. Sheets without any value are left out.
Result<std::vector<TableSheet>> read_table_sheets(const std::string& path);

}  // namespace corvane::lists
