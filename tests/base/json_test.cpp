/*
 * Feeds fixed inputs to the JSON writer, the two number formatters, the parser and the in-place
 * string decoder, and compares the exact results. The writer appends to a string owned by the
 * test, so the text can be read once the last container is closed. The parser is tested against
 * known good and bad texts, then serves as the yardstick for the decoder: what it accepts or
 * refuses decides what the decoder must do with the same literal.
 */
#include <gtest/gtest.h>

#include <limits>

#include "base/json.h"

using namespace corvane;

TEST(JsonWriter, CompactKeepsKeyOrderAndEscapes) {
  std::string out;
  JsonWriter w(out);
  w.begin_object();
  w.field("z", std::string("a\"b\\c\n\t\x01\x1f/é"));
  // The largest 64-bit unsigned value, 2^64 - 1: a detour through a signed integer or a double
  // would change its digits.
  w.field("a", std::uint64_t{18446744073709551615u});
  // An empty optional still writes its key, with null as the value.
  w.field("n", std::optional<std::string>());
  w.key("list").begin_array().number(std::int64_t{-5}).boolean(true).end_array();
  w.key("empty").begin_object().end_object();
  w.end_object();
  EXPECT_EQ(out, R"({"z":"a\"b\\c\n\t\u0001\u001f/é","a":18446744073709551615,"n":null,"list":[-5,true],"empty":{}})");
}

TEST(JsonWriter, PrettyFormUsesTwoSpacesAndNoFinalNewline) {
  std::string out;
  JsonWriter w(out, true);
  w.begin_array();
  w.begin_object().field("a", true).key("b").begin_array().end_array().end_object();
  w.end_array();
  EXPECT_EQ(out, "[\n  {\n    \"a\": true,\n    \"b\": []\n  }\n]");
  std::string empty;
  JsonWriter(empty, true).begin_array().end_array();
  EXPECT_EQ(empty, "[]");
}

