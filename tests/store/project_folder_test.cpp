// A project folder: its staging, its two small files and its identity.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <regex>

#include "base/files.h"
#include "store/project_folder.h"
#include "store/project_info.h"
#include "support/test_support.h"

namespace corvane::store {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Directory iteration has no set order, so the names are sorted to compare equal to a literal
// list. The sort is by byte value, which puts "Review" before "empty.corvane". Sub-folders are
// listed by name but not entered, and a missing folder throws.
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// What the import commit does with a staged project, without the database
// work: both files, then the move into place.
Status fill_and_activate(StagedProject& staged) {
  ProjectMetadata metadata;
  // The identifier has to be the one the staged project was given, since the tests later read it
  // back from the metadata at the destination.
  metadata.project_id = staged.project_id();
  metadata.name = project_name_from_destination(staged.destination());
  // A failed write returns before the move, so a half-filled folder does not reach the
  // destination.
  if (auto written = write_project_metadata(staged.folder(), metadata); !written) return written;
  if (auto written = write_project_settings(staged.folder()); !written) return written;
  return staged.activate();
}

TEST(StagedProject, RefusalsComeInOrderAndLeaveNothingOnDisk) {
  TempDir dir;
  fs::create_directory(dir / "empty.corvane");
  testing::write_file(dir / "file.corvane", "x");
  fs::create_directory(dir / "Review");
  struct Case {
    std::string destination;
    FailureKind kind;
  };
  // The extension is matched by case, so "Review.CORVANE" is refused. ".corvane" has no name
  // before the extension, "x/.." names no new folder, and the \xff byte is not valid UTF-8.
  const Case cases[] = {
      {dir / "file.corvane", FailureKind::Exists},
      {dir / "empty.corvane", FailureKind::Exists},
      {dir / "Review", FailureKind::Exists},  // existence is tested before the extension
      {dir / "Review.CORVANE", FailureKind::Invalid},
      {dir / "new/Review", FailureKind::Invalid},
      {dir / ".corvane", FailureKind::Invalid},
      {dir / "x/..", FailureKind::Invalid},
      {dir / "Review.corvane\xff", FailureKind::Invalid},
      {dir / "Review.corvane.", FailureKind::Invalid},
  };
  for (const auto& c : cases) {
    auto staged = StagedProject::begin(c.destination);
    ASSERT_FALSE(staged) << c.destination;
    EXPECT_EQ(staged.kind(), c.kind) << c.destination;
  }
  // Neither "new" nor "x" is listed: a refused destination must not get its missing parents
  // created first.
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"Review", "empty.corvane", "file.corvane"}));
}

