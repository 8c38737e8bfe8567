// corvane-lists over public copies of the real lists (read in place from
// ../shared/journaldata; skipped when absent): the facts the lists share
// with the published editions, the order the journal index relies on, and
// matching real exports through an index built on the generated lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/sha256.h"
#include "base/text.h"
#include "import/reader_dispatch.h"
#include "journals/datasets.h"
#include "journals/journal_index.h"
#include "journals/match.h"
#include "journals/title_normalize.h"
#include "lists/list_builder.h"
#include "support/test_support.h"

namespace corvane {
namespace {

// The order is shared with Generated::texts, its accessors and the arguments in load(); moving a
// name here alone would hand a list to the wrong parser.
const char* const kNames[] = {"ft50.json", "scopus_sources.json", "abs_ajg_2024.json", "abdc.json",
                              "title_issn_map.json"};

// The lists made once by the corvane-lists program from the whole folder.
struct Generated {
  testing::TempDir dir;
  std::string texts[5];
  std::string manifest;
  std::string output;  // what the program printed
  // Stays -1 until the program has run. The texts and the manifest are filled only when this is 0.
  int status = -1;

  // Runs the real executable through the shell. The quotes keep paths with spaces whole, and 2>&1
  // puts error messages into output.txt together with the normal output.
  Generated() {
    const std::string command = std::string("'") + CORVANE_LISTS_TOOL + "' --from '" + testing::journaldata("") +
                                "' --out '" + (dir / "lists") + "' > '" + (dir / "output.txt") + "' 2>&1";
    status = std::system(command.c_str());
    // Read before the status is looked at, so that a failed run still leaves its messages for
    // SetUp to show.
    output = testing::read_file(dir / "output.txt");
    if (status != 0) return;
    // "/" binds tighter than "+", so dir / "lists" is joined first and the file name is then
    // appended to the result.
    for (int i = 0; i < 5; ++i) texts[i] = testing::read_file(dir / "lists" + "/" + kNames[i]);
    manifest = testing::read_file(dir / "lists/MANIFEST.md");
  }
  const std::string& ft50() const { return texts[0]; }
  const std::string& scopus() const { return texts[1]; }
  const std::string& abs() const { return texts[2]; }
  const std::string& abdc() const { return texts[3]; }
  const std::string& map() const { return texts[4]; }
};

// The local static runs the program on the first call and not at start-up, so nothing is started
// when the data is absent. Later calls in the same process get the same finished lists, which are
// const because the tests share them.
const Generated* generated() {
  static const Generated lists;
  return &lists;
}

// Each call makes a separate JournalLists. The texts belong to the static in generated(), so they
// outlive every object made from them here.
JournalLists load(const Generated& g) {
  return JournalLists({g.texts[0], g.texts[1], g.texts[2], g.texts[3], g.texts[4]});
}

// The test framework makes a new fixture object for each test, but all of them point at the one
// generated set, so the cost of the run is paid once.
class RealLists : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp before generated() is called, so the program never runs without
    // its input, and the test body is not entered.
    if (!testing::journaldata_present()) GTEST_SKIP() << "../shared/journaldata is absent";
    lists_ = generated();
    // A fatal failure in SetUp also keeps the test body from running, so the tests can rely on
    // filled texts.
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
    // Matches a manifest row of name, byte count and SHA-256, the last two captured for the checks
    // below. The dot in the file name is escaped, as it would otherwise match any character.
    const std::regex row("\\|\\s*" + std::regex_replace(std::string(kNames[i]), std::regex("\\."), "\\.") +
                         "\\s*\\|\\s*([0-9]+)\\s*\\|\\s*([0-9a-f]{64})\\s*\\|");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(lists().manifest, found, row)) << lists().manifest;
    EXPECT_EQ(found[1].str(), std::to_string(lists().texts[i].size()));
    EXPECT_EQ(found[2].str(), Sha256::of(lists().texts[i]));
    // Compact: one line, no white space between tokens at the start.
    EXPECT_EQ(lists().texts[i].find('\n'), std::string::npos);
  }
  // The manifest records source files as well as the lists written. This row ties the test to one
  // particular ABDC workbook, so replacing that input means updating the row.
  EXPECT_NE(lists().manifest.find("| ABDC | ABDC-JQL-2022-v3-100523.xlsx | 2338562 |"), std::string::npos);
}

