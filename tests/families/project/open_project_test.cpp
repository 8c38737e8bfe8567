// Opening a saved project.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "support/test_support.h"

using namespace corvane;
using corvane::testing::read_file;
using corvane::testing::TempDir;
using corvane::testing::write_file;
using corvane::testing::commit;
using corvane::testing::open_project;

namespace {

std::string committed(const TempDir& dir, const std::string& name, const std::string& body,
                      int copies = 1) {
  write_file(dir / (name + ".csv"), corvane::testing::kScopusHeader + body);
  std::vector<std::string> sources(copies, dir / (name + ".csv"));
  const std::string project = dir / (name + ".corvane");
  auto a = commit(sources, project);
  EXPECT_TRUE(a.resolved) << a.json;
  return project;
}

}  // namespace

TEST(OpenProject, SummarisesTheSavedRecords) {
  TempDir dir;
  std::string body;
  for (int i = 0; i < 250; ++i) {
    body += "Paper " + std::to_string(i) + ",A," + std::to_string(2000 + i % 3) + ",Journal " +
            std::to_string(i % 2) + "," + std::to_string(i) + ",10.1/" + std::to_string(i) + ",\n";
  }
  body += "Undated,B,,Journal 0,,,1234-5678\n";
  const std::string project = committed(dir, "big", body);
  auto a = open_project(project);
  ASSERT_TRUE(a.resolved) << a.json;
  const Json r = a.value();
  const Json d = r["dataset"];
  EXPECT_EQ(d["sourcePath"], project);
  EXPECT_EQ(d["fileName"], "big.csv");
  EXPECT_EQ(d["sourceFormat"], "Saved Corvane project");
  EXPECT_EQ(d["confidence"], "High");
  EXPECT_EQ(d["totalRecords"], 251);
  EXPECT_EQ(d["readyRecords"], 251);
  EXPECT_EQ(d["mappedFields"], 7);
  // Journal 0 with and without its ISSN is one journal, matched through it.
  EXPECT_EQ(d["uniqueJournals"], 2);
  ASSERT_EQ(d["journals"].size(), 2u);
  EXPECT_EQ(d["journals"][0]["papers"], 126);
  EXPECT_EQ(d["journals"][0]["issn"], "12345678");
  EXPECT_EQ(d["journals"][1]["papers"], 125);
  EXPECT_EQ(d["papers"].size(), 100u);
  EXPECT_EQ(d["papers"][0]["title"], "Paper 0");
  EXPECT_EQ(d["papers"][99]["title"], "Paper 99");
  EXPECT_TRUE(d["issues"].empty());
  EXPECT_EQ(d["yearMin"], 2000);
  EXPECT_EQ(d["yearMax"], 2002);
  EXPECT_EQ(d["years"]["2000"], 84);
  const Json p = r["project"];
  EXPECT_EQ(p["projectName"], "big");
  EXPECT_EQ(p["recordCount"], 251);
  EXPECT_EQ(p["schemaVersion"], 7);
  corvane::testing::ProjectDb db(project);
  EXPECT_EQ(p["sourceSha256"], db.one("SELECT source_sha256 FROM imports"));
  EXPECT_NE(a.json.find(R"({"dataset":{"sourcePath":)"), std::string::npos);
  EXPECT_NE(a.json.find(R"(,"project":{"projectId":)"), std::string::npos);
}

TEST(OpenProject, StoredValuesAsTheyAre) {
  TempDir dir;
  const std::string project = committed(dir, "odd", "A,X,2020,Same,,,\nB,X,2020,Same,,,\nC,X,2021,   ,,,\n", 1);
  {
    corvane::testing::ProjectDb db(project);
    db.exec("UPDATE papers SET issn = NULL WHERE title = 'A'");
    db.exec("INSERT INTO papers(id, import_id, source_row, title, original_record_json, source_title) "
            "SELECT 'tab', import_id, 9, 'D', '{}', char(9) FROM papers LIMIT 1");
  }
  const Json d = open_project(project).value()["dataset"];
  // NULL and empty ISSN of one title are one journal without an ISSN; a
  // title of white space (spaces or a tab) names none.
  ASSERT_EQ(d["journals"].size(), 1u);
  EXPECT_EQ(d["journals"][0]["journal"], "Same");
  EXPECT_EQ(d["journals"][0]["issn"], "");
  EXPECT_EQ(d["journals"][0]["papers"], 2);
  EXPECT_EQ(d["uniqueJournals"], 1);
  EXPECT_EQ(d["totalRecords"], 4);
}

