// Exports screened by document type: Web of Science tab-delimited papers keep
// the document types of the DT column, not the publication types of PT;
// Scopus BibTeX papers keep their document_type field, not the entry type;
// and a rule on document types includes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "families/screening/screening_support.h"

namespace corvane::screening {
namespace {

using testing::invoke;
using testing::open_db;
using testing::query_rows;
using testing::TempDir;

// The DT cell of every data row, read here by splitting lines and tabs.
std::vector<std::string> dt_column(const std::string& path) {
  // Read without the importer's own parser, so that the expected types do not come from the code
  // under test.
  std::string text = testing::read_file(path);
  // Columns are found by exact header text; a byte order mark would stick to the first header cell
  // and hide it if that were "DT".
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  // Turns CRLF into two line feeds, whose empty second line is skipped below, and lets a lone CR
  // end a line as well.
  std::replace(text.begin(), text.end(), '\r', '\n');
  std::istringstream lines(text);
  std::vector<std::string> out;
  std::ptrdiff_t dt = -1;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    std::vector<std::string> cells;
    std::istringstream row(line);
    for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
    // A negative index means that the header is still to come, so the first non-empty line is
    // taken as the header and gives no type.
    if (dt < 0) {
      dt = std::find(cells.begin(), cells.end(), "DT") - cells.begin();
      continue;
    }
    // at() throws when a row ends before its DT cell, so a short row stops the test instead of
    // shifting the comparison.
    out.push_back(cells.at(static_cast<std::size_t>(dt)));
  }
  return out;
}

// Matches any part of the cell, in any case: "Article; Proceedings Paper" counts once. The lambda
// takes unsigned char because tolower is undefined for negative values.
bool article_or_review(std::string type) {
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
  return type.find("article") != std::string::npos || type.find("review") != std::string::npos;
}

TEST(WosDocumentTypes, TabExportsAreScreenedByTheirDocumentTypes) {
  // The fixture is always tested; the larger exports join only where the shared folder holds them.
  std::vector<std::string> files = {testing::fixture("import/wos_search_tab.txt")};
  for (const char* f : {"litsearchr/WoS_corecollection.txt", "litsearchr/WoS_corecollection_final_1.txt"}) {
    if (std::filesystem::exists(testing::realdata(f))) files.push_back(testing::realdata(f));
  }
  TempDir dir;
  for (std::size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(files[k]);
    // The index gives each export a project of its own, so the counts below cover one file at a
    // time.
    const std::string project = dir / ("wos" + std::to_string(k) + ".corvane");
    auto commit =
        invoke("commit_import_many", Json{{"sourcePaths", {files[k]}}, {"projectPath", project}}.dump());
    ASSERT_TRUE(commit.resolved) << commit.json;

    std::vector<std::string> want = dt_column(files[k]);
    std::vector<std::string> stored;
    auto db = open_db(project);
    for (const auto& row : query_rows(db, "SELECT document_type FROM papers")) stored.push_back(row[0]);
    // The query sets no order, so both lists are sorted. Repeated types stay in, which makes this
    // a check of how often each type occurs as well.
    std::sort(want.begin(), want.end());
    std::sort(stored.begin(), stored.end());
    ASSERT_EQ(stored, want);

    auto answer = invoke("apply_quality_screening",
                         R"({"projectPath":)" + json_string(project) +
                             R"(,"label":"types","rule":{"documentTypes":["Article","Review"]}})");
    ASSERT_TRUE(answer.resolved) << answer.json;
    const auto included = static_cast<std::size_t>(std::count_if(want.begin(), want.end(), article_or_review));
    // Without this, a rule that includes nothing would agree with an expected count of zero.
    EXPECT_GT(included, 0u);
    const Json outcome = answer.value();
    EXPECT_EQ(outcome["included"].get<std::size_t>(), included);
    // The first item of each pair is the reason's text. A reason that begins with type "J" would
    // show that PT had been stored in place of DT.
    for (const auto& pair : outcome["exclusionReasons"]) {
      EXPECT_EQ(pair[0].get<std::string>().find("Document type: J"), std::string::npos) << pair.dump();
    }
  }
}

TEST(ScopusBibtexDocumentTypes, TheDocumentTypeFieldIsScreenedNotTheEntryType) {
  TempDir dir;
  // As Scopus wrote BibTeX up to 2022: the type in "document_type", no "type".
  const std::string fixture = dir / "scopus.bib";
  // Three entries are @ARTICLE but only one has the document type Article, so screening by entry
  // type would include three papers, not one.
  testing::write_file(fixture,
                      "@ARTICLE{Zlonis2019,\nauthor={Zlonis, E.J. and Niemi, G.J.},\ntitle={Burn severity},\n"
                      "journal={Forest Ecology and Management},\nyear={2019},\nnote={cited By 0},\n"
                      "document_type={Article},\nsource={Scopus},\n}\n\n"
                      "@ARTICLE{Fontaine2012,\nauthor={Fontaine, J.B.},\ntitle={Fire and birds},\n"
                      "journal={Fire Ecology},\nyear={2012},\ndocument_type={Review},\nsource={Scopus},\n}\n\n"
                      "@ARTICLE{Hutto2008,\nauthor={Hutto, R.L.},\ntitle={The ecological importance},\n"
                      "journal={Ecological Applications},\nyear={2008},\ndocument_type={Note},\n}\n\n"
                      "@CONFERENCE{Smith2010,\nauthor={Smith, A.},\ntitle={Birds after fire},\n"
                      "journal={Proc. Fire Congress},\nyear={2010},\ndocument_type={Conference Paper},\n}\n");
  struct Case {
    std::string file;
    std::size_t reviews;
  };
  std::vector<Case> cases = {{fixture, 1}};
  if (std::filesystem::exists(testing::realdata("litsearchr/scopus_final.bib"))) {
    cases.push_back({testing::realdata("litsearchr/scopus_final.bib"), 33});
  }
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.file);
    const std::string project = dir / ("scopus" + std::to_string(k) + ".corvane");
    auto commit = invoke("commit_import_many", Json{{"sourcePaths", {c.file}}, {"projectPath", project}}.dump());
    ASSERT_TRUE(commit.resolved) << commit.json;
    auto db = open_db(project);
    // COUNT(*) gives one row with one cell, as text. The condition is pasted into the SQL
    // unescaped, so pass only literals.
    const auto count = [&](const char* where) {
      return std::stoul(query_rows(db, std::string("SELECT COUNT(*) FROM papers WHERE ") + where).at(0).at(0));
    };
    EXPECT_EQ(count("document_type = 'Review'"), c.reviews);
    // An Article rule takes the Articles (and, in the real export, two whose
    // abstract leaves a brace open and swallows their document_type, so they
    // keep the entry type "article"), not the Reviews, Notes or Letters.
    const std::size_t articles = count("document_type LIKE '%article%'");
    // Only the fixture has a known number of articles. For the real export the number comes from
    // the table, and the check is that rule and query agree.
    if (k == 0) {
      EXPECT_EQ(articles, 1u);
    }
    // Both rules run on the same project, and each is expected to count over all papers, so the
    // second must not be narrowed by the first.
    for (const auto& [types, included] : {std::pair{"[\"Review\"]", c.reviews}, {"[\"Article\"]", articles}}) {
      auto answer = invoke("apply_quality_screening", R"({"projectPath":)" + json_string(project) +
                                                          R"(,"label":"types","rule":{"documentTypes":)" + types +
                                                          "}}");
      ASSERT_TRUE(answer.resolved) << answer.json;
      EXPECT_EQ(answer.value()["included"].get<std::size_t>(), included) << types;
    }
  }
}

}  // namespace
}  // namespace corvane::screening