TEST_F(RealLists, TheProgramAndTheLibraryWriteTheSameBytes) {
  auto sources = lists::find_list_sources(testing::journaldata(""));
  ASSERT_TRUE(sources.ok()) << sources.error();
  testing::TempDir again;
  // A second run, in this process and into another folder. The lists and the manifest must come
  // out byte for byte the same, so neither may contain anything that changes between runs, such as
  // a time or the output path.
  auto report = lists::write_journal_lists(*sources, again.path());
  ASSERT_TRUE(report.ok()) << report.error();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(testing::read_file(again / kNames[i]), lists().texts[i]) << kNames[i];
  EXPECT_EQ(testing::read_file(again / "MANIFEST.md"), lists().manifest);
}

TEST_F(RealLists, AbsListHasTheGuidesRecordsAndGrades) {
  auto abs = parse_abs_entries(lists().abs());
  ASSERT_TRUE(abs.ok()) << abs.error();
  ASSERT_EQ(abs->size(), 1823u);
  // The expected counts add up to the list size: 789 + 565 + 324 + 98 + 47 = 1823. Since the whole
  // map is compared, an unknown or empty grade would fail as an extra key.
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
  // rfind with position 0 can match only at the start, so this is a prefix test. It pins the first
  // record, the order of its fields and the compact writing without spaces.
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
  // Collects keys into a set, so that the order of the titles in the two files doesn't matter.
  auto keys = [](const Ft50Titles& titles, std::uint8_t level) {
    std::set<std::string> out;
    for (const auto& t : titles) out.insert(normalize_title(t, level));
    return out;
  };
  EXPECT_EQ(keys(*real, 1), keys(*reference, 1));
  EXPECT_EQ(keys(*real, 2), keys(*reference, 2));
  // The published list writes the article of one title.
  std::vector<std::string> only_real;
  // Level 0 keeps a leading "the", which levels 1 and 2 drop; that is why the lists agree above
  // and differ by one title here. set_difference needs sorted input, which std::set provides.
  const auto exact_real = keys(*real, 0), exact_reference = keys(*reference, 0);
  std::set_difference(exact_real.begin(), exact_real.end(), exact_reference.begin(), exact_reference.end(),
                      std::back_inserter(only_real));
  EXPECT_EQ(only_real, std::vector<std::string>{"the accounting review"});
}

