// A commit killed at any point leaves nothing at the project path, and the
// next commit to the same path succeeds and clears away what the killed
// ones left beside it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sstream>

#include "families/import/import_support.h"
#include "store/project_folder.h"

using namespace corvane;
using corvane::testing::TempDir;
using corvane::testing::write_file;

namespace {

// Runs corvane-invoke in a child with the fault point armed; answers the
// signal that ended it (0 when it exited).
int run_killed_at(const std::string& point, const std::string& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("CORVANE_FAULT_POINT", point.c_str(), 1);
    const std::string tool = std::string(CORVANE_BINARY_DIR) + "/corvane-invoke";
    freopen("/dev/null", "w", stdout);
    execl(tool.c_str(), tool.c_str(), "commit_import_many", args.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

}  // namespace

TEST(Reliability, KilledCommitLeavesNothingAtTheProjectPath) {
  TempDir dir;
  std::string body = corvane::testing::kScopusHeader;
  for (int i = 0; i < 500; ++i) body += "Paper " + std::to_string(i) + ",A,2020,J,,,\n";
  write_file(dir / "a.csv", body);
  const std::string project = dir / "p.corvane";
  const std::string args = Json{{"sourcePaths", {dir / "a.csv"}}, {"projectPath", project}}.dump();
  for (const char* point : {"commit.in-transaction", "commit.after-commit", "commit.before-rename"}) {
    EXPECT_EQ(run_killed_at(point, args), SIGKILL) << point;
    EXPECT_FALSE(std::filesystem::exists(project)) << point;
  }
  // Each kill left its staging folder, and each commit after it removed the
  // one before: the last is there until the next commit here.
  std::size_t left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    left += entry.path().filename().string().find(".corvane.creating-") != std::string::npos;
  }
  EXPECT_EQ(left, 1u);
  auto retry = corvane::testing::commit({dir / "a.csv"}, project);
  ASSERT_TRUE(retry.resolved) << retry.json;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.csv", "p.corvane"}));
  EXPECT_EQ(retry.value()["recordCount"], 500);
  EXPECT_TRUE(corvane::testing::open_project(project).resolved);
}

// What a killed commit left beside a project goes when that project is
// opened; a staging folder in use there stays its maker's.
TEST(Reliability, OpeningAProjectClearsAwayAKilledCommitsStagingFolder) {
  TempDir dir;
  std::string body = corvane::testing::kScopusHeader;
  for (int i = 0; i < 200; ++i) body += "Paper " + std::to_string(i) + ",A,2020,J,,,\n";
  write_file(dir / "a.csv", body);
  const std::string project = dir / "p.corvane";
  ASSERT_TRUE(corvane::testing::commit({dir / "a.csv"}, project).resolved);
  auto live = store::StagedProject::begin(dir / "r.corvane");
  ASSERT_TRUE(live) << live.error();
  const std::string args = Json{{"sourcePaths", {dir / "a.csv"}}, {"projectPath", dir / "q.corvane"}}.dump();
  ASSERT_EQ(run_killed_at("commit.in-transaction", args), SIGKILL);
  const auto staging = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name.find(".corvane.creating-") != std::string::npos) names.push_back(name);
    }
    return names;
  };
  ASSERT_EQ(staging().size(), 2u);

  ASSERT_TRUE(corvane::testing::open_project(project).resolved);
  EXPECT_EQ(staging(), std::vector<std::string>{std::filesystem::path(live->folder()).filename().string()});
}

// Commits side by side in one folder each clear away dead staging folders
// there, and none ever takes another's live one for dead.
TEST(Reliability, CommitsSideBySideKeepEachOthersStagingFolders) {
  TempDir dir;
  std::string body = corvane::testing::kScopusHeader;
  for (int i = 0; i < 2000; ++i) body += "Paper " + std::to_string(i) + ",A,2020,J,,,\n";
  write_file(dir / "a.csv", body);
  constexpr int kProcesses = 4;
  constexpr int kCommits = 5;
  std::vector<std::string> inputs(kProcesses);
  for (int p = 0; p < kProcesses; ++p) {
    for (int c = 0; c < kCommits; ++c) {
      const std::string project = dir / ("p" + std::to_string(p) + "-" + std::to_string(c) + ".corvane");
      inputs[p] += "commit_import " + Json{{"sourcePath", dir / "a.csv"}, {"projectPath", project}}.dump() + "\n";
    }
  }
  const auto outputs = corvane::testing::run_invoke_batches(inputs);
  for (int p = 0; p < kProcesses; ++p) {
    std::istringstream lines(outputs[p]);
    std::string line;
    for (int c = 0; c < kCommits; ++c) {
      ASSERT_TRUE(std::getline(lines, line)) << "process " << p;
      EXPECT_EQ(line.rfind("ok ", 0), 0u) << line;
    }
  }
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".creating-"), std::string::npos) << entry.path();
    ++entries;
  }
  EXPECT_EQ(entries, 1u + kProcesses * kCommits);
}
