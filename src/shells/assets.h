// The front-end files compiled into the programs, each stored Brotli-
// compressed and decompressed only when it is served.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace corvane {

struct EmbeddedAsset {
  std::string_view path;  // "/index.html", "/assets/index-….js", …
  std::string_view mime;  // with "; charset=utf-8" for text
  const unsigned char* data;
  std::size_t size;        // compressed bytes
  std::size_t plain_size;  // bytes after decompression
};

// The table generated from the front-end build. Defined only in the programs
// that serve the page (the desktop program and the bridge), never in the core.
std::span<const EmbeddedAsset> compiled_assets();

// Exact, case-sensitive match of the request path; anything else is absent.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> assets, std::string_view path);

// The plain bytes of one asset; fails when the stored bytes do not decode to
// exactly the recorded plain size.
Result<std::string> decompress_asset(const EmbeddedAsset& asset);

// The MIME type served for a file of the front-end build, by extension, or
// empty when the extension is not one the page may ship.
std::string_view asset_mime_type(std::string_view path);

// Whether a client's Accept-Encoding admits Brotli ("br" listed with a
// quality above zero).
bool accepts_brotli(std::string_view accept_encoding);

}  // namespace corvane
