// Package relationships, shared by the Office Open XML and binary workbooks.
#include <vector>

#include "import/workbook/formats.h"
#include "import/workbook/xml.h"

namespace corvane::workbook {

namespace {

// Collects the usable entries of a relationships part, with targets already resolved to part
// names. It keeps a view of the source name and a reference to the list, so both must outlive the
// parse.
class RelsHandler final : public XmlHandler {
 public:
  RelsHandler(std::string_view source, std::vector<Relationship>& out) : source_(source), out_(out) {}
  void start(XmlName name, const char** attrs) override {
    if (name.local != "Relationship") return;
    const char* id = find_attr(attrs, {}, "Id");
    const char* type = find_attr(attrs, {}, "Type");
    const char* target = find_attr(attrs, {}, "Target");
    const char* mode = find_attr(attrs, {}, "TargetMode");
    // An incomplete entry is passed over without failing the part.
    if (!id || !type || !target) return;
    // External targets lie outside the container, so there is no part to resolve.
    if (mode && std::string_view(mode) == "External") return;
    out_.push_back(Relationship{id, type, resolve_part(source_, target)});
    // Bounds the memory a huge relationships part can take.
    if (out_.size() > 100000) stop_failed();
  }
  void end(XmlName) override {}
  void text(std::string_view) override {}

 private:
  std::string_view source_;
  std::vector<Relationship>& out_;
};

}  // namespace

// Relative targets start from the source part's folder, those with a leading slash from the root.
// From "xl/workbook.xml", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml",
// "../docs/a.xml" gives "docs/a.xml", and "/xl/b.xml" gives "xl/b.xml". The result has no leading
// slash.
std::string resolve_part(std::string_view source_part, std::string_view target) {
  std::vector<std::string> segments;
  auto push_path = [&](std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
      std::size_t slash = path.find('/', start);
      if (slash == std::string_view::npos) slash = path.size();
      std::string_view seg = path.substr(start, slash - start);
      if (seg == "..") {
        // A ".." at the root is ignored, so the path cannot climb above it.
        if (!segments.empty()) segments.pop_back();
      } else if (!seg.empty() && seg != ".") {
        segments.emplace_back(seg);
      }
      start = slash + 1;
    }
  };
  if (target.empty() || target.front() != '/') {
    auto slash = source_part.rfind('/');
    if (slash != std::string_view::npos) push_path(source_part.substr(0, slash));
  }
  push_path(target);
  std::string out;
  for (const auto& s : segments) {
    if (!out.empty()) out.push_back('/');
    out += s;
  }
  return out;
}

bool parse_relationships(ByteStream& in, std::string_view source_part, std::vector<Relationship>& out) {
  RelsHandler handler(source_part, out);
  return parse_xml(in, handler);
}

// Comparing only the last segment accepts the same relationship under different URI prefixes. A
// type without a slash never matches.
bool relationship_type_is(std::string_view type, std::string_view last) {
  auto slash = type.rfind('/');
  return slash != std::string_view::npos && type.substr(slash + 1) == last;
}

// The fallback serves when the root relationships are absent, too large, malformed or name no main
// document; otherwise the first match wins.
std::string main_part(const ZipArchive& zip, std::string_view fallback) {
  auto rels = zip.read("_rels/.rels", kMaxSmallPart);
  if (rels) {
    MemoryStream in(*rels);
    std::vector<Relationship> list;
    if (parse_relationships(in, "", list)) {
      for (const auto& r : list) {
        if (relationship_type_is(r.type, "officeDocument")) return r.target;
      }
    }
  }
  return std::string(fallback);
}

// For "xl/workbook.xml" this reads "xl/_rels/workbook.xml.rels". After a failed parse the list may
// hold the entries read so far.
bool read_part_relationships(const ZipArchive& zip, std::string_view part, std::vector<Relationship>& out) {
  out.clear();
  std::string rels;
  auto slash = part.rfind('/');
  if (slash == std::string_view::npos) {
    rels = "_rels/" + std::string(part) + ".rels";
  } else {
    rels = std::string(part.substr(0, slash + 1)) + "_rels/" + std::string(part.substr(slash + 1)) + ".rels";
  }
  auto bytes = zip.read(rels, kMaxSmallPart);
  // Having no relationships part is normal and gives an empty list; one that exists but cannot be
  // read is a failure.
  if (!bytes) return zip.has(rels) ? false : true;
  MemoryStream in(*bytes);
  return parse_relationships(in, part, out);
}

// The outcome is raised step by step, so an early return reports how far the reading got. Until
// the shared strings are read it stays at its default, then becomes NoSheets or SheetFailed, and
// Read only after the sheet parser succeeds.
FirstSheet read_package_first_sheet(const ZipArchive& zip, std::string_view workbook,
                                    const std::vector<SheetEntry>& sheets, StringsParser parse_strings,
                                    SheetParser parse_sheet, SheetBuilder& sheet) {
  FirstSheet result;
  std::vector<Relationship> rels;
  if (!read_part_relationships(zip, workbook, rels)) return result;

  std::vector<std::string> strings;
  for (const auto& r : rels) {
    // A relationship to a part the container lacks is skipped, and the first one that exists is
    // used. Strings must be loaded before the sheet, whose parser is given them.
    if (!relationship_type_is(r.type, "sharedStrings") || !zip.has(r.target)) continue;
    auto in = zip.stream(r.target);
    if (!in || !parse_strings(*in, strings)) return result;
    break;
  }

  if (sheets.empty()) {
    result.outcome = Outcome::NoSheets;
    return result;
  }
  result.sheet_name = sheets.front().name;
  result.outcome = Outcome::SheetFailed;
  const Relationship* target = nullptr;
  for (const auto& r : rels) {
    // The sheet list names its part only by relationship id, so the id is looked up here; without
    // a match the sheet counts as failed.
    if (r.id == sheets.front().rel_id) {
      target = &r;
      break;
    }
  }
  if (!target) return result;
  auto in = zip.stream(target->target);
  if (!in || !parse_sheet(*in, strings, sheet)) return result;
  result.outcome = Outcome::Read;
  return result;
}

}  // namespace corvane::workbook
