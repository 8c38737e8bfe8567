// One bibliographic record as a source reader yields it, and what reading
// one source file gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/text_table.h"

namespace corvane {

// Field names shared by the records of one file. Names are only ever
// appended, and their storage never moves, so a record may keep indexes into
// the table while later records add names.
class FieldNameTable {
 public:
  std::uint32_t intern(std::string_view name) { return names_.try_emplace(name).first; }
  std::optional<std::uint32_t> find(std::string_view name) const { return names_.position(name); }
  std::string_view name(std::uint32_t id) const { return names_[id].key; }
  std::size_t size() const { return names_.size(); }

 private:
  TextTable<bool> names_;
};

// Every field the source gave for one record: name → value, one value per
// name, in ascending byte order of the names.
//
// A file yields tens of thousands of these with dozens of fields each, so a
// record keeps its values in one buffer and its names as indexes into a table
// shared with the other records of its file.
class OriginalFields {
 public:
  struct Field {
    std::string_view name;
    std::string_view value;
  };

  OriginalFields() = default;

  // From pairs in any order; of two pairs with the same name the later wins.
  // The names go into `table` (a table of their own when none is given).
  static OriginalFields from_pairs(std::vector<std::pair<std::string, std::string>> pairs,
                                   std::shared_ptr<FieldNameTable> table = nullptr);

  std::size_t size() const { return slots_.size(); }
  bool empty() const { return slots_.empty(); }
  Field operator[](std::size_t i) const;
  std::optional<std::string_view> find(std::string_view name) const;
  std::vector<std::pair<std::string, std::string>> to_pairs() const;

  class iterator {
   public:
    using value_type = Field;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const OriginalFields* owner, std::size_t i) : owner_(owner), i_(i) {}
    Field operator*() const { return (*owner_)[i_]; }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++i_;
      return old;
    }
    bool operator==(const iterator& other) const { return i_ == other.i_; }

   private:
    const OriginalFields* owner_ = nullptr;
    std::size_t i_ = 0;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, slots_.size()); }

  friend bool operator==(const OriginalFields& a, const OriginalFields& b);

  // For the readers: see below.
  class Builder;

 private:
  struct Slot {
    std::uint64_t end;  // end of the value in values_
    std::uint32_t name;
  };
  std::shared_ptr<const FieldNameTable> names_;
  std::vector<Slot> slots_;
  std::string values_;
};

// Appends fields whose names ascend strictly (the caller sorts the names and
// removes repeated ones first), then hands the result over.
class OriginalFields::Builder {
 public:
  explicit Builder(std::shared_ptr<const FieldNameTable> names) { out_.names_ = std::move(names); }
  void reserve(std::size_t fields, std::size_t value_bytes) {
    out_.slots_.reserve(fields);
    out_.values_.reserve(value_bytes);
  }
  void append(std::uint32_t name_id, std::string_view value) {
    out_.values_.append(value);
    out_.slots_.push_back(Slot{out_.values_.size(), name_id});
  }
  OriginalFields finish() { return std::move(out_); }

 private:
  OriginalFields out_;
};

enum class ColumnCountStatus : int { Fewer = -1, Equal = 0, More = 1 };

struct SourceRecord {
  std::string title;
  std::string authors;
  std::string year_text;
  std::optional<std::int32_t> year;
  std::string source_title;
  std::string doi;
  // The ISSN as read: the print ISSN, or the electronic one when the source
  // gives no other (see settle_issns).
  std::string issn;
  // The electronic ISSN, when the source gives one beside a print ISSN of
  // another key: it is the journal's too, for grouping and matching, and is
  // kept beside `issn`.
  std::string eissn;
  std::optional<std::uint32_t> citation_count;
  std::string document_type;
  std::string language;
  OriginalFields original_fields;
  std::uint64_t source_row = 0;
  ColumnCountStatus column_count_status = ColumnCountStatus::Equal;
  // A quoted cell of this tab-delimited record ran over a line break or a
  // tab: text of the rows after it may have been read into it.
  bool quoted_cell_spans = false;
};

struct ParsedSource {
  std::string display_name;
  std::vector<SourceRecord> records;
  std::string format_name;
  unsigned mapped_field_count = 0;  // of title, authors, year, source title, citations, DOI, ISSN
  // A file whose columns the header aliases chose has no column for the
  // year, or none for the authors: the inspection says so, since the user
  // can still match one by hand.
  bool no_year_column = false;
  bool no_authors_column = false;
};

// What a reader tells of a file besides its records.
struct SourceSummary {
  std::string display_name;
  std::string format_name;
  unsigned mapped_field_count = 0;  // as in ParsedSource
  bool no_year_column = false;      // as in ParsedSource
  bool no_authors_column = false;
};

// Where a reader puts the records of one file, one at a time and in file
// order, as it makes them: a caller that passes them on elsewhere never holds
// a whole file's records. A reader that fails after some records has still
// failed; what it handed over belongs to no complete file.
class RecordSink {
 public:
  // Once, before the first record, when the file's name and format are known.
  virtual void begin(const std::string& display_name, const std::string& format_name) = 0;
  virtual void take(SourceRecord&& record) = 0;

 protected:
  ~RecordSink() = default;
};

// A sink that keeps every record it is given, in order.
class RecordCollector final : public RecordSink {
 public:
  void begin(const std::string&, const std::string&) override {}
  void take(SourceRecord&& record) override { records.push_back(std::move(record)); }

  std::vector<SourceRecord> records;
};

// Reads with `read` and keeps every record, for callers that look at a file
// as a whole.
Result<ParsedSource> collect_records(const std::function<Result<SourceSummary>(RecordSink&)>& read);

// A decimal signed 32-bit integer: one optional "+" or "-", then ASCII digits
// only. Anything else (blanks included) gives none.
std::optional<std::int32_t> read_year(std::string_view text);
// A decimal unsigned 32-bit integer: one optional "+", then ASCII digits only.
std::optional<std::uint32_t> read_count(std::string_view text);

// Brings a record's ISSN cells to one ISSN each (a cell naming several gives
// its first, issn::first_issn) and lets the electronic ISSN stand in for an
// empty print ISSN; an electronic ISSN with the print one's key is dropped.
// Every reader calls it once it has filled both.
void settle_issns(SourceRecord& record);

// The year of an early-access date such as "SEP 2022": its first run of
// exactly four ASCII digits, or the empty text. Records published online
// before their issue carry no publication year, only this date.
std::string_view early_access_year(std::string_view date);

}  // namespace corvane
