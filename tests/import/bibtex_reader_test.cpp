// The BibTeX reader: entries, fields, the record built from them, and the
// file-level outcomes.
#include <gtest/gtest.h>

#include "import/bibtex_reader.h"
#include "support/test_support.h"

using namespace corvane;
namespace support = corvane::testing;
using Pairs = std::vector<std::pair<std::string, std::string>>;

namespace {

// A refused text records a failure here and yields a ParsedSource with no records, so asserting
// the record count afterwards stops a test before it indexes an empty vector. Tests that expect a
// refusal call parse_bibtex_text directly instead.
ParsedSource parse(std::string_view text) {
  auto parsed = parse_bibtex_text("refs.bib", text);
  EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error());
  return parsed.ok() ? std::move(parsed).value() : ParsedSource{};
}

// "<absent>" tells a field that was not stored from one stored empty, which comes back as "".
// Names are looked up in lower case, as the reader stores them.
std::string field(const SourceRecord& r, std::string_view name) {
  return std::string(r.original_fields.find(name).value_or("<absent>"));
}

}  // namespace

// The same entry is read twice, with the author in braces and then in quotes, and both delimiters
// must give the same record.
TEST(Bibtex, ReadsAnEntryIntoARecord) {
  for (const char* author : {"{Smith, J. and Doe, A.}", "\"Smith, J. and Doe, A.\""}) {
    const auto p = parse(std::string("@Article{Smith2020, Title = {A {GPU} study}, Author = ") + author +
                         ", Year = 2020, Journal = {J. Test}}");
    ASSERT_EQ(p.records.size(), 1u);
    const SourceRecord& r = p.records[0];
    EXPECT_EQ(r.title, "A GPU study");
    EXPECT_EQ(r.authors, "Smith, J. and Doe, A.");
    EXPECT_EQ(r.year_text, "2020");
    EXPECT_EQ(r.year, 2020);
    EXPECT_EQ(r.source_title, "J. Test");
    EXPECT_EQ(r.document_type, "article");
    EXPECT_EQ(r.source_row, 1u);
    EXPECT_EQ(r.column_count_status, ColumnCountStatus::Equal);
    EXPECT_FALSE(r.citation_count);
    // The pairs come back ordered by name, not in file order: Title is written first but stands
    // fifth. Names are lowered, and the citation key and entry type are kept as fields of their
    // own. Comparing the whole vector also catches a stray extra field.
    const Pairs want = {{"author", "Smith, J. and Doe, A."}, {"citation key", "Smith2020"},
                        {"entry type", "article"},       {"journal", "J. Test"},
                        {"title", "A GPU study"},        {"year", "2020"}};
    EXPECT_EQ(r.original_fields.to_pairs(), want);
    EXPECT_EQ(p.format_name, "BibTeX");
    EXPECT_EQ(p.display_name, "refs.bib");
    // Six pairs are stored but four are counted: title, author, year and journal. The citation key
    // and the entry type add nothing to the count.
    EXPECT_EQ(p.mapped_field_count, 4u);
  }
}

// Web of Science writes both ISSNs; the electronic one stands in for an
// absent issn field.
TEST(Bibtex, ElectronicIssn) {
  auto both = parse("@article{k, title = {T}, issn = {0276-7783}, eissn = {2162-9730}}");
  EXPECT_EQ(both.records[0].issn, "0276-7783");
  EXPECT_EQ(both.records[0].eissn, "2162-9730");
  auto electronic = parse("@article{k, title = {T}, eissn = {2162-9730}}");
  EXPECT_EQ(electronic.records[0].issn, "2162-9730");
  // Filling in the ISSN changes the record's member alone; the original field stays under the name
  // it was written with.
  EXPECT_EQ(field(electronic.records[0], "eissn"), "2162-9730");
}