TEST(JsonWriter, FloatsAreShortestRoundTrip) {
  struct Case {
    double v;
    // Keeps a mark of being a float: 42.0 stays "42.0", which the parser reads back as a float,
    // not an integer.
    const char* json;
    // Never uses an exponent and drops a zero fraction and the sign of zero: 1e-7 gives
    // "0.0000001", -0.0 gives "0".
    const char* plain;
  } cases[] = {
      {0.1, "0.1", "0.1"},
      {66.66666666666666, "66.66666666666666", "66.66666666666666"},
      {2.0 / 3 * 100, "66.66666666666666", "66.66666666666666"},
      {42.0, "42.0", "42"},
      {1e20, "1e20", "100000000000000000000"},
      {-0.0, "-0.0", "0"},
      {45292.5, "45292.5", "45292.5"},
      {1e-7, "1e-7", "0.0000001"},
      {123456789012345680.0, "1.2345678901234568e17", "123456789012345680"},
      {0.001, "0.001", "0.001"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_json_double(c.v), c.json);
    EXPECT_EQ(format_plain_double(c.v), c.plain);
  }
  // JSON has no token for infinity or NaN, so null stands in.
  EXPECT_EQ(format_json_double(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(format_json_double(std::numeric_limits<double>::quiet_NaN()), "null");
}

TEST(JsonReader, StrictAboutTokensAndSurroundings) {
  auto v = parse_json(R"( {"a": 50.0, "b": 50, "c": 18446744073709551615, "d": -1} )");
  ASSERT_TRUE(v.ok());
  EXPECT_TRUE((*v)["a"].is_number_float());
  EXPECT_TRUE((*v)["b"].is_number_unsigned());
  EXPECT_EQ((*v)["c"].get<std::uint64_t>(), 18446744073709551615u);
  EXPECT_TRUE((*v)["d"].is_number_integer());

  // In turn: a byte-order mark, text after the value, two trailing commas, no value, invalid UTF-8
  // and a comment.
  for (const char* bad : {"\xEF\xBB\xBF[]", "[] x", "[1,]", "{\"a\":1,}", "", "[\"\xFF\"]", "// c\n[]"}) {
    EXPECT_FALSE(parse_json(bad).ok()) << bad;
  }
  // A NUL byte is no end of the text: what follows it is read too.
  for (std::string_view bad : {std::string_view("[]\0junk", 7), std::string_view("{\"a\":1}\0", 8),
                               std::string_view("\0[]", 3), std::string_view("[1,\0 2]", 7)}) {
    EXPECT_FALSE(parse_json(bad).ok()) << bad.size();
  }
  EXPECT_TRUE(parse_json("{\"a\":1,\"a\":2}").ok());
  EXPECT_FALSE(parse_json("{\"a\":1,\"a\":2}", {.reject_duplicate_keys = true}).ok());
  // The check reaches nested objects, while the same key in two sibling objects, as below, is no
  // duplicate.
  EXPECT_FALSE(parse_json("[{\"x\":{\"a\":1,\"a\":2}}]", {.reject_duplicate_keys = true}).ok());
  EXPECT_TRUE(parse_json("[{\"a\":1},{\"a\":2}]", {.reject_duplicate_keys = true}).ok());
}

// A string decoded where it lies must read exactly as parse_json reads it,
// and be refused exactly where parse_json refuses it.
TEST(JsonReader, StringsDecodedInPlaceReadAsTheParserReadsThem) {
  const std::string_view literals[] = {
      R"("")",
      R"("plain text")",
      R"("\"\\\/\b\f\n\r\t")",
      R"("{\"path\":\"/tmp/a b.png\",\"bytes\":[0,255,10]}")",
      R"("\u0041\u00e9\u20AC\ud83d\ude00 end")",
      R"("\u0000 inside")",
      "\"J\xC3\xBCrgen \xE2\x82\xAC \xF0\x9F\x98\x80\"",
      "\"delete \x7F is no control character\"",
      // refused
      R"("unterminated)",
      R"("final reverse solidus\)",
      R"("\x")",
      R"("\u12")",
      R"("\u12G4")",
      R"("\ud800")",
      R"("\ud800\u0041")",
      R"("\ude00")",
      R"("\ud800\ud800")",
      "\"tab\tinside\"",
      std::string_view("\"nul\0inside\"", 12),
      "\"\xC3\"",
      "\"\xC0\xAF overlong\"",
      "\"\xED\xA0\x80 encoded surrogate\"",
      "\"\xF4\x90\x80\x80 beyond U+10FFFF\"",
      "\"\x80 lone continuation\"",
      "\"\xC3\\u00a9\"",
  };
  for (const std::string_view literal : literals) {
    SCOPED_TRACE(std::string(literal));
    auto parsed = parse_json(literal);
    // The expected outcome comes from the parser, so the literals need no verdicts of their own.
    const bool string = parsed && parsed->is_string();
    // In front of the string, some text the decoded one may overwrite.
    for (const std::size_t out : {std::size_t{0}, std::size_t{3}, std::size_t{5}}) {
      std::string text = "12345";
      // The tail shows that decoding stops at the closing quote and leaves later bytes alone.
      text.append(literal).append(",[1]");
      auto read = decode_json_string_in_place(text, 5, out);
      ASSERT_EQ(read.has_value(), string);
      if (!read) continue;
      EXPECT_EQ(text.substr(out, read->length), parsed->get<std::string>());
      // The end is counted in the undecoded text, just past the closing quote: "plain text" with
      // its quotes is 12 bytes, so the end is 17 though the decoded length is 10.
      EXPECT_EQ(read->end, 5 + literal.size());
      EXPECT_EQ(text.substr(read->end), ",[1]");
    }
  }
  std::string not_a_string = "[\"a\"]";
  EXPECT_FALSE(decode_json_string_in_place(not_a_string, 0, 0));
  EXPECT_FALSE(decode_json_string_in_place(not_a_string, 1, 2));  // `out` past the string
}
