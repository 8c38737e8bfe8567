// Web of Science tab-delimited exports screened by document type: the papers
// keep the document types of the DT column, not the publication types of PT,
// and a rule on document types includes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "families/screening/screening_support.h"

namespace corvane {
namespace {

using testing::invoke;
using testing::open_db;
using testing::query_rows;
using testing::TempDir;

// The DT cell of every data row, read here by splitting lines and tabs.
std::vector<std::string> dt_column(const std::string& path) {
  std::string text = testing::read_file(path);
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  std::replace(text.begin(), text.end(), '\r', '\n');
  std::istringstream lines(text);
  std::vector<std::string> out;
  std::ptrdiff_t dt = -1;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    std::vector<std::string> cells;
    std::istringstream row(line);
    for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
    if (dt < 0) {
      dt = std::find(cells.begin(), cells.end(), "DT") - cells.begin();
      continue;
    }
    out.push_back(cells.at(static_cast<std::size_t>(dt)));
  }
  return out;
}

bool article_or_review(std::string type) {
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
  return type.find("article") != std::string::npos || type.find("review") != std::string::npos;
}

TEST(WosDocumentTypes, TabExportsAreScreenedByTheirDocumentTypes) {
  std::vector<std::string> files = {testing::fixture("import/wos_search_tab.txt")};
  for (const char* f : {"litsearchr/WoS_corecollection.txt", "litsearchr/WoS_corecollection_final_1.txt"}) {
    if (std::filesystem::exists(testing::realdata(f))) files.push_back(testing::realdata(f));
  }
  TempDir dir;
  for (std::size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(files[k]);
    const std::string project = dir / ("wos" + std::to_string(k) + ".corvane");
    auto commit =
        invoke("commit_import_many", Json{{"sourcePaths", {files[k]}}, {"projectPath", project}}.dump());
    ASSERT_TRUE(commit.resolved) << commit.json;

    std::vector<std::string> want = dt_column(files[k]);
    std::vector<std::string> stored;
    auto db = open_db(project);
    for (const auto& row : query_rows(db, "SELECT document_type FROM papers")) stored.push_back(row[0]);
    std::sort(want.begin(), want.end());
    std::sort(stored.begin(), stored.end());
    ASSERT_EQ(stored, want);

    auto answer = invoke("apply_quality_screening",
                         R"({"projectPath":)" + json_string(project) +
                             R"(,"label":"types","rule":{"documentTypes":["Article","Review"]}})");
    ASSERT_TRUE(answer.resolved) << answer.json;
    const auto included = static_cast<std::size_t>(std::count_if(want.begin(), want.end(), article_or_review));
    EXPECT_GT(included, 0u);
    const Json outcome = answer.value();
    EXPECT_EQ(outcome["included"].get<std::size_t>(), included);
    for (const auto& pair : outcome["exclusionReasons"]) {
      EXPECT_EQ(pair[0].get<std::string>().find("Document type: J"), std::string::npos) << pair.dump();
    }
  }
}

}  // namespace
}  // namespace corvane
