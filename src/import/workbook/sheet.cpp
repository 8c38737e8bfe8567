#include "import/workbook/sheet.h"

#include <algorithm>

#include "base/text.h"

namespace corvane::workbook {

namespace {
constexpr std::uint64_t kMaxIndex = 0xFFFFFFFEu;
}

bool SheetBuilder::add(std::uint64_t row, std::uint64_t col, const Cell& cell) {
  if (cell.kind == CellKind::Empty) return true;
  return add_text(row, col, cell_to_text(cell));
}

void SheetBuilder::close_last_row() {
  // A blank row below the first row seen can never be the header: only its
  // columns matter, and those are already in the bounds.
  if (!rows_.empty() && rows_.back().blank && rows_.back().index > min_row_) {
    cells_ -= rows_.back().cells.size();
    rows_.pop_back();
  }
}

bool SheetBuilder::add_text(std::uint64_t row, std::uint64_t col, std::string text) {
  if (row > kMaxIndex || col > kMaxIndex) return false;
  if (cells_ >= limit_) return false;
  const auto r = static_cast<std::uint32_t>(row);
  const auto c = static_cast<std::uint32_t>(col);
  if (rows_.empty() || rows_.back().index != r) {
    close_last_row();
    if (!rows_.empty() && r < rows_.back().index) in_order_ = false;
    rows_.push_back(Row{r, true, {}});
  }
  Row& current = rows_.back();
  if (!current.cells.empty() && c <= current.cells.back().col) in_order_ = false;
  if (current.blank && !text::is_blank(text)) current.blank = false;
  current.cells.push_back(SparseCell{c, std::move(text)});
  ++cells_;
  saw_cell_ = true;
  min_row_ = std::min(min_row_, r);
  min_col_ = std::min(min_col_, c);
  max_col_ = std::max(max_col_, c);
  return true;
}

bool SheetBuilder::add_repeated(std::uint64_t row, std::uint64_t col, std::uint64_t count,
                                const Cell& cell) {
  if (cell.kind == CellKind::Empty || count == 0) return true;
  if (count > limit_ - cells_ || col > kMaxIndex || count - 1 > kMaxIndex - col) return false;
  std::string text = cell_to_text(cell);
  for (std::uint64_t k = 0; k < count; ++k) {
    if (!add_text(row, col + k, text)) return false;
  }
  return true;
}

bool SheetBuilder::repeat_row(std::uint64_t row, std::uint64_t extra) {
  if (extra == 0 || rows_.empty() || rows_.back().index != row) return true;
  if (rows_.back().blank) return true;
  if (row + extra > kMaxIndex) return false;
  const std::uint64_t per_row = rows_.back().cells.size();
  if (per_row * extra > limit_ - cells_) return false;
  const Row model = rows_.back();
  for (std::uint64_t k = 1; k <= extra; ++k) {
    Row copy = model;
    copy.index = static_cast<std::uint32_t>(row + k);
    rows_.push_back(std::move(copy));
  }
  cells_ += per_row * extra;
  return true;
}

bool SheetBuilder::finish(WorkbookRows& out) {
  out = WorkbookRows{};
  if (rows_.empty()) return true;
  close_last_row();

  if (!in_order_) {
    // Rows or cells out of order only come from unusual writers: put them in
    // order, rows of one index merged, and the last cell written at a
    // position wins.
    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const Row& a, const Row& b) { return a.index < b.index; });
    std::vector<Row> merged;
    for (auto& r : rows_) {
      if (!merged.empty() && merged.back().index == r.index) {
        auto& into = merged.back();
        for (auto& c : r.cells) into.cells.push_back(std::move(c));
        into.blank = into.blank && r.blank;
      } else {
        merged.push_back(std::move(r));
      }
    }
    for (auto& r : merged) {
      std::stable_sort(r.cells.begin(), r.cells.end(),
                       [](const SparseCell& a, const SparseCell& b) { return a.col < b.col; });
      std::vector<SparseCell> unique;
      for (auto& c : r.cells) {
        if (!unique.empty() && unique.back().col == c.col) {
          unique.back() = std::move(c);
        } else {
          unique.push_back(std::move(c));
        }
      }
      r.cells = std::move(unique);
      r.blank = true;
      for (const auto& c : r.cells) {
        if (!text::is_blank(c.text)) {
          r.blank = false;
          break;
        }
      }
    }
    rows_ = std::move(merged);
  }

  const std::uint64_t width = std::uint64_t{max_col_} - min_col_ + 1;
  std::uint64_t kept = 1;
  for (std::size_t i = 1; i < rows_.size(); ++i) {
    if (!rows_[i].blank) ++kept;
  }
  if (kept > limit_ / width) return false;

  auto dense = [&](Row& r) {
    std::vector<std::string> record(width);
    for (auto& c : r.cells) record[c.col - min_col_] = std::move(c.text);
    r.cells.clear();
    r.cells.shrink_to_fit();
    return record;
  };
  out.header = dense(rows_[0]);
  out.rows.reserve(kept - 1);
  for (std::size_t i = 1; i < rows_.size(); ++i) {
    if (rows_[i].blank) continue;
    out.rows.push_back(dense(rows_[i]));
  }
  rows_.clear();
  return true;
}

}  // namespace corvane::workbook