TEST(Bibtex, CleansValues) {
  struct Case {
    // The text goes in raw after "title = ", so a case brings its own delimiters; the bare 2020
    // has none and ends at the entry's closing brace. Some literals are split in two because a
    // following B would otherwise be read as part of the hex escape.
    const char* value;
    const char* cleaned;
  } cases[] = {
      {"{Learning to read\n      very long\ttitles}", "Learning to read very long titles"},
      {"{ {{Double}} braces }", "Double braces"},
      {"\"quoted {with} braces\"", "quoted with braces"},
      {"{A\xC2\xA0\xC2\xA0" "B\xE3\x80\x80}", "A B"},  // NO-BREAK and IDEOGRAPHIC SPACE
      {"{A\xE2\x80\x8B" "B}", "A\xE2\x80\x8B" "B"},     // ZERO WIDTH SPACE is not white space
      {"{}", ""},
      {"  2020  ", "2020"},
      {"{T\xFF" "x}", "T\xEF\xBF\xBDx"},  // an invalid byte becomes U+FFFD
  };
  for (const auto& c : cases) {
    const auto p = parse(std::string("@misc{k, title = ") + c.value + "}");
    ASSERT_EQ(p.records.size(), 1u) << c.value;
    EXPECT_EQ(p.records[0].title, c.cleaned) << c.value;
  }
}

TEST(Bibtex, ResolvesEscapesAndShieldingBraces) {
  // As Web of Science writes them: identifiers keep no blank where a brace
  // stood, text keeps blanks only between words.
  struct Case {
    // The field decides what a removed brace leaves behind. In a doi "a{b}c" closes up to "abc",
    // while in a title "{A}{B} {}C" becomes "A B C".
    const char* field;
    const char* value;
    const char* cleaned;
  } cases[] = {
      {"doi", "{{10.1162/grey\\_a\\_00389}}", "10.1162/grey_a_00389"},
      {"doi", "{{10.1641/0006-3568(2008)33{[}8:AOEIOA]2.0.CO;2}}", "10.1641/0006-3568(2008)33[8:AOEIOA]2.0.CO;2"},
      {"doi", "{{10.1000/a{b}c}}", "10.1000/abc"},
      {"issn", "{{1234-567{X}}}", "1234-567X"},
      {"title", "{{{[}Anonymous]}}", "[Anonymous]"},
      {"title", "{{Contribute{*}}}", "Contribute*"},
      {"title", "{{``Just a tool{''}? The case}}", "\"Just a tool\"? The case"},
      {"title", "{{Caught Up `in' ``Nets''}}", "Caught Up `in' \"Nets\""},
      {"title", "{{Funds \\& fees: 50\\% \\#1 \\$5 a\\_b}}", "Funds & fees: 50% #1 $5 a_b"},
      {"title", "{Funds {\\&} fees: 50{\\%}}", "Funds & fees: 50%"},
      {"title", "{{A {GPU} study}}", "A GPU study"},
      {"title", "{{A}{B} {}C}", "A B C"},     // braces between words still part them
      {"title", "{{Cost {[} 1 ]}}", "Cost [ 1 ]"},
      {"title", "{{50\\textbackslash x \\\\}}", "50\\textbackslash x \\\\"},  // other commands stay
  };
  for (const auto& c : cases) {
    // For the title cases the entry holds two titles, and the later one replaces the T.
    const auto p = parse(std::string("@article{k, title = {T}, ") + c.field + " = " + c.value + "}");
    ASSERT_EQ(p.records.size(), 1u) << c.value;
    EXPECT_EQ(field(p.records[0], c.field), c.cleaned) << c.value;
  }
  // The loop reads the stored fields; this entry checks that the record's own doi and issn get the
  // same cleaned text, and that upper-case field names reach them.
  const auto p = parse("@article{k, title = {T}, DOI = {{10.1000/x\\_y}}, ISSN = {{0000-000{X}}}}");
  EXPECT_EQ(p.records[0].doi, "10.1000/x_y");
  EXPECT_EQ(p.records[0].issn, "0000-000X");
}

