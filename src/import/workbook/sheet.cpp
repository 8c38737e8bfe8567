/*
 * Gathers a sheet's cells as text in the order they arrive, then lays them out as a header and
 * data records. Adding a cell widens the column bounds and extends the current run, the cells at
 * the end of the list that share a row. The run lets a blank row be taken back when the next row
 * starts, and gives repeat_row its model, so a row must be repeated before cells of another row
 * are added. The finish step sorts if needed, sizes the records from the bounds and empties the
 * store.
 */
#include "import/workbook/sheet.h"

#include <algorithm>

#include "base/text.h"

namespace corvane::workbook {

// The view points into the block's texts, so it holds only until that block is changed or
// released.
std::string_view SheetBuilder::text_at(std::size_t i) {
  const Block& block = block_of(i);
  const std::size_t k = i % kBlockCells;
  const std::size_t end = k + 1 < block.cells.size() ? block.cells[k + 1].offset : block.texts.size();
  return std::string_view(block.texts).substr(block.cells[k].offset, end - block.cells[k].offset);
}

// Checks no limits; callers do that first. The offset is taken before the text is appended, which
// makes it the start of this text.
void SheetBuilder::push(std::uint32_t row, std::uint32_t col, std::string_view text) {
  if (blocks_.empty() || blocks_.back().cells.size() == kBlockCells) {
    blocks_.emplace_back();
    blocks_.back().cells.reserve(kBlockCells);
  }
  Block& block = blocks_.back();
  block.cells.push_back(Stored{row, col, block.texts.size()});
  block.texts.append(text);
  ++count_;
}

// Works back block by block. Going from 5000 cells to 4000 first drops the last block of 904, then
// cuts 96 from the full one before it.
void SheetBuilder::truncate(std::size_t n) {
  while (count_ > n) {
    Block& block = blocks_.back();
    const std::size_t keep = block.cells.size() - std::min(count_ - n, block.cells.size());
    count_ -= block.cells.size() - keep;
    if (keep == 0) {
      blocks_.pop_back();
    } else {
      block.texts.resize(block.cells[keep].offset);
      block.cells.resize(keep);
    }
  }
}

bool SheetBuilder::add(std::uint64_t row, std::uint64_t col, const Cell& cell) {
  if (cell.kind == CellKind::Empty) return true;
  return add_text(row, col, cell_to_text(cell));
}

void SheetBuilder::close_run() {
  // A blank row below the first row seen can never be the header: only its
  // columns matter, and those are already in the bounds.
  if (run_begin_ < size() && run_blank_ && at(run_begin_).row > min_row_) truncate(run_begin_);
  run_begin_ = size();
  run_blank_ = true;
}

bool SheetBuilder::add_text(std::uint64_t row, std::uint64_t col, std::string_view text) {
  // These bounds must come before the casts, which would otherwise wrap a large position into a
  // valid one.
  if (row >= kMaxRows || col >= kMaxColumns) return false;
  if (size() >= limit_) return false;
  const auto r = static_cast<std::uint32_t>(row);
  const auto c = static_cast<std::uint32_t>(col);
  // The first test also keeps last() from being called on an empty list.
  if (run_begin_ == size() || last().row != r) {
    close_run();
    if (size() > 0 && r < last().row) in_order_ = false;
  } else if (c <= last().col) {
    in_order_ = false;
  }
  if (run_blank_ && !text::is_blank(text)) run_blank_ = false;
  push(r, c, text);
  saw_cell_ = true;
  min_row_ = std::min(min_row_, r);
  min_col_ = std::min(min_col_, c);
  max_col_ = std::max(max_col_, c);
  return true;
}

bool SheetBuilder::add_repeated(std::uint64_t row, std::uint64_t col, std::uint64_t count,
                                const Cell& cell) {
  if (cell.kind == CellKind::Empty || count == 0) return true;
  // The column is tested before it is subtracted, so the difference cannot wrap. From column
  // 16380, 4 copies fit and 5 are refused before one is stored.
  if (count > limit_ - size() || col >= kMaxColumns || count > kMaxColumns - col) return false;
  const std::string text = cell_to_text(cell);
  for (std::uint64_t k = 0; k < count; ++k) {
    if (!add_text(row, col + k, text)) return false;
  }
  return true;
}

bool SheetBuilder::repeat_row(std::uint64_t row, std::uint64_t extra) {
  // If the row stored no cells, the run is empty or belongs to another row, and there is nothing
  // to copy.
  if (extra == 0 || run_begin_ == size() || last().row != row) return true;
  if (run_blank_) return true;
  // The last copy lands on row + extra, which must stay below kMaxRows: from row 1048570, 5 extra
  // rows fit and 6 do not.
  if (row >= kMaxRows || extra >= kMaxRows - row) return false;
  const std::size_t model = run_begin_;
  const std::size_t per_row = size() - model;
  if (per_row * extra > limit_ - size()) return false;
  // The column bounds need no update, since copies use the same columns, nor does min_row_, since
  // they lie below.
  for (std::uint64_t k = 1; k <= extra; ++k) {
    for (std::size_t i = model; i < model + per_row; ++i) {
      // A copy of the text: pushing may grow the texts it is read from.
      const std::string text(text_at(i));
      push(static_cast<std::uint32_t>(row + k), at(i).col, text);
    }
  }
  // The last copy is the run now; it is not blank, so it is never taken back.
  run_begin_ = size() - per_row;
  return true;
}

void SheetBuilder::sort_cells() {
  struct Loose {
    std::uint32_t row;
    std::uint32_t col;
    std::string text;
  };
  std::vector<Loose> all;
  all.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) all.push_back(Loose{at(i).row, at(i).col, std::string(text_at(i))});
  blocks_.clear();
  count_ = 0;
  // Stability keeps cells at one position in the order they were added, so skipping all but the
  // last of them lets the latest win.
  std::stable_sort(all.begin(), all.end(), [](const Loose& a, const Loose& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i + 1 < all.size() && all[i + 1].row == all[i].row && all[i + 1].col == all[i].col) continue;
    push(all[i].row, all[i].col, all[i].text);
  }
}

