// A project that cannot be written (read-only media, or no write
// permission): the commands that only read work on it and leave it exactly
// as it was; those that must write say that it is read-only. The same holds
// on a full disk, where they say that the disk is full.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "commands/dispatcher.h"
#include "store/project_database.h"
#include "support/test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::invoke;
using testing::TempDir;

std::string with_papers() {
  std::string csv = testing::kScopusHeader;
  csv += "Kept,A,2020,J,1,10.1/x,\nKept again,A,2020,J,1,10.1/x,\nOld,B,2001,K,2,,\n";
  return csv;
}

// Every project command, each answered as "name: ok" or "name: <sentence>".
std::string answers(const std::string& project, const std::string& rule_id, const std::string& out) {
  const Json p = project;
  const struct {
    const char* name;
    Json args;
  } commands[] = {
      {"open_project", {{"projectPath", p}}},
      {"list_papers", {{"projectPath", p}, {"query", ""}, {"limit", 10}, {"offset", 0}}},
      {"project_summary", {{"projectPath", p}}},
      {"export_project_csv", {{"projectPath", p}, {"destinationPath", out + "/project.csv"}}},
      {"export_dataset_csv",
       {{"projectPath", p}, {"destinationPath", out + "/dataset.csv"}, {"includeRankings", true},
        {"includeOriginal", true}}},
      {"list_screening_rules", {{"projectPath", p}}},
      {"list_screening_decisions",
       {{"projectPath", p}, {"ruleId", rule_id}, {"decision", "all"}, {"query", ""}, {"limit", 10}, {"offset", 0}}},
      {"export_screening_csv",
       {{"projectPath", p}, {"ruleId", rule_id}, {"decision", "all"}, {"destinationPath", out + "/screening.csv"}}},
      {"load_prisma_report", {{"projectPath", p}}},
      {"list_import_duplicates", {{"projectPath", p}}},
      {"save_prisma_report", {{"projectPath", p}, {"reportJson", "{}"}}},
      {"apply_quality_screening", {{"projectPath", p}, {"label", "again"}, {"rule", {{"yearFrom", 2010}}}}},
      {"restore_duplicate", {{"projectPath", p}, {"fileName", "review.csv"}, {"sourceRow", 3}}},
  };
  std::string lines;
  for (const auto& c : commands) {
    const auto a = invoke(c.name, c.args.dump());
    lines += std::string(c.name) + ": " + (a.resolved ? "ok" : a.sentence()) + "\n";
  }
  for (const char* name : {"project.csv", "dataset.csv", "screening.csv"}) fs::remove(out + "/" + name);
  return lines;
}

std::string expected_answers(const char* writing_sentence) {
  std::string lines;
  for (const char* name : {"open_project", "list_papers", "project_summary", "export_project_csv", "export_dataset_csv",
                           "list_screening_rules", "list_screening_decisions", "export_screening_csv",
                           "load_prisma_report", "list_import_duplicates"}) {
    lines += std::string(name) + ": ok\n";
  }
  for (const char* name : {"save_prisma_report", "apply_quality_screening", "restore_duplicate"}) {
    lines += std::string(name) + ": " + writing_sentence + "\n";
  }
  return lines;
}

void set_writable(const std::string& folder, bool writable) {
  const auto mode = [&](bool folder_mode) -> ::mode_t { return (folder_mode ? 0555 : 0444) | (writable ? 0200 : 0); };
  ::chmod(folder.c_str(), mode(true));
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    ::chmod(entry.path().c_str(), mode(entry.is_directory()));
  }
}

class ReadOnlyProject : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(dir_.path().c_str(), 0755);  // a user without privileges finds its way in
    project_ = testing::make_project(dir_, with_papers());
    auto run = invoke("apply_quality_screening",
                      Json{{"projectPath", project_}, {"label", "first"}, {"rule", {{"yearFrom", 2010}}}}.dump());
    ASSERT_TRUE(run.resolved) << run.json;
    rule_id_ = run.value()["ruleId"].get<std::string>();
    fs::create_directory(out_);
    ::chmod(out_.c_str(), 0777);
  }

  TempDir dir_;
  std::string project_;
  std::string rule_id_;
  std::string out_ = dir_ / "out";
};

TEST_F(ReadOnlyProject, WithoutWritePermissionItIsReadAndLeftAsItWas) {
  set_writable(project_, false);
  const std::string before = testing::fingerprint(project_);
  // The superuser's permissions bind nobody: the commands run as a user
  // without privileges.
  const std::string got = testing::run_unprivileged([&] { return answers(project_, rule_id_, out_); });
  EXPECT_EQ(got, expected_answers(store::kReadOnlyProjectSentence));
  EXPECT_EQ(testing::fingerprint(project_), before);
  set_writable(project_, true);
}