TEST(Bibtex, AuthorGroupsHoldingAndKeepTheirBraces) {
  // The braces are what keeps a corporate name in one piece when the names
  // are split; other groups, and other fields, lose theirs as always.
  struct Case {
    // A group keeps its braces when "and" stands in it as a separate word, in either case. {IEEE}
    // has none and {Sandand} has it inside a longer word, so both lose theirs. White space within
    // a kept group is still collapsed, and inner braces such as {and} go.
    const char* value;
    const char* authors;
  } cases[] = {
      {"{{Barnes and Noble} and Doe, J.}", "{Barnes and Noble} and Doe, J."},
      {"{{Barnes  {and}\n Noble}}", "{Barnes and Noble}"},
      {"\"{Food AND Agriculture} and Doe, J.\"", "{Food AND Agriculture} and Doe, J."},
      {"{{IEEE} and Doe, J.}", "IEEE and Doe, J."},
      {"{{Sandand} and Doe, J.}", "Sandand and Doe, J."},
  };
  for (const auto& c : cases) {
    // The title carries the same braced words as the first author case, to show that braces are
    // kept for authors and not here.
    const auto p = parse(std::string("@misc{k, title = {{Barnes and Noble}}, author = ") + c.value + "}");
    ASSERT_EQ(p.records.size(), 1u) << c.value;
    EXPECT_EQ(p.records[0].authors, c.authors) << c.value;
    EXPECT_EQ(p.records[0].title, "Barnes and Noble");
  }
}

// The year is taken out of the date text, so "SEP 2022" gives 2022 and "SEP" gives nothing. An
// empty Year counts as missing. "2021a" counts as present: its text is kept and the number stays
// unset, although a usable date stands beside it.
TEST(Bibtex, EarlyAccessDateServesAMissingYear) {
  struct Case {
    const char* fields;
    const char* year_text;
    std::optional<std::int32_t> year;
  } cases[] = {
      {"Early Access Date = {{SEP 2022}}", "2022", 2022},
      {"EarlyAccessDate = {{NOV 2021}}", "2021", 2021},
      {"Year = {{2023}}, Early Access Date = {{SEP 2022}}", "2023", 2023},
      {"Year = {}, Early Access Date = {{SEP 2022}}", "2022", 2022},
      {"Early Access Date = {{SEP}}", "", std::nullopt},
      {"Year = {2021a}, Early Access Date = {{SEP 2022}}", "2021a", std::nullopt},  // reported, not replaced
  };
  for (const auto& c : cases) {
    const auto p = parse(std::string("@article{k, title = {T}, ") + c.fields + "}");
    EXPECT_EQ(p.records[0].year_text, c.year_text) << c.fields;
    EXPECT_EQ(p.records[0].year, c.year) << c.fields;
  }
}

TEST(Bibtex, SkipsStringCommentAndPreambleEntries) {
  const auto p = parse(
      "@STRING{x = {y}}\n@Comment{a {nested} comment}\n@preamble{\"\\newcommand{\\x}{}\"}\n"
      "@article{k, title = {T}}");
  ASSERT_EQ(p.records.size(), 1u);
  // Three skipped entries come first, yet the row is 1: rows number the entries that become
  // records, not the "@" blocks in the file.
  EXPECT_EQ(p.records[0].source_row, 1u);
  EXPECT_EQ(p.records[0].title, "T");
}

// An entry opened with "(" ends at its matching ")"; the entries after it are read.
TEST(Bibtex, ParenthesisedEntriesEndAtTheirClosingParenthesis) {
  {
    // With no brace in the comment, the scan has to stop at ")"; looking on for a closing brace
    // would swallow the article.
    const auto p = parse("@comment(note without braces)\n@article{k, title = {T}}");
    ASSERT_EQ(p.records.size(), 1u);
    EXPECT_EQ(p.records[0].title, "T");
  }
  {
    // The unquoted 2020 has to end at the ")" that closes the entry, or the parenthesis would join
    // the year text.
    const auto p = parse("@article(k, title = {T}, year = 2020)\n@book{k2, title = {U}}");
    ASSERT_EQ(p.records.size(), 2u);
    EXPECT_EQ(p.records[0].title, "T");
    EXPECT_EQ(p.records[0].year_text, "2020");
    EXPECT_EQ(p.records[0].year, 2020);
    EXPECT_EQ(p.records[1].title, "U");
    EXPECT_EQ(p.records[1].document_type, "book");
    EXPECT_EQ(p.records[1].source_row, 2u);
  }
  {
    // Nested parentheses are counted, and a ")" inside braces closes nothing. The comment
    // therefore ends at its last ")", and the title keeps its own pair.
    const auto p = parse("@comment(see (nested) and {a ) in braces})\n@misc(k, title = {(x)})");
    ASSERT_EQ(p.records.size(), 1u);
    EXPECT_EQ(p.records[0].title, "(x)");
  }
}

