// Advisory locks between openings, of a lock file and of a folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "base/file_lock.h"
#include "support/test_support.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;
using testing::TempDir;

TEST(FileLock, ALockFileIsHeldByOneOpeningAtATime) {
  TempDir dir;
  const std::string path = dir / "list.lock";
  // With a wait of zero, a free lock must be had at the first try.
  auto first = files::FileLock::acquire(path, milliseconds(0));
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_TRUE(first->held());

  const auto start = std::chrono::steady_clock::now();
  auto second = files::FileLock::acquire(path, milliseconds(100));
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.kind(), FailureKind::Unavailable);
  // The clock was read before the call, so this shows that the refusal came only after the full
  // wait.
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(100));

  first->release();
  auto third = files::FileLock::acquire(path, milliseconds(0));
  ASSERT_TRUE(third.ok());
  EXPECT_TRUE(third->held());
  EXPECT_TRUE(std::filesystem::is_regular_file(path));  // left for the next holder
}

TEST(FileLock, ALinkAtTheLockFileIsNeverFollowed) {
  TempDir dir;
  testing::write_file(dir / "target", "keep");
  ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "list.lock").c_str()), 0);
  // The target is an ordinary file, so it is the link that is refused; reading the target back
  // shows that its content was left alone.
  EXPECT_FALSE(files::FileLock::acquire(dir / "list.lock", milliseconds(0)).ok());
  EXPECT_EQ(testing::read_file(dir / "target"), "keep");
}

TEST(FileLock, AFolderLockTellsWhoHoldsItAndWhetherItMoved) {
  TempDir dir;
  const std::string folder = dir / "staging";
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  const files::FileLock held = files::FileLock::try_folder(folder);
  ASSERT_TRUE(held.held());
  EXPECT_TRUE(held.still_at(folder));
  // A second opening is refused even within the process that holds the first.
  EXPECT_EQ(files::FileLock::try_folder(folder).state(), files::LockState::Busy);

  ASSERT_EQ(std::rename(folder.c_str(), (dir / "moved").c_str()), 0);
  // The lock belongs to the folder, not to its path: after the rename the old path no longer
  // matches, while the folder is still busy under its new name.
  EXPECT_FALSE(held.still_at(folder));
  // Busy is also the answer for a path with no folder, so it does not prove that another holder
  // exists.
  EXPECT_EQ(files::FileLock::try_folder(folder).state(), files::LockState::Busy);  // nothing there
  EXPECT_EQ(files::FileLock::try_folder(dir / "moved").state(), files::LockState::Busy);

  // A link to a folder is not the folder.
  ASSERT_EQ(::symlink((dir / "moved").c_str(), folder.c_str()), 0);
  EXPECT_FALSE(files::FileLock::try_folder(folder).held());
}

}  // namespace
}  // namespace corvane
