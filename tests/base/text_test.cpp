// White space, UTF-8 and ASCII case.
#include <gtest/gtest.h>

#include "base/text.h"

using namespace corvane;

TEST(Text, TrimRemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  a b  ", "a b"},
      {"\t\n\r\v\fx\x0B", "x"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},            // NO-BREAK SPACE, IDEOGRAPHIC SPACE
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},        // ZERO WIDTH SPACE is not white space
      {"\xC2\x85x\xE2\x80\xA8\xE2\x80\xAF", "x"}, // NEL, LINE SEPARATOR, NARROW NBSP
      {"", ""},
      {"   ", ""},
      {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},        // a byte-order mark stays
  };
  for (const auto& c : cases) EXPECT_EQ(text::trim(c.in), c.out) << c.in;
}

TEST(Text, LossyDecodingGivesOneReplacementPerMaximalSubpart) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"abc", "abc"},
      {"a\xFF" "b", "a" + fffd + "b"},
      {"\xE2\x82", fffd},                            // truncated 3-byte sequence: one
      {"\xE2\x82x", fffd + "x"},
      {"\xF0\x9F\x98", fffd},                        // truncated 4-byte sequence: one
      {"\xC0\xAF", fffd + fffd},                     // overlong lead: each byte
      {"\xED\xA0\x80", fffd + fffd + fffd},          // surrogate: each byte
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // beyond U+10FFFF
      {"\x80\x80", fffd + fffd},
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::decode_utf8_lossy(c.in), c.out);
    EXPECT_EQ(text::is_valid_utf8(c.in), c.in == c.out);
  }
}
