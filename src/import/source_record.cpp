/*
 * Builds and reads the compact store of a record's source fields, and holds the small parsers for
 * years, counts and ISSN cells. from_pairs sorts the pairs, drops repeated names and feeds a
 * Builder, which leaves names as table ids and values end to end in one buffer. Lookup and
 * comparison rely on that strict name order. The number readers share read_digits, which refuses a
 * bad cell instead of reading part of it.
 */
#include "import/source_record.h"

#include "base/issn.h"

#include <algorithm>
#include <limits>

namespace corvane {

OriginalFields OriginalFields::from_pairs(std::vector<std::pair<std::string, std::string>> pairs,
                                          std::shared_ptr<FieldNameTable> table) {
  // Stable, so that among equal names the last one given stays last.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // The table stays writable here because intern may add names; the finished record holds it as
  // const.
  if (!table) table = std::make_shared<FieldNameTable>();
  Builder builder(table);
  std::size_t bytes = 0;
  // This sum includes values that are dropped below as repeats, so it is an upper bound and the
  // buffer does not grow while appending.
  for (const auto& p : pairs) bytes += p.second.size();
  builder.reserve(pairs.size(), bytes);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // Equal names are adjacent after the sort, so skipping a pair whose successor has the same
    // name keeps the last: a=1, a=2, b=3 gives a=2, b=3.
    if (i + 1 < pairs.size() && pairs[i + 1].first == pairs[i].first) continue;
    builder.append(table->intern(pairs[i].first), pairs[i].second);
  }
  return builder.finish();
}

OriginalFields::Field OriginalFields::operator[](std::size_t i) const {
  // A slot stores only where its value ends, so the value begins where the previous one ended.
  // Values "ab", "" and "c" have the ends 2, 2 and 3, and the second comes out empty. The index
  // must be below size().
  const std::uint64_t begin = i == 0 ? 0 : slots_[i - 1].end;
  const Slot& slot = slots_[i];
  return Field{names_->name(slot.name),
               std::string_view(values_).substr(begin, slot.end - begin)};
}

// Binary search over [lo, hi), which works only because slots ascend by name text; ids follow the
// order of interning and say nothing about it.
std::optional<std::string_view> OriginalFields::find(std::string_view name) const {
  std::size_t lo = 0, hi = slots_.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const std::string_view here = names_->name(slots_[mid].name);
    if (here == name) return (*this)[mid].value;
    if (here < name) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> OriginalFields::to_pairs() const {
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(size());
  for (const Field f : *this) out.emplace_back(f.name, f.value);
  return out;
}

bool operator==(const OriginalFields& a, const OriginalFields& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Names are compared as text, since two records may use different tables that give one name
    // different ids.
    const auto fa = a[i];
    const auto fb = b[i];
    if (fa.name != fb.name || fa.value != fb.value) return false;
  }
  return true;
}

Result<ParsedSource> collect_records(const std::function<Result<SourceSummary>(RecordSink&)>& read) {
  RecordCollector collector;
  auto summary = read(collector);
  // A failure returns before the records are moved, so those gathered up to then are discarded
  // with the collector.
  if (!summary) return summary.failure();
  ParsedSource out;
  out.records = std::move(collector.records);
  out.display_name = std::move(summary->display_name);
  out.format_name = std::move(summary->format_name);
  out.mapped_field_count = summary->mapped_field_count;
  out.no_year_column = summary->no_year_column;
  out.no_authors_column = summary->no_authors_column;
  return out;
}

namespace {

// Digits only, at least one; the value must stay within `limit`.
template <class T>
std::optional<T> read_digits(std::string_view digits, std::uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps the value at or below the limit before the next
    // multiplication, so 64 bits cannot overflow however long the text is.
    if (value > limit) return std::nullopt;
  }
  return static_cast<T>(value);
}

}  // namespace

std::optional<std::int32_t> read_year(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  constexpr std::uint64_t max = std::numeric_limits<std::int32_t>::max();
  // The negative range reaches one further: "-2147483648" is accepted, while "2147483648" is
  // refused.
  auto magnitude = read_digits<std::uint64_t>(text, negative ? max + 1 : max);
  if (!magnitude) return std::nullopt;
  if (!negative) return static_cast<std::int32_t>(*magnitude);
  // Negated in 64 bits, because a magnitude of 2147483648 does not fit a signed 32-bit integer
  // until it has its sign.
  return static_cast<std::int32_t>(-static_cast<std::int64_t>(*magnitude));
}

std::optional<std::uint32_t> read_count(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  return read_digits<std::uint32_t>(text, std::numeric_limits<std::uint32_t>::max());
}

void settle_issns(SourceRecord& r) {
  for (std::string* cell : {&r.issn, &r.eissn}) {
    const std::string_view first = issn::first_issn(*cell);
    // A new string is built before the assignment, as `first` may point into the cell that is
    // being replaced.
    if (first.size() != cell->size()) *cell = std::string(first);
  }
  // This comes after both cells are cut to one ISSN and before the comparison, so a moved
  // electronic ISSN leaves `eissn` empty and is not compared with itself.
  if (r.issn.empty()) r.issn.swap(r.eissn);
  // The same ISSN written twice, perhaps once without its hyphen, is one.
  if (!r.eissn.empty() && issn::key(r.eissn) == issn::key(r.issn)) r.eissn.clear();
}

std::string_view early_access_year(std::string_view date) {
  std::size_t i = 0;
  while (i < date.size()) {
    if (date[i] < '0' || date[i] > '9') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < date.size() && date[j] >= '0' && date[j] <= '9') ++j;
    // The whole run is measured first, so "20221" does not yield "2022". The result points into
    // `date` and lives no longer than its text.
    if (j - i == 4) return date.substr(i, 4);
    i = j;
  }
  return {};
}

}  // namespace corvane
