// The summary of projects committed from real exports, read in place from
// the shared folder, and from small exports shaped like them, against
// figures that a Python script computes from the same database by other
// means (SQL aggregates, its own splitting of author lists and keying of
// journal titles).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "families/summary/summary_support.h"
#include "journals/match.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

Json independent_figures(const std::string& project) {
  const std::string command = "/usr/bin/python3 '" CORVANE_SOURCE_DIR "/tests/families/summary/independent_summary.py' '" +
                              database_of(project) + "'";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[65536];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    if (pclose(pipe) != 0) ADD_FAILURE() << "the script failed";
  }
  auto parsed = parse_json(out);
  EXPECT_TRUE(parsed.ok()) << out;
  return parsed.ok() ? *parsed : Json();
}

void expect_same_figures(const std::string& project) {
  const Answer answer = summarize(project);
  ASSERT_TRUE(answer.resolved) << answer.json;
  const Json ours = answer.value();
  const Json want = independent_figures(project);
  ASSERT_TRUE(want.is_object());

  for (const char* key : {"documents", "yearMin", "yearMax", "sources", "authors", "totalCitations",
                          "averageCitations", "citedShare", "annualGrowth", "documentsPerYear", "topPapers",
                          "topAuthors"}) {
    EXPECT_EQ(ours[key], want[key]) << key;
  }
  EXPECT_GT(ours["documents"].get<std::uint64_t>(), 0u);

  // The leading journals, and every journal's grade, matched here one by
  // one: through the first of a journal's ISSNs that a list knows, else by
  // its title.
  const Json& journals = want["journals"];
  ASSERT_EQ(ours["topJournals"].size(), std::min<std::size_t>(10, journals.size()));
  std::map<std::string, std::uint64_t> grades;
  for (std::size_t i = 0; i < journals.size(); ++i) {
    const std::string title = journals[i][0];
    const std::uint64_t papers = journals[i][2];
    JournalMatch m = match_journal(title, journals[i][1].empty() ? "" : journals[i][1][0].get<std::string>(), papers);
    for (const Json& issn : journals[i][1]) {
      if (m.matched_by == MatchedBy::issn) break;
      const JournalMatch other = match_journal(title, issn.get<std::string>(), papers);
      if (other.matched_by == MatchedBy::issn) m = other;
    }
    grades[m.abdc2025.value_or("Not listed")] += papers;
    if (i >= 10) continue;
    const Json& top = ours["topJournals"][i];
    EXPECT_EQ(top["journal"], title) << i;
    EXPECT_EQ(top["papers"], papers) << i;
    EXPECT_EQ(top["citations"], journals[i][3]) << i;
    EXPECT_EQ(top["abdc"], m.abdc2025 ? Json(*m.abdc2025) : Json()) << i;
    EXPECT_EQ(top["abs"], m.abs ? Json(*m.abs) : Json()) << i;
    EXPECT_EQ(top["quartile"], m.cite_score_quartile ? Json(*m.cite_score_quartile) : Json()) << i;
    EXPECT_EQ(top["verified"], m.matched_by == MatchedBy::issn) << i;
  }
  Json distribution = Json::array();
  for (const char* grade : {"A*", "A", "B", "C", "Not listed"}) {
    if (grades.count(grade)) distribution.push_back(Json::array({grade, grades[grade]}));
  }
  EXPECT_EQ(ours["abdcDistribution"], distribution);
}

}  // namespace

TEST(RealDataSummary, FiguresAgreeWithAnIndependentComputation) {
  if (!realdata_present()) GTEST_SKIP() << "no shared real-data folder";
  const std::vector<std::vector<std::string>> projects = {
      {"pybibx/scopus.bib"},
      {"pybibx/wos.bib"},
      {"pybibx/scopus.bib", "pybibx/wos.bib"},
      {"litsearchr/scopus.csv"},
      {"litsearchr/WoS_corecollection.txt"},
      {"litsearchr/scopus_final.bib", "litsearchr/WoS_corecollection_final_1.txt"},
      // Tagged text is read as such under the extension "txt".
      {"metaknowledge/testFile.isi>testFile.txt"},
      {"metaknowledge/scopus_testing.csv.scopus"},
      {"litstudy/scopus.csv"},
  };
  TempDir dir;
  int n = 0, summarized = 0;
  for (const auto& files : projects) {
    std::vector<std::string> paths;
    for (const auto& entry : files) {
      const std::string f = entry.substr(0, entry.find('>'));
      if (!std::filesystem::exists(realdata(f))) continue;
      if (f == entry) {
        paths.push_back(realdata(f));
      } else {
        paths.push_back(dir / entry.substr(f.size() + 1));
        std::filesystem::create_symlink(realdata(f), paths.back());
      }
    }
    if (paths.size() != files.size()) continue;
    SCOPED_TRACE(files.front() + (files.size() > 1 ? " and more" : ""));
    const std::string project = commit_project(dir, paths, "real" + std::to_string(n++));
    ASSERT_FALSE(project.empty());
    expect_same_figures(project);
    ++summarized;
  }
  if (summarized == 0) GTEST_SKIP() << "none of the real exports is present";
}

