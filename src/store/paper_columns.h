// Single columns of every paper, keyed by row id, as a screening run reads
// them: each through its own covering index (a few hundred pages) rather
// than through the table, whose rows carry the whole source record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "base/sqlite.h"
#include "base/text_table.h"

namespace corvane::store {

// One value of every paper, keyed by rowid.
template <class T>
class ByRow {
 public:
  void add(std::int64_t rowid, T value) { rows_.emplace_back(rowid, std::move(value)); }
  void reserve(std::size_t rows) { rows_.reserve(rows); }

  // Called once all rows are in. Rowids are as a rule 1 to the number of
  // papers: then a table indexed by rowid answers every lookup at once, and
  // the rows need no sorting.
  void finish() {
    dense_.clear();
    present_.clear();
    if (rows_.empty()) return;
    std::int64_t low = rows_.front().first;
    std::int64_t high = low;
    for (const auto& row : rows_) {
      low = std::min(low, row.first);
      high = std::max(high, row.first);
    }
    first_ = low;
    const auto span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
    if (span >= 4 * rows_.size() + 1024) {
      std::sort(rows_.begin(), rows_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      return;
    }
    dense_.resize(span + 1);
    present_.assign(span + 1, 0);
    for (const auto& [rowid, value] : rows_) {
      const std::uint64_t slot = static_cast<std::uint64_t>(rowid) - static_cast<std::uint64_t>(first_);
      dense_[slot] = value;
      present_[slot] = 1;
    }
  }

  // Every row, in no particular order.
  const std::vector<std::pair<std::int64_t, T>>& rows() const { return rows_; }

  const T* find(std::int64_t rowid) const {
    if (!present_.empty()) {
      const std::uint64_t slot = static_cast<std::uint64_t>(rowid) - static_cast<std::uint64_t>(first_);
      if (rowid < first_ || slot >= present_.size() || present_[slot] == 0) return nullptr;
      return &dense_[slot];
    }
    auto it = std::lower_bound(rows_.begin(), rows_.end(), rowid,
                               [](const auto& row, std::int64_t id) { return row.first < id; });
    return it == rows_.end() || it->first != rowid ? nullptr : &it->second;
  }

 private:
  std::vector<std::pair<std::int64_t, T>> rows_;
  std::vector<T> dense_;               // by rowid - first_
  std::vector<std::uint8_t> present_;  // whether dense_ holds the row
  std::int64_t first_ = 0;
};

// A text column with each distinct value held once; a row gives the
// position of its value.
class TextColumn {
 public:
  void add(std::int64_t rowid, std::string_view text) { by_row_.add(rowid, values_.try_emplace(text).first); }
  void reserve(std::size_t rows) { by_row_.reserve(rows); }
  void finish() { by_row_.finish(); }

  const std::uint32_t* position_at(std::int64_t rowid) const { return by_row_.find(rowid); }
  std::string_view value(std::uint32_t position) const { return values_[position].key; }
  // The position of a value, if the column holds it.
  std::optional<std::uint32_t> find(std::string_view text) const { return values_.position(text); }
  const std::vector<std::pair<std::int64_t, std::uint32_t>>& rows() const { return by_row_.rows(); }

 private:
  TextTable<std::monostate> values_;
  ByRow<std::uint32_t> by_row_;
};

using YearColumn = ByRow<std::optional<std::int32_t>>;

// The text columns, each null read as the empty text; but the electronic
// ISSN column holds only the papers that have one (none at all in a project
// without that column).
enum class PaperText { JournalTitle, Issn, ElectronicIssn, DocumentType, Language };

// How many rows to make room for before reading a column: the largest
// rowid, which is the number of papers unless some were taken out (room
// never used costs no memory), at most 16 million; 0 when it cannot be read.
std::size_t expected_paper_rows(sql::Database& db);

// Fail as IoError when the column's query cannot be prepared, as Damaged
// when a row cannot be read.
Result<TextColumn> read_text_column(sql::Database& db, PaperText column);
Result<YearColumn> read_year_column(sql::Database& db);

// The engine's count of commits made by other connections. While it stays
// the same, the database holds what this connection read before.
std::optional<std::int64_t> data_version(sql::Database& db);

}  // namespace corvane::store
