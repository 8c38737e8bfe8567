// The import commit: what it writes, what it refuses, and what it leaves
// behind when it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

#include "base/progress.h"
#include "families/import/import_support.h"
#include "store/project_database.h"

using namespace corvane;
using corvane::testing::read_file;
using corvane::testing::TempDir;
using corvane::testing::write_file;
using corvane::testing::commit;

namespace {

// Looks only at the direct entries of `folder`, so callers pass the folder that holds the project,
// not the project itself. The marker may stand anywhere in a name. The tests ask after a
// successful commit as well as after refused ones.
bool staging_left(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".creating-") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// One ISSN is stored per paper: the print ISSN, else the electronic one,
// and the first of a cell that names two.
TEST(Commit, StoresOneIssnPerPaper) {
  TempDir dir;
  write_file(dir / "savedrecs.csv",
             "Article Title,Source Title,ISSN,eISSN,Publication Year,Author Full Names\n"
             "P1,MIS QUARTERLY,,2162-9730,2020,A\n"
             "P2,MIS QUARTERLY,0276-7783,2162-9730,2021,A\n"
             "P3,Other Journal,\"14398516; 14397617\",,2019,A\n");
  const std::string project = dir / "Issns.corvane";
  ASSERT_TRUE(commit({dir / "savedrecs.csv"}, project).resolved);
  corvane::testing::ProjectDb db(project);
  // Rowid order is the order of the rows in the file. P1 shows that an electronic ISSN moved into
  // `issn` is not repeated in `eissn`, which stays NULL; P3 shows that the second number of a cell
  // is dropped rather than taken for an electronic one. Hyphens are gone from all of them.
  const auto issns = db.rows("SELECT issn, eissn FROM papers ORDER BY rowid");
  EXPECT_EQ(issns, (std::vector<std::vector<std::string>>{
                       {"21629730", "NULL"}, {"02767783", "21629730"}, {"14398516", "NULL"}}));
}

// A journal that the lists know only by its electronic ISSN is rated in the
// saved project, by every reader, as the preview rated it.
TEST(Commit, TheSavedProjectRatesAJournalAsThePreviewDid) {
  TempDir dir;
  // 9999-9994 is well formed: the weighted sum of its first seven digits is 9 * 35 = 315, which
  // leaves 7 modulo 11, and 11 - 7 gives the check digit 4. It therefore cannot be dropped as a
  // misprint. P2 carries it alone and ends up unmatched, so the rating of P1 has to come from
  // 1558-7967.
  write_file(dir / "savedrecs.csv",
             "Article Title,Source Title,ISSN,eISSN,Publication Year,Author Full Names\n"
             "P1,Acc Rev,9999-9994,1558-7967,2020,A\n"
             "P2,Other Journal,9999-9994,,2021,A\n");
  const auto preview = corvane::testing::inspect({dir / "savedrecs.csv"});
  ASSERT_TRUE(preview.resolved) << preview.json;
  const std::string project = dir / "Rated.corvane";
  ASSERT_TRUE(commit({dir / "savedrecs.csv"}, project).resolved);
  const auto opened = corvane::testing::open_project(project);
  ASSERT_TRUE(opened.resolved) << opened.json;

  // The ratings, without the ISSN text shown (the project keeps it as its key).
  const auto ratings = [](Json journals) {
    // The list is taken by value, so erasing the key changes a copy and leaves the answers
    // themselves as they were.
    for (Json& j : journals) j.erase("issn");
    return journals;
  };
  const Json previewed = ratings(preview.value()["combined"]["journals"]);
  ASSERT_EQ(previewed.size(), 2u);
  EXPECT_EQ(previewed[0]["journal"], "Acc Rev");
  EXPECT_EQ(previewed[0]["abs"], "4*");
  EXPECT_EQ(previewed[0]["matchedBy"], "ISSN");
  // Whole arrays are compared, so the order of the journals and every field besides the ISSN must
  // agree, not just the grades checked above.
  EXPECT_EQ(ratings(opened.value()["dataset"]["journals"]), previewed);

  const auto summary = corvane::testing::invoke("project_summary", Json{{"projectPath", project}}.dump());
  ASSERT_TRUE(summary.resolved) << summary.json;
  const Json top = summary.value()["topJournals"];
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0]["journal"], "Acc Rev");
  EXPECT_EQ(top[0]["abs"], "4*");
  EXPECT_EQ(top[0]["verified"], true);

  const auto exported = corvane::testing::invoke(
      "export_dataset_csv", Json{{"projectPath", project}, {"destinationPath", dir / "dataset.csv"},
                                 {"includeRankings", true}, {"includeOriginal", false}}
                                .dump());
  ASSERT_TRUE(exported.resolved) << exported.json;
  const std::string csv = read_file(dir / "dataset.csv");
  // The row shows the print ISSN although the match was made through the electronic one. Searching
  // for a part of the text keeps the check independent of the header and of whatever surrounds
  // this row.
  EXPECT_NE(csv.find("P1,A,2020,Acc Rev,,,99999994,,4*,,,,,,,ISSN"), std::string::npos) << csv;

  // The minimum is 4 and P1 holds 4*, so this also checks that 4* counts as at least 4 and is not
  // compared as plain text for equality. P2 has no grade at all and is excluded with the method
  // "None".
  const auto run = corvane::testing::invoke(
      "apply_quality_screening",
      Json{{"projectPath", project}, {"label", "ABS"}, {"rule", {{"abs", {{"minGrade", "4"}}}}}}.dump());
  ASSERT_TRUE(run.resolved) << run.json;
  corvane::testing::ProjectDb db(project);
  EXPECT_EQ(db.rows("SELECT p.title, s.decision, s.match_method FROM paper_screening s JOIN papers p ON p.id = "
                    "s.paper_id ORDER BY p.title"),
            (std::vector<std::vector<std::string>>{{"P1", "included", "ISSN"}, {"P2", "excluded", "None"}}));
}

