// Binary workbooks (xlsb): the same package as Office Open XML, with parts
// made of length-prefixed records instead of XML.
#include <cstring>

#include "import/workbook/formats.h"

namespace corvane::workbook {

namespace {

// Record type numbers as stored in the parts. parse_binary_worksheet tests ranges of them: 0 to 18
// are the row header and cells, and 12 to 18 are the short cells that carry no column. A new value
// must not break those ranges.
enum Record : std::uint32_t {
  kRowHeader = 0,
  kCellBlank = 1,
  kCellRk = 2,
  kCellError = 3,
  kCellBool = 4,
  kCellReal = 5,
  kCellString = 6,
  kCellSharedString = 7,
  kFormulaString = 8,
  kFormulaNumber = 9,
  kFormulaBool = 10,
  kFormulaError = 11,
  kShortBlank = 12,
  kShortRk = 13,
  kShortError = 14,
  kShortBool = 15,
  kShortReal = 16,
  kShortString = 17,
  kShortSharedString = 18,
  kSharedStringItem = 19,
  kCellRichString = 62,
  kBeginBook = 131,
  kEndBook = 132,
  kEndSheetData = 146,
  kBundleSheet = 156,
};

// The largest record whose content is read (cells and strings); other
// records are skipped, whatever their size.
constexpr std::uint32_t kMaxReadRecord = 2 * kMaxCellText + 4096;

// End means that the stream stopped cleanly between two records; stopping inside a record header
// is Damaged.
enum class Next { Record, End, Damaged };

// Reads a record's type and size and leaves the stream at its content, which the caller must read
// or skip in full before the next call. Both numbers hold seven bits a byte, lowest first, with
// the high bit meaning that another byte follows.
Next next_record(BufferedReader& in, std::uint32_t& type, std::uint32_t& size) {
  unsigned char b = 0;
  if (!in.read_byte(b)) return in.failed() ? Next::Damaged : Next::End;
  type = b & 0x7Fu;
  if (b & 0x80u) {
    if (!in.read_byte(b) || (b & 0x80u)) return Next::Damaged;
    // The type has at most two bytes: 0x83 0x01 gives 3 + (1 << 7) = 131, kBeginBook.
    type |= static_cast<std::uint32_t>(b) << 7;
  }
  size = 0;
  for (int i = 0; i < 4; ++i) {
    if (!in.read_byte(b)) return Next::Damaged;
    // The size has at most four bytes: 0x80 0x02 gives 0 + (2 << 7) = 256. A fourth byte that
    // still asks for more falls out of the loop as Damaged.
    size |= static_cast<std::uint32_t>(b & 0x7Fu) << (7 * i);
    if (!(b & 0x80u)) return Next::Record;
  }
  return Next::Damaged;
}

// A bounds-checked reader over one record's content. `p` stays at or below d.size(), so the
// subtractions in the checks cannot wrap. It only views the bytes, so the payload must not change
// while a cursor is in use.
struct Cursor {
  std::string_view d;
  std::size_t p = 0;