// Operands are joined first and trimmed afterwards: "A " # {B} keeps its blank, and jan # { 1}
// gives "jan 1", not "jan1". A bare name such as jan stands for its own text.
TEST(Bibtex, ConcatenationJoinsItsOperands) {
  struct Case {
    const char* entry;
    const char* title;
  } cases[] = {
      {"@misc{k, title = {A} # {B}, author = {X}}", "AB"},
      {"@misc{k, title = \"A \" # {B} # \"C\", author = {X}}", "A BC"},
      {"@misc{k, title = jan # { 1}, author = {X}}", "jan 1"},
      {"@misc{k, title = {A} #\n  {B}, author = {X}}", "AB"},
  };
  for (const auto& c : cases) {
    const auto p = parse(c.entry);
    ASSERT_EQ(p.records.size(), 1u) << c.entry;
    EXPECT_EQ(p.records[0].title, c.title) << c.entry;
    // The author follows the joined value, so reading it shows that the scan resumed at the right
    // comma.
    EXPECT_EQ(p.records[0].authors, "X") << c.entry;
  }
}

// An "@" starts an entry only when a type and an opening delimiter follow.
TEST(Bibtex, AtSignsInFreeTextAreNotEntries) {
  // After the first "@" the word is followed by ".", so the later "(" does not open an entry. The
  // second "@" has no type. A blank between type and brace is allowed, and the "@" in the email
  // value is plain text.
  const auto p = parse(
      "Questions to someone@example.org (any time).\n@ {not an entry}\n"
      "@article {k, title = {T}, email = {a@b.org}}\n");
  ASSERT_EQ(p.records.size(), 1u);
  EXPECT_EQ(p.records[0].document_type, "article");
  EXPECT_EQ(p.records[0].title, "T");
  EXPECT_EQ(field(p.records[0], "email"), "a@b.org");
}

// A value whose braces never balance stops at an entry that starts a line,
// instead of taking that entry (and the ones after it) into itself.
TEST(Bibtex, AnEntryAtTheStartOfALineEndsAnUnclosedValue) {
  const auto p = parse(
      "@article{a, title = {A}, abstract = {x {y} and a lone { brace},\n}\n\n"
      "@article{b, title = {B}}\n@article{c, title = \"C\n@article{d, title = {D}}\n"
      "@article{e, title = {E}, note = {see\n  @article{f, title = {F}} inside}}");
  // Five and not six: a stops at b, and the open quote of c stops at d, while f is indented inside
  // the balanced note of e.
  ASSERT_EQ(p.records.size(), 5u);
  EXPECT_EQ(p.records[0].title, "A");
  EXPECT_EQ(p.records[1].title, "B");
  EXPECT_EQ(p.records[1].source_row, 2u);
  EXPECT_EQ(p.records[2].title, "C");
  EXPECT_EQ(p.records[3].title, "D");
  // An indented entry inside a balanced value stays part of the value.
  EXPECT_EQ(p.records[4].title, "E");
  // The line break and its indent collapse to one blank, and the inner braces are dropped.
  EXPECT_EQ(field(p.records[4], "note"), "see @article f, title = F inside");
}