TEST_F(RealLists, AbdcEditionsAndTheNewestRecordFirstForEverySharedKey) {
  auto abdc = parse_abdc_entries(lists().abdc());
  ASSERT_TRUE(abdc.ok()) << abdc.error();
  std::set<std::string> editions;
  // Holds the latest edition year of each record, at the same position as the record in the list.
  // Edition names must be numbers, since std::stoi throws on anything else.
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
  // Walks the list in order and remembers the first record for each key; later holders are
  // compared with that one. If records 3 and 8 share a key, newest[3] must be at least newest[8].
  // Empty keys are passed over, as missing ISSNs would otherwise all count as shared.
  auto check = [&](auto key_of) {
    std::unordered_map<std::string, std::size_t> first;
    for (std::size_t i = 0; i < abdc->size(); ++i) {
      for (const std::string& key : key_of((*abdc)[i])) {
        if (key.empty()) continue;
        // emplace leaves an existing entry alone, so the first record stays the holder. A record
        // whose two ISSNs are equal meets itself here; it passes the comparison and adds one to
        // shared_keys.
        auto [it, inserted] = first.emplace(key, i);
        if (inserted) continue;
        ++shared_keys;
        EXPECT_GE(newest[it->second], newest[i]) << key << ": record " << i << " is newer than record " << it->second;
      }
    }
  };
  // Both ISSN columns go through one pass, so a number that is the first ISSN of one record and
  // the second of another is still seen as shared.
  check([](const AbdcEntry& e) { return std::vector<std::string>{normalize_issn_key(e.issn), normalize_issn_key(e.issn2)}; });
  for (std::uint8_t level : {0, 1}) {
    check([level](const AbdcEntry& e) { return std::vector<std::string>{normalize_title(e.t, level)}; });
  }
  // Shows that the comparisons above had something to compare. The counter runs over all three
  // passes, so one pair of records can add to it several times.
  EXPECT_GT(shared_keys, 1000u);

  // The index therefore leads a journal of many editions to its newest grade.
  const JournalLists loaded = load(lists());
  const auto index = build_journal_index(loaded, 1);
  const AbdcEntry* annals = index->abdc_for_title("academy of management annals");
  ASSERT_NE(annals, nullptr);
  // Fatal, because the next line dereferences the grade.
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
  // Groups the flagged sources by their stored key, which the loop below checks to be the level 0
  // key.
  std::map<std::string, std::vector<const ScopusSource*>> ambiguous;
  std::map<std::string, int> quartiles;
  for (const ScopusSource& s : *scopus) {
    if (s.ambiguous_title) ambiguous[s.normalized_title].push_back(&s);
    if (s.cite_score_quartile) ++quartiles[*s.cite_score_quartile];
    EXPECT_FALSE(s.highest_percentile);  // the file has no such column
    EXPECT_EQ(s.normalized_title, normalize_title(s.title, 0));
  }
  // The counts add up to 25919, the size of the list, so every source has a quartile and no other
  // label occurs.
  EXPECT_EQ(quartiles, (std::map<std::string, int>{{"Q1", 7875}, {"Q2", 6691}, {"Q3", 6069}, {"Q4", 5284}}));
  // Without this the loops over the pairs would pass on an empty map.
  ASSERT_FALSE(ambiguous.empty());
  for (const auto& [title, pair] : ambiguous) {
    // Fatal, because the next line reads both elements.
    ASSERT_EQ(pair.size(), 2u) << title;
    EXPECT_NE(pair[0]->publisher, pair[1]->publisher) << title;
  }
  const JournalLists loaded = load(lists());
  const auto index = build_journal_index(loaded, 1);
  for (const auto& [title, pair] : ambiguous) {
    // The map's own key is from level 0 while this index is built at level 1, so the key is made
    // again from the title. Two journals claim it, and the index must answer with neither a source
    // nor an ISSN rather than pick one.
    EXPECT_EQ(index->scopus_for_title(normalize_title(pair[0]->title, 1)), nullptr) << title;
    EXPECT_EQ(index->issn_for_title(normalize_title(pair[0]->title, 1)), nullptr) << title;
  }
}

TEST_F(RealLists, TitleIssnMapHoldsCompactIssnsUnderDistinctKeys) {
  auto map = parse_title_issn_map(lists().map());
  ASSERT_TRUE(map.ok()) << map.error();
  EXPECT_GT(map->size(), 25000u);
  // regex_match covers the whole value, so a hyphen or a second ISSN fails. The check letter is a
  // small x here, unlike the capital that normalize_issn_key produces.
  const std::regex issn("[0-9]{7}[0-9x]");
  std::set<std::string> exact, standard;
  for (const auto& [name, value] : *map) {
    EXPECT_TRUE(std::regex_match(value, issn)) << name << " " << value;
    EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) << name;
    // insert reports false when the key is already there. Two names that fall together at level 0
    // or 1 would compete for one entry with possibly different ISSNs.
    EXPECT_TRUE(exact.insert(normalize_title(name, 0)).second) << name;
    EXPECT_TRUE(standard.insert(normalize_title(name, 1)).second) << name;
  }
  EXPECT_EQ(map->at("accounting review"), "00014826");
}

