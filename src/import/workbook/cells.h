// Typed spreadsheet cells and the one way each becomes text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::workbook {

enum class CellKind {
  Empty,
  Integer,
  Float,
  Text,
  Boolean,
  IsoText,  // a date, time or duration held as ISO 8601 text
  Error,
};

struct Cell {
  CellKind kind = CellKind::Empty;
  std::int64_t integer = 0;
  double number = 0;  // Float
  bool boolean = false;
  std::string text;  // Text, IsoText, and the name of an Error

  static Cell empty() { return {}; }
  static Cell of_integer(std::int64_t v) {
    Cell c;
    c.kind = CellKind::Integer;
    c.integer = v;
    return c;
  }
  static Cell of_float(double v) {
    Cell c;
    c.kind = CellKind::Float;
    c.number = v;
    return c;
  }
  static Cell of_text(std::string v) {
    Cell c;
    c.kind = CellKind::Text;
    c.text = std::move(v);
    return c;
  }
  static Cell of_iso_text(std::string v) {
    Cell c;
    c.kind = CellKind::IsoText;
    c.text = std::move(v);
    return c;
  }
  static Cell of_boolean(bool v) {
    Cell c;
    c.kind = CellKind::Boolean;
    c.boolean = v;
    return c;
  }
  // `name` is the error as the sheet shows it ("#N/A"); see error_name().
  static Cell of_error(std::string name) {
    Cell c;
    c.kind = CellKind::Error;
    c.text = std::move(name);
    return c;
  }
};

// The shown name of a binary error code (the codes that the legacy and the
// binary workbook formats share); an unknown code gives the empty text.
std::string_view error_name_for_code(std::uint8_t code);

// The shown name of an error stored as text ("#GETTING_DATA" is shown as
// "#DATA!"); other texts are kept as stored, trimmed.
std::string error_name_for_text(std::string_view stored);

std::string cell_to_text(const Cell& cell);

// True when at least one field, trimmed of white space, is not empty.
bool row_has_content(const std::vector<std::string>& record);

// Numbers as the sheet formats write them in text ("42", "1.5E-3", "-0"):
// the whole text must be a finite decimal number.
bool parse_number(std::string_view s, double& out);

// UTF-16 code units (little-endian bytes) to UTF-8; unpaired surrogates
// become U+FFFD.
void append_utf16le(std::string& out, const unsigned char* bytes, std::size_t units);
// Latin-1 bytes (the compressed form of legacy strings) to UTF-8.
void append_latin1(std::string& out, const unsigned char* bytes, std::size_t count);

}  // namespace corvane::workbook
