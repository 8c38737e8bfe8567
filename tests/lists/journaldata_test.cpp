// corvane-lists over public copies of the real lists (read in place from
// ../shared/journaldata; skipped when absent): the facts the lists share
// with the published editions, the order the journal index relies on, and
// matching real exports through an index built on the generated lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/sha256.h"
#include "app/text.h"
#include "import/reader_dispatch.h"
#include "journals/datasets.h"
#include "journals/journal_index.h"
#include "journals/match.h"
#include "journals/title_normalize.h"
#include "lists/list_builder.h"
#include "support/test_support.h"

namespace corvane {
namespace {

const char* const kNames[] = {"ft50.json", "scopus_sources.json", "abs_ajg_2024.json", "abdc.json",
                              "title_issn_map.json"};

// The lists made once by the corvane-lists program from the whole folder.
struct Generated {
  testing::TempDir dir;
  std::string texts[5];
  std::string manifest;
  std::string output;  // what the program printed
  int status = -1;

  Generated() {
    const std::string command = std::string("'") + CORVANE_LISTS_TOOL + "' --from '" + testing::journaldata("") +
                                "' --out '" + (dir / "lists") + "' > '" + (dir / "output.txt") + "' 2>&1";
    status = std::system(command.c_str());
    output = testing::read_file(dir / "output.txt");
    if (status != 0) return;
    for (int i = 0; i < 5; ++i) texts[i] = testing::read_file(dir / "lists" + "/" + kNames[i]);
    manifest = testing::read_file(dir / "lists/MANIFEST.md");
  }
  const std::string& ft50() const { return texts[0]; }
  const std::string& scopus() const { return texts[1]; }
  const std::string& abs() const { return texts[2]; }
  const std::string& abdc() const { return texts[3]; }
  const std::string& map() const { return texts[4]; }
};

const Generated* generated() {
  static const Generated lists;
  return &lists;
}

JournalLists load(const Generated& g) {
  return JournalLists({g.texts[0], g.texts[1], g.texts[2], g.texts[3], g.texts[4]});
}

class RealLists : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::journaldata_present()) GTEST_SKIP() << "../shared/journaldata is absent";
    lists_ = generated();
    ASSERT_EQ(lists_->status, 0) << lists_->output;
  }
  const Generated& lists() const { return *lists_; }

 private:
  const Generated* lists_ = nullptr;
};

TEST_F(RealLists, EveryListReadsStrictlyAndMatchesTheManifest) {
  EXPECT_TRUE(parse_ft50_titles(lists().ft50()).ok());
  EXPECT_TRUE(parse_scopus_sources(lists().scopus()).ok());
  EXPECT_TRUE(parse_abs_entries(lists().abs()).ok());
  EXPECT_TRUE(parse_abdc_entries(lists().abdc()).ok());
  EXPECT_TRUE(parse_title_issn_map(lists().map()).ok());
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(kNames[i]);
    const std::regex row("\\|\\s*" + std::regex_replace(std::string(kNames[i]), std::regex("\\."), "\\.") +
                         "\\s*\\|\\s*([0-9]+)\\s*\\|\\s*([0-9a-f]{64})\\s*\\|");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(lists().manifest, found, row)) << lists().manifest;
    EXPECT_EQ(found[1].str(), std::to_string(lists().texts[i].size()));
    EXPECT_EQ(found[2].str(), Sha256::of(lists().texts[i]));
    // Compact: one line, no white space between tokens at the start.
    EXPECT_EQ(lists().texts[i].find('\n'), std::string::npos);
  }
  EXPECT_NE(lists().manifest.find("| ABDC | ABDC-JQL-2022-v3-100523.xlsx | 2338562 |"), std::string::npos);
}

TEST_F(RealLists, TheProgramAndTheLibraryWriteTheSameBytes) {
  auto sources = lists::find_list_sources(testing::journaldata(""));
  ASSERT_TRUE(sources.ok()) << sources.error();
  testing::TempDir again;
  auto report = lists::write_journal_lists(*sources, again.path());
  ASSERT_TRUE(report.ok()) << report.error();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(testing::read_file(again / kNames[i]), lists().texts[i]) << kNames[i];
  EXPECT_EQ(testing::read_file(again / "MANIFEST.md"), lists().manifest);
}

TEST_F(RealLists, AbsListHasTheGuidesRecordsAndGrades) {
  auto abs = parse_abs_entries(lists().abs());
  ASSERT_TRUE(abs.ok()) << abs.error();
  ASSERT_EQ(abs->size(), 1823u);
  std::map<std::string, int> grades;
  int no_issn = 0, no_eissn = 0;
  for (const AbsEntry& e : *abs) {
    ++grades[e.r];
    no_issn += e.issn.empty();
    no_eissn += e.eissn.empty();
  }
  EXPECT_EQ(grades, (std::map<std::string, int>{{"1", 789}, {"2", 565}, {"3", 324}, {"4", 98}, {"4*", 47}}));
  EXPECT_EQ(no_issn, 60);
  EXPECT_EQ(no_eissn, 32);
  EXPECT_EQ(lists().abs().rfind(R"([{"t":"Accounting Review","r":"4*","issn":"0001-4826","eissn":"1558-7967",)"
                                R"("f":"ACCOUNT"},)",
                                0),
            0u);
}

