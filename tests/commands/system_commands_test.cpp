// File writing, status and the title-matching level, through the dispatcher.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "base/json.h"
#include "commands/dispatcher.h"
#include "support/test_support.h"

using namespace corvane;
using namespace corvane::commands;
using corvane::testing::invoke;
using corvane::testing::read_file;
using corvane::testing::TempDir;

namespace {

std::string args(std::initializer_list<std::pair<const char*, Json>> members) {
  Json j = Json::object();
  for (const auto& [k, v] : members) j[k] = v;
  return j.dump();
}

}  // namespace

TEST(WriteTextFile, PrependsTheByteOrderMarkAndReplaces) {
  TempDir dir;
  const std::string path = dir / "out.csv";
  ASSERT_TRUE(invoke("write_text_file", args({{"path", path}, {"contents", ""}})).resolved);
  EXPECT_EQ(read_file(path), "\xEF\xBB\xBF");
  ASSERT_TRUE(invoke("write_text_file", args({{"path", path}, {"contents", "\xEF\xBB\xBF" "a\r\nb"}})).resolved);
  EXPECT_EQ(read_file(path), "\xEF\xBB\xBF\xEF\xBB\xBF" "a\r\nb");
  ASSERT_TRUE(invoke("write_text_file", args({{"path", path}, {"contents", "x"}})).resolved);
  EXPECT_EQ(read_file(path), "\xEF\xBB\xBFx");
}

TEST(WriteTextFile, RefusesWhatCannotBeWritten) {
  TempDir dir;
  ::mkdir((dir / "folder").c_str(), 0777);
  struct Case {
    std::string path;
    const char* sentence;
  } cases[] = {
      {dir / "missing/out.txt", "Choose a folder that exists."},
      {"bare-name.txt", "Choose a folder that exists."},
      {dir / "folder", "The file could not be saved there."},
      {"", "The file could not be saved there."},
      {dir / std::string("nul\0part.txt", 12), "The file could not be saved there."},
  };
  for (const auto& c : cases) {
    auto a = invoke("write_text_file", args({{"path", c.path}, {"contents", "x"}}));
    EXPECT_FALSE(a.resolved) << c.path;
    EXPECT_EQ(a.sentence(), c.sentence) << c.path;
  }
  struct stat st {};
  EXPECT_NE(::stat((dir / "missing").c_str(), &st), 0);
  EXPECT_NE(::stat("bare-name.txt", &st), 0);
}

TEST(WriteBinaryFile, WritesBytesUnchanged) {
  TempDir dir;
  const std::string path = dir / "fig.png";
  corvane::testing::write_file(path, "a much longer previous content");
  ASSERT_TRUE(invoke("write_binary_file", args({{"path", path}, {"bytes", Json::array({0, 255, 10, 13})}})).resolved);
  EXPECT_EQ(read_file(path), std::string("\x00\xFF\n\r", 4));
  ASSERT_TRUE(invoke("write_binary_file", args({{"path", path}, {"bytes", Json::array()}})).resolved);
  EXPECT_EQ(read_file(path), "");
  auto a = invoke("write_binary_file", args({{"path", dir / "missing/fig.png"}, {"bytes", Json::array({1})}}));
  EXPECT_EQ(a.sentence(), "The image could not be saved there.");
}

// The files the page composes are the ones a full disk refuses most often:
// the answer says so, not that the place was wrong.
TEST(WriteFiles, AFullDiskIsToldAsSuch) {
  TempDir dir;
  const std::string disk = dir / "disk";
  ::mkdir(disk.c_str(), 0777);
  corvane::testing::Mount mounted = corvane::testing::Mount::small_disk(disk, 64 * 1024);
  if (!mounted.usable()) GTEST_SKIP() << mounted.why();
  auto text = invoke("write_text_file", args({{"path", disk + "/table.csv"}, {"contents", std::string(256 * 1024, 'x')}}));
  EXPECT_EQ(text.sentence(), kDiskFull);
  auto image =
      invoke("write_binary_file", args({{"path", disk + "/figure.png"}, {"bytes", Json(std::vector<int>(256 * 1024, 7))}}));
  EXPECT_EQ(image.sentence(), kDiskFull);
}

