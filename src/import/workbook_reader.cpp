/*
 * Reads the first sheet of a workbook by trying container kinds in turn until one accepts the
 * input. The extension picks the candidates, Input supplies the bytes as a zip archive or a
 * compound file and keeps what it opened for the next try, and a SheetBuilder gathers the cells.
 * Only the outcome NotOpened moves on to the next kind; any other outcome settles the result or
 * the error message.
 */
#include "import/workbook_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base/files.h"
#include "base/paths.h"
#include "base/text.h"
#include "import/source_kind.h"
#include "import/workbook/formats.h"
#include "import/workbook/reader.h"

namespace corvane {

namespace {

using workbook::FirstSheet;
using workbook::Kind;
using workbook::Outcome;
using workbook::SheetBuilder;
using workbook::ZipArchive;

// The kinds to try. An extension written in lower case chooses its kind
// alone; one with capitals, or any other, tries every kind in turn, so that
// a workbook renamed by hand ("REPORT.XLS" holding an xlsx) still opens.
std::vector<Kind> kinds_for(std::optional<std::string_view> ext) {
  if (ext && *ext == text::to_ascii_lower(*ext)) {
    switch (source_kind_of_extension(ext)) {
      case SourceKind::OfficeXml: return {Kind::OfficeXml};
      case SourceKind::Binary: return {Kind::Binary};
      case SourceKind::Legacy: return {Kind::Legacy};
      case SourceKind::OpenDocument: return {Kind::OpenDocument};
      default: break;
    }
  }
  // For a file on disk, the Legacy try costs an eight-byte read unless the signature matches. The
  // three kinds after it share one opened archive.
  return {Kind::Legacy, Kind::OfficeXml, Kind::Binary, Kind::OpenDocument};
}

// Where the bytes come from: a file, opened lazily once per container kind,
// or memory.
class Input {
 public:
  // Input keeps a pointer to the path or a view of the bytes, not a copy, so the caller's string
  // must outlive it.
  explicit Input(const std::string& path) : path_(&path) {}
  explicit Input(std::string_view bytes) : memory_(bytes) {}

  const ZipArchive* zip() {
    if (!zip_tried_) {
      // Set before opening, so that an archive that fails to open is not tried again for the other
      // zip kinds.
      zip_tried_ = true;
      zip_ = path_ ? ZipArchive::open_file(*path_) : ZipArchive::open_memory(memory_);
    }
    return zip_.get();
  }

  // The whole file, but only when it starts like a compound file.
  std::optional<std::string_view> compound_file() {
    // Bytes in memory are handed over without the signature test, so here it is read_legacy that
    // has to turn down other content.
    if (!path_) return memory_;
    if (!file_tried_) {
      file_tried_ = true;
      if (looks_compound()) {
        auto bytes = files::read_file(*path_);
        if (bytes) file_ = std::move(bytes.value());
      }
    }
    if (!file_) return std::nullopt;
    // The view points into `file_` and is valid as long as this Input.
    return std::string_view(*file_);
  }

 private:
  bool looks_compound() const {
    if (!paths::usable(*path_)) return false;
    int fd = ::open(path_->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char head[8];
    ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    static const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // A file shorter than eight bytes, or a failed read, counts as no compound file.
    return got == 8 && std::memcmp(head, kSignature, 8) == 0;
  }

  // Null means that the input is `memory_`; both accessors choose their source by this.
  const std::string* path_ = nullptr;
  std::string_view memory_;
  bool zip_tried_ = false;
  std::unique_ptr<ZipArchive> zip_;
  bool file_tried_ = false;
  std::optional<std::string> file_;
};

FirstSheet attempt(Kind kind, Input& input, SheetBuilder& sheet) {
  if (kind == Kind::Legacy) {
    auto file = input.compound_file();
    return file ? workbook::read_legacy(*file, sheet) : FirstSheet{};
  }
  const ZipArchive* zip = input.zip();
  if (!zip) return {};
  switch (kind) {
    case Kind::OfficeXml: return workbook::read_office_xml(*zip, sheet);
    case Kind::Binary: return workbook::read_binary(*zip, sheet);
    case Kind::OpenDocument: return workbook::read_open_document(*zip, sheet);
    case Kind::Legacy: break;
  }
  return {};
}

Result<WorkbookRows> read(Input& input, std::optional<std::string_view> ext, const std::string& file) {
  for (Kind kind : kinds_for(ext)) {
    // A fresh builder for each kind keeps cells gathered by one attempt out of the next.
    SheetBuilder sheet;
    FirstSheet first = attempt(kind, input, sheet);
    switch (first.outcome) {
      // `continue` goes on to the next kind, whereas `break` in the cases below leaves just the
      // switch and reaches the "could not be read" message.
      case Outcome::NotOpened: continue;
      case Outcome::NoSheets: return fail(file + " contains no worksheets.");
      case Outcome::SheetFailed: break;
      case Outcome::Read: {
        if (!sheet.has_cells()) return fail(file + " is empty.");
        WorkbookRows rows;
        if (sheet.finish(rows)) return rows;
        break;
      }
    }
    return fail(file + ": worksheet \u201C" + first.sheet_name + "\u201D could not be read.");
  }
  return fail(file + " could not be opened as an Excel workbook.");
}

}  // namespace

Result<WorkbookRows> read_workbook_rows(const std::string& path) {
  const std::string file = paths::display_name(path);
  if (!paths::usable(path) || !files::is_regular_file(path)) {
    return fail(file + " could not be opened as an Excel workbook.");
  }
  Input input(path);
  return read(input, paths::extension(path), file);
}

namespace workbook {

Result<WorkbookRows> read_workbook_bytes(std::string_view bytes, std::string_view extension,
                                         const std::string& display_name) {
  Input input(bytes);
  return read(input, extension, display_name);
}

}  // namespace workbook

}  // namespace corvane