TEST(StagedProject, BuildsTheStagingFolderAndActivatesIt) {
  TempDir dir;
  // Both parents are missing and have to be made. The name has two dots, and only the last part is
  // the extension, so the project is called "Review.backup".
  const std::string destination = dir / "new/parents/Review.backup.corvane";
  auto staged = StagedProject::begin(destination);
  ASSERT_TRUE(staged) << staged.error();
  // A random UUID in lower case: the third group starts with the version, 4, and the fourth with
  // 8, 9, a or b. The clean-up of dead staging folders accepts only names of this form.
  EXPECT_TRUE(std::regex_match(staged->project_id(),
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  // The staging folder is a sibling of the destination and adds its suffix to the whole name,
  // extension included.
  EXPECT_EQ(staged->folder(), destination + ".creating-" + staged->project_id());
  EXPECT_EQ(staged->destination(), destination);
  EXPECT_EQ(entries(staged->folder()), (std::vector<std::string>{"cache", "exports", "logs"}));
  for (const auto& sub : {"cache", "exports", "logs"}) EXPECT_TRUE(fs::is_empty(staged->folder() + "/" + sub));

  const std::string project_id = staged->project_id();
  ASSERT_TRUE(fill_and_activate(*staged));
  // One entry means the staging folder itself became the project; a copy would have left both
  // names here.
  EXPECT_EQ(entries(dir / "new/parents"), (std::vector<std::string>{"Review.backup.corvane"}));
  EXPECT_EQ(entries(destination),
            (std::vector<std::string>{"cache", "exports", "logs", "metadata.json", "settings.json"}));
  auto identity = read_project_identity(destination);
  ASSERT_TRUE(identity) << identity.error();
  EXPECT_EQ(identity->project_id, project_id);
  EXPECT_EQ(identity->name, "Review.backup");
}

// Staging folders left by killed commits go when the next project is made
// beside them; a staging folder in use, and everything not named as one,
// stays.
TEST(StagedProject, DeadStagingFoldersBesideANewProjectAreRemovedAndNothingElse) {
  TempDir dir;
  // Version 4 and lower case, so it passes as an identifier that a staged project could have had.
  const std::string uuid = "0f8e3c2a-1b4d-4e6f-8a9b-0c1d2e3f4a5b";
  const std::string dead = dir / ("Old.corvane.creating-" + uuid);
  // Made directly rather than through a StagedProject, so no maker holds it. It has a sub-folder
  // and a file, so its removal has to be recursive.
  fs::create_directories(dead + "/cache");
  testing::write_file(dead + "/dataset.db", "partial");

  // The dead folder is already present here, so either this begin or the later one may remove it.
  // The names below are created afterwards, so only the second begin meets them.
  auto live = StagedProject::begin(dir / "Live.corvane");
  ASSERT_TRUE(live) << live.error();
  fs::create_directories(dir / "elsewhere/inside");
  // Each name differs from the dead folder's in one respect: no identifier, upper-case digits,
  // version 3 instead of 4, ".copy-" for ".creating-", or ".bak" for ".corvane".
  const std::vector<std::string> kept_folders = {
      "Old.corvane.creating-not-a-uuid",
      "Old.corvane.creating-0F8E3C2A-1B4D-4E6F-8A9B-0C1D2E3F4A5B",
      "Old.corvane.creating-0f8e3c2a-1b4d-3e6f-8a9b-0c1d2e3f4a5b",  // not version 4
      "Old.corvane.copy-" + uuid,
      "Old.bak.creating-" + uuid,
  };
  for (const auto& name : kept_folders) fs::create_directory(dir / name);
  testing::write_file(dir / ("File.corvane.creating-" + uuid), "a file, not a folder");
  // The name matches but the entry is a link. Both the link and what lies behind it have to
  // survive.
  fs::create_directory_symlink(dir / "elsewhere", dir / ("Link.corvane.creating-" + uuid));
  std::string others;
  // Only root can give a folder to another user. In other runs the path stays empty and the check
  // at the end is skipped.
  if (::geteuid() == 0) {
    // Another user's, though dead, is not ours to remove.
    others = dir / ("Theirs.corvane.creating-" + uuid);
    fs::create_directory(others);
    ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
  }

  auto made = StagedProject::begin(dir / "New.corvane");
  ASSERT_TRUE(made) << made.error();
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::is_directory(live->folder()));
  for (const auto& name : kept_folders) EXPECT_TRUE(fs::is_directory(dir / name)) << name;
  EXPECT_TRUE(fs::is_regular_file(dir / ("File.corvane.creating-" + uuid)));
  // A clean-up that followed the link would have emptied this folder.
  EXPECT_TRUE(fs::is_directory(dir / "elsewhere/inside"));
  EXPECT_TRUE(fs::is_symlink(dir / ("Link.corvane.creating-" + uuid)));
  if (!others.empty()) { EXPECT_TRUE(fs::is_directory(others)); }
  // The staging folder in use is still its maker's to finish.
  ASSERT_TRUE(fill_and_activate(*live));
  EXPECT_TRUE(fs::is_directory(dir / "Live.corvane"));
}

TEST(StagedProject, AnUnactivatedProjectRemovesItsStagingFolderButNotCreatedParents) {
  TempDir dir;
  {
    // The inner scope ends the staged project's life without activation, so its destructor does
    // the clean-up before the checks below.
    auto staged = StagedProject::begin(dir / "new/Review.corvane");
    ASSERT_TRUE(staged) << staged.error();
    // With a file inside, removing just an empty folder would not be enough.
    testing::write_file(staged->folder() + "/dataset.db", "partial");
  }
  EXPECT_TRUE(fs::is_directory(dir / "new"));
  EXPECT_TRUE(fs::is_empty(dir / "new"));
}

// The destination is checked before the folder is built, so something can
// still appear there before the move; it is never replaced.
TEST(StagedProject, SomethingThatAppearsAtTheDestinationIsNeverReplaced) {
  TempDir dir;
  const std::string destination = dir / "Review.corvane";
  // The empty folder is the delicate case: a plain POSIX rename of a folder onto an empty folder
  // succeeds and replaces it.
  enum class Appears { File, EmptyFolder, Folder };
  for (Appears appears : {Appears::File, Appears::EmptyFolder, Appears::Folder}) {
    // Each round stages afresh while the destination is free; begin would refuse it if the
    // previous round's leftover were still there.
    auto staged = StagedProject::begin(destination);
    ASSERT_TRUE(staged) << staged.error();
    if (appears == Appears::File) {
      testing::write_file(destination, "keep");
    } else {
      fs::create_directory(destination);
    }
    if (appears == Appears::Folder) testing::write_file(destination + "/mine", "keep");
    // Both files go into the staging folder, which the newcomer does not touch, so the failure
    // comes from the move, as the sentence below confirms.
    auto activated = fill_and_activate(*staged);
    ASSERT_FALSE(activated);
    EXPECT_EQ(activated.error(), "The project could not be activated at the chosen location.");
    switch (appears) {
      case Appears::File: EXPECT_EQ(testing::read_file(destination), "keep"); break;
      case Appears::EmptyFolder: EXPECT_TRUE(fs::is_empty(destination)); break;
      case Appears::Folder: EXPECT_EQ(entries(destination), std::vector<std::string>{"mine"}); break;
    }
    // The staged object is still alive here, so the failed activation itself has removed the
    // staging folder, without waiting for the destructor.
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"Review.corvane"}));
    fs::remove_all(destination);
  }
}