TEST(RealDataSummary, SmallExportsCountSingleNamesByTheShapeOfTheirLists) {
  TempDir dir;
  // An older Scopus CSV: ", " between "Surname Initials." names, a suffix
  // joined to its name, ";" in a newer row.
  const std::string scopus = dir / "scopus_2016.csv";
  write_file(scopus, std::string(kCsvHeader) +
                         "\"Datta S.K., Bonnet C.\",Paper A,2019,Journal A,3,\n"
                         "\"Bonnet C., Villard M.-A.\",Paper B,2020,Journal A,2,\n"
                         "\"Roach M.C., Thompson F.R., III, Jones-Farrand T.\",Paper C,2020,JOURNAL A,1,\n"
                         "\"Smith J., Jr., Datta S.K.\",Paper F,2020,Journal A,1,\n"
                         "[No author name available],Paper D,2021,Journal B,0,\n"
                         "\"Datta S.K.; Lee K.\",Paper E,2021,Journal B,5,\n");
  // Scopus CSV of 2017-2018: a comma after the surname as well.
  const std::string pairs = dir / "scopus_2018.csv";
  write_file(pairs, std::string(kCsvHeader) +
                        "\"Koriat, A., Smith, J., Nelson, T.O.\",Paper G,2017,Memory,4,\n"
                        "\"Dunlosky, J., Nelson, T.O.\",Paper H,2018,Memory,2,\n"
                        "\"Dunlosky, J.\",Paper I,2018,Memory,1,\n");
  // BibTeX: " and " in any case; "others" is nobody; a braced corporate name
  // is one author.
  const std::string bibtex = dir / "scopus_m.bib";
  write_file(bibtex,
             "@article{a, author = {Figueira, J. R. and Greco, Salvatore AND Roy, Bernard}, title = {One},\n"
             "  journal = {European Journal of Operational Research}, year = {2016}, note = {Cited by: 7}}\n"
             "@article{b, author = {Greco, Salvatore and others}, title = {Two},\n"
             "  journal = {EUROPEAN JOURNAL OF OPERATIONAL RESEARCH}, year = {2018}}\n"
             "@article{c, author = {{Barnes and Noble} and Roy, Bernard}, title = {Three},\n"
             "  journal = {Omega}, year = {2019}}\n");
  const struct {
    std::vector<std::string> files;
    int authors;
    int sources;
  } cases[] = {{{scopus}, 8, 2}, {{pairs}, 4, 1}, {{bibtex}, 4, 2}, {{scopus, pairs, bibtex}, 16, 5}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files.size() == 1 ? c.files.front() : "all");
    const std::string project = commit_project(dir, c.files, "small" + std::to_string(n++));
    ASSERT_FALSE(project.empty());
    const Json ours = summarize(project).value();
    EXPECT_EQ(ours["authors"], c.authors);
    EXPECT_EQ(ours["sources"], c.sources);
    expect_same_figures(project);
  }

  // A CSV made from a reference manager's library, its BibTeX lists under a
  // header the aliases do not know, read through a column mapping.
  const std::string library = dir / "library.csv";
  write_file(library,
             "\"ID\",\"author\",\"title\",\"year\",\"journal\"\n"
             "\"a\",\"Deng, Chaoqun and Ravichandran, Thiagarajan\",\"How consumers perceive\",\"2017\",\"AMCIS\"\n"
             "\"b\",\"Deng, Chaoqun and Ravichandran, T.\",\"Trust in sharing\",\"2018\",\"AMCIS\"\n"
             "\"c\",\"Stahl, Bernd Carsten\",\"Ethics of computing\",\"2019\",\"JSIS\"\n");
  const std::string project = dir / "library.corvane";
  const Json mapping = {{"title", "title"}, {"authors", "author"}, {"year", "year"}, {"journal", "journal"}};
  const Answer saved = invoke(
      "commit_import_many", Json{{"sourcePaths", {library}}, {"projectPath", project}, {"mapping", mapping}}.dump());
  ASSERT_TRUE(saved.resolved) << saved.json;
  EXPECT_EQ(summarize(project).value()["authors"], 4);
  expect_same_figures(project);
}
