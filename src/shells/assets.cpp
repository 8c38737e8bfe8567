// Kept free of other core sources: the build-time embedding tool compiles
// this file on its own for the MIME table.
#include "shells/assets.h"

#include <brotli/decode.h>

#include <cstdint>

namespace corvane {

namespace {

// Folds ASCII letters only, whatever the locale; other bytes pass unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool equals_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view trim_http(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Compares paths exactly, letter case and leading slash included, and the first match wins. The
// pointer leads into the caller's array and lasts only as long as that does.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> assets, std::string_view path) {
  for (const auto& asset : assets) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

Result<std::string> decompress_asset(const EmbeddedAsset& asset) {
  // One spare byte shows a recorded size that is too small.
  std::string plain(asset.plain_size + 1, '\0');
  // Goes in as the buffer's capacity and comes out as the number of bytes written. With a recorded
  // size of 100 the buffer holds 101, so a stream of 101 bytes decodes but fails the comparison
  // below; a longer one fails for lack of room.
  std::size_t decoded = plain.size();
  const auto status = BrotliDecoderDecompress(asset.size, asset.data, &decoded,
                                              reinterpret_cast<std::uint8_t*>(plain.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.plain_size) {
    return fail("The page file " + std::string(asset.path) + " could not be unpacked.");
  }
  plain.resize(decoded);
  return plain;
}

std::string_view asset_mime_type(std::string_view path) {
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  // A dot before the last slash belongs to a folder, so "/v1.2/page" has no extension and gets an
  // empty type.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  const std::string_view ext = path.substr(dot + 1);
  if (equals_ci(ext, "html")) return "text/html; charset=utf-8";
  if (equals_ci(ext, "js")) return "text/javascript; charset=utf-8";
  if (equals_ci(ext, "css")) return "text/css; charset=utf-8";
  if (equals_ci(ext, "svg")) return "image/svg+xml";
  return {};
}

// The first "br" item decides the answer; a "*" item is not considered. "gzip, br;q=0.5" gives
// true, "br;q=0" and an empty header give false.
bool accepts_brotli(std::string_view header) {
  std::size_t start = 0;
  while (start < header.size()) {
    std::size_t end = header.find(',', start);
    if (end == std::string_view::npos) end = header.size();
    const std::string_view item = header.substr(start, end - start);
    start = end + 1;
    const std::size_t semi = item.find(';');
    if (!equals_ci(trim_http(item.substr(0, semi)), "br")) continue;
    if (semi == std::string_view::npos) return true;
    std::string_view param = trim_http(item.substr(semi + 1));
    // A parameter that is not a weight does not refuse the coding.
    if (param.size() < 2 || lower(param[0]) != 'q' || param[1] != '=') return true;
    // A weight of zero ("0", "0.0", "0.000") refuses the coding.
    const std::string_view q = trim_http(param.substr(2));
    if (q.empty() || q[0] != '0') return true;
    // The dot counts only in second place, and one non-zero digit is enough to accept: "0.01"
    // gives true at its last digit.
    for (std::size_t i = 1; i < q.size(); ++i) {
      if (!(q[i] == '0' || (i == 1 && q[i] == '.'))) return true;
    }
    return false;
  }
  return false;
}

}  // namespace corvane
