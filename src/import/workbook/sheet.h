// The cells of one sheet, held sparsely while a format reader walks the
// sheet, then laid out as the header record and the data records.
//
// Only cells that hold a value are kept, already converted to text, so a
// stray cell far from the table or a long run of repeated empty rows never
// builds a dense rectangle. They are kept in one list, each at 16 bytes
// beside its text whatever the shape of the sheet: millions of one-cell rows
// cost no more than the same cells in a few long rows. The dense records are
// made at the end, and only when their total number of fields stays within
// kCellLimit.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "import/workbook/cells.h"
#include "import/workbook_reader.h"

namespace corvane::workbook {

// The most fields one sheet may give (and the most value cells it may hold):
// far beyond any bibliographic export, small enough to keep memory in hand.
inline constexpr std::uint64_t kCellLimit = std::uint64_t{1} << 24;
// The most rows and columns a sheet has in the spreadsheet programs that
// write these formats. A cell beyond them is no part of any real sheet, so a
// sheet that grows past them (a small file that unpacks to millions of rows)
// is refused when it gets there, not when its cells have filled the memory.
inline constexpr std::uint64_t kMaxRows = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kMaxColumns = std::uint64_t{1} << 14;

class SheetBuilder {
 public:
  explicit SheetBuilder(std::uint64_t cell_limit = kCellLimit) : limit_(cell_limit) {}

  // Adds a cell at a zero-based position. Empty cells are ignored. False when
  // the position lies beyond kMaxRows or kMaxColumns or the sheet holds too
  // many cells.
  bool add(std::uint64_t row, std::uint64_t col, const Cell& cell);
  bool add_text(std::uint64_t row, std::uint64_t col, std::string_view text);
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
  // One cell: its position, and where its text begins in its block's texts
  // (it ends where the next cell's begins, or with the texts).
  struct Stored {
    std::uint32_t row;
    std::uint32_t col;
    std::uint64_t offset;
  };
  struct Block {
    std::vector<Stored> cells;
    std::string texts;
  };

  std::size_t size() const { return count_; }
  Block& block_of(std::size_t i) { return blocks_[i / kBlockCells]; }
  const Stored& at(std::size_t i) { return block_of(i).cells[i % kBlockCells]; }
  std::string_view text_at(std::size_t i);
  const Stored& last() const { return blocks_.back().cells.back(); }
  void push(std::uint32_t row, std::uint32_t col, std::string_view text);
  // Drops the cells from position `n` on.
  void truncate(std::size_t n);
  // Ends the run of cells of the row added last.
  void close_run();
  // Puts the cells in order of position, the last one written at a position
  // winning.
  void sort_cells();

  // The cells in the order they were added, in blocks of a fixed number of
  // cells, each cell 16 bytes beside its text: growing never copies what is
  // already there, and laying the records out gives each block back once
  // its texts are in them, for the records to take.
  static constexpr std::size_t kBlockCells = 4096;
  std::deque<Block> blocks_;
  std::size_t count_ = 0;

  std::uint64_t limit_;
  bool saw_cell_ = false;
  bool in_order_ = true;
  std::uint32_t min_row_ = UINT32_MAX;
  std::uint32_t min_col_ = UINT32_MAX;
  std::uint32_t max_col_ = 0;
  // The cells added last that share one row: where they begin, and whether
  // all of them are blank.
  std::size_t run_begin_ = 0;
  bool run_blank_ = true;
};

}  // namespace corvane::workbook
