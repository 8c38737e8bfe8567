// OpenDocument spreadsheets (ods): content.xml streamed until the end of
// its first table. Repeated rows and columns are honoured without being
// laid out: an empty repeated row or cell only moves the position on.
#include <charconv>

#include "base/text.h"
#include "import/workbook/formats.h"
#include "import/workbook/xml.h"

namespace corvane::workbook {

namespace {

// Names are matched on namespace URI plus local name, so the prefixes a writer picks make no
// difference.
constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kDraw = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr std::string_view kCalcExt =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

// Far beyond any real sheet (which ends at 2^20 rows): keeps the position
// arithmetic clear of overflow.
constexpr std::uint64_t kMaxRepeat = std::uint64_t{1} << 32;

// A missing, malformed, zero or out-of-range count falls back to 1, so a bad attribute never makes
// a row or cell vanish. The whole trimmed value must be digits: "3" gives 3, while "3x" and "-2"
// give 1. Large counts that still parse are cut to kMaxRepeat.
std::uint64_t repeat_count(const char* value) {
  if (!value) return 1;
  std::string_view s = text::trim(value);
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size() || n == 0) return 1;
  return std::min(n, kMaxRepeat);
}

// Walks the XML as a state machine: phase_ finds the spreadsheet and then its first table, and
// inside the table in_cell_ separates row structure from cell content. A cell's attributes are
// saved at its start tag and its text gathered from paragraphs, but the cell reaches the builder
// only at its end tag, when both are complete. Positions come from counting, since the elements
// carry only repeat counts.
class ContentHandler final : public XmlHandler {
 public:
  explicit ContentHandler(SheetBuilder& sheet) : sheet_(sheet) {}

  bool saw_spreadsheet = false;
  bool saw_table = false;
  std::string table_name;

  void start(XmlName name, const char** attrs) override {
    ++depth_;
    // Inside an ignored subtree both counters move together, so depth_ is still right when skip_
    // returns to 0.
    if (skip_ > 0) {
      ++skip_;
      return;
    }
    switch (phase_) {
      case Phase::Before:
        if (name.ns == kOffice && name.local == "spreadsheet") {
          phase_ = Phase::Spreadsheet;
          saw_spreadsheet = true;
        }
        return;
      case Phase::Spreadsheet:
        if (name.ns == kTable && name.local == "table") {
          phase_ = Phase::Table;
          saw_table = true;
          table_depth_ = depth_;
          const char* n = find_attr(attrs, kTable, "name");
          table_name = n ? n : "";
        }
        return;
      case Phase::Table:
        break;
    }
    // Once a cell is open, its descendants are content, so a row or cell of a table nested in it
    // cannot disturb the outer position.
    if (in_cell_) return cell_content_start(name, attrs);
    if (name.ns != kTable) return;
    // Rows are recognised at whatever depth they occur in the table, so those wrapped in header or
    // group elements count too.
    if (name.local == "table-row") {
      row_repeat_ = repeat_count(find_attr(attrs, kTable, "number-rows-repeated"));
      row_ = next_row_;
      next_col_ = 0;
    } else if (name.local == "table-cell" || name.local == "covered-table-cell") {
      in_cell_ = true;
      cell_depth_ = depth_;
      col_repeat_ = repeat_count(find_attr(attrs, kTable, "number-columns-repeated"));
      auto get = [&](std::string_view ns, std::string_view local) {
        const char* v = find_attr(attrs, ns, local);
        return std::string(v ? v : "");
      };
      value_type_ = get(kOffice, "value-type");
      ext_type_ = get(kCalcExt, "value-type");
      value_ = get(kOffice, "value");
      date_ = get(kOffice, "date-value");
      time_ = get(kOffice, "time-value");
      boolean_ = get(kOffice, "boolean-value");
      // Absence is recorded separately from an empty value: an empty attribute still overrides the
      // paragraphs in finish_cell.
      const char* sv = find_attr(attrs, kOffice, "string-value");
      has_string_value_ = sv != nullptr;
      string_value_ = sv ? sv : "";
      text_.clear();
      paragraphs_ = 0;
      in_p_ = 0;
    }
  }

  void end(XmlName name) override {
    if (skip_ > 0) {
      --skip_;
      --depth_;
      return;
    }
    if (phase_ == Phase::Table) {
      if (in_cell_) {
        // Comparing depths finds the cell's own end tag, whatever elements were nested in it.
        if (depth_ == cell_depth_) {
          in_cell_ = false;
          if (!finish_cell()) stop_failed();
        } else if (name.ns == kText && (name.local == "p" || name.local == "h") && in_p_ > 0) {
          --in_p_;
        }
      } else if (depth_ == table_depth_) {
        stop_done();
      } else if (name.ns == kTable && name.local == "table-row") {
        // The row's cells are already in the builder once, hence one copy fewer than the repeat
        // count. With row_ 4 and a repeat of 3, rows 5 and 6 are copied and next_row_ becomes 7.
        if (!sheet_.repeat_row(row_, row_repeat_ - 1)) stop_failed();
        next_row_ = row_ + row_repeat_;
      }
    }
    --depth_;
  }

