// The four workbook kinds, each read only as far as its first sheet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/workbook/sheet.h"
#include "import/workbook/streams.h"

namespace corvane::workbook {

enum class Kind { OfficeXml, Binary, Legacy, OpenDocument };

enum class Outcome {
  Read,        // the first sheet's cells are in the builder (possibly none)
  NotOpened,   // not of this kind, damaged, or protected
  NoSheets,    // the workbook lists no sheet
  SheetFailed  // the first sheet could not be read
};

struct FirstSheet {
  Outcome outcome = Outcome::NotOpened;
  std::string sheet_name;  // set from NoSheets on
};

// The byte limits of parts that are held whole in memory.
inline constexpr std::uint64_t kMaxSmallPart = 64ull << 20;   // workbook, relationships
inline constexpr std::uint64_t kMaxStringsPart = 1ull << 30;  // shared strings
// The longest text one cell may hold.
inline constexpr std::size_t kMaxCellText = 8u << 20;

FirstSheet read_office_xml(const ZipArchive& zip, SheetBuilder& sheet);
FirstSheet read_binary(const ZipArchive& zip, SheetBuilder& sheet);
FirstSheet read_open_document(const ZipArchive& zip, SheetBuilder& sheet);
// `file` is the whole compound file.
FirstSheet read_legacy(std::string_view file, SheetBuilder& sheet);

// --- Pieces below are exposed for tests and fuzzing. ---

// Package relationships.
struct Relationship {
  std::string id, type, target;  // target resolved to a part name
};
bool parse_relationships(ByteStream& in, std::string_view source_part, std::vector<Relationship>& out);
// The part name that `target` names, seen from `source_part`.
std::string resolve_part(std::string_view source_part, std::string_view target);
// Resolves the package's main part (the officeDocument relationship).
std::string main_part(const ZipArchive& zip, std::string_view fallback);
// The relationships of `part` (from "xl/_rels/workbook.xml.rels" for
// "xl/workbook.xml"): an empty list when there are none, false when they
// exist but cannot be read.
bool read_part_relationships(const ZipArchive& zip, std::string_view part, std::vector<Relationship>& out);
// True when the relationship type's last segment is `last` ("worksheet").
bool relationship_type_is(std::string_view type, std::string_view last);

// Both package kinds (Office Open XML and binary) list their sheets in the
// workbook part and reach the shared strings and the first sheet through its
// relationships; only the parsers of the parts differ.
struct SheetEntry;
using StringsParser = bool (*)(ByteStream&, std::vector<std::string>&);
using SheetParser = bool (*)(ByteStream&, const std::vector<std::string>&, SheetBuilder&);
FirstSheet read_package_first_sheet(const ZipArchive& zip, std::string_view workbook_part,
                                    const std::vector<SheetEntry>& sheets, StringsParser parse_strings,
                                    SheetParser parse_sheet, SheetBuilder& sheet);

// Text with _xHHHH_ escapes decoded.
std::string decode_escapes(std::string_view s);

// Office Open XML.
bool parse_xml_shared_strings(ByteStream& in, std::vector<std::string>& out);
bool parse_xml_worksheet(ByteStream& in, const std::vector<std::string>& strings, SheetBuilder& sheet);

// Binary workbook records.
struct SheetEntry {
  std::string name, rel_id;
};
bool parse_binary_workbook(ByteStream& in, std::vector<SheetEntry>& sheets);
bool parse_binary_shared_strings(ByteStream& in, std::vector<std::string>& out);
bool parse_binary_worksheet(ByteStream& in, const std::vector<std::string>& strings, SheetBuilder& sheet);
// An RK number (a compressed integer or double) as a cell; shared by the
// binary and the legacy formats.
Cell rk_cell(std::uint32_t rk);

// OpenDocument content.xml.
FirstSheet parse_open_document_content(ByteStream& in, SheetBuilder& sheet);

// Legacy: the compound-file container and the records of its Workbook stream.
enum class CfbStatus { Found, NotCompoundFile, Missing, Damaged };
CfbStatus read_compound_stream(std::string_view file, std::string_view name, std::string& out);
FirstSheet read_biff_workbook(std::string_view stream, SheetBuilder& sheet);

}  // namespace corvane::workbook
