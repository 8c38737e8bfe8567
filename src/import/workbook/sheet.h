// The cells of one sheet, held sparsely while a format reader walks the
// sheet, then laid out as the header record and the data records.
//
// Only cells that hold a value are kept, row by row, already converted to
// text, so a stray cell far from the table or a long run of repeated empty
// rows never builds a dense rectangle. The dense records are made at the end,
// and only when their total number of fields stays within kCellLimit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/workbook/cells.h"
#include "import/workbook_reader.h"

namespace corvane::workbook {

// The most fields one sheet may give (and the most value cells it may hold):
// far beyond any bibliographic export, small enough to keep memory in hand.
inline constexpr std::uint64_t kCellLimit = std::uint64_t{1} << 24;

class SheetBuilder {
 public:
  explicit SheetBuilder(std::uint64_t cell_limit = kCellLimit) : limit_(cell_limit) {}

  // Adds a cell at a zero-based position. Empty cells are ignored. False when
  // the position is out of range or the sheet holds too many cells.
  bool add(std::uint64_t row, std::uint64_t col, const Cell& cell);
  bool add_text(std::uint64_t row, std::uint64_t col, std::string text);
  // The same cell in `count` columns from `col` on.
  bool add_repeated(std::uint64_t row, std::uint64_t col, std::uint64_t count, const Cell& cell);

  // Repeats row `row` `extra` more times directly below it (rows repeated in
  // an OpenDocument sheet). A row without content is not copied.
  bool repeat_row(std::uint64_t row, std::uint64_t extra);

  bool has_cells() const { return saw_cell_; }

  // The header record (first row of the rectangle) and the data records
  // with blank rows dropped. False when the result would exceed the limit.
  bool finish(WorkbookRows& out);

 private:
  struct SparseCell {
    std::uint32_t col;
    std::string text;
  };
  struct Row {
    std::uint32_t index;
    bool blank = true;
    std::vector<SparseCell> cells;
  };

  void close_last_row();

  std::uint64_t limit_;
  std::uint64_t cells_ = 0;
  bool saw_cell_ = false;
  bool in_order_ = true;
  std::uint32_t min_row_ = UINT32_MAX;
  std::uint32_t min_col_ = UINT32_MAX;
  std::uint32_t max_col_ = 0;
  std::vector<Row> rows_;
};

}  // namespace corvane::workbook
