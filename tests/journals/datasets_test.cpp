/*
 * Checks the journal lists at three levels: the embedded texts against the digests in their
 * manifest, the parsers on short hand-written JSON, and the loading through JournalLists. The
 * parser tests go straight from text to a result that holds either the list or an error, so each
 * one checks ok() before reading records. The loading tests cover what the parsers alone cannot
 * show: a list is parsed on first request, shared between callers, and a defective one ends the
 * process. The last test derives the ABDC editions from parsed records.
 */
#include "journals/datasets.h"

#include <gtest/gtest.h>

#include <latch>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/sha256.h"
#include "journals/embedded_data.h"

namespace corvane {
namespace {

TEST(EmbeddedLists, EveryTextMatchesTheManifest) {
  // Kept as a named string because the smatch below stores iterators into it, and found[1] is read
  // after the search.
  const std::string manifest(journal_data::manifest_md());
  for (const auto& file : journal_data::embedded_files()) {
    // The manifest cannot carry its own digest, since writing it in would change the bytes it
    // describes.
    if (file.name == "MANIFEST.md") continue;
    SCOPED_TRACE(std::string(file.name));
    // Dots in the file name are escaped so that they match literally. The name must fill a whole
    // table cell, and because "." does not cross a line end, the 64 lower-case hex digits must
    // come from the rest of that row.
    const std::regex row("\\|\\s*" + std::regex_replace(std::string(file.name), std::regex("\\."), "\\.") +
                         "\\s*\\|.*\\b([0-9a-f]{64})\\b");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(manifest, found, row)) << "no digest for the file in MANIFEST.md";
    EXPECT_EQ(found[1].str(), Sha256::of(file.bytes));
    EXPECT_FALSE(file.bytes.empty());
  }
}

TEST(EmbeddedLists, AllFiveLoadAndTheFt50ListIsComplete) {
  // Pins the byte length of the raw text, while the 50 below counts the parsed titles.
  EXPECT_EQ(journal_data::ft50_json().size(), 1562u);
  const auto ft50 = load_ft50_titles();
  ASSERT_EQ(ft50->size(), 50u);
  EXPECT_EQ(ft50->front(), "Academy of Management Annals");
  EXPECT_EQ((*ft50)[3], "Accounting Review");
  EXPECT_EQ((*ft50)[33], "Manufacturing & Service Operations Management");
  EXPECT_EQ(ft50->back(), "Strategic Management Journal");
  EXPECT_FALSE(load_scopus_sources()->empty());
  EXPECT_FALSE(load_abs_entries()->empty());
  EXPECT_FALSE(load_abdc_entries()->empty());
  EXPECT_FALSE(load_title_issn_map()->empty());
  // Later uses hand out the same list.
  EXPECT_EQ(load_abdc_entries().get(), load_abdc_entries().get());
}

TEST(ListParsing, RecordsReadByKeyWithDefaults) {
  const auto abdc = parse_abdc_entries(
      R"([{"t":"4OR","p":"Springer Nature","issn":"1619-4500","issn2":"1614-2411","for":"3599",)"
      R"("r":{"2025":"B","2022":"B","2019":"B"}},{"r":{"2010":"c"},"t":"Caf\u00e9 Review"}])");
  ASSERT_TRUE(abdc.ok()) << abdc.error();
  ASSERT_EQ(abdc->size(), 2u);
  EXPECT_EQ((*abdc)[0].issn2, "1614-2411");
  ASSERT_NE((*abdc)[0].grade("2025"), nullptr);
  EXPECT_EQ(*(*abdc)[0].grade("2025"), "B");
  // An edition the record does not name gives a null pointer, so callers must test grade() before
  // dereferencing it.
  EXPECT_EQ((*abdc)[0].grade("2010"), nullptr);
  EXPECT_EQ((*abdc)[1].t, "Café Review");
  EXPECT_EQ((*abdc)[1].issn, "");
  EXPECT_EQ((*abdc)[1].issn2, "");

  const auto abs = parse_abs_entries(R"([{"t":"X","r":"4*","f":"ACCOUNT","eissn":"1558-7967"}])");
  ASSERT_TRUE(abs.ok()) << abs.error();
  EXPECT_EQ((*abs)[0].issn, "");
  EXPECT_EQ((*abs)[0].eissn, "1558-7967");

  // The keys "variant" and "sourceFiles" have no counterpart among the checked fields, and the
  // nested array and object must be passed over without upsetting the keys around them. Inside the
  // raw literal \n is a JSON escape, which the parser turns into a real line feed.
  const auto scopus = parse_scopus_sources(
      R"([{"normalizedTitle":"a","variant":1,"ambiguousTitle":false,"citeScore":3,"snip":null,)"
      R"("highestPercentile":"33.0%\n465/697\nVisual Arts","sourceFiles":["x.csv",{"deep":[1]}]},)"
      R"({"normalizedTitle":"b","ambiguousTitle":true,"title":"B","citeScore":1.5e0,"sjr":0.101,)"
      R"("citeScoreQuartile":"Q2","publisher":"P"}])");
  ASSERT_TRUE(scopus.ok()) << scopus.error();
  const ScopusSource& a = (*scopus)[0];
  EXPECT_EQ(a.title, "");
  EXPECT_EQ(a.cite_score, 3.0);
  // For a metric, an explicit null (snip) and a missing key (sjr) both mean no value. A null title
  // is an error instead, as the defect table below shows.
  EXPECT_EQ(a.snip, std::nullopt);
  EXPECT_EQ(a.sjr, std::nullopt);
  EXPECT_EQ(a.publisher, std::nullopt);
  EXPECT_EQ(a.highest_percentile, "33.0%\n465/697\nVisual Arts");
  const ScopusSource& b = (*scopus)[1];
  EXPECT_TRUE(b.ambiguous_title);
  EXPECT_EQ(b.sjr, 0.101);
  EXPECT_EQ(b.cite_score_quartile, "Q2");

  const auto map = parse_title_issn_map(R"({"20 & 21: revue d'histoire":"2649664x","b":"00000000"})");
  ASSERT_TRUE(map.ok()) << map.error();
  EXPECT_EQ(map->at("20 & 21: revue d'histoire"), "2649664x");

  const auto ft50 = parse_ft50_titles(R"(["A","B"])");
  ASSERT_TRUE(ft50.ok());
  EXPECT_EQ(*ft50, (Ft50Titles{"A", "B"}));
}

TEST(ListParsing, DefectsFailTheWholeList) {
  struct Row {
    const char* what;
    Status status;
  };
  // The parsers return different result types; reducing each to a Status lets one table hold them
  // all.
  auto st = [](const auto& result) -> Status { return result.ok() ? Status() : result.failure(); };
  const std::vector<Row> rows = {
      {"duplicate known key", st(parse_abs_entries(R"([{"t":"A","r":"1"},{"t":"A","r":"1","t":"B"}])"))},
      {"duplicate skipped key", st(parse_abs_entries(R"([{"t":"A","r":"1","f":"X","f":"X"}])"))},
      {"duplicate key spelled with an escape",
       st(parse_abs_entries(R"([{"t":"A","r":"1","\u0074":"B"}])"))},
      {"missing required grade", st(parse_abs_entries(R"([{"t":"A"}])"))},
      {"grade of the wrong type", st(parse_abs_entries(R"([{"t":"A","r":4}])"))},
      {"issn null", st(parse_abs_entries(R"([{"t":"A","r":"1","issn":null}])"))},
      {"abdc without r", st(parse_abdc_entries(R"([{"t":"A"}])"))},
      {"abdc r not an object", st(parse_abdc_entries(R"([{"t":"A","r":["2025","A"]}])"))},
      {"abdc grade not a string", st(parse_abdc_entries(R"([{"t":"A","r":{"2025":4}}])"))},
      {"abdc edition twice", st(parse_abdc_entries(R"([{"t":"A","r":{"2025":"A","2025":"B"}}])"))},
      {"scopus without normalizedTitle", st(parse_scopus_sources(R"([{"ambiguousTitle":false}])"))},
      {"scopus without ambiguousTitle", st(parse_scopus_sources(R"([{"normalizedTitle":"a"}])"))},
      {"scopus flag as text",
       st(parse_scopus_sources(R"([{"normalizedTitle":"a","ambiguousTitle":"false"}])"))},
      {"scopus title null",
       st(parse_scopus_sources(R"([{"normalizedTitle":"a","ambiguousTitle":false,"title":null}])"))},
      {"scopus metric as text",
       st(parse_scopus_sources(R"([{"normalizedTitle":"a","ambiguousTitle":false,"snip":"1.2"}])"))},
      {"record not an object", st(parse_abs_entries(R"([{"t":"A","r":"1"},"B"])"))},
      {"root not an array", st(parse_abs_entries(R"({"t":"A","r":"1"})"))},
      {"map member twice", st(parse_title_issn_map(R"({"a":"00000000","a":"00000000"})"))},
      {"map value not a string", st(parse_title_issn_map(R"({"a":12345678})"))},
      {"map not an object", st(parse_title_issn_map(R"([])"))},
      {"ft50 title not a string", st(parse_ft50_titles(R"(["A",null])"))},
      {"truncated text", st(parse_ft50_titles(R"(["A","B")"))},
      {"trailing text", st(parse_ft50_titles(R"(["A"] x)"))},
      {"bad skipped value", st(parse_abs_entries(R"([{"t":"A","r":"1","f":tru}])"))},
  };
  for (const auto& row : rows) {
    EXPECT_FALSE(row.status.ok()) << row.what;
  }
  // Record numbers in messages start at 0: the first record is sound and the second, with "t"
  // twice, is reported as record 1.
  const auto located = parse_abs_entries(R"([{"t":"A","r":"1"},{"t":"A","t":"B","r":"1"}])");
  ASSERT_FALSE(located.ok());
  EXPECT_EQ(located.error(), "record 1: the key \"t\" occurs twice");
}

// EXPECT_DEATH runs the block in a child process and matches the message against its stderr.
// Record 0 shows that an empty "r" object is accepted; record 1 fails because the key is absent.
TEST(ListParsingDeathTest, ADefectiveListStopsTheProcess) {
  static const std::string abdc = R"([{"t":"A","r":{}},{"t":"B"}])";
  EXPECT_DEATH(
      {
        JournalLists lists({"[]", "[]", "[]", abdc, "{}"});
        (void)lists.abdc_entries();
      },
      "ABDC list cannot be read: record 1: the required key \"r\" is missing");
}

TEST(JournalListsLoading, EachListParsesOnceAndAlone) {
  // A large enough text that the first parse is still running when the
  // other threads ask.
  std::string abs = "[";
  for (int i = 0; i < 20000; ++i) {
    if (i) abs += ",";
    abs += R"({"t":"Journal )" + std::to_string(i) + R"(","r":"2","issn":"0000-0000","f":"ECON"})";
  }
  abs += "]";
  JournalLists lists({"[]", "[]", abs, "[]", "{}"});
  // Holds all eight threads until the last has arrived, so that their first requests overlap.
  std::latch start(8);
  // Each thread writes its own element, so the vector needs no lock; it is read after the joins.
  // The bare pointers rely on the list staying alive inside lists once the returned handle is
  // gone.
  std::vector<const AbsList*> seen(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      seen[t] = lists.abs_entries().get();
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto* list : seen) EXPECT_EQ(list, seen.front());
  EXPECT_EQ(seen.front()->size(), 20000u);
  // Equal pointers alone would not reveal a second parse whose result was thrown away; the count
  // does.
  EXPECT_EQ(lists.parse_count(JournalListKind::abs), 1);
  // Asking for one list must leave the others unparsed.
  EXPECT_EQ(lists.parse_count(JournalListKind::scopus), 0);
  EXPECT_EQ(lists.parse_count(JournalListKind::abdc), 0);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// An edition counts once a record grades it; an empty grade grades nothing.
TEST(AbdcEditions, NewestFirstAndOnlyThoseGraded) {
  // Record A contributes 2019 and 2010 and record B contributes 2022. Its 2025 grade is empty, so
  // that edition is left out, and record C adds nothing.
  auto list = parse_abdc_entries(R"([{"t":"A","r":{"2019":"B","2010":"C"}},{"t":"B","r":{"2022":"A","2025":""}},)"
                                 R"({"t":"C","r":{}}])");
  ASSERT_TRUE(list.ok()) << list.error();
  EXPECT_EQ(abdc_editions(*list), (std::vector<std::string>{"2022", "2019", "2010"}));
  EXPECT_TRUE(abdc_editions(AbdcList{}).empty());
}

}  // namespace
}  // namespace corvane
