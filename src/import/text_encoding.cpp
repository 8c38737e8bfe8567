/*
 * Turns a file's bytes into UTF-8 text, with the byte-order mark deciding the path.
 * decode_text_file asks encoding_of, returns unmarked bytes untouched, and otherwise strips the
 * mark and converts through ICU in two steps: bytes to UTF-16 units, then units to UTF-8.
 * Malformed UTF-16 yields no text at all.
 */
#include "import/text_encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <memory>

namespace corvane {

TextEncoding encoding_of(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return TextEncoding::Utf16LittleEndian;
  if (bytes.starts_with("\xFE\xFF")) return TextEncoding::Utf16BigEndian;
  return TextEncoding::Utf8;
}

std::optional<std::string> utf16_to_utf8(std::string_view bytes, TextEncoding encoding) {
  // ICU takes lengths as int32_t, so longer input is refused before the casts below.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
      ucnv_open(encoding == TextEncoding::Utf16BigEndian ? "UTF-16BE" : "UTF-16LE", &status), ucnv_close);
  if (U_FAILURE(status)) return std::nullopt;
  // Stop at the first ill-formed unit instead of putting a substitute in.
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return std::nullopt;

  const auto length = static_cast<int32_t>(bytes.size());
  // One unit for each two bytes, plus one so that an odd byte count or a terminator still has
  // room.
  std::u16string units(bytes.size() / 2 + 1, u'\0');
  const int32_t unit_count = ucnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()),
                                           bytes.data(), length, &status);
  if (U_FAILURE(status)) return std::nullopt;

  int32_t utf8_length = 0;
  // This first call only measures. With no buffer it reports an overflow for non-empty text, which
  // is expected and not an error.
  u_strToUTF8(nullptr, 0, &utf8_length, units.data(), unit_count, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  // ICU functions return at once when handed a failing status, so the overflow must be cleared
  // before the real conversion.
  status = U_ZERO_ERROR;
  std::string out(static_cast<std::size_t>(utf8_length), '\0');
  // The buffer has exactly the measured length. ICU then merely warns that it wrote no terminator,
  // which U_FAILURE does not count as failure.
  u_strToUTF8(out.data(), utf8_length, nullptr, units.data(), unit_count, &status);
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

std::optional<std::string> decode_text_file(std::string bytes) {
  const TextEncoding encoding = encoding_of(bytes);
  // No validity check happens here: bytes without a UTF-16 mark pass through even if they are not
  // UTF-8.
  if (encoding == TextEncoding::Utf8) return bytes;
  return utf16_to_utf8(std::string_view(bytes).substr(kUtf16MarkSize), encoding);
}

std::string not_utf8_message(std::string_view file) {
  // The quotation marks are U+201C and U+201D.
  return std::string(file) +
         " is not in UTF-8, the text encoding Corvane reads. Save it again as UTF-8 (a spreadsheet program "
         "offers \xE2\x80\x9C" "CSV UTF-8\xE2\x80\x9D; a text editor, the encoding \xE2\x80\x9C" "UTF-8\xE2\x80\x9D) "
         "and import the saved file.";
}

}  // namespace corvane
