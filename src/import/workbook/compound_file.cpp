// The compound-file container of legacy workbooks: a small file system of
// fixed-size sectors chained through an allocation table. Every sector
// number, chain and size is checked against the file before it is used, and
// every chain walk is bounded by the number of sectors, so a damaged or
// hostile file ends in a refusal rather than a loop or a wild read.
#include <cstring>
#include <vector>

#include "base/text.h"
#include "import/workbook/formats.h"

namespace corvane::workbook {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kNoStream = 0xFFFFFFFFu;
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Assembles the value byte by byte, so neither alignment nor the host's byte order matters. It
// checks no bounds: the caller must know that p + 4 bytes exist.
std::uint32_t u32_at(std::string_view d, std::size_t p) {
  const auto* b = reinterpret_cast<const unsigned char*>(d.data() + p);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
std::uint16_t u16_at(std::string_view d, std::size_t p) {
  const auto* b = reinterpret_cast<const unsigned char*>(d.data() + p);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// Reads one stream out of a compound file. open() must return Found before find() is called, since
// it sets the sector size, the allocation table and the directory chain that the other methods
// use. The file's bytes are only viewed and must outlive the object.
class Container {
 public:
  explicit Container(std::string_view file) : file_(file) {}

  CfbStatus open() {
    // At least 512 bytes are needed because the header fields below are read at fixed offsets
    // without further checks.
    if (file_.size() < 512 || std::memcmp(file_.data(), kSignature, 8) != 0) {
      return CfbStatus::NotCompoundFile;
    }
    const std::uint16_t shift = u16_at(file_, 0x1E);
    // The sector size is a power of two, and only 512 (shift 9) and 4096 (shift 12) are accepted.
    if (shift != 9 && shift != 12) return CfbStatus::Damaged;
    sector_ = std::size_t{1} << shift;
    major_ = u16_at(file_, 0x1A);
    // The shift of the small sectors must be 6, as read_stream works with pieces of 1 << 6 = 64
    // bytes.
    if (u16_at(file_, 0x20) != 6) return CfbStatus::Damaged;
    // Sectors after the header; a short last sector is read as far as it goes.
    sectors_ = (file_.size() - std::min(file_.size(), sector_) + sector_ - 1) / sector_;
    // With 512-byte sectors, a file of 1300 bytes has 788 bytes after the header and counts 2
    // sectors.
    if (file_.size() <= sector_) sectors_ = 0;

    const std::uint32_t fat_sectors = u32_at(file_, 0x2C);
    // This bounds the list and table built below by the size of the file.
    if (fat_sectors > sectors_) return CfbStatus::Damaged;
    mini_cutoff_ = u32_at(file_, 0x38);

    // The sectors of the allocation table: 109 listed in the header, the rest
    // in a chain of list sectors.
    std::vector<std::uint32_t> fat_list;
    for (std::size_t i = 0; i < 109 && fat_list.size() < fat_sectors; ++i) {
      // The last of the 109 entries ends at 0x4C + 4 * 109 = 512, just inside the header.
      fat_list.push_back(u32_at(file_, 0x4C + 4 * i));
    }
    std::uint32_t next = u32_at(file_, 0x44);
    // The last four bytes of a list sector hold the number of the next one, so a 512-byte sector
    // lists 127 table sectors.
    const std::size_t per_list = sector_ / 4 - 1;
    std::size_t steps = 0;
    while (fat_list.size() < fat_sectors) {
      // The step count stops a list whose links run in a circle.
      if (next >= sectors_ || ++steps > sectors_) return CfbStatus::Damaged;
      std::string_view s = sector(next);
      // The link sits at the very end, so a truncated list sector cannot be used.
      if (s.size() < sector_) return CfbStatus::Damaged;
      for (std::size_t i = 0; i < per_list && fat_list.size() < fat_sectors; ++i) {
        fat_list.push_back(u32_at(s, 4 * i));
      }
      next = u32_at(s, 4 * per_list);
    }
    fat_.reserve(fat_list.size() * (sector_ / 4));
    for (std::uint32_t f : fat_list) {
      if (f >= sectors_) return CfbStatus::Damaged;
      std::string_view s = sector(f);
      // A short last sector adds fewer entries; chain() refuses numbers beyond the table.
      for (std::size_t i = 0; i + 4 <= s.size(); i += 4) fat_.push_back(u32_at(s, i));
    }

    if (!chain(u32_at(file_, 0x30), fat_, sectors_, directory_chain_)) return CfbStatus::Damaged;
    if (directory_chain_.empty()) return CfbStatus::Damaged;
    return CfbStatus::Found;
  }

  // Searches the whole sibling tree with an explicit stack and does not rely on the order of the
  // names, so a badly sorted directory still gives up its stream. Use `out` only when the result
  // is Found, because a failed read may leave part of the data in it.
  CfbStatus find(std::string_view name, std::string& out) {
    const std::size_t entries = directory_chain_.size() * (sector_ / 128);
    // The root entry (0) holds the mini stream; the streams of the
    // workbook's top level hang below it as a tree of siblings.
    std::string_view root = entry(0);
    if (root.empty() || static_cast<unsigned char>(root[0x42]) != 5) return CfbStatus::Damaged;
    std::vector<std::uint32_t> stack{u32_at(root, 0x4C)};
    std::vector<bool> seen(entries, false);
    while (!stack.empty()) {
      std::uint32_t id = stack.back();
      stack.pop_back();
      if (id == kNoStream) continue;
      // Meeting an entry twice means that the links form a loop or share a branch, and this ends
      // the walk.
      if (id >= entries || seen[id]) return CfbStatus::Damaged;
      seen[id] = true;
      std::string_view e = entry(id);
      if (e.size() < 128) return CfbStatus::Damaged;
      // Both siblings are pushed before the type is tested, so an entry that is no stream still
      // leads to its neighbours. The children of such an entry are not visited.
      stack.push_back(u32_at(e, 0x44));
      stack.push_back(u32_at(e, 0x48));
      if (static_cast<unsigned char>(e[0x42]) != 2) continue;
      if (!entry_name_is(e, name)) continue;
      return read_stream(root, e, out);
    }
    return CfbStatus::Missing;
  }

 private:
  std::string_view sector(std::uint32_t n) const {
    // Sector 0 begins after the header, which takes up one sector's space, hence the + 1. The view
    // is short for a cut-off last sector and empty past the end, so callers check its size.
    const std::size_t at = (static_cast<std::size_t>(n) + 1) * sector_;
    if (at >= file_.size()) return {};
    return file_.substr(at, sector_);
  }

  std::string_view entry(std::uint32_t id) const {
    const std::size_t per = sector_ / 128;
    if (id / per >= directory_chain_.size()) return {};
    // With 512-byte sectors there are 4 entries in each, so entry 5 is in the second sector of the
    // directory chain, at offset 128.
    std::string_view s = sector(directory_chain_[id / per]);
    const std::size_t at = (id % per) * 128;
    if (s.size() < at + 128) return {};
    return s.substr(at, 128);
  }

  // Follows the links from `start` and lists the sectors passed. A start that is already the end
  // mark gives an empty chain and succeeds.
  static bool chain(std::uint32_t start, const std::vector<std::uint32_t>& table, std::size_t limit,
                    std::vector<std::uint32_t>& out) {
    out.clear();
    std::uint32_t s = start;
    while (s != kEndOfChain) {
      // The number is checked before it indexes the table, and a chain longer than `limit` must
      // have visited a sector twice, so loops end here.
      if (s >= table.size() || s >= limit || out.size() >= limit) return false;
      out.push_back(s);
      s = table[s];
    }
    return true;
  }

  static bool entry_name_is(std::string_view e, std::string_view name) {
    const std::uint16_t bytes = u16_at(e, 0x40);
    if (bytes < 2 || bytes > 64 || bytes % 2 != 0) return false;
    // The stored length counts bytes and includes a closing zero unit: a name of 4 letters has 10
    // bytes, and 10 / 2 - 1 = 4.
    const std::size_t units = bytes / 2 - 1;
    if (units != name.size()) return false;
    for (std::size_t i = 0; i < units; ++i) {
      const std::uint16_t u = u16_at(e, 2 * i);
      // Units above 0x7F are refused before the cast, which would otherwise cut them down to some
      // unrelated character.
      if (u > 0x7F || text::ascii_lower(static_cast<char>(u)) != text::ascii_lower(name[i])) {
        return false;
      }
    }
    return true;
  }

  std::uint64_t entry_size(std::string_view e) const {
    // Version 3 files keep only 32 bits of the size; the upper half may hold
    // anything.
    std::uint64_t size = u32_at(e, 0x78);
    if (major_ >= 4) size |= static_cast<std::uint64_t>(u32_at(e, 0x7C)) << 32;
    return size;
  }

  CfbStatus read_stream(std::string_view root, std::string_view e, std::string& out) {
    const std::uint64_t size = entry_size(e);
    const std::uint32_t start = u32_at(e, 0x74);
    // Checked before the reserve, so a damaged size cannot ask for more memory than the file takes
    // up.
    if (size > file_.size()) return CfbStatus::Damaged;
    out.clear();
    out.reserve(static_cast<std::size_t>(size));
    // The cutoff from the header decides which table `start` belongs to: the main one for large
    // streams, the small-sector one for the rest.
    if (size >= mini_cutoff_) {
      std::vector<std::uint32_t> sectors;
      if (!chain(start, fat_, sectors_, sectors)) return CfbStatus::Damaged;
      if (sectors.size() * sector_ < size) return CfbStatus::Damaged;
      for (std::uint32_t s : sectors) {
        if (out.size() >= size) break;
        std::string_view d = sector(s);
        // The last sector is usually only partly used: 5000 bytes in 512-byte sectors take nine
        // full ones and 392 bytes of the tenth.
        const std::size_t want = std::min<std::size_t>(sector_, size - out.size());
        if (d.size() < want) return CfbStatus::Damaged;
        out.append(d.substr(0, want));
      }
      return CfbStatus::Found;
    }
    // A small stream lives in 64-byte pieces of the root entry's mini stream.
    std::vector<std::uint32_t> mini_fat_sectors;
    if (!chain(u32_at(file_, 0x3C), fat_, sectors_, mini_fat_sectors)) return CfbStatus::Damaged;
    std::vector<std::uint32_t> mini_fat;
    for (std::uint32_t s : mini_fat_sectors) {
      std::string_view d = sector(s);
      for (std::size_t i = 0; i + 4 <= d.size(); i += 4) mini_fat.push_back(u32_at(d, i));
    }
    std::string mini_stream;
    {
      std::vector<std::uint32_t> sectors;
      const std::uint64_t root_size = entry_size(root);
      if (root_size > file_.size()) return CfbStatus::Damaged;
      // The mini stream is itself an ordinary stream, so its chain runs through the main table
      // whatever its size.
      if (!chain(u32_at(root, 0x74), fat_, sectors_, sectors)) return CfbStatus::Damaged;
      for (std::uint32_t s : sectors) mini_stream.append(sector(s));
      // What remains of the last sector beyond the recorded size is no part of the stream.
      if (mini_stream.size() > root_size) mini_stream.resize(static_cast<std::size_t>(root_size));
    }
    // Rounding down leaves only whole pieces, so the append below stays inside mini_stream.
    const std::size_t mini_sectors = mini_stream.size() / 64;
    std::vector<std::uint32_t> pieces;
    if (!chain(start, mini_fat, mini_sectors, pieces)) return CfbStatus::Damaged;
    for (std::uint32_t p : pieces) {
      if (out.size() >= size) break;
      const std::size_t want = std::min<std::size_t>(64, size - out.size());
      out.append(mini_stream, static_cast<std::size_t>(p) * 64, want);
    }
    // A chain that ends too early is caught here, since the loop above does not compare lengths
    // beforehand.
    if (out.size() < size) return CfbStatus::Damaged;
    return CfbStatus::Found;
  }

  std::string_view file_;
  std::size_t sector_ = 512;
  std::size_t sectors_ = 0;
  std::uint16_t major_ = 3;
  std::uint32_t mini_cutoff_ = 4096;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> directory_chain_;
};

}  // namespace

CfbStatus read_compound_stream(std::string_view file, std::string_view name, std::string& out) {
  Container c(file);
  CfbStatus s = c.open();
  // Found from open() means only that the container could be read; whether the stream exists is
  // for find() to say.
  if (s != CfbStatus::Found) return s;
  return c.find(name, out);
}

}  // namespace corvane::workbook
