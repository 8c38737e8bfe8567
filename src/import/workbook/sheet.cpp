#include "import/workbook/sheet.h"

#include <algorithm>

#include "base/text.h"

namespace corvane::workbook {

void SheetBuilder::push(Stored cell) {
  if (blocks_.empty() || blocks_.back().size() == kBlockCells) {
    blocks_.emplace_back();
    blocks_.back().reserve(kBlockCells);
  }
  blocks_.back().push_back(std::move(cell));
  ++count_;
}

void SheetBuilder::truncate(std::size_t n) {
  while (count_ > n) {
    Block& block = blocks_.back();
    const std::size_t drop = std::min(count_ - n, block.size());
    block.erase(block.end() - static_cast<std::ptrdiff_t>(drop), block.end());
    count_ -= drop;
    if (block.empty()) blocks_.pop_back();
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

bool SheetBuilder::add_text(std::uint64_t row, std::uint64_t col, std::string text) {
  if (row >= kMaxRows || col >= kMaxColumns) return false;
  if (size() >= limit_) return false;
  const auto r = static_cast<std::uint32_t>(row);
  const auto c = static_cast<std::uint32_t>(col);
  if (run_begin_ == size() || last().row != r) {
    close_run();
    if (size() > 0 && r < last().row) in_order_ = false;
  } else if (c <= last().col) {
    in_order_ = false;
  }
  if (run_blank_ && !text::is_blank(text)) run_blank_ = false;
  push(Stored{r, c, std::move(text)});
  saw_cell_ = true;
  min_row_ = std::min(min_row_, r);
  min_col_ = std::min(min_col_, c);
  max_col_ = std::max(max_col_, c);
  return true;
}

bool SheetBuilder::add_repeated(std::uint64_t row, std::uint64_t col, std::uint64_t count,
                                const Cell& cell) {
  if (cell.kind == CellKind::Empty || count == 0) return true;
  if (count > limit_ - size() || col >= kMaxColumns || count > kMaxColumns - col) return false;
  const std::string text = cell_to_text(cell);
  for (std::uint64_t k = 0; k < count; ++k) {
    if (!add_text(row, col + k, text)) return false;
  }
  return true;
}

bool SheetBuilder::repeat_row(std::uint64_t row, std::uint64_t extra) {
  if (extra == 0 || run_begin_ == size() || last().row != row) return true;
  if (run_blank_) return true;
  if (row >= kMaxRows || extra >= kMaxRows - row) return false;
  const std::size_t model = run_begin_;
  const std::size_t per_row = size() - model;
  if (per_row * extra > limit_ - size()) return false;
  for (std::uint64_t k = 1; k <= extra; ++k) {
    for (std::size_t i = model; i < model + per_row; ++i) {
      push(Stored{static_cast<std::uint32_t>(row + k), at(i).col, at(i).text});
    }
  }
  // The last copy is the run now; it is not blank, so it is never taken back.
  run_begin_ = size() - per_row;
  return true;
}

void SheetBuilder::sort_cells() {
  std::vector<Stored> all;
  all.reserve(size());
  for (Block& block : blocks_) {
    std::move(block.begin(), block.end(), std::back_inserter(all));
    Block().swap(block);
  }
  blocks_.clear();
  count_ = 0;
  std::stable_sort(all.begin(), all.end(), [](const Stored& a, const Stored& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i + 1 < all.size() && all[i + 1].row == all[i].row && all[i + 1].col == all[i].col) continue;
    push(std::move(all[i]));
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
    const Stored& cell = at(i);
    if (i == 0 || cell.row != at(i - 1).row) rows.push_back(RowSpan{0, true});
    ++rows.back().cells;
    if (rows.back().blank && !text::is_blank(cell.text)) rows.back().blank = false;
  }

  const std::uint64_t width = std::uint64_t{max_col_} - min_col_ + 1;
  std::uint64_t kept = 1;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (!rows[i].blank) ++kept;
  }
  if (kept > limit_ / width) return false;

  out.rows.reserve(kept - 1);
  std::size_t next = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::vector<std::string> record(r == 0 || !rows[r].blank ? width : 0);
    for (std::size_t i = 0; i < rows[r].cells; ++i, ++next) {
      Stored& cell = at(next);
      if (!record.empty()) record[cell.col - min_col_] = std::move(cell.text);
      if (next % kBlockCells == kBlockCells - 1) Block().swap(blocks_[next / kBlockCells]);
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