// The part before the colon of every title of a list that has one, with the
// distinct whole keys of the titles it is cut from (keys at level 2).
template <class List, class TitleOf>
std::map<std::string, std::set<std::string>> colon_parts(const List& list, TitleOf title_of) {
  std::map<std::string, std::set<std::string>> parts;
  for (const auto& record : list) {
    // The view must point into the record itself. The callers' lambdas therefore name
    // std::string_view as their return type; a deduced type would be a std::string copy, gone by
    // the next line.
    const std::string_view title = title_of(record);
    const std::size_t colon = title.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string part = normalize_title(title.substr(0, colon), 2), whole = normalize_title(title, 2);
    // Parts that normalize to nothing or to the whole title add no key. "MIS Quarterly: Management
    // Information Systems" files its whole key under "mis quarterly". Records with the same whole
    // title count once, so more than one entry means that different titles share the part.
    if (!part.empty() && part != whole) parts[part].insert(whole);
  }
  return parts;
}

TEST_F(RealLists, ColonSubtitlesOfTheListsAreKeysAtTheExtendedLevel) {
  const JournalLists loaded = load(lists());
  std::shared_ptr<const JournalIndex> at[3];
  // The array position is the level, so at[1] and at[2] can be compared directly below. All three
  // are built from the same loaded lists.
  for (std::uint8_t level = 0; level <= 2; ++level) at[level] = build_journal_index(loaded, level);

  // The guide and Scopus name the journal with its subtitle only.
  const std::string whole = normalize_title("MIS Quarterly: Management Information Systems", 1);
  const AbsEntry* abs = at[1]->abs_for_title(whole);
  const ScopusSource* scopus = at[1]->scopus_for_title(whole);
  ASSERT_NE(abs, nullptr);
  ASSERT_NE(scopus, nullptr);
  EXPECT_EQ(abs->r, "4*");
  // The short title alone must now give the same values that the whole title finds at level 1, and
  // be reported as a match by title, as no ISSN is given.
  const JournalMatch extended = match_journal_in(*at[2], "MIS Quarterly", "", 1);
  EXPECT_EQ(extended.abs, abs->r);
  EXPECT_EQ(extended.cite_score, scopus->cite_score);
  EXPECT_EQ(extended.cite_score_quartile, scopus->cite_score_quartile);
  EXPECT_EQ(extended.sjr, scopus->sjr);
  EXPECT_EQ(extended.matched_by, MatchedBy::normalized_title);
  for (std::uint8_t level : {0, 1}) {
    const JournalMatch m = match_journal_in(*at[level], "MIS Quarterly", "", 1);
    EXPECT_FALSE(m.abs.has_value()) << int(level);
    EXPECT_FALSE(m.cite_score.has_value()) << int(level);
  }

  // Levels 0 and 1 hold the whole titles only; level 2 adds the parts that
  // name one journal and none that two titles share.
  auto abs_list = parse_abs_entries(lists().abs());
  auto scopus_list = parse_scopus_sources(lists().scopus());
  ASSERT_TRUE(abs_list.ok() && scopus_list.ok());
  for (std::uint8_t level : {0, 1}) {
    // Records with equal titles share one key, so the table is compared with the number of
    // distinct keys and not with the number of records.
    std::set<std::string> wholes;
    for (const AbsEntry& e : *abs_list) wholes.insert(normalize_title(e.t, level));
    EXPECT_EQ(at[level]->abs_by_title.size(), wholes.size()) << int(level);
  }
  // The tables are references into the indexes held by at[], which must outlive these rows; the
  // parts are held by value.
  struct Lookup {
    const char* name;
    const TextTable<std::uint32_t>& extended;
    const TextTable<std::uint32_t>& standard;
    std::map<std::string, std::set<std::string>> parts;
  };
  const Lookup lookups[] = {
      {"ABS/AJG", at[2]->abs_by_title, at[1]->abs_by_title,
       colon_parts(*abs_list, [](const AbsEntry& e) -> std::string_view { return e.t; })},
      {"Scopus", at[2]->scopus_by_title, at[1]->scopus_by_title,
       colon_parts(*scopus_list, [](const ScopusSource& s) -> std::string_view { return s.title; })},
  };
  for (const Lookup& l : lookups) {
    std::size_t added = 0, shared = 0;
    for (const auto& [part, wholes] : l.parts) {
      if (l.standard.contains(part)) continue;  // a whole title keeps its key
      // A part with several whole titles names no single journal, so it must not be a key at all.
      if (wholes.size() > 1) {
        ++shared;
        EXPECT_FALSE(l.extended.contains(part)) << l.name << ": " << part;
      } else {
        // Counted and not required, as a part of a single title may still be absent from the
        // table. The size check after the loop uses the count.
        added += l.extended.contains(part);
      }
    }
    std::cout << "[ parts    ] " << l.name << ": " << added << " keys added at level 2, " << shared
              << " parts shared by two titles left out\n";
    // Together with the count this rules out other additions: level 2 holds the level 1 keys and
    // these parts, nothing else.
    EXPECT_EQ(l.extended.size(), l.standard.size() + added) << l.name;
    EXPECT_GT(added, 10u) << l.name;
    EXPECT_GT(shared, 0u) << l.name;
  }
}

