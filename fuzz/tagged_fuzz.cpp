// Tagged plain-text recognition and reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/wos_reader.h"
#include "reader_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)corvane::detect_wos_plain_text_bytes(bytes);
  auto parsed = corvane::parse_wos_plain_text_bytes("fuzz.txt", bytes);
  // Arbitrary bytes may be refused. The parse is tried whatever detection answered, so the reader
  // must cope with unrecognised text too.
  if (parsed.ok()) {
    corvane::fuzz::check_source(*parsed);
    // A record without a title must not reach the caller.
    for (const auto& r : parsed->records) corvane::fuzz::check(!r.title.empty());
  }
  return 0;
}