// A destination that is not a regular file is refused at once: a FIFO
// without a reader would otherwise hold the command (and the window) until
// one came, and one with a reader would receive the bytes.
TEST(WriteFiles, ADestinationThatIsNotARegularFileIsRefusedAtOnce) {
  TempDir dir;
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  ::alarm(20);  // a command that blocks ends the test instead of hanging it
  for (const bool with_reader : {false, true}) {
    const int reader = with_reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    for (const std::string& path : {fifo, std::string("/dev/null")}) {
      auto text = invoke("write_text_file", args({{"path", path}, {"contents", "x"}}));
      EXPECT_EQ(text.sentence(), "The file could not be saved there.") << path;
      auto image = invoke("write_binary_file", args({{"path", path}, {"bytes", Json::array({1})}}));
      EXPECT_EQ(image.sentence(), "The image could not be saved there.") << path;
    }
    if (with_reader) {
      char byte;
      EXPECT_LE(::read(reader, &byte, 1), 0);  // nothing was written into it
      ::close(reader);
    }
  }
  ::alarm(0);
}

// A save writes the new file beside the old one and moves it over it only
// once complete: on a disk too small for the new bytes the old file stays as
// it was, and nothing else is left there.
TEST(WriteFiles, AFailedSaveLeavesTheOldFileWhole) {
  TempDir dir;
  corvane::testing::Mount disk = corvane::testing::Mount::small_disk(dir.path(), 128 * 1024);
  if (!disk.usable()) GTEST_SKIP() << disk.why();
  const std::string path = dir / "table.csv";
  const std::string old(3000, 'o');
  corvane::testing::write_file(path, old);
  const std::string large(300 * 1024, 'n');
  auto text = invoke("write_text_file", args({{"path", path}, {"contents", large}}));
  EXPECT_EQ(text.sentence(), kDiskFull);
  std::vector<std::uint8_t> bytes(large.begin(), large.end());
  auto image = invoke("write_binary_file", args({{"path", path}, {"bytes", bytes}}));
  EXPECT_EQ(image.sentence(), kDiskFull);
  EXPECT_EQ(read_file(path), old);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"table.csv"});
}

// What was replaced keeps its meaning: its permissions stay, a link is
// followed to the file it names, and a file its user may not write is not
// replaced.
TEST(WriteFiles, ASaveReplacesTheFileAsItWas) {
  TempDir dir;
  const std::string path = dir / "private.csv";
  corvane::testing::write_file(path, "old");
  ::chmod(path.c_str(), 0600);
  ASSERT_TRUE(invoke("write_text_file", args({{"path", path}, {"contents", "new"}})).resolved);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(read_file(path), "\xEF\xBB\xBFnew");

  const std::string link = dir / "link.png";
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  ASSERT_TRUE(invoke("write_binary_file", args({{"path", link}, {"bytes", Json::array({1, 2})}})).resolved);
  EXPECT_EQ(read_file(path), "\x01\x02");
  EXPECT_TRUE(std::filesystem::is_symlink(link));

  // The folder is anyone's to write in; only the file itself is read-only.
  // The superuser's permissions bind nobody: the commands run as a user
  // without privileges.
  ::chmod(dir.path().c_str(), 0777);
  ::chmod(path.c_str(), 0444);
  const std::string answers = corvane::testing::run_unprivileged([&] {
    return invoke("write_text_file", args({{"path", path}, {"contents", "x"}})).sentence() + "\n" +
           invoke("write_binary_file", args({{"path", path}, {"bytes", Json::array({1})}})).sentence();
  });
  EXPECT_EQ(answers, "The file could not be saved there.\nThe image could not be saved there.");
  EXPECT_EQ(read_file(path), "\x01\x02");
}

TEST(InvokeTool, BatchCarriesTheLevelFromLineToLine) {
  TempDir dir;
  const std::string input = dir / "in.txt";
  corvane::testing::write_file(input,
                      "get_title_matching {}\nset_title_matching {\"level\":3}\nget_title_matching\n"
                      "set_title_matching {\"level\":0}\nget_title_matching {}\n");
  const std::string cmd = std::string(CORVANE_BINARY_DIR) + "/corvane-invoke --batch < " + input + " > " +
                          (dir / "out.txt");
  const int rc = std::system(cmd.c_str());
  EXPECT_NE(rc, 0);  // one line was rejected
  EXPECT_EQ(read_file(dir / "out.txt"),
            "ok 1\nerr \"Unknown title matching level.\"\nok 1\nok 0\nok 0\n");

  const std::string one = std::string(CORVANE_BINARY_DIR) + "/corvane-invoke get_system_status > " + (dir / "s.txt");
  EXPECT_EQ(std::system(one.c_str()), 0);
  std::string version = read_file(std::string(CORVANE_SOURCE_DIR) + "/VERSION");
  ASSERT_FALSE(version.empty());
  version.pop_back();  // the line's break
  EXPECT_EQ(read_file(dir / "s.txt"), "{\"appVersion\":\"" + version +
                                          "\",\"storageMode\":\"local\",\"processingMode\":\"on-device\",\"abdcEditions\":[\"2025\",\"2022\",\"2019\"]}\n");
}
