// The character encoding of text exports. Databases write UTF-8, and Web of
// Science's "Win" tab-delimited export UTF-16 with a byte-order mark; a file
// re-saved by a spreadsheet program may be in a legacy code page instead,
// which the readers refuse rather than guess at.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

enum class TextEncoding { Utf8, Utf16LittleEndian, Utf16BigEndian };

// The encoding that a byte-order mark at the start of `bytes` declares;
// UTF-8 when there is none.
TextEncoding encoding_of(std::string_view bytes);

// The length of the UTF-16 byte-order mark, 2.
inline constexpr std::size_t kUtf16MarkSize = 2;

// UTF-16 text (without its mark) as UTF-8; nothing when it is not well-formed
// UTF-16 (an unpaired surrogate, an odd number of bytes).
std::optional<std::string> utf16_to_utf8(std::string_view bytes, TextEncoding encoding);

// The whole of a file's bytes as UTF-8 text: decoded when a UTF-16 mark
// opens it, else as they are, which the caller checks for UTF-8. Nothing when
// the UTF-16 does not decode.
std::optional<std::string> decode_text_file(std::string bytes);

// The readers' sentence for a text file that is neither UTF-8 nor UTF-16.
std::string not_utf8_message(std::string_view file);

}  // namespace corvane
