// A run's decision pages on a project large enough to split the pass over
// its papers across connections: every answer matches the single-connection
// statements'.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "families/screening/screening_support.h"
#include "store/split_scan.h"

namespace corvane::screening {
namespace {

using store::ScanTuning;
using testing::Answer;
using testing::invoke;
using testing::TempDir;

class Tuned {
 public:
  explicit Tuned(ScanTuning tuning) : saved_(store::scan_tuning()) { store::set_scan_tuning(tuning); }
  ~Tuned() { store::set_scan_tuning(saved_); }
  Tuned(const Tuned&) = delete;
  Tuned& operator=(const Tuned&) = delete;

 private:
  ScanTuning saved_;
};

constexpr ScanTuning kSplit{.min_rows = 0, .ranges = 3};
constexpr ScanTuning kSingle{.min_rows = 20000, .ranges = 1};

std::string jtext(const std::string& s) {
  return json_string(s);
}

// Papers whose values mix every kind the orders and the search meet: titles
// and journals equal but for ASCII case, non-ASCII letters, "%" and "_",
// and missing authors, years, journals and counts. The DOIs and ISSNs,
// which are not searched, hold the texts that the searches look for, and
// texts of their own ("doi-only", "8765"). Written in one transaction.
std::string big_project(const TempDir& dir, int papers) {
  const std::string folder = testing::write_project(dir, {});
  auto db = testing::open_db(folder);
  const char* titles[] = {"alpha", "Alpha", "ALPHA", "beta_x", "beta%y", "Ébène",
                          "ébène", "Zeta",  "zeta",  "_under", "a",      "Omega 50%"};
  const char* journals[] = {"J One", nullptr, "j one", "", "Revue Ünï", "50% Journal", "Zed"};
  const char* authors[] = {"Smith, J.", nullptr, "Müller, K.", "Lee_Park"};
  const std::optional<std::int64_t> years[] = {2020, std::nullopt, 1999, 2005, 2011};
  const std::optional<std::int64_t> counts[] = {3, std::nullopt, 12, 0, 3, 4294967295};
  const char* dois[] = {"10.1/smith_a", nullptr, "10.2/j one", "10.3/doi-only"};
  const char* issns[] = {"12345678", nullptr, "87654321"};
  EXPECT_TRUE(db.exec("BEGIN"));
  auto insert = db.prepare(
      "INSERT INTO papers (id, import_id, source_row, title, authors_raw, publication_year, source_title, "
      "doi, "
      "issn, citation_count, original_record_json) VALUES (?1, 'i1', ?2, ?3, ?4, ?5, ?6, ?8, ?9, ?7, "
      "'{}')");
  EXPECT_TRUE(insert.ok());
  for (int i = 0; i < papers; ++i) {
    insert->reset();
    // Ids in an order other than the papers', as random ids would be.
    insert->bind_text(1, "p" + std::to_string((i * 7919) % 100003));
    insert->bind_int(2, i);
    insert->bind_text(3, titles[i % 12]);
    const char* author = authors[i % 4];
    author ? insert->bind_text(4, author) : insert->bind_null(4);
    insert->bind_optional_int(5, years[i % 5]);
    const char* journal = journals[i % 7];
    journal ? insert->bind_text(6, journal) : insert->bind_null(6);
    insert->bind_optional_int(7, counts[i % 6]);
    const char* doi = dois[i % 4];
    doi ? insert->bind_text(8, doi) : insert->bind_null(8);
    const char* issn = issns[i % 3];
    issn ? insert->bind_text(9, issn) : insert->bind_null(9);
    EXPECT_TRUE(insert->run()) << db.last_error();
  }
  EXPECT_TRUE(db.exec("COMMIT"));
  return folder;
}

std::string screen(const std::string& folder, const char* rule) {
  auto run = invoke("apply_quality_screening",
                    R"({"projectPath":)" + jtext(folder) + R"(,"label":"run","rule":)" + rule + "}");
  EXPECT_TRUE(run.resolved) << run.json;
  return run.resolved ? run.value()["ruleId"].get<std::string>() : std::string();
}

Answer decisions(const std::string& folder, const std::string& rule_id, const std::string& decision,
                 const std::string& query, const Json& sort, std::uint32_t limit, std::uint32_t offset,
                 ScanTuning tuning) {
  Tuned tuned(tuning);
  return invoke("list_screening_decisions",
                R"({"projectPath":)" + jtext(folder) + R"(,"ruleId":)" + jtext(rule_id) + R"(,"decision":)" +
                    jtext(decision) + R"(,"query":)" + jtext(query) + R"(,"sort":)" + sort.dump() +
                    R"(,"limit":)" + std::to_string(limit) + R"(,"offset":)" + std::to_string(offset) + "}");
}

// The number of the run's decisions that pass the filter and the query,
// counted here by the rule itself: the trimmed text in the title, journal
// or authors under the engine's LIKE, or every decision for an empty text.
std::uint64_t counted_by_the_rule(const std::string& folder, const std::string& rule_id,
                                  const std::string& decision, std::string query) {
  query.erase(0, query.find_first_not_of(' '));
  query.erase(query.find_last_not_of(' ') + 1);
  auto db = testing::open_db(folder);
  auto count = db.prepare(
      "SELECT COUNT(*) FROM paper_screening s JOIN papers p ON p.id = s.paper_id WHERE s.rule_id = ?1 AND "
      "(?2 = 'all' OR s.decision = ?2) AND (?3 = '' OR p.title LIKE '%' || ?3 || '%' OR "
      "p.source_title LIKE '%' || ?3 || '%' OR p.authors_raw LIKE '%' || ?3 || '%')");
  std::uint64_t n = 0;
  EXPECT_TRUE(count && count->bind_text(1, rule_id) && count->bind_text(2, decision) &&
              count->bind_text(3, query) && count->step() == sql::Statement::Step::Row && count->read_u64(0, n));
  return n;
}

std::string folded(const Json& text) {
  std::string s = text.get<std::string>();
  std::transform(s.begin(), s.end(), s.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return s;
}

// What a row is ordered by under `sort`; rows with equal keys may come in
// either order.
std::string key_of(const Json& row, const Json& sort) {
  if (sort == "title") return folded(row["title"]);
  if (sort == "year") return row["year"].dump() + "|" + folded(row["title"]);
  if (sort == "journal") return folded(row["journal"]) + "|" + folded(row["title"]);
  if (sort == "citations") return row["citations"].dump() + "|" + folded(row["title"]);
  return row.dump();
}

void expect_same(const Answer& split, const Answer& single, const Json& sort, const std::string& what) {
  corvane::testing::expect_same_page(split, single, [&](const Json& row) { return key_of(row, sort); }, what);
}

struct Page {
  std::uint32_t limit, offset;
};

void expect_all_same(const std::string& folder, const std::string& rule_id, const std::vector<Page>& pages,
                     const std::string& what) {
  const char* queries[] = {"", "a", "J ONE", "_", "%", "é", "É", "no such text", "smith", "doi-only", "8765"};
  const Json sorts[] = {nullptr, "year", "title", "journal", "citations", "Year"};
  for (const char* decision : {"all", "included", "excluded"}) {
    for (const char* query : queries) {
      EXPECT_EQ(decisions(folder, rule_id, decision, query, nullptr, 1, 0, kSplit).value()["total"],
                counted_by_the_rule(folder, rule_id, decision, query))
          << what << " " << decision << " query '" << query << "'";
      for (const Json& sort : sorts) {
        for (const Page& page : pages) {
          const std::string label = what + " " + decision + " query '" + query + "' sort " + sort.dump() +
                                    " page " + std::to_string(page.limit) + "/" + std::to_string(page.offset);
          expect_same(decisions(folder, rule_id, decision, query, sort, page.limit, page.offset, kSplit),
                      decisions(folder, rule_id, decision, query, sort, page.limit, page.offset, kSingle),
                      sort, label);
        }
      }
    }
  }
}

// Plain SQL with foreign keys off, as damage would be done.
void damage(const std::string& folder, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder + "/dataset.db").c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql;
  sqlite3_free(error);
  sqlite3_close(db);
}

class DecisionListSplit : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = big_project(dir_, 320);
    first_ = screen(folder_, R"({"yearTo":2010})");
    second_ = screen(folder_, R"({"yearFrom":2005})");
  }
  TempDir dir_;
  std::string folder_, first_, second_;
};

