/*
 * Gives typed cells their text and decodes the numbers, error names and character data that the
 * workbook readers meet. cell_to_text picks the form by the cell's kind, and the append functions
 * add UTF-8 to a string that the caller owns. The functions share no state.
 */
#include "import/workbook/cells.h"

#include <charconv>
#include <cmath>

#include "base/json.h"
#include "base/text.h"

namespace corvane::workbook {

// The views point at string literals, so they stay valid for the whole run.
std::string_view error_name_for_code(std::uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#DATA!";  // data still being fetched
    default: return {};
  }
}

std::string error_name_for_text(std::string_view stored) {
  std::string_view t = text::trim(stored);
  if (t == "#GETTING_DATA") return "#DATA!";
  return std::string(t);
}

std::string cell_to_text(const Cell& cell) {
  switch (cell.kind) {
    case CellKind::Empty: return {};
    case CellKind::Integer: return std::to_string(cell.integer);
    case CellKind::Float: {
      const double v = cell.number;
      // Whole numbers are written without a fraction, so 2020.0 gives "2020" while 2020.5 goes to
      // format_plain_double. The finite and 1e15 tests come before the cast, which is undefined
      // for values outside the integer's range.
      if (std::isfinite(v) && std::fabs(v) < 1e15 && v == std::trunc(v)) {
        return std::to_string(static_cast<std::int64_t>(v));  // -0.0 gives 0
      }
      return format_plain_double(v);
    }
    case CellKind::Text: return std::string(text::trim(cell.text));
    case CellKind::Boolean: return cell.boolean ? "true" : "false";
    case CellKind::IsoText: return cell.text;
    case CellKind::Error: return cell.text;
  }
  return {};
}

bool row_has_content(const std::vector<std::string>& record) {
  for (const auto& field : record) {
    if (!text::is_blank(field)) return true;
  }
  return false;
}

bool parse_number(std::string_view s, double& out) {
  // Writers pad with blanks now and then, and a leading "+" is legal XML
  // schema syntax that from_chars does not take.
  s = text::trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // The parse must reach the end of the text, so "12abc" is refused, and so are the "inf" and
  // "nan" that from_chars accepts. `out` is left unchanged on failure.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

void append_utf16le(std::string& out, const unsigned char* bytes, std::size_t units) {
  for (std::size_t i = 0; i < units; ++i) {
    char32_t u = static_cast<char32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      // The test for i + 1 above keeps this read inside the input.
      char32_t lo = static_cast<char32_t>(bytes[2 * i + 2] | (bytes[2 * i + 3] << 8));
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // The units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        text::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        ++i;
        continue;
      }
    }
    // Only the unpaired unit is replaced; the unit after it is decoded on its own in the next
    // round.
    if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
    text::append_utf8(out, u);
  }
}

void append_latin1(std::string& out, const unsigned char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char b = bytes[i];
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else {
      // Latin-1 values equal their code points, so the upper half needs exactly two bytes: 0xE9
      // becomes 0xC3 0xA9.
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
}

}  // namespace corvane::workbook