TEST(OpenProject, RefusalsInStepOrder) {
  TempDir dir;
  const std::string good = committed(dir, "good", "A,X,2020,J,,,\n");
  std::filesystem::create_directory(dir / "empty.corvane");
  write_file(dir / "file.corvane", "x");
  std::filesystem::create_directory(dir / "UPPER.CORVANE");

  auto copy_with = [&](const std::string& name, auto&& change) {
    const std::string p = dir / name;
    std::filesystem::copy(good, p, std::filesystem::copy_options::recursive);
    change(p);
    return p;
  };
  struct Case {
    std::string project;
    const char* sentence;
  } cases[] = {
      {dir / "UPPER.CORVANE", "Choose a Corvane project folder ending in .corvane."},
      {dir / "file.corvane", "Choose a Corvane project folder ending in .corvane."},
      {dir / "missing.corvane", "Choose a Corvane project folder ending in .corvane."},
      {dir / "empty.corvane", "This project is incomplete or some required files are missing."},
      {copy_with("damaged.corvane", [](const std::string& p) { write_file(p + "/metadata.json", "{"); }),
       "The project metadata is damaged."},
      {copy_with("trailing.corvane",
                 [](const std::string& p) {
                   write_file(p + "/metadata.json",
                              corvane::testing::read_file(p + "/metadata.json") + std::string("\0garbage", 8));
                 }),
       "The project metadata is damaged."},
      {copy_with("noid.corvane", [](const std::string& p) { write_file(p + "/metadata.json", R"({"projectId":5})"); }),
       "The project identifier is missing."},
      {copy_with("array.corvane", [](const std::string& p) { write_file(p + "/metadata.json", "[]"); }),
       "The project identifier is missing."},
      {copy_with("noimports.corvane",
                 [](const std::string& p) {
                   corvane::testing::ProjectDb db(p);
                   db.exec("DELETE FROM papers; DELETE FROM imports;");
                 }),
       "The project import history is missing."},
      {copy_with("newer.corvane",
                 [](const std::string& p) {
                   corvane::testing::ProjectDb db(p);
                   db.exec("INSERT INTO schema_migrations VALUES (8, 'later')");
                 }),
       "This project was created by a newer version of Corvane Studio. Update the app to open it."},
      {copy_with("bigyear.corvane",
                 [](const std::string& p) {
                   corvane::testing::ProjectDb db(p);
                   db.exec("UPDATE papers SET publication_year = 3000000000");
                 }),
       "A publication-year value is damaged."},
      {copy_with("badtitle.corvane",
                 [](const std::string& p) {
                   corvane::testing::ProjectDb db(p);
                   db.exec("UPDATE papers SET title = CAST(x'ff' AS TEXT)");
                 }),
       "A project record is damaged."},
  };
  for (const auto& c : cases) {
    auto a = open_project(c.project);
    EXPECT_FALSE(a.resolved) << c.project;
    EXPECT_EQ(a.sentence(), c.sentence) << c.project;
  }
}

// A project saved before the journal groups had an index of their own gains
// it when first opened, and answers as a project saved with it does. Among
// spellings and ISSNs of equal counts a group shows the first saved, not the
// first in the index's order.
TEST(OpenProject, AnOlderProjectAnswersAsANewOneAndGainsTheJournalIndex) {
  TempDir dir;
  const std::string fresh = committed(dir, "new",
                                      "P1,A,2020,journal of tests,,,2222-2222\n"
                                      "P2,A,2020,Journal of Tests,,,1111-1111\n"
                                      "P3,A,2021,Other Journal,,,\n"
                                      "P4,A,2021,journal of tests,,,2222-2222\n"
                                      "P5,A,2022,Journal of Tests,,,1111-1111\n"
                                      "P6,A,2022,Other Journal,,,3333-3333\n");
  const std::string older = dir / "older.corvane";
  std::filesystem::copy(fresh, older, std::filesystem::copy_options::recursive);
  {
    corvane::testing::ProjectDb db(older);  // as an older build saved it, at version 6
    db.exec("DROP INDEX idx_papers_journal_issns; DROP INDEX idx_papers_document_type; "
            "DROP INDEX idx_papers_language; ALTER TABLE papers DROP COLUMN eissn; "
            "ALTER TABLE papers DROP COLUMN document_type; ALTER TABLE papers DROP COLUMN language; "
            "DROP TABLE prisma_report; DELETE FROM schema_migrations WHERE version = 7;"
            "UPDATE papers SET issn = NULL WHERE title = 'P3'");
  }
  {
    corvane::testing::ProjectDb db(fresh);
    db.exec("UPDATE papers SET issn = NULL WHERE title = 'P3'");
  }
  auto from_older = open_project(older);
  auto from_new = open_project(fresh);
  ASSERT_TRUE(from_new.resolved) << from_new.json;
  std::string answer = from_older.json;
  for (std::size_t at; (at = answer.find(older)) != std::string::npos;) answer.replace(at, older.size(), fresh);
  EXPECT_EQ(answer, from_new.json);

  const Json journals = from_new.value()["dataset"]["journals"];
  ASSERT_EQ(journals.size(), 2u);
  EXPECT_EQ(journals[0]["journal"], "Other Journal");
  EXPECT_EQ(journals[0]["papers"], 2);
  EXPECT_EQ(journals[1]["journal"], "journal of tests");
  EXPECT_EQ(journals[1]["issn"], "22222222");
  EXPECT_EQ(journals[1]["papers"], 4);
  corvane::testing::ProjectDb db(older);
  EXPECT_EQ(db.one("SELECT MAX(version) FROM schema_migrations"), "7");
  EXPECT_EQ(db.one("SELECT group_concat(name) FROM pragma_index_info('idx_papers_journal_issns')"),
            "source_title,issn,eissn");
}

