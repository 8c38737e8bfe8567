// Files written under a temporary name and moved into place.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "support/test_support.h"

namespace corvane {
namespace {

using testing::TempDir;

// Writers racing for one temporary name, as exports to one file name do:
// each writes its whole file or is told that another writer has the name
// (Exists), never that the name cannot be used, also when the other writer
// moves its file on between the two looks at the name.
TEST(StagedFile, WritersRacingForOneNameAreToldItIsInUse) {
  TempDir dir;
  const std::string temp = dir / "out.csv.part";
  const std::string final_path = dir / "out.csv";
  constexpr int kWriters = 4;
  constexpr int kRounds = 1500;
  std::atomic<int> written{0}, in_use{0}, other{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      const std::string line = "writer " + std::to_string(w) + "\n";
      for (int r = 0; r < kRounds; ++r) {
        auto file = files::StagedFile::begin(temp, final_path, 64);
        if (!file) {
          ++(file.failure().kind == FailureKind::Exists ? in_use : other);
          continue;
        }
        if (!file->write(line)) {
          ++other;
          continue;
        }
        const auto finished = file->finish(files::Activation::Replace, /*durable=*/false);
        if (finished == files::StagedFile::FinishError::None) {
          ++written;
        } else {
          ++(file->failure_kind() == FailureKind::Exists ? in_use : other);
        }
      }
    });
  }
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(other.load(), 0) << written << " written, " << in_use << " told the name is in use";
  EXPECT_GT(written.load(), 0);
  EXPECT_EQ(written + in_use + other, kWriters * kRounds);
  EXPECT_EQ(testing::read_file(final_path).rfind("writer ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(temp));
}

}  // namespace
}  // namespace corvane