// Journals named like the part before the colon of another journal's title,
// books and proceedings whose own part names a journal, and journals that
// the lists name only with their subtitles: at the extended level only the
// last keep the subtitled journal's ratings.
TEST_F(RealLists, ExtendedLevelLendsNoJournalAnothersRatings) {
  const JournalLists loaded = load(lists());
  const auto index = build_journal_index(loaded, 2);
  const auto standard = build_journal_index(loaded, 1);
  // What the subtitled journal's whole title finds, which the paper must not get.
  auto ratings_of = [&](const char* whole) {
    const std::string key = normalize_title(whole, 1);
    struct Found {
      const AbdcEntry* abdc;
      const AbsEntry* abs;
      const ScopusSource* scopus;
    };
    return Found{standard->abdc_for_title(key), standard->abs_for_title(key), standard->scopus_for_title(key)};
  };
  struct Case {
    const char* title;
    const char* issn;
    const char* namesake;  // the list title whose ratings it must not get
  };
  // The rows cover a sibling with another subtitle, journals named exactly like the part, the same
  // with an ISSN given, and a book and proceedings whose own part is the name of a journal.
  const Case others[] = {
      {"Communications in Statistics: Simulation and Computation", "", "Communications in Statistics: Theory and Methods"},
      {"Evolution", "", "Evolution: Education and Outreach"},
      {"Geochemistry", "", "Geochemistry: Exploration, Environment, Analysis"},
      {"International Journal of Systems Science", "", "International Journal of Systems Science: Operations & Logistics"},
      {"Innovation", "", "Innovation: Organization & Management"},
      {"Network", "", "Network: Computation in Neural Systems"},
      {"Evolution", "0014-3820", "Evolution: Education and Outreach"},
      {"Internet of Things: Principles and Paradigms", "1865-0929", "Internet of Things"},
      {"TRANSPORTATION: CAN WE DO MORE WITH LESS RESOURCES? \u2013 16TH MEETING OF THE EURO WORKING GROUP",
       "1877-0428", "Transportation"},
  };
  // The extended level gives them nothing the standard level does not.
  for (const Case& c : others) {
    SCOPED_TRACE(std::string(c.title) + " / " + c.issn);
    const auto namesake = ratings_of(c.namesake);
    // If the namesake had left the lists there would be no ratings to lend, and the comparison
    // below would prove nothing.
    ASSERT_TRUE(namesake.abdc || namesake.abs || namesake.scopus) << "the lists no longer hold " << c.namesake;
    // Comparing the JSON text checks every field that it writes at once, and a failure prints both
    // matches in readable form.
    EXPECT_EQ(journal_match_json(match_journal_in(*index, c.title, c.issn, 1)),
              journal_match_json(match_journal_in(*standard, c.title, c.issn, 1)));
  }

  // MIS Quarterly, with either of its ISSNs or none, FLORA and Scopus.
  const auto mis = ratings_of("MIS Quarterly: Management Information Systems");
  ASSERT_TRUE(mis.abs && mis.scopus);
  // Neither a missing ISSN nor either of the two given ones may keep the short title from the
  // subtitled journal's ratings.
  for (const char* issn : {"", "0276-7783", "2162-9730"}) {
    SCOPED_TRACE(issn);
    const JournalMatch m = match_journal_in(*index, "MIS Quarterly", issn, 1);
    EXPECT_EQ(m.abs, mis.abs->r);
    EXPECT_EQ(m.cite_score, mis.scopus->cite_score);
    EXPECT_TRUE(m.ft50);
  }
  // Both pairs deduce to const char* members in spite of the different literal lengths, so they
  // can stand in one initializer list. "FLORA" also shows that case plays no part in the lookup.
  for (const auto& [title, whole] : {std::pair{"FLORA", "Flora: Morphology, Distribution, Functional Ecology of Plants"},
                                     std::pair{"Scopus", "Scopus: Journal of East African Ornithology"}}) {
    const auto theirs = ratings_of(whole);
    ASSERT_NE(theirs.scopus, nullptr) << whole;
    EXPECT_EQ(match_journal_in(*index, title, "", 1).cite_score_quartile, theirs.scopus->cite_score_quartile)
        << title;
  }
}

