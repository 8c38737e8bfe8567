// A commit killed at any point leaves nothing at the project path, and the
// next commit to the same path succeeds.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "families/import/import_support.h"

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
  auto retry = corvane::testing::commit({dir / "a.csv"}, project);
  ASSERT_TRUE(retry.resolved) << retry.json;
  EXPECT_EQ(retry.value()["recordCount"], 500);
  EXPECT_TRUE(corvane::testing::open_project(project).resolved);
}