  bool u8(std::uint8_t& v) {
    if (d.size() - p < 1) return false;
    v = static_cast<std::uint8_t>(d[p++]);
    return true;
  }
  bool u32(std::uint32_t& v) {
    if (d.size() - p < 4) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(d.data() + p);
    v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    p += 4;
    return true;
  }
  bool f64(double& v) {
    if (d.size() - p < 8) return false;
    std::memcpy(&v, d.data() + p, 8);  // little-endian hosts only
    p += 8;
    return true;
  }
  bool skip(std::size_t n) {
    if (d.size() - p < n) return false;
    p += n;
    return true;
  }
  // A wide string: a count of UTF-16 code units, then the units. A
  // nullable one has the count 0xFFFFFFFF for "no string".
  bool wide_string(std::string& out, bool nullable = false) {
    std::uint32_t units = 0;
    if (!u32(units)) return false;
    out.clear();
    if (nullable && units == 0xFFFFFFFFu) return true;
    // The remaining bytes are halved rather than the count doubled, so a huge count cannot
    // overflow the test.
    if ((d.size() - p) / 2 < units) return false;
    append_utf16le(out, reinterpret_cast<const unsigned char*>(d.data() + p), units);
    p += static_cast<std::size_t>(units) * 2;
    return true;
  }
};

// Unpacks a number squeezed into 32 bits: bit 0 asks for division by 100, bit 1 says that the
// upper 30 bits are a signed integer, and otherwise they are the top bits of a double. `integer`
// is set only when `is_integer` comes back true.
double rk_value(std::uint32_t rk, bool& is_integer, std::int64_t& integer) {
  const bool times100 = rk & 1u;
  is_integer = false;
  if (rk & 2u) {
    // The shift of the signed value keeps its sign. For rk = 49383, which is 12345 * 4 + 3, v is
    // 12345 and the result 123.45.
    const auto v = static_cast<std::int32_t>(rk) >> 2;
    if (!times100) {
      is_integer = true;
      integer = v;
      return v;
    }
    return v / 100.0;
  }
  // The two flag bits are masked off and the missing low bits are zero: 0x3FF00000 gives 1.0, and
  // 0x3FF00001 gives 0.01.
  std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
  double d = 0;
  std::memcpy(&d, &bits, 8);
  return times100 ? d / 100.0 : d;
}

}  // namespace

// Shared with the legacy reader, whose RK values are the same.
Cell rk_cell(std::uint32_t rk) {
  bool is_integer = false;
  std::int64_t integer = 0;
  double d = rk_value(rk, is_integer, integer);
  // An integer stored in hundredths becomes a float cell even when it comes out whole, such as
  // 12300 / 100; cell_to_text still writes that as "123".
  return is_integer ? Cell::of_integer(integer) : Cell::of_float(d);
}

// Collects the sheets in the order of their records. The part must open with kBeginBook, which
// turns away a stream of some other kind at its first record.
bool parse_binary_workbook(ByteStream& stream, std::vector<SheetEntry>& sheets) {
  BufferedReader in(stream);
  std::uint32_t type = 0, size = 0;
  bool first = true;
  std::string payload;
  for (;;) {
    Next n = next_record(in, type, size);
    // A part that ends without kEndBook is accepted with the sheets read so far, but an empty one
    // is not.
    if (n == Next::End) return !first;
    if (n == Next::Damaged) return false;
    if (first && type != kBeginBook) return false;
    first = false;
    if (type == kEndBook) return true;
    if (type != kBundleSheet) {
      if (!in.skip(size)) return false;
      continue;
    }
    // The size is tested before the content is read, so a damaged length cannot ask for a buffer
    // larger than kMaxReadRecord.
    if (size > kMaxReadRecord || !in.read_exact(size, payload)) return false;
    Cursor c{payload};
    SheetEntry e;
    if (!c.skip(8) || !c.wide_string(e.rel_id, true) || !c.wide_string(e.name)) return false;
    sheets.push_back(std::move(e));
    if (sheets.size() > 100000) return false;
  }
}

// Appends the strings in file order, because cells refer to them by position: skipping a damaged
// item would shift all later indexes, so it fails the whole part instead.
bool parse_binary_shared_strings(ByteStream& stream, std::vector<std::string>& out) {
  BufferedReader in(stream);
  std::uint32_t type = 0, size = 0;
  std::string payload;
  for (;;) {
    Next n = next_record(in, type, size);
    if (n == Next::End) return true;
    if (n == Next::Damaged) return false;
    if (type != kSharedStringItem) {
      if (!in.skip(size)) return false;
      continue;
    }
    if (size > kMaxReadRecord || !in.read_exact(size, payload)) return false;
    Cursor c{payload};
    std::string s;
    // Rich-text runs and phonetic text follow the string and are not read.
    if (!c.skip(1) || !c.wide_string(s)) return false;
    if (out.size() >= kCellLimit) return false;
    out.push_back(std::move(s));
  }
}

// Walks the rows and cells of one sheet and hands each cell to the builder. Row and column carry
// over between records: a row header sets the row for the cells after it, and a short cell takes
// its column from the cell before it.
bool parse_binary_worksheet(ByteStream& stream, const std::vector<std::string>& strings,
                            SheetBuilder& sheet) {
  BufferedReader in(stream);
  std::uint32_t type = 0, size = 0;
  std::string payload;
  std::uint64_t row = 0;
  std::int64_t last_col = -1;
  for (;;) {
    Next n = next_record(in, type, size);
    if (n == Next::End) return true;
    if (n == Next::Damaged) return false;
    // Records after the cell data are not looked at, so damage behind this point does not matter.
    if (type == kEndSheetData) return true;
    const bool is_cell = type <= kShortSharedString || type == kCellRichString;
    if (!is_cell) {
      if (!in.skip(size)) return false;
      continue;
    }
    if (size > kMaxReadRecord || !in.read_exact(size, payload)) return false;
    Cursor c{payload};
    if (type == kRowHeader) {
      std::uint32_t r = 0;
      if (!c.u32(r)) return false;
      row = r;
      // Starting at -1 puts a short cell that opens a row in column 0.
      last_col = -1;
      continue;
    }
    const bool is_short = type >= kShortBlank && type <= kShortSharedString;
    std::uint64_t col = 0;
    if (is_short) {
      // After a cell in column 4, two short cells land in columns 5 and 6.
      col = static_cast<std::uint64_t>(last_col + 1);
      if (!c.skip(4)) return false;
    } else {
      std::uint32_t cc = 0;
      if (!c.u32(cc) || !c.skip(4)) return false;
      col = cc;
    }
    // Blank cells and cells with an unknown error code must count too, or the short cells after
    // them would move left.
    last_col = static_cast<std::int64_t>(col);

    Cell cell;
    switch (type) {
      case kCellBlank:
      case kShortBlank:
        break;
      case kCellRk:
      case kShortRk: {
        std::uint32_t rk = 0;
        if (!c.u32(rk)) return false;
        cell = rk_cell(rk);
        break;
      }
      case kCellError:
      case kShortError:
      case kFormulaError: {
        std::uint8_t code = 0;
        if (!c.u8(code)) return false;
        std::string_view name = error_name_for_code(code);
        // An unknown code leaves the cell empty and does not fail the sheet.
        if (!name.empty()) cell = Cell::of_error(std::string(name));
        break;
      }
      case kCellBool:
      case kShortBool:
      case kFormulaBool: {
        std::uint8_t b = 0;
        if (!c.u8(b)) return false;
        cell = Cell::of_boolean(b != 0);
        break;
      }
      case kCellReal:
      case kShortReal:
      case kFormulaNumber: {
        double d = 0;
        if (!c.f64(d)) return false;
        cell = Cell::of_float(d);
        break;
      }
      case kCellString:
      case kShortString:
      // A formula's stored result is read like a plain value; whatever follows it in the record is
      // ignored.
      case kFormulaString: {
        std::string s;
        if (!c.wide_string(s)) return false;
        cell = Cell::of_text(std::move(s));
        break;
      }
      case kCellRichString: {
        std::string s;
        if (!c.skip(1) || !c.wide_string(s)) return false;
        cell = Cell::of_text(std::move(s));
        break;
      }
      case kCellSharedString:
      case kShortSharedString: {
        std::uint32_t index = 0;
        // The index comes from the file, so it is checked against the table before use. A sheet
        // that refers to shared strings fails if the table is empty.
        if (!c.u32(index) || index >= strings.size()) return false;
        cell = Cell::of_text(strings[index]);
        break;
      }
      default:
        break;
    }
    if (!sheet.add(row, col, cell)) return false;
  }
}

FirstSheet read_binary(const ZipArchive& zip, SheetBuilder& sheet) {
  FirstSheet result;
  const std::string workbook = main_part(zip, "xl/workbook.bin");
  std::vector<SheetEntry> sheets;
  {
    // The inner block closes the workbook part's stream before the sheet itself is read.
    auto in = zip.stream(workbook);
    if (!in || !parse_binary_workbook(*in, sheets)) return result;
  }
  // The package steps are common to the formats; the two parsers passed in supply what is
  // particular to this one.
  return read_package_first_sheet(zip, workbook, sheets, parse_binary_shared_strings, parse_binary_worksheet, sheet);
}

}  // namespace corvane::workbook