  void text(std::string_view s) override {
    // Text outside a paragraph, such as the indentation between elements, is dropped.
    if (!in_cell_ || skip_ > 0 || in_p_ == 0) return;
    // Runs of white space in a paragraph's text count as one space, and
    // leading ones as none; spaces that matter are written as elements.
    std::string collapsed;
    collapsed.reserve(s.size());
    for (char c : s) {
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        // after_space_ outlives the call, so white space split over two calls or across a nested
        // element still gives one space. At a paragraph's start, "  a \n b" becomes "a b".
        if (!after_space_) collapsed.push_back(' ');
        after_space_ = true;
      } else {
        collapsed.push_back(c);
        after_space_ = false;
      }
    }
    append(collapsed);
  }

 private:
  enum class Phase { Before, Spreadsheet, Table };

  void append(std::string_view s) {
    // Checked before growing, so text_ never passes the limit.
    if (text_.size() + s.size() > kMaxCellText) return stop_failed();
    text_.append(s);
  }

  void cell_content_start(XmlName name, const char** attrs) {
    if ((name.ns == kOffice && name.local == "annotation") || name.ns == kDraw) {
      // The count starts at 1 for this element itself; its own end tag brings it back to 0.
      skip_ = 1;  // comments and shapes are not the cell's value
      return;
    }
    if (name.ns != kText) return;
    if (name.local == "p" || name.local == "h") {
      // The line break goes between paragraphs, so it is added from the second one on.
      if (paragraphs_++ > 0) append("\n");
      ++in_p_;
      after_space_ = true;
    } else if (in_p_ > 0 && name.local == "s") {
      std::uint64_t n = repeat_count(find_attr(attrs, kText, "c"));
      // Must precede the string below: the count can be as high as 2^32, which would be allocated
      // in full.
      if (n > kMaxCellText) return stop_failed();
      append(std::string(static_cast<std::size_t>(n), ' '));
      // An explicit space does not swallow a literal one after it.
      after_space_ = false;
    } else if (in_p_ > 0 && name.local == "tab") {
      append("\t");
      after_space_ = false;
    } else if (in_p_ > 0 && name.local == "line-break") {
      append("\n");
      after_space_ = false;
    }
  }

  // Turns the saved attributes and text into one cell. A number or boolean that cannot be read
  // fails the whole sheet, while a date or time without its attribute leaves the cell unset.
  bool finish_cell() {
    Cell cell;
    const std::string_view vt = value_type_;
    // Tested first, so an error marked by the extension attribute wins over what the ordinary
    // value type says.
    if (ext_type_ == "error") {
      std::string e = error_name_for_text(text_);
      if (!e.empty()) cell = Cell::of_error(std::move(e));
    } else if (vt == "float" || vt == "percentage" || vt == "currency") {
      double d = 0;
      if (!parse_number(value_, d)) return false;
      cell = Cell::of_float(d);
    } else if (vt == "date") {
      if (!date_.empty()) cell = Cell::of_iso_text(date_);
    } else if (vt == "time") {
      if (!time_.empty()) cell = Cell::of_iso_text(time_);
    } else if (vt == "boolean") {
      std::string_view b = text::trim(boolean_);
      if (b == "true" || b == "1") {
        cell = Cell::of_boolean(true);
      } else if (b == "false" || b == "0") {
        cell = Cell::of_boolean(false);
      } else {
        return false;
      }
    } else if (vt == "string") {
      cell = Cell::of_text(has_string_value_ ? string_value_ : text_);
    } else if (!text_.empty()) {
      // No value type: some writers leave it out for plain text.
      cell = Cell::of_text(text_);
    }
    const bool ok = sheet_.add_repeated(row_, next_col_, col_repeat_, cell);
    // Moves on for unset cells too: after 5 empty columns from column 2, the next cell lands in
    // column 7.
    next_col_ += col_repeat_;
    return ok;
  }

  SheetBuilder& sheet_;
  Phase phase_ = Phase::Before;
  std::uint64_t depth_ = 0, table_depth_ = 0, cell_depth_ = 0;
  std::uint64_t skip_ = 0;
  std::uint64_t row_ = 0, next_row_ = 0, row_repeat_ = 1;
  std::uint64_t next_col_ = 0, col_repeat_ = 1;
  bool in_cell_ = false;
  int paragraphs_ = 0, in_p_ = 0;
  bool after_space_ = false;
  std::string value_type_, ext_type_, value_, date_, time_, boolean_, string_value_, text_;
  bool has_string_value_ = false;
};

}  // namespace

// Once a table was seen its name is kept even if the parse then fails. A failure before that
// leaves the result at its defaults, as does a document without a spreadsheet element.
FirstSheet parse_open_document_content(ByteStream& in, SheetBuilder& sheet) {
  ContentHandler handler(sheet);
  const bool ok = parse_xml(in, handler);
  FirstSheet result;
  if (handler.saw_table) {
    result.sheet_name = handler.table_name;
    result.outcome = ok ? Outcome::Read : Outcome::SheetFailed;
  } else if (ok && handler.saw_spreadsheet) {
    result.outcome = Outcome::NoSheets;
  }
  return result;
}

FirstSheet read_open_document(const ZipArchive& zip, SheetBuilder& sheet) {
  // The mimetype part is optional, but when present it must be readable and name a spreadsheet or
  // template.
  if (zip.has("mimetype")) {
    auto mime = zip.read("mimetype", 4096);
    if (!mime) return {};
    std::string_view m = text::trim(*mime);
    if (m != "application/vnd.oasis.opendocument.spreadsheet" &&
        m != "application/vnd.oasis.opendocument.spreadsheet-template") {
      return {};
    }
  }
  auto in = zip.stream("content.xml");
  if (!in) return {};
  return parse_open_document_content(*in, sheet);
}

}  // namespace corvane::workbook