// Every journal of the real exports whose match the parts change: what the
// extended level gave before (the lists' whole titles only, as the level-1
// index holds them) against what it gives now, printed so that a false
// match would be seen.
TEST_F(RealLists, ColonSubtitlesAddMatchesToRealExports) {
  // The fixture checks for the lists' folder only; the exports are in a second folder that may be
  // absent on its own.
  if (!testing::realdata_present()) GTEST_SKIP() << "../shared/realdata is absent";
  const JournalLists loaded = load(lists());
  const auto extended = build_journal_index(loaded, 2);
  // A copy of the level 1 tables marked as level 2: paper titles are treated as at the extended
  // level, but the tables lack the parts of list titles. Any difference from the real level 2
  // index then comes from those parts.
  JournalIndex before = *build_journal_index(loaded, 1);
  before.level = 2;

  std::map<std::string, std::string> journals;  // title → first ISSN given, over every export that reads
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testing::realdata(""))) {
    if (!entry.is_regular_file()) continue;
    // Every file in the tree is tried with a default column mapping, and those that no reader
    // accepts are passed over without failing the test.
    auto parsed = parse_source_file(entry.path().string(), ColumnMapping{});
    if (!parsed) continue;
    for (const SourceRecord& r : parsed->records) {
      if (r.source_title.empty()) continue;
      auto& issn = journals[r.source_title];
      // Keeps the first ISSN that is not empty, so a record without one doesn't block a later
      // record that has it.
      if (issn.empty()) issn = r.issn;
    }
  }
  std::size_t gained = 0, replaced = 0;
  for (const auto& [title, issn] : journals) {
    const JournalMatch was = match_journal_in(before, title, issn, 1);
    const JournalMatch now = match_journal_in(*extended, title, issn, 1);
    if (journal_match_json(was) == journal_match_json(now)) continue;
    // What each lookup of the title finds now that it did not before.
    const auto keys = build_title_variants(title, 2);
    const std::string issn_key = normalize_issn_key(issn);
    std::vector<std::string> own;
    if (!issn_key.empty()) own.push_back(issn_key);
    std::string found;
    // Runs one lookup against both indexes and returns what the extended one finds, or null when
    // both give the same pointer. It is generic because the four lookups return different pointer
    // types.
    auto differs = [&](auto find) {
      // The return type is spelled out because the body returns both a typed pointer and nullptr,
      // from which no single type could be deduced.
      auto first = [&](const JournalIndex& index) -> decltype(find(index, keys.front(), PaperSide{})) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
          // The first key with a hit wins, so the whole title goes before its part. The flag i > 0
          // tells the lookup that the key is only a part.
          if (auto hit = find(index, keys[i], PaperSide{own, i > 0})) return hit;
        }
        return nullptr;
      };
      auto hit = first(*extended);
      return hit != first(before) ? hit : nullptr;
    };
    // The title lookup is reported only when the ISSN finds no record in this list; the same holds
    // for ABDC below, but not for Scopus and the ISSN map.
    if (!extended->abs_for_issn(issn_key)) {
      if (auto e = differs([&](const JournalIndex& i, const std::string& k, const PaperSide& p) { return i.abs_for_title(k, p); })) {
        found += " ABS/AJG " + e->r + " \u201C" + e->t + "\u201D";
      }
    }
    if (!extended->abdc_for_issn(issn_key)) {
      if (auto e = differs([&](const JournalIndex& i, const std::string& k, const PaperSide& p) { return i.abdc_for_title(k, p); })) {
        found += " ABDC \u201C" + e->t + "\u201D";
      }
    }
    if (auto e = differs([&](const JournalIndex& i, const std::string& k, const PaperSide& p) { return i.scopus_for_title(k, p); })) {
      found += " Scopus " + e->cite_score_quartile.value_or("-") + " \u201C" + e->title + "\u201D";
    }
    if (auto e = differs([&](const JournalIndex& i, const std::string& k, const PaperSide& p) { return i.issn_for_title(k, p); })) {
      found += " ISSN " + *e;
    }
    // FT50 is not among these fields, so a journal that was known only from that list is counted
    // as gained, not as replaced.
    const bool had = was.abdc2025 || was.abs || was.cite_score || was.scopus_issn;
    (had ? replaced : gained) += 1;
    std::cout << "[ new match] " << title << " \u2192" << found << (had ? " (it had a match before)" : "") << "\n";
  }
  std::cout << "[ new match] " << gained << " journals matched that were not, " << replaced
            << " matched otherwise, of " << journals.size() << "\n";
  EXPECT_GT(gained, 0u);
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
  // The percentages are lower bounds on the distinct titles matched in each file, not on its
  // records, so a journal with many papers counts once.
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
      // Asks the index directly, because a record counts here whatever its editions are; the list
      // ends with 2022, so a 2025 grade would not show it.
      abdc += index->abdc_for_issn(normalize_issn_key(issn)) || index->abdc_for_title(normalize_title(title, 1));
      // A title that occurs in several files keeps the match from the first. The match is moved,
      // so this has to come after its last use.
      seen.emplace(title, std::move(m));
    }
    std::cout << "[ matches  ] " << f.file << ": " << matched << " of " << journals.size() << " journals ("
              << 100 * matched / journals.size() << "%), " << abdc << " in the ABDC list\n";
    // Multiplied out so that no rounding decides: 2 of 3 journals against 65 percent is 200 >=
    // 195, while the printed figure is cut to 66.
    EXPECT_GE(100 * matched, f.min_matched_percent * journals.size()) << f.file;
  }
  // at() throws when no export holds the title, which fails the test instead of passing over the
  // journal.
  const JournalMatch& ejis = seen.at("European Journal of Information Systems");
  EXPECT_EQ(ejis.abs, "4");
  EXPECT_EQ(ejis.cite_score_quartile, "Q1");
  EXPECT_TRUE(ejis.scopus_issn.has_value());
  const JournalMatch& sociology = seen.at("Annual Review of Sociology");
  // The export gives an ISSN that the lists know, and that is what must be reported, though the
  // title is available too.
  EXPECT_EQ(sociology.matched_by, MatchedBy::issn);
  EXPECT_EQ(sociology.abs, "4*");
  EXPECT_TRUE(seen.at("Forest Ecology and Management").cite_score.has_value());
}

}  // namespace
}  // namespace corvane