TEST_F(RealLists, Ft50HoldsTheJournalsOfTheReferenceEdition) {
  auto real = parse_ft50_titles(lists().ft50());
  auto reference = parse_ft50_titles(testing::read_file(std::string(CORVANE_SOURCE_DIR) + "/app/data/ft50.json"));
  ASSERT_TRUE(real.ok() && reference.ok());
  ASSERT_EQ(real->size(), 50u);
  ASSERT_EQ(reference->size(), 50u);
  auto keys = [](const Ft50Titles& titles, std::uint8_t level) {
    std::set<std::string> out;
    for (const auto& t : titles) out.insert(normalize_title(t, level));
    return out;
  };
  EXPECT_EQ(keys(*real, 1), keys(*reference, 1));
  EXPECT_EQ(keys(*real, 2), keys(*reference, 2));
  // The published list writes the article of one title.
  std::vector<std::string> only_real;
  const auto exact_real = keys(*real, 0), exact_reference = keys(*reference, 0);
  std::set_difference(exact_real.begin(), exact_real.end(), exact_reference.begin(), exact_reference.end(),
                      std::back_inserter(only_real));
  EXPECT_EQ(only_real, std::vector<std::string>{"the accounting review"});
}

TEST_F(RealLists, AbdcEditionsAndTheNewestRecordFirstForEverySharedKey) {
  auto abdc = parse_abdc_entries(lists().abdc());
  ASSERT_TRUE(abdc.ok()) << abdc.error();
  std::set<std::string> editions;
  std::vector<int> newest(abdc->size(), 0);
  for (std::size_t i = 0; i < abdc->size(); ++i) {
    const AbdcEntry& e = (*abdc)[i];
    ASSERT_FALSE(e.r.empty());
    for (const auto& [edition, grade] : e.r) {
      editions.insert(edition);
      newest[i] = std::max(newest[i], std::stoi(edition));
      EXPECT_EQ(grade, std::string(text::trim(grade))) << e.t;
    }
    for (const std::string* cell : {&e.t, &e.issn, &e.issn2}) EXPECT_EQ(*cell, std::string(text::trim(*cell))) << e.t;
  }
  EXPECT_EQ(editions, (std::set<std::string>{"2010", "2013", "2016", "2019", "2022"}));

  // Wherever records share a key, the first of them carries the newest edition.
  std::size_t shared_keys = 0;
  auto check = [&](auto key_of) {
    std::unordered_map<std::string, std::size_t> first;
    for (std::size_t i = 0; i < abdc->size(); ++i) {
      for (const std::string& key : key_of((*abdc)[i])) {
        if (key.empty()) continue;
        auto [it, inserted] = first.emplace(key, i);
        if (inserted) continue;
        ++shared_keys;
        EXPECT_GE(newest[it->second], newest[i]) << key << ": record " << i << " is newer than record " << it->second;
      }
    }
  };
  check([](const AbdcEntry& e) { return std::vector<std::string>{normalize_issn_key(e.issn), normalize_issn_key(e.issn2)}; });
  for (std::uint8_t level : {0, 1}) {
    check([level](const AbdcEntry& e) { return std::vector<std::string>{normalize_title(e.t, level)}; });
  }
  EXPECT_GT(shared_keys, 1000u);

  // The index therefore leads a journal of many editions to its newest grade.
  const JournalLists loaded = load(lists());
  const auto index = build_journal_index(loaded, 1);
  const AbdcEntry* annals = index->abdc_for_title("academy of management annals");
  ASSERT_NE(annals, nullptr);
  ASSERT_NE(annals->grade("2022"), nullptr);
  EXPECT_EQ(*annals->grade("2022"), "A*");
  const AbdcEntry* by_issn = index->abdc_for_issn("16194500");  // 4OR, retitled after 2016
  ASSERT_NE(by_issn, nullptr);
  EXPECT_EQ(by_issn->t, "4OR");
  EXPECT_NE(by_issn->grade("2022"), nullptr);
}