TEST(Bibtex, FieldRules) {
  {
    const auto p = parse("@misc{k, title = {T}, note = {}}");
    EXPECT_EQ(field(p.records[0], "note"), "");
    // A field is counted by being there, even when its value is empty.
    EXPECT_EQ(p.mapped_field_count, 2u);  // title, and citations through the note
  }
  // Journal comes before booktitle, and booktitle before series, whatever their order in the
  // entry. An empty one is passed over for the next.
  struct Source {
    const char* fields;
    const char* source_title;
  } sources[] = {
      {"journal = {}, booktitle = {Proc. X}", "Proc. X"},
      {"journal = {}, series = {LNCS}", "LNCS"},
      {"booktitle = {B}, series = {S}, journal = {J}", "J"},
      {"series = {S}", "S"},
  };
  for (const auto& s : sources) {
    const auto p = parse(std::string("@misc{k, title = {T}, ") + s.fields + "}");
    EXPECT_EQ(p.records[0].source_title, s.source_title) << s.fields;
  }
  // Times-Cited is tried first, and a value without a number, such as "n/a", falls through to the
  // note. The note needs "cited by", in any case, ahead of the digits. Zero is a real count,
  // distinct from none, and 99999999999 does not fit 32 bits, so it gives no count rather than a
  // clipped one.
  struct Cited {
    const char* fields;
    std::optional<std::uint32_t> count;
  } cited[] = {
      {"Times-Cited = {12}, Note = {Cited by 7}", 12u},
      {"Times-Cited = {}, Note = {Cited by: 7; All Open Access}", 7u},
      {"Times-Cited = {n/a}, Note = {CITED BY 3}", 3u},
      {"Note = {cited By 0}", 0u},
      {"Note = {cited by many}", std::nullopt},
      {"Note = {no count here 5}", std::nullopt},
      {"Note = {cited by 99999999999}", std::nullopt},
      {"Times-Cited = {+4}", 4u},
  };
  for (const auto& c : cited) {
    const auto p = parse(std::string("@misc{k, title = {T}, ") + c.fields + "}");
    EXPECT_EQ(p.records[0].citation_count, c.count) << c.fields;
  }
  {
    // The entry type is lowered, but a type field replaces it with its case kept. TITLE and title
    // are one field, and the last one written wins.
    const auto p = parse("@InProceedings{k, title = {T}}\n@article{k2, type = {Review}, TITLE = {One}, title = {Two}}");
    EXPECT_EQ(p.records[0].document_type, "inproceedings");
    EXPECT_EQ(p.records[1].document_type, "Review");
    EXPECT_EQ(p.records[1].title, "Two");
  }
  {
    // Scopus exports up to 2022 or so write "document_type" and no "type".
    const auto p = parse(
        "@ARTICLE{a, author={Zlonis, E.J.}, title={T}, document_type={Review}}\n"
        "@CONFERENCE{b, title={U}, document_type={Conference Paper}, type={Keynote}}\n"
        "@ARTICLE{c, title={V}, document_type={}}\n");
    EXPECT_EQ(p.records[0].document_type, "Review");
    // A type field outranks document_type, even when it is written later.
    EXPECT_EQ(p.records[1].document_type, "Keynote");
    // An empty document_type falls back to the entry type.
    EXPECT_EQ(p.records[2].document_type, "article");
  }
}

TEST(Bibtex, KeysAndEntriesWithoutFields) {
  // Keys are trimmed of white space, the ideographic space included. An entry that opens with a
  // comma has no key, and none is stored, not even an empty one.
  const auto p = parse("@misc{key}\n@book{ key2 , title = {T}}\n@book{, title = {U}}\n@book{\xE3\x80\x80k3\xE3\x80\x80}");
  ASSERT_EQ(p.records.size(), 4u);
  EXPECT_EQ(p.records[0].title, "");
  EXPECT_EQ(p.records[0].original_fields.to_pairs(),
            (Pairs{{"citation key", "key"}, {"entry type", "misc"}}));
  EXPECT_EQ(field(p.records[1], "citation key"), "key2");
  EXPECT_EQ(field(p.records[2], "citation key"), "<absent>");
  EXPECT_EQ(field(p.records[3], "citation key"), "k3");
  EXPECT_EQ(p.records[3].source_row, 4u);
}

