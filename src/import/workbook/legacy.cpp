// Legacy binary workbooks (xls, BIFF8): the Workbook stream of the compound
// file, its global records (sheet list, shared strings, protection) and the
// cell records of the first sheet's substream.
#include <cstring>

#include "import/workbook/formats.h"

namespace corvane::workbook {

namespace {

enum : std::uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kFilePass = 0x002F,
  kContinue = 0x003C,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kRString = 0x00D6,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kRk = 0x027E,
  kBof = 0x0809,
};

std::uint16_t u16(std::string_view d, std::size_t p) {
  const auto* b = reinterpret_cast<const unsigned char*>(d.data() + p);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}
std::uint32_t u32(std::string_view d, std::size_t p) {
  const auto* b = reinterpret_cast<const unsigned char*>(d.data() + p);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
double f64(std::string_view d, std::size_t p) {
  double v = 0;
  std::memcpy(&v, d.data() + p, 8);  // little-endian hosts only
  return v;
}

struct Rec {
  std::uint16_t type = 0;
  std::string_view data;
};

// The record at `pos`, moving `pos` past it; false when it would overrun.
bool next_rec(std::string_view s, std::size_t& pos, Rec& r) {
  if (s.size() - pos < 4) return false;
  const std::uint16_t len = u16(s, pos + 2);
  if (s.size() - pos - 4 < len) return false;
  r.type = u16(s, pos);
  r.data = s.substr(pos + 4, len);
  pos += 4 + static_cast<std::size_t>(len);
  return true;
}

// The record and the CONTINUE records after it, read as one sequence in
// which a string's characters may break across records: each piece of
// characters that starts a CONTINUE record is led by a fresh flags byte.
class Fragments {
 public:
  void add(std::string_view d) { parts_.push_back(d); }

  bool at_end() {
    while (i_ < parts_.size() && p_ == parts_[i_].size()) {
      ++i_;
      p_ = 0;
    }
    return i_ >= parts_.size();
  }
  bool read(void* dst, std::size_t n) {
    auto* out = static_cast<char*>(dst);
    while (n > 0) {
      if (at_end()) return false;
      const std::size_t k = std::min(n, parts_[i_].size() - p_);
      std::memcpy(out, parts_[i_].data() + p_, k);
      out += k;
      p_ += k;
      n -= k;
    }
    return true;
  }
  bool skip(std::uint64_t n) {
    while (n > 0) {
      if (at_end()) return false;
      const std::uint64_t k = std::min<std::uint64_t>(n, parts_[i_].size() - p_);
      p_ += static_cast<std::size_t>(k);
      n -= k;
    }
    return true;
  }
  bool chars(std::size_t count, bool high, std::string& out) {
    if (i_ >= parts_.size()) return false;
    while (count > 0) {
      if (p_ == parts_[i_].size()) {
        if (++i_ >= parts_.size()) return false;
        p_ = 0;
        if (parts_[i_].empty()) return false;
        high = parts_[i_][p_++] & 1;
      }
      const std::size_t unit = high ? 2 : 1;
      const std::size_t k = std::min(count, (parts_[i_].size() - p_) / unit);
      if (k == 0) return false;
      const auto* b = reinterpret_cast<const unsigned char*>(parts_[i_].data() + p_);
      if (high) {
        append_utf16le(out, b, k);
      } else {
        append_latin1(out, b, k);
      }
      p_ += k * unit;
      count -= k;
    }
    return true;
  }

  // A string with a 16-bit count, flags, and (when `rich_ext`) the counts
  // of formatting runs and phonetic data, which are skipped.
  bool unicode_string(std::string& out, bool rich_ext) {
    unsigned char h[3];
    if (!read(h, 3)) return false;
    const std::size_t count = h[0] | (h[1] << 8);
    const unsigned char flags = h[2];
    std::uint16_t runs = 0;
    std::uint32_t ext = 0;
    if (rich_ext && (flags & 0x08)) {
      unsigned char b[2];
      if (!read(b, 2)) return false;
      runs = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    if (rich_ext && (flags & 0x04)) {
      unsigned char b[4];
      if (!read(b, 4)) return false;
      ext = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }
    out.clear();
    if (count > 0 && !chars(count, flags & 1, out)) return false;
    return skip(std::uint64_t{runs} * 4) && skip(ext);
  }

 private:
  std::vector<std::string_view> parts_;
  std::size_t i_ = 0;
  std::size_t p_ = 0;
};

// A record and its CONTINUE records; `pos` moves past them all.
Fragments continued(std::string_view s, std::size_t& pos, std::string_view first) {
  Fragments f;
  f.add(first);
  Rec r;
  std::size_t at = pos;
  while (next_rec(s, at, r) && r.type == kContinue) {
    f.add(r.data);
    pos = at;
  }
  return f;
}

bool parse_sst(Fragments& f, std::vector<std::string>& out) {
  unsigned char h[8];
  if (!f.read(h, 8)) return false;
  const std::uint32_t unique = h[4] | (h[5] << 8) | (h[6] << 16) | (static_cast<std::uint32_t>(h[7]) << 24);
  // Writers do not always state the count right: read what is there.
  for (std::uint32_t k = 0; k < unique && !f.at_end(); ++k) {
    if (out.size() >= kCellLimit) return false;
    std::string s;
    if (!f.unicode_string(s, true)) return false;
    out.push_back(std::move(s));
  }
  return true;
}

// A string in one record: 16-bit count, flags byte, characters.
bool short_record_string(std::string_view d, std::size_t at, std::string& out) {
  if (d.size() < at + 3) return false;
  const std::size_t count = u16(d, at);
  const bool high = static_cast<unsigned char>(d[at + 2]) & 1;
  const std::size_t bytes = count * (high ? 2 : 1);
  if (d.size() - at - 3 < bytes) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(d.data() + at + 3);
  out.clear();
  if (high) {
    append_utf16le(out, b, count);
  } else {
    append_latin1(out, b, count);
  }
  return true;
}

struct SheetInfo {
  std::uint32_t offset;
  std::string name;
};

bool read_sheet(std::string_view s, std::size_t pos, const std::vector<std::string>& sst,
                SheetBuilder& sheet) {
  Rec r;
  if (!next_rec(s, pos, r) || r.type != kBof || r.data.size() < 4) return false;
  int depth = 1;
  bool pending = false;
  std::uint16_t pending_row = 0, pending_col = 0;
  while (depth > 0) {
    if (pos >= s.size()) return true;  // a substream cut short of its end record
    if (!next_rec(s, pos, r)) return false;
    const std::string_view d = r.data;
    if (r.type == kBof) {
      ++depth;
      continue;
    }
    if (r.type == kEof) {
      --depth;
      continue;
    }
    if (depth > 1) continue;  // a chart embedded in the sheet
    switch (r.type) {
      case kLabelSst: {
        if (d.size() < 10) return false;
        const std::uint32_t index = u32(d, 6);
        if (index >= sst.size()) return false;
        if (!sheet.add(u16(d, 0), u16(d, 2), Cell::of_text(sst[index]))) return false;
        break;
      }
      case kLabel:
      case kRString: {
        std::string text;
        if (d.size() < 6 || !short_record_string(d, 6, text)) return false;
        if (!sheet.add(u16(d, 0), u16(d, 2), Cell::of_text(std::move(text)))) return false;
        break;
      }
      case kNumber:
        if (d.size() < 14) return false;
        if (!sheet.add(u16(d, 0), u16(d, 2), Cell::of_float(f64(d, 6)))) return false;
        break;
      case kRk:
        if (d.size() < 10) return false;
        if (!sheet.add(u16(d, 0), u16(d, 2), rk_cell(u32(d, 6)))) return false;
        break;
      case kMulRk: {
        if (d.size() < 6 || (d.size() - 6) % 6 != 0) return false;
        const std::uint16_t row = u16(d, 0);
        const std::uint16_t first = u16(d, 2);
        const std::size_t n = (d.size() - 6) / 6;
        for (std::size_t k = 0; k < n; ++k) {
          if (!sheet.add(row, first + k, rk_cell(u32(d, 4 + 6 * k + 2)))) return false;
        }
        break;
      }
      case kBoolErr: {
        if (d.size() < 8) return false;
        const auto value = static_cast<std::uint8_t>(d[6]);
        Cell cell;
        if (d[7] == 0) {
          cell = Cell::of_boolean(value != 0);
        } else if (auto name = error_name_for_code(value); !name.empty()) {
          cell = Cell::of_error(std::string(name));
        }
        if (!sheet.add(u16(d, 0), u16(d, 2), cell)) return false;
        break;
      }
      case kFormula: {
        if (d.size() < 20) return false;
        pending = false;
        const std::uint16_t row = u16(d, 0), col = u16(d, 2);
        Cell cell;
        if (u16(d, 12) == 0xFFFF) {
          switch (static_cast<std::uint8_t>(d[6])) {
            case 0:  // text, in the STRING record that follows
              pending = true;
              pending_row = row;
              pending_col = col;
              break;
            case 1: cell = Cell::of_boolean(d[8] != 0); break;
            case 2:
              if (auto name = error_name_for_code(static_cast<std::uint8_t>(d[8])); !name.empty()) {
                cell = Cell::of_error(std::string(name));
              }
              break;
            case 3: cell = Cell::of_text(""); break;
            default: break;
          }
        } else {
          cell = Cell::of_float(f64(d, 6));
        }
        if (!sheet.add(row, col, cell)) return false;
        break;
      }
      case kString: {
        Fragments f = continued(s, pos, d);
        std::string text;
        if (!f.unicode_string(text, false)) return false;
        if (pending && !sheet.add(pending_row, pending_col, Cell::of_text(std::move(text)))) {
          return false;
        }
        pending = false;
        break;
      }
      default:
        break;
    }
  }
  return true;
}

}  // namespace

FirstSheet read_biff_workbook(std::string_view s, SheetBuilder& sheet) {
  FirstSheet result;
  std::size_t pos = 0;
  Rec r;
  // Workbook globals of the eighth record version; earlier versions and
  // other substreams are not read.
  if (!next_rec(s, pos, r) || r.type != kBof || r.data.size() < 4) return result;
  if (u16(r.data, 0) != 0x0600 || u16(r.data, 2) != 0x0005) return result;

  std::vector<SheetInfo> sheets;
  std::vector<std::string> sst;
  while (pos < s.size()) {
    if (!next_rec(s, pos, r)) return result;
    if (r.type == kEof) break;
    if (r.type == kFilePass) return result;  // protected with a password
    if (r.type == kBoundSheet) {
      std::string name;
      if (r.data.size() < 8) return result;
      // The name: an 8-bit count, a flags byte, the characters.
      const std::size_t count = static_cast<unsigned char>(r.data[6]);
      const bool high = static_cast<unsigned char>(r.data[7]) & 1;
      if (r.data.size() - 8 < count * (high ? 2 : 1)) return result;
      const auto* b = reinterpret_cast<const unsigned char*>(r.data.data() + 8);
      if (high) {
        append_utf16le(name, b, count);
      } else {
        append_latin1(name, b, count);
      }
      sheets.push_back(SheetInfo{u32(r.data, 0), std::move(name)});
    } else if (r.type == kSst) {
      Fragments f = continued(s, pos, r.data);
      if (!parse_sst(f, sst)) return result;
    }
  }

  if (sheets.empty()) {
    result.outcome = Outcome::NoSheets;
    return result;
  }
  result.sheet_name = sheets.front().name;
  result.outcome = Outcome::SheetFailed;
  if (sheets.front().offset >= s.size()) return result;
  if (!read_sheet(s, sheets.front().offset, sst, sheet)) return result;
  result.outcome = Outcome::Read;
  return result;
}

FirstSheet read_legacy(std::string_view file, SheetBuilder& sheet) {
  std::string stream;
  if (read_compound_stream(file, "Workbook", stream) != CfbStatus::Found) return {};
  return read_biff_workbook(stream, sheet);
}

}  // namespace corvane::workbook