TEST_F(RealLists, ScopusListLoadsAndItsAmbiguousTitlesComeInPairs) {
  auto scopus = parse_scopus_sources(lists().scopus());
  ASSERT_TRUE(scopus.ok()) << scopus.error();
  ASSERT_EQ(scopus->size(), 25919u);
  std::map<std::string, std::vector<const ScopusSource*>> ambiguous;
  std::map<std::string, int> quartiles;
  for (const ScopusSource& s : *scopus) {
    if (s.ambiguous_title) ambiguous[s.normalized_title].push_back(&s);
    if (s.cite_score_quartile) ++quartiles[*s.cite_score_quartile];
    EXPECT_FALSE(s.highest_percentile);  // the file has no such column
    EXPECT_EQ(s.normalized_title, normalize_title(s.title, 0));
  }
  EXPECT_EQ(quartiles, (std::map<std::string, int>{{"Q1", 7875}, {"Q2", 6691}, {"Q3", 6069}, {"Q4", 5284}}));
  ASSERT_FALSE(ambiguous.empty());
  for (const auto& [title, pair] : ambiguous) {
    ASSERT_EQ(pair.size(), 2u) << title;
    EXPECT_NE(pair[0]->publisher, pair[1]->publisher) << title;
  }
  const JournalLists loaded = load(lists());
  const auto index = build_journal_index(loaded, 1);
  for (const auto& [title, pair] : ambiguous) {
    EXPECT_EQ(index->scopus_for_title(normalize_title(pair[0]->title, 1)), nullptr) << title;
    EXPECT_EQ(index->issn_for_title(normalize_title(pair[0]->title, 1)), nullptr) << title;
  }
}

TEST_F(RealLists, TitleIssnMapHoldsCompactIssnsUnderDistinctKeys) {
  auto map = parse_title_issn_map(lists().map());
  ASSERT_TRUE(map.ok()) << map.error();
  EXPECT_GT(map->size(), 25000u);
  const std::regex issn("[0-9]{7}[0-9x]");
  std::set<std::string> exact, standard;
  for (const auto& [name, value] : *map) {
    EXPECT_TRUE(std::regex_match(value, issn)) << name << " " << value;
    EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) << name;
    EXPECT_TRUE(exact.insert(normalize_title(name, 0)).second) << name;
    EXPECT_TRUE(standard.insert(normalize_title(name, 1)).second) << name;
  }
  EXPECT_EQ(map->at("accounting review"), "00014826");
}

// Real exports matched at the standard level through an index built on the
// generated lists, as a program built with them matches (see
// tools/lists/check-realdata-matches for the program itself).
TEST_F(RealLists, JournalsOfRealExportsMatchToRatings) {
  if (!testing::realdata_present()) GTEST_SKIP() << "../shared/realdata is absent";
  const JournalLists loaded = load(lists());
  const auto index = build_journal_index(loaded, 1);

  struct Expect {
    const char* file;
    std::size_t min_matched_percent;
  };
  const Expect files[] = {{"bib-dedupe-special-cases/records_pre_merged.csv", 100},
                          {"litsearchr/scopus.csv", 70},
                          {"litstudy/scopus.csv", 55},
                          {"metaknowledge/scopus_testing.csv.scopus", 65}};
  std::map<std::string, JournalMatch> seen;
  for (const Expect& f : files) {
    auto parsed = parse_source_file(testing::realdata(f.file), ColumnMapping{});
    ASSERT_TRUE(parsed.ok()) << f.file << ": " << parsed.error();
    std::map<std::string, std::string> journals;  // title → first ISSN given
    for (const SourceRecord& r : parsed->records) {
      if (r.source_title.empty()) continue;
      auto& issn = journals[r.source_title];
      if (issn.empty()) issn = r.issn;
    }
    std::size_t matched = 0, abdc = 0;
    for (const auto& [title, issn] : journals) {
      JournalMatch m = match_journal_in(*index, title, issn, 1);
      matched += m.matched_by != MatchedBy::unmatched;
      abdc += index->abdc_for_issn(normalize_issn_key(issn)) || index->abdc_for_title(normalize_title(title, 1));
      seen.emplace(title, std::move(m));
    }
    std::cout << "[ matches  ] " << f.file << ": " << matched << " of " << journals.size() << " journals ("
              << 100 * matched / journals.size() << "%), " << abdc << " in the ABDC list\n";
    EXPECT_GE(100 * matched, f.min_matched_percent * journals.size()) << f.file;
  }
  const JournalMatch& ejis = seen.at("European Journal of Information Systems");
  EXPECT_EQ(ejis.abs, "4");
  EXPECT_EQ(ejis.cite_score_quartile, "Q1");
  EXPECT_TRUE(ejis.scopus_issn.has_value());
  const JournalMatch& sociology = seen.at("Annual Review of Sociology");
  EXPECT_EQ(sociology.matched_by, MatchedBy::issn);
  EXPECT_EQ(sociology.abs, "4*");
  EXPECT_TRUE(seen.at("Forest Ecology and Management").cite_score.has_value());
}

}  // namespace
}  // namespace corvane