// A journal's electronic ISSNs group and rate it as the preview did: read
// beside its titles and ISSNs, an e-ISSN that a list holds rates the journal
// though no paper gives it as its ISSN, and among ISSNs of as many papers the
// one given first shows, a paper's ISSN before its e-ISSN.
TEST(OpenProject, ElectronicIssnsGroupAndRateAJournalAsThePreviewDid) {
  TempDir dir;
  write_file(dir / "savedrecs.csv",
             "Article Title,Source Title,ISSN,eISSN,Publication Year,Author Full Names\n"
             // Rated through the e-ISSN alone; the ISSN no list holds.
             "P1,Acc Rev,99999994,15587967,2020,A\n"
             "P2,Acc Rev,99999994,,2020,A\n"
             // One paper each, both first given by P3: its ISSN shows.
             "P3,Journal of Ties,55555555,11111111,2020,A\n"
             "P4,JOURNAL OF TIES,11111111,,2020,A\n"
             // Two papers each: 33333333 was given first, as P5's e-ISSN,
             // though P8's ISSN sorts before P5's.
             "P5,Early,22222222,33333333,2021,A\n"
             "P6,Early,66666666,,2021,A\n"
             "P7,Early,66666666,,2021,A\n"
             "P8,Early,12121212,33333333,2021,A\n"
             "P9,Early,33333333,,2021,A\n"
             "P10,Early,33333333,,2021,A\n"
             // An e-ISSN beside two ISSNs, and some papers' ISSN, counts once.
             "P11,Mixed,44444444,77777777,2022,A\n"
             "P12,Mixed,77777777,,2022,A\n"
             "P13,Mixed,77777777,,2022,A\n"
             "P14,Mixed,88888888,77777777,2022,A\n");
  const auto preview = corvane::testing::invoke(
      "inspect_import_many", Json{{"paths", std::vector<std::string>{dir / "savedrecs.csv"}}}.dump());
  ASSERT_TRUE(preview.resolved) << preview.json;
  const std::string project = dir / "Rated.corvane";
  ASSERT_TRUE(commit({dir / "savedrecs.csv"}, project).resolved);
  const auto opened = open_project(project);
  ASSERT_TRUE(opened.resolved) << opened.json;

  const Json journals = opened.value()["dataset"]["journals"];
  EXPECT_EQ(journals, preview.value()["combined"]["journals"]);
  std::map<std::string, std::pair<std::string, int>> shown;
  for (const Json& j : journals) shown[j["journal"]] = {j["issn"], j["papers"]};
  EXPECT_EQ(shown, (std::map<std::string, std::pair<std::string, int>>{{"Acc Rev", {"15587967", 2}},
                                                                      {"Early", {"33333333", 6}},
                                                                      {"Journal of Ties", {"55555555", 2}},
                                                                      {"Mixed", {"77777777", 4}}}));
  ASSERT_EQ(journals[0]["journal"], "Acc Rev");
  EXPECT_EQ(journals[0]["abs"], "4*");
  EXPECT_EQ(journals[0]["matchedBy"], "ISSN");
}

TEST(OpenProject, NameIdentityAndMigration) {
  TempDir dir;
  const std::string project = committed(dir, "named", "A,X,2020,J,,,\n", 3);
  write_file(project + "/metadata.json", R"({"projectId":"","name":""})");
  {
    corvane::testing::ProjectDb db(project);  // back to version 6
    db.exec("DROP INDEX idx_papers_document_type; DROP INDEX idx_papers_language; "
            "ALTER TABLE papers DROP COLUMN document_type; ALTER TABLE papers DROP COLUMN language; "
            "DROP TABLE prisma_report; DELETE FROM schema_migrations WHERE version = 7;");
  }
  const Json r = open_project(project).value();
  EXPECT_EQ(r["project"]["projectId"], "");
  EXPECT_EQ(r["project"]["projectName"], "");
  EXPECT_EQ(r["project"]["schemaVersion"], 7);
  EXPECT_EQ(r["dataset"]["fileName"], "3 merged source files");
  corvane::testing::ProjectDb db(project);
  EXPECT_EQ(db.one("SELECT MAX(version) FROM schema_migrations"), "7");
  write_file(project + "/metadata.json", R"({"projectId":"x","name":7})");
  EXPECT_EQ(open_project(project).value()["project"]["projectName"], "Corvane Project");
}