TEST(Commit, WritesImportsPapersLedgerAndMetadata) {
  TempDir dir;
  // Three cases in one file: a full record whose DOI and ISSN need normalising, a row without a
  // title, which is skipped, and a row with nothing but a title, which is kept.
  write_file(dir / "a.csv", corvane::testing::kScopusHeader +
                                "Kept,Smith; Doe,2020,J One,5,HTTPS://DOI.ORG/10.1/ABC,0378-720x\n"
                                ",Nobody,2020,J,,,\n"
                                "Only a title,,,,,,\n");
  write_file(dir / "b.csv", corvane::testing::kScopusHeader + "Repeat,X,2021,J Two,,doi:10.1/abc,\nNew,Y,2021,J Two,,,\n");
  const std::string project = dir / "Review 2024.corvane";
  auto a = commit({dir / "a.csv", dir / "b.csv"}, project);
  ASSERT_TRUE(a.resolved) << a.json;
  const Json info = a.value();
  EXPECT_EQ(info["projectPath"], project);
  EXPECT_EQ(info["projectName"], "Review 2024");
  // The five data rows are all accounted for: two kept from a.csv and one from b.csv, one
  // duplicate, and one row without a title.
  EXPECT_EQ(info["recordCount"], 3);
  EXPECT_EQ(info["duplicatesSkipped"], 1);
  EXPECT_EQ(info["recordsSkipped"], 1);
  EXPECT_EQ(info["schemaVersion"], 7);
  // The form of a random (version 4) UUID: the third group starts with 4 and the fourth with 8, 9,
  // a or b.
  EXPECT_TRUE(std::regex_match(info["projectId"].get<std::string>(),
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  // Searched in the raw text because the position of the key matters here: it must open an object,
  // which lookups by name in the parsed value would not show.
  EXPECT_NE(a.json.find(R"({"projectId":)"), std::string::npos);

  corvane::testing::ProjectDb db(project);
  const auto imports = db.rows(
      "SELECT source_file_name, source_sha256, source_format, imported_at, record_count, duplicates_skipped, "
      "records_skipped, id FROM imports ORDER BY rowid");
  ASSERT_EQ(imports.size(), 2u);
  EXPECT_EQ(imports[0][0], "a.csv");
  EXPECT_EQ(imports[0][2], "Scopus CSV");
  EXPECT_EQ((std::vector<std::string>{imports[0][4], imports[0][5], imports[0][6]}),
            (std::vector<std::string>{"2", "0", "1"}));
  EXPECT_EQ((std::vector<std::string>{imports[1][4], imports[1][5], imports[1][6]}),
            (std::vector<std::string>{"1", "1", "0"}));
  // One-file digests differ from the combined digest of the answer.
  EXPECT_NE(imports[0][1], info["sourceSha256"]);

  const auto kept = db.rows(
      "SELECT title, authors_raw, publication_year, source_title, doi, issn, citation_count, "
      "original_record_json, document_type, language, source_row FROM papers ORDER BY rowid");
  ASSERT_EQ(kept.size(), 3u);
  // The columns hold normalised values, while the original record keeps each cell as it was
  // written, such as the lower-case x of the ISSN. The last value is the row in the source file,
  // with the header as row 1.
  EXPECT_EQ(kept[0], (std::vector<std::string>{"Kept", "Smith; Doe", "2020", "J One", "10.1/abc", "0378720X", "5",
                                               R"({"Authors":"Smith; Doe","Cited by":"5","DOI":"HTTPS://DOI.ORG/10.1/ABC","ISSN":"0378-720x","Source title":"J One","Title":"Kept","Year":"2020"})",
                                               "", "", "2"}));
  // A missing year or citation count is NULL, not 0, whereas missing text is an empty string. The
  // source row is 4 and not 3: the skipped row before it still counts, so the number leads back to
  // the right place in the file.
  EXPECT_EQ(kept[1], (std::vector<std::string>{"Only a title", "", "NULL", "", "", "", "NULL",
                                               R"({"Authors":"","Cited by":"","DOI":"","ISSN":"","Source title":"","Title":"Only a title","Year":""})",
                                               "", "", "4"}));
  const auto ledger = db.rows(
      "SELECT d.title, d.publication_year, d.source_title, d.doi, d.matched_on, d.restored, d.restored_at, "
      "d.source_row, i.source_file_name FROM import_duplicates d JOIN imports i ON i.id = d.import_id");
  ASSERT_EQ(ledger.size(), 1u);
  // The entry belongs to b.csv, where the repeat was met, not to a.csv, which supplied the kept
  // paper. It stores the repeat's own title and year, and starts out as not restored.
  EXPECT_EQ(ledger[0], (std::vector<std::string>{"Repeat", "2021", "J Two", "10.1/abc", "Same DOI", "0", "NULL",
                                                 "2", "b.csv"}));

  const Json meta = Json::parse(read_file(project + "/metadata.json"));
  // The project's times are those of its imports: created with the first one, updated with the
  // last.
  EXPECT_EQ(meta["createdAt"], imports[0][3]);
  EXPECT_EQ(meta["updatedAt"], imports[1][3]);
  EXPECT_EQ(meta["name"], "Review 2024");
  EXPECT_EQ(meta["projectId"], info["projectId"]);
  EXPECT_EQ(meta["sources"][0]["sha256"], imports[0][1]);
  EXPECT_EQ(meta["sources"][1]["duplicatesSkipped"], 1);
  EXPECT_EQ(read_file(project + "/settings.json"), "{\n  \"version\": 1\n}\n");
  EXPECT_EQ(db.one("PRAGMA journal_mode"), "wal");
  // The log may be absent or present but empty; only leftover content fails. The existence test
  // must come first, since `file_size` throws for a missing file.
  EXPECT_FALSE(std::filesystem::exists(project + "/dataset.db-wal") &&
               std::filesystem::file_size(project + "/dataset.db-wal") > 0);
  EXPECT_FALSE(staging_left(dir.path()));
}

// One search exported as tagged text, BibTeX, Excel and tab-delimited text:
// whichever export comes first, the same five papers are kept, with DOIs
// that meet each other and a year for the early-access record.
TEST(Commit, OneSearchInFourWebOfScienceExportsIsOneSetOfPapers) {
  std::vector<std::string> files;
  for (const char* f : {"wos_search.txt", "wos_search.bib", "wos_search.xls", "wos_search_tab.txt"}) {
    files.push_back(corvane::testing::fixture(std::string("import/") + f));
  }
  const std::vector<std::vector<std::string>> papers = {
      {"10.5555/0004-8038(2008)125[0033:cganso]2.0.co;2", "2008", "Article"},
      {"10.5555/grey_a_00389", "2021", "Article"},
      {"10.5555/ibi.12777", "2019", "Review"},
      {"10.5555/j.foreco.2022.120544", "2022", "Article; Early Access"},
      {"", "2020", "Proceedings Paper"},
  };
  TempDir dir;
  for (std::size_t first = 0; first < files.size(); ++first) {
    SCOPED_TRACE(files[first]);
    std::vector<std::string> order = files;
    // Each file leads once and the others follow in turn: with `first` at 1 the order is bib, xls,
    // tab-delimited, tagged text. The first file matters because its records are the ones kept and
    // later ones become duplicates.
    std::rotate(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(first), order.end());
    // Every round needs its own project, because a commit refuses a location that already exists.
    const std::string project = dir / ("search" + std::to_string(first) + ".corvane");
    auto saved = commit(order, project);
    ASSERT_TRUE(saved.resolved) << saved.json;
    EXPECT_EQ(saved.value()["recordCount"], 5);
    // Four files of five records make 20; five are kept and the other 15 are duplicates.
    EXPECT_EQ(saved.value()["duplicatesSkipped"], 15);
    corvane::testing::ProjectDb db(project);
    // `doi = ''` is 0 for papers with a DOI and 1 for the one without, which puts that paper last,
    // as in the expected list.
    EXPECT_EQ(db.rows("SELECT doi, publication_year, document_type FROM papers ORDER BY doi = '', doi"), papers);
    // Each paper is repeated by three files: four papers with a DOI give 4 * 3 = 12, and the one
    // without gives 3, found by title and year.
    EXPECT_EQ(db.rows("SELECT matched_on, COUNT(*) FROM import_duplicates GROUP BY matched_on ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"Same DOI", "12"}, {"Same title and year", "3"}}));
    // No DOI in the ledger may keep a backslash or a space. GLOB has no escape character, so the
    // backslash inside the brackets stands for itself.
    EXPECT_EQ(db.one("SELECT COUNT(*) FROM import_duplicates WHERE doi GLOB '*[\\ ]*'"), "0");
  }
}

// Each export of that search alone: every format stores the Core Collection
// count (TC, "Times Cited, WoS Core"), not the all-databases one (Z9), so the
// citations agree whichever export a project came from.
TEST(Commit, EveryWebOfScienceExportStoresTheCoreCollectionCount) {
  TempDir dir;
  // Sorted by the DOI alone, so the paper without one comes first here, unlike in the test above.
  const std::vector<std::vector<std::string>> core = {
      {"", "2"}, {"10.5555/0004-8038(2008)125[0033:cganso]2.0.co;2", "88"}, {"10.5555/grey_a_00389", "14"},
      {"10.5555/ibi.12777", "31"}, {"10.5555/j.foreco.2022.120544", "0"}};
  int n = 0;
  for (const char* f : {"wos_search.txt", "wos_search.bib", "wos_search.xls", "wos_search_tab.txt"}) {
    SCOPED_TRACE(f);
    const std::string project = dir / ("alone" + std::to_string(n++) + ".corvane");
    auto saved = commit({corvane::testing::fixture(std::string("import/") + f)}, project);
    ASSERT_TRUE(saved.resolved) << saved.json;
    corvane::testing::ProjectDb db(project);
    EXPECT_EQ(db.rows("SELECT doi, citation_count FROM papers ORDER BY doi"), core);
  }
}

TEST(Commit, SameFileTwiceAndEmptyFiles) {
  TempDir dir;
  // Only the first row has a DOI. When the file is read again, the second row has to be recognised
  // without one.
  write_file(dir / "a.csv", corvane::testing::kScopusHeader + "One,A,2020,J,,10.1/x,\nTwo,B,2021,J,,,\n");
  write_file(dir / "header-only.csv", corvane::testing::kScopusHeader);
  const std::string project = dir / "p.corvane";
  auto a = commit({dir / "a.csv", dir / "a.csv", dir / "header-only.csv"}, project);
  ASSERT_TRUE(a.resolved) << a.json;
  corvane::testing::ProjectDb db(project);
  const auto imports = db.rows("SELECT source_file_name, source_sha256, record_count, duplicates_skipped FROM imports ORDER BY rowid");
  ASSERT_EQ(imports.size(), 3u);
  // The digest depends on the content, so naming a file twice gives two imports with the same
  // digest. The second keeps no papers and counts both rows as duplicates; the file with only a
  // header still gets its own import, with zero records.
  EXPECT_EQ(imports[0][1], imports[1][1]);
  EXPECT_EQ(imports[1][2], "0");
  EXPECT_EQ(imports[1][3], "2");
  EXPECT_EQ(imports[2][2], "0");
  // Rowid 2 is the second reading of a.csv: both repeats are written to the ledger under it, not
  // merely counted.
  EXPECT_EQ(db.one("SELECT COUNT(*) FROM import_duplicates d JOIN imports i ON i.id = d.import_id "
                   "WHERE i.rowid = 2"),
            "2");
}

TEST(Commit, RefusalsLeaveNothingBehind) {
  TempDir dir;
  write_file(dir / "a.csv", corvane::testing::kScopusHeader + "One,A,2020,J,,,\n");
  write_file(dir / "bad.csv", "Name,Writers\nx,y\n");
  // Damaged only after more rows than travel between reading and writing at
  // once: many rows are written before the reader fails.
  std::string long_then_damaged = corvane::testing::kScopusHeader;
  for (int i = 0; i < 5000; ++i) long_then_damaged += "T" + std::to_string(i) + ",A,2020,J,,,\n";
  // The header is row 1 and the 5000 good rows are 2 to 5001, so the row with the quote that is
  // not closed is 5002, the number the refusal must name.
  write_file(dir / "late.csv", long_then_damaged + "\"open,A,2020,J,,,\n");
  // An empty folder is enough to count as an existing project; nothing inside it is needed for the
  // refusal.
  std::filesystem::create_directory(dir / "exists.corvane");
  struct Case {
    std::vector<std::string> sources;
    std::string project;
    std::string sentence;
  } cases[] = {
      {{}, dir / "x.corvane", "Choose at least one source file to import."},
      {{dir / "a.csv"}, dir / "exists.corvane", "A project already exists at that location. Choose a new project name."},
      {{dir / "a.csv"}, dir / "x.CORVANE", "Corvane projects must use the .corvane extension."},
      {{dir / "a.csv", dir / "bad.csv", dir / "a.csv"}, dir / "x.corvane",
       "bad.csv: Corvane could not tell which columns hold the title, authors or journal. Use \xE2\x80\x9CMatch "
       "columns\xE2\x80\x9D to point them out \xE2\x80\x94 any spreadsheet can be imported once its columns are named."},
      {{dir / "a.csv", dir / "missing.csv"}, dir / "x.corvane",
       "A selected file could not be opened. Choose the files again."},
      {{dir / "late.csv", dir / "bad.csv"}, dir / "x.corvane",
       "late.csv: row 5002 is damaged. Re-export the file and try again."},
  };
  // Most cases aim at the same x.corvane, so the checks run after each one: a project left by one
  // case would change the answer of the next. In the last case both files are faulty, and the
  // answer names the first.
  for (const auto& c : cases) {
    auto a = commit(c.sources, c.project);
    EXPECT_FALSE(a.resolved);
    EXPECT_EQ(a.sentence(), c.sentence);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.corvane"));
    EXPECT_FALSE(std::filesystem::exists(dir / "x.CORVANE"));
    EXPECT_FALSE(staging_left(dir.path()));
  }
}

TEST(Commit, CommitImportTakesTheSameStepsAsTheManyForm) {
  TempDir dir;
  // The second row repeats the first within the same file, so the comparison also covers a
  // duplicate count that is not zero.
  write_file(dir / "a.csv", corvane::testing::kScopusHeader + "One,A,2020,J,,,\nOne,A,2020,J,,,\n");
  auto single = corvane::testing::invoke(
      "commit_import", Json{{"sourcePath", dir / "a.csv"}, {"projectPath", dir / "one.corvane"}}.dump());
  // The explicit null mapping must act like none at all, since the single form is sent without
  // one.
  auto many = corvane::testing::invoke(
      "commit_import_many",
      Json{{"sourcePaths", {dir / "a.csv"}}, {"projectPath", dir / "two.corvane"}, {"mapping", nullptr}}.dump());
  ASSERT_TRUE(single.resolved && many.resolved);
  Json a = single.value(), b = many.value();
  // These differ by nature: the id is made anew for each project, and the path and name follow the
  // destination. Everything else in the two answers must be equal.
  for (const char* key : {"projectId", "projectPath", "projectName"}) {
    a.erase(key);
    b.erase(key);
  }
  EXPECT_EQ(a, b);
  EXPECT_EQ(a["duplicatesSkipped"], 1);
}

// A project is loaded with settings of its own; what it keeps afterwards is
// exactly what a newly made project database holds: the same schema text in
// the same order, the same persistent settings, the write-ahead log mode
// written in the file and an empty log.
TEST(Commit, TheCommittedDatabaseKeepsTheSchemaAndSettingsOfANewOne) {
  TempDir dir;
  std::string csv = corvane::testing::kScopusHeader;
  // Rows 2900 to 2999 take the titles 0 to 99 again, with the same year, which gives 2900 papers
  // and 100 duplicates.
  for (int i = 0; i < 3000; ++i) csv += "Title " + std::to_string(i % 2900) + ",A,2020,J,,,\n";
  write_file(dir / "a.csv", csv);
  const std::string project = dir / "p.corvane";
  ASSERT_TRUE(commit({dir / "a.csv"}, project).resolved);

  std::filesystem::create_directory(dir / "new");
  {
    // These steps must create tables and indexes in the same order as a commit does, because the
    // schema is compared in the order of its entries. The checkpoint moves the log into the
    // database file, and the block closes this connection before the file is opened again below.
    auto created = store::create_project_database(dir / "new");
    ASSERT_TRUE(created) << created.error();
    ASSERT_TRUE(store::migrate_project_database(*created));
    ASSERT_TRUE(store::add_eissn_column(*created));
    ASSERT_TRUE(store::settle_indexes(*created));
    ASSERT_TRUE(created->exec("PRAGMA wal_checkpoint(TRUNCATE);"));
  }
  corvane::testing::ProjectDb committed(project);
  auto fresh = corvane::testing::open_database(dir / "new/dataset.db");
  // Indexes that SQLite makes by itself have a NULL `sql`. Without `ifnull` the whole joined text
  // for them would be NULL, and `group_concat` would silently leave them out of the comparison.
  const std::string kept_state[] = {
      "SELECT group_concat(type || ' ' || name || ' ' || tbl_name || ' ' || ifnull(sql, ''), '\n') "
      "FROM (SELECT * FROM sqlite_master ORDER BY rowid)",
      "PRAGMA page_size", "PRAGMA user_version", "PRAGMA application_id", "PRAGMA auto_vacuum",
      "PRAGMA encoding", "PRAGMA journal_mode", "SELECT group_concat(version) FROM schema_migrations"};
  for (const auto& query : kept_state) {
    EXPECT_EQ(committed.one(query), corvane::testing::query_value(fresh, query)) << query;
  }
  EXPECT_EQ(committed.one("SELECT COUNT(*) FROM papers"), "2900");
  EXPECT_EQ(committed.one("SELECT COUNT(*) FROM import_duplicates"), "100");
  EXPECT_EQ(committed.one("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(committed.one("PRAGMA foreign_key_check"), "<no row>");

  // Bytes 18 and 19 of the header hold 2 when the file is in write-ahead
  // log mode for every program that opens it.
  const std::string header = read_file(project + "/dataset.db").substr(0, 20);
  // Byte 18 is the version needed to write the file and byte 19 the one needed to read it; both
  // must be 2.
  EXPECT_EQ(header[18], 2);
  EXPECT_EQ(header[19], 2);
  EXPECT_FALSE(std::filesystem::exists(project + "/dataset.db-wal") &&
               std::filesystem::file_size(project + "/dataset.db-wal") > 0);
}

// While a commit runs, how far it has come can be read from another thread:
// the records read only ever grow, up to every record of the files (the
// untitled ones too), then the work is finishing, and it is idle once the
// commit has answered.
TEST(Commit, SaysHowFarItHasCome) {
  TempDir dir;
  constexpr int kRecords = 30000;
  std::string csv = corvane::testing::kScopusHeader;
  // Every hundredth record has no title, 300 in all, yet the progress must still reach 30000 and
  // not 29700. Each DOI is different, so no record is a duplicate.
  for (int i = 0; i < kRecords; ++i) {
    csv += (i % 100 == 0 ? std::string() : "Paper " + std::to_string(i)) + ",A,2020,J,1,10.9/" + std::to_string(i) + ",\n";
  }
  write_file(dir / "big.csv", csv);
  std::atomic<bool> done{false};
  // Only the watcher writes this list while it runs, and the test reads it after `join`, so it
  // needs no lock. `done` is shared while both threads run and is therefore atomic.
  std::vector<progress::Reading> seen;
  std::thread watcher([&] {
    while (!done.load()) {
      const progress::Reading now = progress::current();
      // The loop polls without a pause so as to miss little, and stores a reading only when the
      // stage or the count has changed, which keeps the list short.
      if (seen.empty() || now.stage != seen.back().stage || now.records != seen.back().records) seen.push_back(now);
    }
  });
  auto a = commit({dir / "big.csv"}, dir / "big.corvane");
  done = true;
  // The thread is joined before the first ASSERT: a failed one returns from the test at once, and
  // destroying a thread that is still joinable would end the whole program.
  watcher.join();
  ASSERT_TRUE(a.resolved) << a.json;
  EXPECT_EQ(progress::current().stage, progress::Stage::Idle);

  std::uint64_t last = 0;
  int readings = 0;
  for (const auto& r : seen) {
    // The watcher may look before the commit starts or after it has ended; the counts of such idle
    // readings are not part of the advance.
    if (r.stage == progress::Stage::Idle) continue;
    EXPECT_GE(r.records, last);
    EXPECT_LE(r.records, static_cast<std::uint64_t>(kRecords));
    if (r.stage == progress::Stage::Finishing) {
      EXPECT_EQ(r.records, static_cast<std::uint64_t>(kRecords));
    }
    // Stored readings differ from their neighbours, so two of them in this stage mean two
    // different counts above zero.
    if (r.stage == progress::Stage::Reading && r.records > 0) ++readings;
    last = r.records;
  }
  // Without this the test would also pass if the count jumped from 0 to 30000 in one step, since
  // such a jump breaks none of the checks in the loop.
  EXPECT_GE(readings, 2) << "the reading was not seen advancing";
}
