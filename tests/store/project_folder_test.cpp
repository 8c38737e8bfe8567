#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <regex>

#include "base/files.h"
#include "store/project_folder.h"
#include "store/project_info.h"
#include "support/test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using project::SaveProjectRequest;
using testing::TempDir;

const std::vector<std::string> kSources = {"/somewhere/a.bib"};

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A filler that does what the import commit does with the folder, without
// the database work: both files, then the move into place.
Result<ProjectInfo> fill_and_activate(const SaveProjectRequest& request) {
  project::ProjectMetadata metadata;
  metadata.project_id = request.project_id;
  metadata.name = project_name_from_destination(request.destination);
  if (!project::write_project_metadata(request.staging_folder, metadata) ||
      !project::write_project_settings(request.staging_folder)) {
    return fail("Project metadata could not be saved.");
  }
  if (auto moved = project::activate_staging_folder(request.staging_folder, request.destination); !moved) {
    return moved.failure();
  }
  ProjectInfo info;
  info.project_id = request.project_id;
  info.project_path = request.destination;
  info.project_name = metadata.name;
  return info;
}

TEST(CreateProject, RefusalsComeInOrderAndLeaveNothingOnDisk) {
  TempDir dir;
  fs::create_directory(dir / "empty.corvane");
  testing::write_file(dir / "file.corvane", "x");
  fs::create_directory(dir / "Review");
  struct Case {
    std::vector<std::string> sources;
    std::string destination;
    const char* sentence;
  };
  const char* exists = "A project already exists at that location. Choose a new project name.";
  const char* extension = "Corvane projects must use the .corvane extension.";
  const Case cases[] = {
      {{}, dir / "empty.corvane", "Choose at least one source file to import."},
      {kSources, dir / "file.corvane", exists},
      {kSources, dir / "empty.corvane", exists},
      {kSources, dir / "Review", exists},  // existence is tested before the extension
      {kSources, dir / "Review.CORVANE", extension},
      {kSources, dir / "new/Review", extension},
      {kSources, dir / ".corvane", extension},
      {kSources, dir / "x/..", extension},
      {kSources, dir / "Review.corvane\xff", extension},
      {kSources, dir / "Review.corvane.", extension},
  };
  for (const auto& c : cases) {
    bool called = false;
    auto result = project::create_project(c.sources, c.destination, ColumnMapping{},
                                          [&](const SaveProjectRequest&) -> Result<ProjectInfo> {
                                            called = true;
                                            return fail("unreachable");
                                          });
    ASSERT_FALSE(result) << c.destination;
    EXPECT_EQ(result.error(), c.sentence) << c.destination;
    EXPECT_FALSE(called);
  }
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"Review", "empty.corvane", "file.corvane"}));
}

TEST(CreateProject, BuildsTheStagingFolderAndActivatesIt) {
  TempDir dir;
  const std::string destination = dir / "new/parents/Review.backup.corvane";
  SaveProjectRequest seen;
  auto result = project::create_project(
      {"/a.bib", "/b.ris"}, destination, ColumnMapping{{"T", "", "", "", "", "", "", "", ""}},
      [&](const SaveProjectRequest& request) {
        seen = request;
        EXPECT_EQ(entries(request.staging_folder), (std::vector<std::string>{"cache", "exports", "logs"}));
        for (const auto& sub : {"cache", "exports", "logs"}) {
          EXPECT_TRUE(fs::is_empty(request.staging_folder + "/" + sub));
        }
        return fill_and_activate(request);
      });
  ASSERT_TRUE(result) << result.error();

  EXPECT_TRUE(std::regex_match(seen.project_id,
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  EXPECT_EQ(seen.staging_folder, destination + ".creating-" + seen.project_id);
  EXPECT_EQ(seen.sources, (std::vector<std::string>{"/a.bib", "/b.ris"}));
  EXPECT_EQ(seen.mapping.fields[0], "T");
  EXPECT_EQ(seen.destination, destination);

  EXPECT_EQ(result->project_id, seen.project_id);
  EXPECT_EQ(result->project_name, "Review.backup");
  EXPECT_EQ(entries(dir / "new/parents"), (std::vector<std::string>{"Review.backup.corvane"}));
  EXPECT_EQ(entries(destination),
            (std::vector<std::string>{"cache", "exports", "logs", "metadata.json", "settings.json"}));
}

TEST(CreateProject, FailedFillRemovesTheStagingFolderButNotCreatedParents) {
  TempDir dir;
  const std::string destination = dir / "new/Review.corvane";
  auto result = project::create_project(kSources, destination, ColumnMapping{},
                                        [](const SaveProjectRequest& request) -> Result<ProjectInfo> {
                                          testing::write_file(request.staging_folder + "/dataset.db", "partial");
                                          return fail("The project could not be saved safely.");
                                        });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "The project could not be saved safely.");
  EXPECT_TRUE(fs::is_directory(dir / "new"));
  EXPECT_TRUE(fs::is_empty(dir / "new"));
}

// The destination is checked before the folder is built, so something can
// still appear there before the move; it is never replaced.
TEST(CreateProject, SomethingThatAppearsAtTheDestinationIsNeverReplaced) {
  TempDir dir;
  const std::string destination = dir / "Review.corvane";
  enum class Appears { File, EmptyFolder, Folder };
  for (Appears appears : {Appears::File, Appears::EmptyFolder, Appears::Folder}) {
    auto result = project::create_project(kSources, destination, ColumnMapping{},
                                          [&](const SaveProjectRequest& request) {
                                            if (appears == Appears::File) {
                                              testing::write_file(destination, "keep");
                                            } else {
                                              fs::create_directory(destination);
                                            }
                                            if (appears == Appears::Folder) {
                                              testing::write_file(destination + "/mine", "keep");
                                            }
                                            return fill_and_activate(request);
                                          });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "The project could not be activated at the chosen location.");
    switch (appears) {
      case Appears::File: EXPECT_EQ(testing::read_file(destination), "keep"); break;
      case Appears::EmptyFolder: EXPECT_TRUE(fs::is_empty(destination)); break;
      case Appears::Folder: EXPECT_EQ(entries(destination), std::vector<std::string>{"mine"}); break;
    }
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"Review.corvane"}));
    fs::remove_all(destination);
  }
}

