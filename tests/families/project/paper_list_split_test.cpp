// The paper list over a project large enough to split its pass across
// connections: every answer matches the single-connection statements'.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "families/project/project_support.h"
#include "store/split_scan.h"

namespace {

using corvane::Json;
using corvane::store::ScanTuning;
using corvane::testing::TempDir;
using corvane::testing::Answer;

// Sets the split's tuning for one scope.
class Tuned {
 public:
  explicit Tuned(ScanTuning tuning) : saved_(corvane::store::scan_tuning()) {
    corvane::store::set_scan_tuning(tuning);
  }
  ~Tuned() { corvane::store::set_scan_tuning(saved_); }
  Tuned(const Tuned&) = delete;
  Tuned& operator=(const Tuned&) = delete;

 private:
  ScanTuning saved_;
};

constexpr ScanTuning kSplit{.min_rows = 0, .ranges = 4};
constexpr ScanTuning kSingle{.min_rows = 20000, .ranges = 1};

// The pools cycle at different lengths, so the papers mix every kind of
// value: titles equal but for ASCII case (ties under every order), titles
// that differ only in non-ASCII letters, "%" and "_" in the texts, and
// missing years, counts, authors, journals, DOIs and ISSNs. Each searched
// column holds a text that no other column does ("zeta" in titles only,
// "smith" in authors, "revue" in journals, "10.5" in DOIs), and so does
// the ISSN, which is not searched ("9999").
std::string fixture_csv(int papers) {
  const char* titles[] = {"alpha", "Alpha", "ALPHA",  "beta_x", "beta%y",    "Ébène",    "ébène",
                          "Zeta",  "zeta",  "_under", "a",      "[bracket]", "Omega 50%"};
  const char* authors[] = {"Smith, J.", "", "Müller, K.", "Lee_Park", "O'Neil"};
  const char* years[] = {"2020", "", "1999", "2005", "2020", "2011"};
  const char* journals[] = {"J One", "", "Revue Ünï", "50% Journal", "j one"};
  const char* counts[] = {"3", "", "12", "0", "3", "4294967295"};
  // Every paper has a DOI of its own, so that the import keeps them all.
  const char* dois[] = {"10.1/aa", "10.5/b_50x", "10.7/c"};
  const char* issns[] = {"1234-5678", "", "9999-8888", "0317-8471"};
  std::string csv = corvane::testing::kScopusHeader;
  for (int i = 0; i < papers; ++i) {
    csv += std::string("\"") + titles[i % 13] + "\",\"" + authors[i % 5] + "\"," + years[i % 6] + ",\"" +
           journals[i % 5] + "\"," + counts[i % 6] + "," + dois[i % 3] + std::to_string(i) + "," + issns[i % 4] +
           "\n";
  }
  return csv;
}

// The number of papers a query finds, counted here by the rule itself: the
// trimmed text in the title, authors, journal or DOI under the engine's
// LIKE, or every paper for an empty text.
std::uint64_t counted_by_the_rule(const std::string& project, std::string query) {
  query.erase(0, query.find_first_not_of(' '));
  query.erase(query.find_last_not_of(' ') + 1);
  corvane::testing::ProjectDb db(project);
  auto count = db.db().prepare(
      "SELECT COUNT(*) FROM papers WHERE ?1 = '' OR title LIKE '%' || ?1 || '%' OR "
      "authors_raw LIKE '%' || ?1 || '%' OR source_title LIKE '%' || ?1 || '%' OR doi LIKE '%' || ?1 || '%'");
  std::uint64_t n = 0;
  EXPECT_TRUE(count && count->bind_text(1, query) && count->step() == corvane::sql::Statement::Step::Row &&
              count->read_u64(0, n));
  return n;
}

Answer list(const std::string& project, const std::string& query, const Json& sort, std::uint32_t limit,
            std::uint32_t offset, ScanTuning tuning) {
  Tuned tuned(tuning);
  return corvane::testing::list_papers(project, query, sort, limit, offset);
}

// What a row is ordered by under `sort`; rows with equal keys may come in
// either order.
std::string key_of(const Json& row, const Json& sort) {
  std::string title = row["title"];
  std::transform(title.begin(), title.end(), title.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  if (sort == "title") return title;
  if (sort == "citations") return row["citations"].dump() + "|" + title;
  if (sort == "year") return row["year"].dump() + "|" + title;
  return row.dump();  // saved order: every row is its own key
}

void expect_same(const Answer& split, const Answer& single, const Json& sort, const std::string& what) {
  corvane::testing::expect_same_page(split, single, [&](const Json& row) { return key_of(row, sort); }, what);
}

class PaperListSplit : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = corvane::testing::make_project(dir_, fixture_csv(390));
    // Nulls where the import would store empty texts.
    corvane::testing::ProjectDb db(project_);
    db.exec("UPDATE papers SET authors_raw = NULL WHERE rowid % 7 = 0");
    db.exec("UPDATE papers SET source_title = NULL WHERE rowid % 11 = 0");
    db.exec("UPDATE papers SET doi = NULL WHERE rowid % 9 = 0");
    ASSERT_EQ(db.one("SELECT COUNT(*) FROM papers"), "390");
  }