TEST_F(DecisionListSplit, EveryFilterOrderAndPageAnswersAsTheSingleStatements) {
  const auto before = store::split_scans_answered();
  expect_all_same(folder_, second_, {{1000, 0}, {9, 17}, {40, 250}, {0, 0}, {10, 100000}}, "second run");
  expect_all_same(folder_, first_, {{1000, 0}, {13, 5}}, "first run");
  EXPECT_GT(store::split_scans_answered(), before + 100);
  // A run that does not exist matches nothing either way.
  expect_same(decisions(folder_, "no-such-run", "all", "a", "title", 10, 0, kSplit),
              decisions(folder_, "no-such-run", "all", "a", "title", 10, 0, kSingle), "title", "no run");
}

TEST_F(DecisionListSplit, EachSearchedColumnAloneFindsDecisionsAndTheDoiAndIssnNone) {
  // Texts that only one column of the fixture holds.
  const struct {
    const char* query;
    bool found;
  } cases[] = {{"zeta", true}, {"müller", true}, {"revue", true}, {"doi-only", false}, {"8765", false}};
  for (const auto& c : cases) {
    for (const ScanTuning& tuning : {kSplit, kSingle}) {
      const Answer a = decisions(folder_, second_, "all", c.query, nullptr, 1, 0, tuning);
      ASSERT_TRUE(a.resolved) << a.json;
      EXPECT_EQ(a.value()["total"] > 0, c.found) << c.query;
    }
  }
}