bool SheetBuilder::finish(WorkbookRows& out) {
  out = WorkbookRows{};
  if (size() == 0) return true;
  close_run();
  // Rows or cells out of order only come from unusual writers.
  if (!in_order_) sort_cells();

  // Each row: how many cells it has, and whether it is blank.
  struct RowSpan {
    std::size_t cells;
    bool blank;
  };
  std::vector<RowSpan> rows;
  for (std::size_t i = 0; i < size(); ++i) {
    if (i == 0 || at(i).row != at(i - 1).row) rows.push_back(RowSpan{0, true});
    ++rows.back().cells;
    if (rows.back().blank && !text::is_blank(text_at(i))) rows.back().blank = false;
  }

  // Both bounds are inclusive: columns 2 to 5 give a width of 4.
  const std::uint64_t width = std::uint64_t{max_col_} - min_col_ + 1;
  // Starts at 1 because the first row becomes the header even when blank.
  std::uint64_t kept = 1;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (!rows[i].blank) ++kept;
  }
  // Dividing avoids a product that could overflow. With the default limit and 16384 columns, 1024
  // records fit, header included.
  if (kept > limit_ / width) return false;

  out.rows.reserve(kept - 1);
  std::size_t next = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // A dropped row gets an empty record, but its cells are still walked so that next stays in
    // step with the rows.
    std::vector<std::string> record(r == 0 || !rows[r].blank ? width : 0);
    for (std::size_t i = 0; i < rows[r].cells; ++i, ++next) {
      if (!record.empty()) record[at(next).col - min_col_] = text_at(next);
      // After a block's last cell its memory is released, so texts and records are not all held
      // twice.
      if (next % kBlockCells == kBlockCells - 1) block_of(next) = Block();
    }
    if (r == 0) {
      out.header = std::move(record);
    } else if (!record.empty()) {
      out.rows.push_back(std::move(record));
    }
  }
  blocks_.clear();
  count_ = 0;
  return true;
}

}  // namespace corvane::workbook