  // Every query, order and page of the list, split and single.
  void expect_all_same(const std::string& what) {
    const char* queries[] = {"",  "a",  "ALPHA",        "_",     "%",       "a_p",  "50%",   "é",    "É",
                             "ü", "zeta", "no such text", "beta%", " j one ", "smith", "revue", "10.5", "9999"};
    const Json sorts[] = {nullptr, "citations", "title", "year", "Year"};
    struct Page {
      std::uint32_t limit, offset;
    };
    const Page pages[] = {{500, 0}, {7, 0}, {7, 13}, {50, 280}, {0, 0}, {10, 100000}};
    for (const char* query : queries) {
      const std::uint64_t total = counted_by_the_rule(project_, query);
      EXPECT_EQ(list(project_, query, nullptr, 1, 0, kSplit).value()["total"], total) << query;
      for (const Json& sort : sorts) {
        for (const Page& page : pages) {
          const std::string label = what + " query '" + query + "' sort " + sort.dump() + " page " +
                                    std::to_string(page.limit) + "/" + std::to_string(page.offset);
          expect_same(list(project_, query, sort, page.limit, page.offset, kSplit),
                      list(project_, query, sort, page.limit, page.offset, kSingle), sort, label);
        }
      }
    }
  }

  TempDir dir_;
  std::string project_;
};

TEST_F(PaperListSplit, EveryQueryOrderAndPageAnswersAsTheSingleScan) {
  const auto before = corvane::store::split_scans_answered();
  expect_all_same("intact");
  // The split did answer (searches and the two unindexed orders).
  EXPECT_GT(corvane::store::split_scans_answered(), before + 100);
}

TEST_F(PaperListSplit, EachSearchedColumnAloneFindsPapersAndTheIssnNone) {
  // Texts that only one column of the fixture holds.
  const struct {
    const char* query;
    bool found;
  } cases[] = {{"zeta", true}, {"smith", true}, {"revue", true}, {"10.5", true}, {"9999", false}};
  for (const auto& c : cases) {
    for (const ScanTuning& tuning : {kSplit, kSingle}) {
      auto a = list(project_, c.query, nullptr, 1, 0, tuning);
      ASSERT_TRUE(a.resolved) << a.json;
      EXPECT_EQ(a.value()["total"] > 0, c.found) << c.query;
    }
  }
}

TEST_F(PaperListSplit, PagesOfTheSplitScanFollowOneOrder) {
  for (const Json& sort : {Json(nullptr), Json("citations"), Json("title"), Json("year")}) {
    auto whole = list(project_, "a", sort, 500, 0, kSplit);
    ASSERT_TRUE(whole.resolved) << whole.json;
    const Json all = whole.value()["rows"];
    for (std::uint32_t offset = 0; offset < all.size(); offset += 37) {
      auto page = list(project_, "a", sort, 37, offset, kSplit);
      ASSERT_TRUE(page.resolved) << page.json;
      const Json rows = page.value()["rows"];
      for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], all[offset + i]) << sort.dump() << offset;
    }
  }
}

TEST_F(PaperListSplit, DamagedValuesAnswerAsTheSingleScan) {
  // Near the end of the table, so that a helper's range holds them. Keys the
  // split cannot order as the engine does (a text year, a blob title, a
  // fractional count) hand the page to the single scan; other damage is
  // found when the page's rows are read.
  const char* damage[] = {
      "UPDATE papers SET publication_year = 'x' WHERE rowid = 380",
      "UPDATE papers SET title = X'41' WHERE rowid = 381",
      "UPDATE papers SET citation_count = 2.5 WHERE rowid = 382",
      "UPDATE papers SET title = CAST(X'61FF' AS TEXT) WHERE rowid = 383",
      "UPDATE papers SET citation_count = -4 WHERE rowid = 384",
      "UPDATE papers SET publication_year = 3000000000 WHERE rowid = 385",
      "UPDATE papers SET authors_raw = X'00' WHERE rowid = 386",
  };
  for (const char* sql : damage) {
    TempDir dir;
    const std::string project = corvane::testing::make_project(dir, fixture_csv(390));
    // Papers 380 to 386 get titles of their own first: a damaged row among
    // equal keys could be on one page and not on the other, both rightly.
    corvane::testing::ProjectDb(project).exec(
        "UPDATE papers SET title = 'Damaged ' || rowid WHERE rowid BETWEEN 380 AND 386");
    corvane::testing::ProjectDb(project).exec(sql);
    for (const char* query : {"", "a", "%"}) {
      for (const Json& sort : {Json(nullptr), Json("citations"), Json("title"), Json("year")}) {
        for (std::uint32_t offset : {0u, 200u, 380u}) {
          const std::string label = std::string(sql) + " query '" + query + "' sort " + sort.dump() +
                                    " offset " + std::to_string(offset);
          expect_same(list(project, query, sort, 20, offset, kSplit),
                      list(project, query, sort, 20, offset, kSingle), sort, label);
        }
      }
    }
  }
}

TEST(PaperListSplitSmall, ASmallProjectIsNotSplit) {
  TempDir dir;
  const std::string project = corvane::testing::make_project(dir, fixture_csv(40));
  const auto before = corvane::store::split_scans_answered();
  auto a = corvane::testing::list_papers(project, "a", "title", 10, 0);  // default tuning
  ASSERT_TRUE(a.resolved) << a.json;
  EXPECT_EQ(corvane::store::split_scans_answered(), before);
}

}  // namespace
