// Office Open XML workbooks (xlsx, xlsm): the workbook part for the sheet
// order, the shared strings, and the first sheet streamed cell by cell.
#include <charconv>
#include <cstdint>

#include "base/text.h"
#include "import/workbook/formats.h"
#include "import/workbook/xml.h"

namespace corvane::workbook {

namespace {

// The UTF-16 code unit of an escape "_xHHHH_" at `i`, or -1.
long escape_at(std::string_view s, std::size_t i) {
  if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return -1;
  long v = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    int h = text::hex_digit_value(s[k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

bool append_capped(std::string& out, std::string_view s) {
  if (out.size() + s.size() > kMaxCellText) return false;
  out.append(s);
  return true;
}

// "AB12" → column 27, row 11 (both from 0).
bool parse_cell_ref(std::string_view ref, std::uint64_t& col, std::uint64_t& row, bool& has_row) {
  std::size_t i = 0;
  std::uint64_t c = 0;
  while (i < ref.size() && text::is_ascii_alpha(ref[i])) {
    if (i >= 7) return false;
    c = c * 26 + static_cast<std::uint64_t>(text::ascii_upper(ref[i]) - 'A' + 1);
    ++i;
  }
  if (i == 0) return false;
  col = c - 1;
  has_row = i < ref.size();
  if (!has_row) return true;
  std::uint64_t r = 0;
  auto [end, ec] = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
  if (ec != std::errc() || end != ref.data() + ref.size() || r == 0) return false;
  row = r - 1;
  return true;
}

bool parse_index(std::string_view s, std::uint64_t& out) {
  s = text::trim(s);
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

class WorkbookHandler final : public XmlHandler {
 public:
  explicit WorkbookHandler(std::vector<SheetEntry>& sheets) : sheets_(sheets) {}
  bool is_workbook = false;

  void start(XmlName name, const char** attrs) override {
    if (first_) {
      first_ = false;
      is_workbook = name.local == "workbook";
      if (!is_workbook) stop_failed();
      return;
    }
    if (name.local == "sheets") {
      in_sheets_ = true;
    } else if (in_sheets_ && name.local == "sheet") {
      const char* n = find_attr(attrs, {}, "name");
      const char* id = find_attr_local(attrs, "id");
      sheets_.push_back(SheetEntry{n ? n : "", id ? id : ""});
      if (sheets_.size() > 100000) stop_failed();
    }
  }
  void end(XmlName name) override {
    if (name.local == "sheets") in_sheets_ = false;
  }
  void text(std::string_view) override {}

 private:
  std::vector<SheetEntry>& sheets_;
  bool first_ = true;
  bool in_sheets_ = false;
};

class SharedStringsHandler final : public XmlHandler {
 public:
  explicit SharedStringsHandler(std::vector<std::string>& out) : out_(out) {}

  void start(XmlName name, const char**) override {
    if (name.local == "si") {
      in_si_ = true;
      current_.clear();
    } else if (in_si_ && name.local == "rPh") {
      ++in_phonetic_;
    } else if (in_si_ && in_phonetic_ == 0 && name.local == "t") {
      in_t_ = true;
    }
  }
  void end(XmlName name) override {
    if (name.local == "t") {
      in_t_ = false;
    } else if (name.local == "rPh") {
      if (in_phonetic_ > 0) --in_phonetic_;
    } else if (name.local == "si" && in_si_) {
      in_si_ = false;
      if (out_.size() >= kCellLimit) {
        stop_failed();
        return;
      }
      out_.push_back(decode_escapes(current_));
    }
  }
  void text(std::string_view s) override {
    if (in_t_ && !append_capped(current_, s)) stop_failed();
  }

 private:
  std::vector<std::string>& out_;
  std::string current_;
  bool in_si_ = false;
  bool in_t_ = false;
  int in_phonetic_ = 0;
};

class WorksheetHandler final : public XmlHandler {
 public:
  WorksheetHandler(const std::vector<std::string>& strings, SheetBuilder& sheet)
      : strings_(strings), sheet_(sheet) {}

  void start(XmlName name, const char** attrs) override {
    const std::string_view n = name.local;
    if (!in_data_) {
      if (n == "sheetData") in_data_ = true;
      return;
    }
    if (in_cell_) {
      if (n == "v") {
        in_v_ = true;
        has_v_ = true;
        v_.clear();
      } else if (n == "is") {
        in_is_ = true;
        has_is_ = true;
      } else if (in_is_ && n == "rPh") {
        ++in_phonetic_;
      } else if (in_is_ && in_phonetic_ == 0 && n == "t") {
        in_t_ = true;
      }
      return;
    }
    if (n == "row") {
      const char* r = find_attr(attrs, {}, "r");
      std::uint64_t number = 0;
      if (r) {
        if (!parse_index(r, number) || number == 0) return stop_failed();
        row_ = number - 1;
      } else {
        row_ = next_row_;
      }
      next_row_ = row_ + 1;
      next_col_ = 0;
    } else if (n == "c") {
      in_cell_ = true;
      has_v_ = has_is_ = false;
      in_v_ = in_is_ = in_t_ = false;
      in_phonetic_ = 0;
      v_.clear();
      is_.clear();
      cell_row_ = row_;
      const char* r = find_attr(attrs, {}, "r");
      if (r) {
        bool has_row = false;
        std::uint64_t col = 0, row = 0;
        if (!parse_cell_ref(r, col, row, has_row)) return stop_failed();
        cell_col_ = col;
        if (has_row) cell_row_ = row;
      } else {
        cell_col_ = next_col_;
      }
      next_col_ = cell_col_ + 1;
      const char* t = find_attr(attrs, {}, "t");
      type_.assign(t ? t : "n");
    }
  }

  void end(XmlName name) override {
    const std::string_view n = name.local;
    if (!in_data_) return;
    if (in_cell_) {
      if (n == "v") {
        in_v_ = false;
      } else if (n == "t") {
        in_t_ = false;
      } else if (n == "rPh") {
        if (in_phonetic_ > 0) --in_phonetic_;
      } else if (n == "is") {
        in_is_ = false;
      } else if (n == "c") {
        in_cell_ = false;
        if (!finish_cell()) stop_failed();
      }
      return;
    }
    if (n == "sheetData") stop_done();
  }

  void text(std::string_view s) override {
    if (in_v_) {
      if (!append_capped(v_, s)) stop_failed();
    } else if (in_t_) {
      if (!append_capped(is_, s)) stop_failed();
    }
  }

 private:
  bool finish_cell() {
    const std::string_view t = type_;
    Cell cell;
    if (t == "s") {
      if (!has_v_ || text::is_blank(v_)) return true;
      std::uint64_t index = 0;
      if (!parse_index(v_, index) || index >= strings_.size()) return false;
      return sheet_.add_text(cell_row_, cell_col_, text::trim(strings_[index]));
    }
    if (t == "inlineStr") {
      if (has_is_) return sheet_.add(cell_row_, cell_col_, Cell::of_text(decode_escapes(is_)));
      if (has_v_) return sheet_.add(cell_row_, cell_col_, Cell::of_text(decode_escapes(v_)));
      return true;
    }
    if (!has_v_) return true;
    if (t == "str") return sheet_.add(cell_row_, cell_col_, Cell::of_text(decode_escapes(v_)));
    if (t == "b") {
      std::string_view b = text::trim(v_);
      if (b.empty()) return true;
      if (b == "1" || b == "true") return sheet_.add(cell_row_, cell_col_, Cell::of_boolean(true));
      if (b == "0" || b == "false") return sheet_.add(cell_row_, cell_col_, Cell::of_boolean(false));
      return false;
    }
    if (t == "e") {
      std::string e = error_name_for_text(v_);
      if (e.empty()) return true;
      return sheet_.add(cell_row_, cell_col_, Cell::of_error(std::move(e)));
    }
    if (t == "d") {
      if (v_.empty()) return true;
      return sheet_.add(cell_row_, cell_col_, Cell::of_iso_text(v_));
    }
    // "n" and anything unknown: a number.
    if (text::is_blank(v_)) return true;
    double d = 0;
    if (!parse_number(v_, d)) return false;
    return sheet_.add(cell_row_, cell_col_, Cell::of_float(d));
  }

  const std::vector<std::string>& strings_;
  SheetBuilder& sheet_;
  bool in_data_ = false;
  bool in_cell_ = false;
  std::uint64_t row_ = 0, next_row_ = 0, next_col_ = 0;
  std::uint64_t cell_row_ = 0, cell_col_ = 0;
  std::string type_;
  bool has_v_ = false, has_is_ = false;
  bool in_v_ = false, in_is_ = false, in_t_ = false;
  int in_phonetic_ = 0;
  std::string v_, is_;
};

}  // namespace

std::string decode_escapes(std::string_view s) {
  if (s.find("_x") == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    long u = s[i] == '_' ? escape_at(s, i) : -1;
    if (u < 0) {
      out.push_back(s[i++]);
      continue;
    }
    i += 7;
    char32_t cp = static_cast<char32_t>(u);
    if (u >= 0xD800 && u <= 0xDBFF) {
      long lo = escape_at(s, i);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        cp = static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        i += 7;
      } else {
        cp = 0xFFFD;
      }
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      cp = 0xFFFD;
    }
    text::append_utf8(out, cp);
  }
  return out;
}

bool parse_xml_shared_strings(ByteStream& in, std::vector<std::string>& out) {
  SharedStringsHandler handler(out);
  return parse_xml(in, handler);
}

bool parse_xml_worksheet(ByteStream& in, const std::vector<std::string>& strings, SheetBuilder& sheet) {
  WorksheetHandler handler(strings, sheet);
  return parse_xml(in, handler);
}

FirstSheet read_office_xml(const ZipArchive& zip, SheetBuilder& sheet) {
  FirstSheet result;
  const std::string workbook = main_part(zip, "xl/workbook.xml");
  auto bytes = zip.read(workbook, kMaxSmallPart);
  if (!bytes) return result;
  std::vector<SheetEntry> sheets;
  {
    MemoryStream in(*bytes);
    WorkbookHandler handler(sheets);
    if (!parse_xml(in, handler) || !handler.is_workbook) return result;
  }
  return read_package_first_sheet(zip, workbook, sheets, parse_xml_shared_strings, parse_xml_worksheet, sheet);
}

}  // namespace corvane::workbook