TEST_F(ReadOnlyProject, OnReadOnlyMediaItIsReadAndLeftAsItWas) {
  const std::string view = dir_ / "view.corvane";
  fs::create_directory(view);
  for (const bool reader_left_its_files : {false, true}) {
    if (reader_left_its_files) {
      // A reader of the writable project leaves the log and its index.
      ASSERT_TRUE(invoke("list_papers", Json{{"projectPath", project_}, {"query", ""}, {"limit", 1}, {"offset", 0}}
                                            .dump())
                      .resolved);
    }
    const std::string before = testing::fingerprint(project_);
    testing::Mount mounted = testing::Mount::read_only_view(project_, view);
    if (!mounted.usable()) GTEST_SKIP() << mounted.why();
    EXPECT_EQ(answers(view, rule_id_, out_), expected_answers(store::kReadOnlyProjectSentence))
        << "files left by a reader: " << reader_left_its_files;
    EXPECT_EQ(testing::fingerprint(project_), before);
  }
}

// A project on a disk with no byte left: the commands that only read work on
// it, an export to another disk among them, whether or not an earlier reader
// left its files; those that must write say that the disk is full.
TEST_F(ReadOnlyProject, OnAFullDiskItIsReadAndWritesSayTheDiskIsFull) {
  const std::string disk = dir_ / "disk";
  fs::create_directory(disk);
  testing::Mount mounted = testing::Mount::small_disk(disk, 1024 * 1024);
  if (!mounted.usable()) GTEST_SKIP() << mounted.why();
  const std::string project = disk + "/review.corvane";
  fs::copy(project_, project, fs::copy_options::recursive);
  {
    const int fd = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }
  const std::string database = testing::read_file(project + "/dataset.db");
  for (const int pass : {1, 2}) {
    EXPECT_EQ(answers(project, rule_id_, out_), expected_answers(commands::kDiskFull)) << "pass " << pass;
  }
  const auto commit = invoke("commit_import", Json{{"sourcePath", dir_ / "review.csv"},
                                                   {"projectPath", disk + "/again.corvane"}}.dump());
  EXPECT_EQ(commit.sentence(), commands::kDiskFull);
  EXPECT_FALSE(fs::exists(disk + "/again.corvane"));
  EXPECT_EQ(testing::read_file(project + "/dataset.db"), database);
}

// An older project that cannot be written cannot be upgraded: the commands
// that read it at the current schema say so, those that read it as it is
// still work.
TEST_F(ReadOnlyProject, AnOlderOneSaysItMustBeUpgraded) {
  {
    testing::ProjectDb db(project_);
    db.exec("DELETE FROM schema_migrations WHERE version = 7");
  }
  set_writable(project_, false);
  const std::string before = testing::fingerprint(project_);
  const std::string got = testing::run_unprivileged([&] {
    const Json p{{"projectPath", project_}};
    return invoke("open_project", p.dump()).sentence() + "\n" +
           invoke("list_screening_rules", p.dump()).sentence() + "\n" +
           (invoke("list_papers", Json{{"projectPath", project_}, {"query", ""}, {"limit", 1}, {"offset", 0}}.dump())
                    .resolved
                ? "ok"
                : "refused");
  });
  const std::string older = store::kReadOnlyOlderProjectSentence;
  EXPECT_EQ(got, older + "\n" + older + "\nok");
  EXPECT_EQ(testing::fingerprint(project_), before);
  set_writable(project_, true);
}

// A project saved before papers kept their electronic ISSN reads as it did:
// read-only, as it is, and once an opening that may write has added the
// column, with every paper's NULL.
TEST_F(ReadOnlyProject, OneSavedBeforeTheElectronicIssnReadsAsBefore) {
  const std::string project = testing::make_project(
      dir_, testing::kScopusHeader + "Rated,A,2020,Accounting Review,3,,0001-4826\nOther,B,2019,Unknown,,,9999-9994\n",
      "older");
  const auto readings = [&] {
    const Json p{{"projectPath", project}};
    std::string out;
    for (const char* name : {"open_project", "project_summary"}) out += invoke(name, p.dump()).json + "\n";
    const std::string csv = out_ + "/older.csv";
    out += invoke("export_dataset_csv", Json{{"projectPath", project}, {"destinationPath", csv},
                                             {"includeRankings", true}, {"includeOriginal", true}}
                                            .dump())
               .json;
    out += testing::read_file(csv);
    fs::remove(csv);
    return out;
  };
  const std::string saved = readings();
  EXPECT_NE(saved.find("\"abs\":\"4*\""), std::string::npos) << saved;
  {
    testing::ProjectDb db(project);
    db.exec("DROP INDEX idx_papers_journal_issns; ALTER TABLE papers DROP COLUMN eissn");
  }
  set_writable(project, false);
  EXPECT_EQ(testing::run_unprivileged(readings), saved);
  set_writable(project, true);
  EXPECT_EQ(readings(), saved);
  testing::ProjectDb db(project);
  EXPECT_EQ(db.one("SELECT COUNT(*) FROM papers WHERE eissn IS NULL"), "2");
}

}  // namespace
}  // namespace corvane