// A staging folder that cannot receive its sub-folders is removed again.
// The path is made long enough that the staging folder itself fits the
// system's path limit and its sub-folders do not.
TEST(StagedProject, StagingFolderIsRemovedWhenItsSubFoldersCannotBeMade) {
  TempDir dir;
  // ".creating-" is 10 bytes and a UUID in text form 36, so 46 in all.
  const std::size_t staging_suffix = std::string(".creating-").size() + 36;
  const std::size_t limit = PATH_MAX - 1;  // longest path the system accepts
  std::string folder = dir.path();
  // Bytes left for the destination's own name after the folder, a slash and the staging suffix. It
  // captures by reference, so the result shrinks as the folder grows. With a limit of 4095 and a
  // 20-byte folder it gives 4028; each added level takes 101, and after 38 levels 190 remain,
  // which is 236 with the suffix.
  auto name_length = [&] { return limit - staging_suffix - folder.size() - 1; };
  while (name_length() > 200) folder += "/" + std::string(100, 'd');
  ASSERT_TRUE(files::create_directories(folder));
  // The staging folder ends exactly at the limit, its name within the limit
  // of one name; "/cache" goes beyond the path limit.
  ASSERT_GT(name_length(), 99u);
  ASSERT_LE(name_length() + staging_suffix, std::size_t{NAME_MAX});
  // ".corvane" takes 8 of the bytes and the filler takes the rest.
  const std::string destination = folder + "/" + std::string(name_length() - 8, 'r') + ".corvane";
  ASSERT_EQ(destination.size() + staging_suffix, limit);
  // The conditions hold: a folder of the staging name's length can be made,
  // a sub-folder in it cannot.
  const std::string probe = destination + std::string(staging_suffix, 's');
  ASSERT_TRUE(files::create_new_directory(probe));
  ASSERT_FALSE(files::create_directories(probe + "/cache"));
  // The probe has to go, or the folder would not be empty at the final check.
  fs::remove(probe);

  auto staged = StagedProject::begin(destination);
  ASSERT_FALSE(staged);
  EXPECT_EQ(staged.kind(), FailureKind::IoError);
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST(ProjectFiles, MetadataAndSettingsAreWrittenByteForByte) {
  ProjectMetadata metadata;
  metadata.created_at = metadata.updated_at = "2024-05-01T10:20:30.123+00:00";
  // The last two escapes are the UTF-8 bytes of "é". They are expected unescaped in the JSON,
  // while the quotes gain backslashes.
  metadata.name = "Digital \"health\" \xC3\xA9tude";
  metadata.project_id = "0b8f4c1e-2a9d-4f3b-8c7e-1d2e3f4a5b6c";
  metadata.schema_version = 7;
  // The sources keep this order in the output, although the keys of each object are written
  // alphabetically.
  metadata.sources = {
      {2, "scopus.csv", "Scopus CSV", 10, 1, std::string(64, 'a')},
      {0, "b\\c.bib", "BibTeX", 3, 0, std::string(64, 'b')},
  };
  const std::string expected = R"({
  "createdAt": "2024-05-01T10:20:30.123+00:00",
  "dedupRule": "same non-empty DOI, else same normalized title + year; first kept",
  "name": "Digital \"health\" étude",
  "projectId": "0b8f4c1e-2a9d-4f3b-8c7e-1d2e3f4a5b6c",
  "schemaVersion": 7,
  "sources": [
    {
      "duplicatesSkipped": 2,
      "fileName": "scopus.csv",
      "format": "Scopus CSV",
      "recordCount": 10,
      "recordsSkipped": 1,
      "sha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
    },
    {
      "duplicatesSkipped": 0,
      "fileName": "b\\c.bib",
      "format": "BibTeX",
      "recordCount": 3,
      "recordsSkipped": 0,
      "sha256": "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"
    }
  ],
  "updatedAt": "2024-05-01T10:20:30.123+00:00"
})";
  EXPECT_EQ(metadata_json(metadata), expected);

  TempDir dir;
  ASSERT_TRUE(write_project_metadata(dir.path(), metadata));
  EXPECT_EQ(testing::read_file(dir / "metadata.json"), expected);
  // The old content is 34 bytes and the new 19, so a write that did not truncate would leave a
  // tail behind.
  testing::write_file(dir / "settings.json", "something longer than the settings");
  ASSERT_TRUE(write_project_settings(dir.path()));
  const std::string settings = testing::read_file(dir / "settings.json");
  EXPECT_EQ(settings, "{\n  \"version\": 1\n}\n");
  EXPECT_EQ(settings.size(), 19u);
}