TEST(DecisionListSplitDamage, DamageAndMissingRowsAnswerAsTheSingleStatements) {
  // "{run}" stands for the id of the run listed.
  const std::string decision_of = "paper_id = (SELECT id FROM papers WHERE rowid = ";
  const std::string cases[] = {
      // Keys the split cannot order as the engine does.
      "UPDATE papers SET publication_year = 'x' WHERE rowid = 300",
      "UPDATE papers SET source_title = X'4A' WHERE rowid = 301",
      "UPDATE papers SET title = X'61' WHERE rowid = 302",
      // Damage found when the page's rows are read.
      "UPDATE paper_screening SET reason = X'00' WHERE " + decision_of + "303) AND rule_id = '{run}'",
      "UPDATE papers SET citation_count = -1 WHERE rowid = 304",
      // A decision that joins no paper, and a paper gone.
      "UPDATE paper_screening SET paper_id = CAST(paper_id AS BLOB) WHERE " + decision_of +
          "305) AND rule_id = '{run}'",
      "DELETE FROM papers WHERE rowid = 306",
  };
  for (std::string sql : cases) {
    TempDir dir;
    const std::string folder = big_project(dir, 320);
    screen(folder, R"({"yearTo":2010})");
    const std::string run = screen(folder, R"({"yearFrom":2005})");
    if (const auto at = sql.find("{run}"); at != std::string::npos) sql.replace(at, 5, run);
    // Papers 300 to 306 get titles of their own first: a damaged row among
    // equal keys could be on one page and not on the other, both rightly.
    damage(folder, "UPDATE papers SET title = 'Damaged ' || rowid WHERE rowid BETWEEN 300 AND 306");
    damage(folder, sql);
    for (const char* decision : {"all", "excluded"}) {
      for (const char* query : {"", "a", "%"}) {
        for (const Json& sort :
             {Json(nullptr), Json("year"), Json("title"), Json("journal"), Json("citations")}) {
          for (std::uint32_t offset : {0u, 150u, 290u}) {
            const std::string label = sql + " " + decision + " query '" + query + "' sort " + sort.dump() +
                                      " offset " + std::to_string(offset);
            expect_same(decisions(folder, run, decision, query, sort, 20, offset, kSplit),
                        decisions(folder, run, decision, query, sort, 20, offset, kSingle), sort, label);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace corvane::screening