// Once the opening delimiter has been seen, an entry gives a record even if the text ends inside
// it. Without the delimiter there is no entry.
TEST(Bibtex, MalformedEntriesGiveWhatTheScanFinds) {
  struct Case {
    const char* text;
    std::size_t records;
  } cases[] = {
      {"@article{k, title = {never closed", 1},
      {"@article{k, title = \"never closed", 1},
      {"@article{k, title", 1},
      {"@article{k, title =", 1},
      {"@article{k,, , title = {T},,}", 1},
      {"@article{", 1},
      {"@article{k, junk} @book{k2}", 2},
      {"@article", 0},
      {"@article  ", 0},
      {"@@@{", 0},
  };
  for (const auto& c : cases) {
    auto parsed = parse_bibtex_text("refs.bib", c.text);
    if (c.records == 0) {
      // Finding no entry is reported as an error, not as a source with zero records.
      EXPECT_FALSE(parsed.ok()) << c.text;
    } else {
      ASSERT_TRUE(parsed.ok()) << c.text;
      EXPECT_EQ(parsed->records.size(), c.records) << c.text;
    }
  }
  const auto p = parse("@article{k, title = {never closed");
  EXPECT_EQ(p.records[0].title, "never closed");
}

TEST(Bibtex, FilesWithoutEntriesAreRefused) {
  for (const char* text : {"", "no entries here", "@comment{only}\n@string{a = {b}}", "a@b.org"}) {
    auto parsed = parse_bibtex_text("refs.bib", text);
    ASSERT_FALSE(parsed.ok()) << text;
    // Skipped blocks do not count as entries, so a file of comments and strings gets the same
    // message as an empty one.
    EXPECT_EQ(parsed.error(), "refs.bib contains no readable BibTeX entries.");
  }
  auto missing = parse_bibtex("/nonexistent/folder/library.bib");
  ASSERT_FALSE(missing.ok());
  // The message names the file without its folders.
  EXPECT_EQ(missing.error(), "library.bib could not be read.");
}

TEST(Bibtex, ReadsAFile) {
  // The checks below go by position, so the fixture's entries must keep their number and order.
  auto parsed = parse_bibtex(support::fixture("import/sample.bib"));
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const auto& r = parsed->records;
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(parsed->display_name, "sample.bib");
  EXPECT_EQ(parsed->mapped_field_count, 7u);
  EXPECT_EQ(r[0].citation_count, 7u);
  EXPECT_EQ(r[1].title, "Learning to read very long titles");
  EXPECT_EQ(r[1].source_title, "Proc. X");
  EXPECT_EQ(r[1].citation_count, 12u);
  EXPECT_EQ(r[1].document_type, "inproceedings");
  EXPECT_EQ(r[1].language, "English");
  EXPECT_EQ(field(r[1], "citation key"), "Lee2019");
  EXPECT_EQ(r[2].title, "Counting Things");
  EXPECT_EQ(r[2].source_title, "LNCS");
  EXPECT_EQ(r[2].document_type, "Monograph");
  EXPECT_EQ(r[2].issn, "1234-5678");
  EXPECT_EQ(r[3].title, "");
  EXPECT_EQ(r[3].source_row, 4u);
}

// The first run of digits is returned wherever it starts, and it ends at the next other character:
// "abc123def456" gives "123". The result is text, so "007" keeps its zeros. Only ASCII digits
// count, so the multi-byte characters ahead of the "3" are passed over.
TEST(Bibtex, ExtractLeadingDigits) {
  struct Case {
    const char* text;
    const char* digits;
  } cases[] = {
      {": 12; open access", "12"}, {"abc123def456", "123"}, {"none", ""}, {"007", "007"}, {"", ""},
      {"\xD9\xA1\xD9\xA2 3", "3"},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_leading_digits(c.text), c.digits) << c.text;
}