TEST(ProjectFiles, IdentityIsReadFromTheMetadata) {
  TempDir dir;
  // A name of the wrong type falls back to the default, but an identifier of the wrong type is a
  // failure. Text that does not parse is Damaged, whereas valid JSON without a usable identifier,
  // even an array, is NotFound.
  struct Case {
    const char* metadata;  // null: no file
    FailureKind kind;             // of the failure; Failed for none
    const char* id_or_sentence;
    const char* name;
  } cases[] = {
      {R"({"projectId":"p1","name":"Study"})", FailureKind::Failed, "p1", "Study"},
      {R"({"projectId":"p1","name":7})", FailureKind::Failed, "p1", "Corvane Project"},
      {nullptr, FailureKind::Unavailable, "The project metadata could not be read.", ""},
      {"{", FailureKind::Damaged, "The project metadata is damaged.", ""},
      {R"(["projectId"])", FailureKind::NotFound, "The project identifier is missing.", ""},
      {R"({"projectId":1})", FailureKind::NotFound, "The project identifier is missing.", ""},
  };
  for (const auto& c : cases) {
    // Clears the previous round's file so that the null case really finds none. Removing a file
    // that is not there is no error, which covers the first round.
    std::filesystem::remove(dir / "metadata.json");
    if (c.metadata) testing::write_file(dir / "metadata.json", c.metadata);
    auto identity = read_project_identity(dir.path());
    if (c.kind == FailureKind::Failed) {
      ASSERT_TRUE(identity) << identity.error();
      EXPECT_EQ(identity->project_id, c.id_or_sentence);
      EXPECT_EQ(identity->name, c.name);
    } else {
      ASSERT_FALSE(identity) << (c.metadata ? c.metadata : "no file");
      EXPECT_EQ(identity.kind(), c.kind);
      EXPECT_EQ(identity.error(), c.id_or_sentence);
    }
  }
}

TEST(ProjectFiles, ProjectNameAndInfo) {
  // Only the final extension is dropped and a trailing slash is ignored. A name that is not valid
  // UTF-8, or a path with no name, gives the default.
  EXPECT_EQ(project_name_from_destination("/r/Review 2024.corvane"), "Review 2024");
  EXPECT_EQ(project_name_from_destination("/r/Review.backup.corvane/"), "Review.backup");
  EXPECT_EQ(project_name_from_destination("/r/\xff.corvane"), "Corvane Project");
  EXPECT_EQ(project_name_from_destination("/"), "Corvane Project");

  // Unlike the metadata file, this JSON is compact and its keys follow a fixed order that is not
  // alphabetical.
  ProjectInfo info{"id", "/p/x.corvane", "x", 12, 7, "abc", 3, 1};
  EXPECT_EQ(project_info_json(info),
            R"({"projectId":"id","projectPath":"/p/x.corvane","projectName":"x","recordCount":12,)"
            R"("schemaVersion":7,"sourceSha256":"abc","duplicatesSkipped":3,"recordsSkipped":1})");
}

}  // namespace
}  // namespace corvane::store