// A staging folder that cannot receive its sub-folders is removed again.
// The path is made long enough that the staging folder itself fits the
// system's path limit and its sub-folders do not.
TEST(CreateProject, StagingFolderIsRemovedWhenItsSubFoldersCannotBeMade) {
  TempDir dir;
  const std::size_t staging_suffix = std::string(".creating-").size() + 36;
  const std::size_t limit = PATH_MAX - 1;  // longest path the system accepts
  std::string folder = dir.path();
  auto name_length = [&] { return limit - staging_suffix - folder.size() - 1; };
  while (name_length() > 200) folder += "/" + std::string(100, 'd');
  ASSERT_TRUE(files::create_directories(folder));
  // The staging folder ends exactly at the limit, its name within the limit
  // of one name; "/cache" goes beyond the path limit.
  ASSERT_GT(name_length(), 99u);
  ASSERT_LE(name_length() + staging_suffix, std::size_t{NAME_MAX});
  const std::string destination = folder + "/" + std::string(name_length() - 8, 'r') + ".corvane";
  ASSERT_EQ(destination.size() + staging_suffix, limit);
  // The conditions hold: a folder of the staging name's length can be made,
  // a sub-folder in it cannot.
  const std::string probe = destination + std::string(staging_suffix, 's');
  ASSERT_TRUE(files::create_new_directory(probe));
  ASSERT_FALSE(files::create_directories(probe + "/cache"));
  fs::remove(probe);

  auto result = project::create_project(kSources, destination, ColumnMapping{},
                                        [](const SaveProjectRequest&) -> Result<ProjectInfo> {
                                          return fail("unreachable");
                                        });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "The project folder could not be created at that location.");
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST(ProjectFiles, MetadataAndSettingsAreWrittenByteForByte) {
  project::ProjectMetadata metadata;
  metadata.created_at = metadata.updated_at = "2024-05-01T10:20:30.123+00:00";
  metadata.name = "Digital \"health\" \xC3\xA9tude";
  metadata.project_id = "0b8f4c1e-2a9d-4f3b-8c7e-1d2e3f4a5b6c";
  metadata.schema_version = 7;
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
  EXPECT_EQ(project::metadata_json(metadata), expected);

  TempDir dir;
  ASSERT_TRUE(project::write_project_metadata(dir.path(), metadata));
  EXPECT_EQ(testing::read_file(dir / "metadata.json"), expected);
  testing::write_file(dir / "settings.json", "something longer than the settings");
  ASSERT_TRUE(project::write_project_settings(dir.path()));
  const std::string settings = testing::read_file(dir / "settings.json");
  EXPECT_EQ(settings, "{\n  \"version\": 1\n}\n");
  EXPECT_EQ(settings.size(), 19u);

  ASSERT_TRUE(project::create_exports_folder(dir / "deep/er"));
  ASSERT_TRUE(project::create_exports_folder(dir / "deep/er"));  // existing is fine
  ASSERT_TRUE(project::create_logs_folder(dir / "deep/er"));
  EXPECT_TRUE(fs::is_directory(dir / "deep/er/exports"));
  EXPECT_TRUE(fs::is_directory(dir / "deep/er/logs"));
}

TEST(ProjectFiles, ProjectNameAndInfo) {
  EXPECT_EQ(project_name_from_destination("/r/Review 2024.corvane"), "Review 2024");
  EXPECT_EQ(project_name_from_destination("/r/Review.backup.corvane/"), "Review.backup");
  EXPECT_EQ(project_name_from_destination("/r/\xff.corvane"), "Corvane Project");
  EXPECT_EQ(project_name_from_destination("/"), "Corvane Project");

  ProjectInfo info{"id", "/p/x.corvane", "x", 12, 7, "abc", 3, 1};
  EXPECT_EQ(project_info_json(info),
            R"({"projectId":"id","projectPath":"/p/x.corvane","projectName":"x","recordCount":12,)"
            R"("schemaVersion":7,"sourceSha256":"abc","duplicatesSkipped":3,"recordsSkipped":1})");
}

}  // namespace
}  // namespace corvane
