/*
 * Checks the commands that list, register and forget recent projects by running them on real files
 * and comparing both the JSON answer and the bytes left on disk. The fixture points XDG_DATA_HOME
 * at a temporary folder before each test, so the commands and the direct file checks meet at the
 * same recent-projects.json. Tests prepare that file through earlier commands or by writing raw
 * bytes, which allows forms the commands would not write themselves. A few cases call the project
 * functions directly, to pass a list path or a missing data folder of their own. The last test
 * lets several processes change one shared list and compares their answers with the final file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "commands/app_handle.h"
#include "families/project/recent_projects.h"
#include "support/test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::invoke;
using testing::TempDir;

const char* kDamaged = "The recent-project list is damaged and needs to be rebuilt.";

std::string args(const std::string& path) { return Json{{"projectPath", path}}.dump(); }

// A folder that passes for a complete project.
void make_project(const std::string& folder, const std::string& metadata) {
  fs::create_directories(folder);
  // An empty database is enough: registering asks that dataset.db exists as a file, and does not
  // look at its contents.
  testing::write_file(folder + "/dataset.db", "");
  testing::write_file(folder + "/metadata.json", metadata);
}

std::string metadata_of(const std::string& id, const std::string& name) {
  return Json{{"projectId", id}, {"name", name}, {"schemaVersion", 7}}.dump();
}

// Every test gets its own application-data folder.
class RecentProjects : public ::testing::Test {
 protected:
  // XDG_DATA_HOME belongs to the whole process, so its old value is kept before it is replaced.
  // The settings folder is only named here and not created, which lets tests see whether a command
  // makes it.
  void SetUp() override {
    if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
    ::setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    folder_ = data_ / "com.corvane.studio";
    file_ = folder_ + "/recent-projects.json";
  }
  // A variable that was unset has to be unset again; restoring it as an empty text would be a
  // different environment for the tests that follow.
  void TearDown() override {
    if (saved_) {
      ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }

  // Puts the bytes in place exactly as given, past the commands' own saving, so that damaged and
  // unusual lists can be tested. It makes the folder first because no command may have run yet.
  void write_list(std::string_view bytes) {
    fs::create_directories(folder_);
    testing::write_file(file_, bytes);
  }

  TempDir data_;
  TempDir work_;
  std::string folder_;
  std::string file_;
  std::optional<std::string> saved_;
};

TEST_F(RecentProjects, ListingWithoutAFileCreatesNothing) {
  auto a = invoke("list_recent_projects");
  ASSERT_TRUE(a.resolved) << a.json;
  EXPECT_EQ(a.json, "[]");
  // Checked on the data folder itself, so neither a settings folder nor a lock file may appear
  // from a mere listing.
  EXPECT_TRUE(fs::is_empty(data_.path()));
}

TEST_F(RecentProjects, ForgettingAnUnknownPathWritesAnEmptyList) {
  auto a = invoke("forget_recent_project", args("/no/such.corvane"));
  ASSERT_TRUE(a.resolved) << a.json;
  EXPECT_EQ(a.json, "[]");
  // The list is saved even though nothing was removed and no file existed before.
  EXPECT_EQ(testing::read_file(file_), "[]");
  // Beside the list only the lock file the change was made under.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_)) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"recent-projects.json", "recent-projects.json.lock"}));
}

TEST_F(RecentProjects, RegisteringWritesTheExactFileForm) {
  // A folder name with a quotation mark and a reverse solidus, and no
  // .corvane extension: both are fine.
  const std::string first = work_ / "One \"q\" back\\slash";
  const std::string second = work_ / "Two.corvane";
  make_project(first, R"({"projectId":"id-1","name":"Ein\u00e9"})");
  make_project(second, R"({"projectId":"id-2","name":7})");

  ASSERT_TRUE(invoke("register_recent_project", args(first)).resolved);
  // The added "/." must not reach the list: the saved path is the canonical one. This project is
  // registered last and therefore comes first in the answer.
  auto a = invoke("register_recent_project", args(second + "/."));
  ASSERT_TRUE(a.resolved) << a.json;
  const Json answer = a.value();
  ASSERT_EQ(answer.size(), 2u);
  const std::string t2 = answer[0]["lastOpenedAt"], t1 = answer[1]["lastOpenedAt"];
  // The fraction of a second may be absent or have exactly 3, 6 or 9 digits, and UTC is written as
  // +00:00, not as Z.
  const std::regex rfc3339(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.(\d{3}|\d{6}|\d{9}))?\+00:00)");
  EXPECT_TRUE(std::regex_match(t1, rfc3339)) << t1;
  EXPECT_TRUE(std::regex_match(t2, rfc3339)) << t2;

  const std::string canonical_first = fs::canonical(first).string();
  // The path as it stands inside JSON, where the quotation mark and the reverse solidus are each
  // escaped. The raw literal keeps those added characters.
  std::string escaped_first = R"(One \"q\" back\\slash)";
  // The file is indented by two spaces, has no line break after the closing bracket and keeps
  // non-ASCII letters as UTF-8. The times are taken from the answer, as they cannot be known
  // beforehand.
  const std::string expected = "[\n  {\n    \"projectId\": \"id-2\",\n    \"projectName\": \"Corvane Project\",\n"
                               "    \"projectPath\": \"" + fs::canonical(second).string() + "\",\n"
                               "    \"lastOpenedAt\": \"" + t2 + "\",\n    \"available\": true\n  },\n"
                               "  {\n    \"projectId\": \"id-1\",\n    \"projectName\": \"Ein\xC3\xA9\",\n"
                               "    \"projectPath\": \"" + fs::canonical(work_.path()).string() + "/" +
                               escaped_first + "\",\n"
                               "    \"lastOpenedAt\": \"" + t1 + "\",\n    \"available\": true\n  }\n]";
  EXPECT_EQ(testing::read_file(file_), expected);
  // The answer is the same list, compact, keys in the same order.
  const std::string compact = R"([{"projectId":"id-2","projectName":"Corvane Project","projectPath":")" +
                              fs::canonical(second).string() + R"(","lastOpenedAt":")" + t2 +
                              R"(","available":true},{"projectId":"id-1","projectName":"Ein)" "\xC3\xA9" R"(","projectPath":")" +
                              fs::canonical(work_.path()).string() + "/" + escaped_first +
                              R"(","lastOpenedAt":")" + t1 + R"(","available":true}])";
  EXPECT_EQ(a.json, compact);
  EXPECT_EQ(answer[1]["projectPath"], canonical_first);
  // The temporary file used for saving must be gone once the command has answered.
  EXPECT_FALSE(fs::exists(file_ + ".tmp"));
}

TEST_F(RecentProjects, OneEntryPerProjectAndPerFolder) {
  const std::string a = work_ / "A.corvane";
  const std::string c = work_ / "C.corvane";
  make_project(a, metadata_of("id-a", "A"));
  make_project(c, metadata_of("id-c", "C"));
  fs::create_directory_symlink(a, work_ / "link.corvane");

  // Two registrations leave C before A, so the next one has to move A to the front as well as
  // avoid a second entry.
  ASSERT_TRUE(invoke("register_recent_project", args(a)).resolved);
  ASSERT_TRUE(invoke("register_recent_project", args(c)).resolved);
  // The same folder by another path: one entry, first again.
  auto answer = invoke("register_recent_project", args(work_ / "link.corvane")).value();
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer[0]["projectId"], "id-a");
  EXPECT_EQ(answer[0]["projectPath"], fs::canonical(a).string());
  EXPECT_EQ(answer[1]["projectId"], "id-c");

  // A copy of the project elsewhere (same identifier) replaces the entry.
  const std::string copy = work_ / "Copy.corvane";
  make_project(copy, metadata_of("id-a", "A copy"));
  // The path is new, so only the equal identifier "id-a" can remove the old entry. The new path
  // and name take over.
  answer = invoke("register_recent_project", args(copy)).value();
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer[0]["projectPath"], fs::canonical(copy).string());
  EXPECT_EQ(answer[0]["projectName"], "A copy");
  EXPECT_EQ(answer[1]["projectId"], "id-c");

  // Another project in the folder of an entry replaces that entry.
  testing::write_file(c + "/metadata.json", metadata_of("id-new", "New"));
  // Now the reverse: the path is known but the identifier is not, so the match on the folder alone
  // has to drop "id-c". Together with the step above, this shows that either match is enough.
  answer = invoke("register_recent_project", args(c)).value();
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer[0]["projectId"], "id-new");
  EXPECT_EQ(answer[1]["projectId"], "id-a");
  // After this chain of replacements the file must hold what the last answer said, in the same
  // order.
  EXPECT_EQ(Json::parse(testing::read_file(file_)), answer);
}

TEST_F(RecentProjects, RegisteringChecksTheProjectFolder) {
  const std::string folder = work_ / "P.corvane";
  struct Case {
    const char* name;
    std::function<void()> setup;
    const char* sentence;  // nullptr: registered
    const char* project_name;
  };
  // The bytes are captured by value because the returned function runs later, in the loop, when
  // this parameter no longer exists. The folder is captured by reference and outlives all the
  // cases.
  auto with_metadata = [&](std::string bytes) {
    return [&folder, bytes] { make_project(folder, bytes); };
  };
  // A missing folder or database, unreadable metadata, damaged JSON and a missing identifier each
  // have their own sentence. An identifier that is not a text counts as missing, but an empty one
  // is accepted. The default name replaces an absent name and not an empty one, which is kept as
  // "".
  const Case cases[] = {
      {"no folder", [] {}, "Only a complete .corvane project can be added to Recent Projects.", nullptr},
      {"no database",
       [&] {
         fs::create_directories(folder);
         testing::write_file(folder + "/metadata.json", metadata_of("x", "x"));
       },
       "Only a complete .corvane project can be added to Recent Projects.", nullptr},
      {"database is a folder",
       [&] {
         fs::create_directories(folder + "/dataset.db");
         testing::write_file(folder + "/metadata.json", metadata_of("x", "x"));
       },
       "Only a complete .corvane project can be added to Recent Projects.", nullptr},
      {"a file, not a folder", [&] { testing::write_file(folder, ""); },
       "Only a complete .corvane project can be added to Recent Projects.", nullptr},
      {"no metadata",
       [&] {
         fs::create_directories(folder);
         testing::write_file(folder + "/dataset.db", "");
       },
       "The project metadata could not be read.", nullptr},
      {"not JSON", with_metadata("{\"projectId\": "), "The project metadata is damaged.", nullptr},
      {"byte-order mark", with_metadata("\xEF\xBB\xBF{\"projectId\":\"x\"}"), "The project metadata is damaged.",
       nullptr},
      {"number id", with_metadata(R"({"projectId": 5, "name": "n"})"), "The project identifier is missing.",
       nullptr},
      {"array", with_metadata(R"(["projectId", "x"])"), "The project identifier is missing.", nullptr},
      {"no name", with_metadata(R"({"projectId": ""})"), nullptr, "Corvane Project"},
      {"empty name", with_metadata(R"({"projectId": "x", "name": ""})"), nullptr, ""},
  };
  for (const auto& c : cases) {
    // Both the project and the settings folder are cleared, so no file from the previous case can
    // complete this one, and the check below sees only what this command created.
    fs::remove_all(folder);
    fs::remove_all(folder_);
    c.setup();
    auto a = invoke("register_recent_project", args(folder));
    if (c.sentence) {
      ASSERT_FALSE(a.resolved) << c.name;
      EXPECT_EQ(a.sentence(), c.sentence) << c.name;
      // A refused project leaves no settings folder behind, so the project has to be checked
      // before anything is prepared for saving.
      EXPECT_FALSE(fs::exists(folder_)) << c.name;
    } else {
      ASSERT_TRUE(a.resolved) << c.name << ": " << a.json;
      EXPECT_EQ(a.value()[0]["projectName"], c.project_name) << c.name;
    }
  }
}

TEST_F(RecentProjects, DamagedListIsReportedByAllThreeCommands) {
  const std::string project = work_ / "P.corvane";
  make_project(project, metadata_of("id-p", "P"));
  // This entry is valid by itself, so the cases built from it fail only because of the trailing
  // comma or the NUL after the list.
  const std::string entry =
      R"({"projectId":"a","projectName":"b","projectPath":"/c","lastOpenedAt":"d","available":true})";
  // Beyond broken JSON, these pin the shape. Every known key is needed with its exact type, and a
  // repeated key is refused even when it is an unknown one such as "x". The array form takes
  // exactly five items in fixed order, so four, six or shifted ones fail. The text with an inner
  // NUL is given its length of 7, since it would otherwise end at the NUL and read as a valid
  // "[]".
  const std::string cases[] = {
      "",
      "   ",
      "\xEF\xBB\xBF[]",
      "[] x",
      "[],",
      "\f[]",
      "{}",
      "null",
      "[",
      "[1]",
      "[[]]",
      R"([{"projectId":"a","projectName":"b","projectPath":"/c","lastOpenedAt":"d"}])",
      R"([{"projectId":"a","projectName":"b","projectPath":"/c","lastOpenedAt":"d","available":null}])",
      R"([{"projectId":"a","projectName":"b","projectPath":"/c","lastOpenedAt":"d","available":1}])",
      R"([{"projectId":1,"projectName":"b","projectPath":"/c","lastOpenedAt":"d","available":true}])",
      R"([{"projectId":"a","projectName":null,"projectPath":"/c","lastOpenedAt":"d","available":true}])",
      R"([{"projectId":"a","projectId":"a","projectName":"b","projectPath":"/c","lastOpenedAt":"d","available":true}])",
      R"([{"x":1,"x":2,"projectId":"a","projectName":"b","projectPath":"/c","lastOpenedAt":"d","available":true}])",
      R"([["a","b","/c","d"]])",
      R"([["a","b","/c","d",true,1]])",
      R"([["a","b","/c","d","true"]])",
      R"([[true,"a","b","/c","d"]])",
      "[" + entry + ",]",
      "[\"\xff\"]",
      "[{\"projectId\":\"a\xff\",\"projectName\":\"b\",\"projectPath\":\"/c\",\"lastOpenedAt\":\"d\","
      "\"available\":true}]",
      R"([{"projectId":"\ud800","projectName":"b","projectPath":"/c","lastOpenedAt":"d","available":true}])",
      std::string("[]\0junk", 7),
      "[" + entry + "]" + std::string(1, '\0'),
  };
  for (const auto& bytes : cases) {
    write_list(bytes);
    // The project to register is complete, so the state of the list is the only reason left for
    // that command to fail.
    for (const auto& [name, arguments] : {std::pair<const char*, std::string>{"list_recent_projects", "{}"},
                                          {"register_recent_project", args(project)},
                                          {"forget_recent_project", args("/c")}}) {
      auto a = invoke(name, arguments);
      ASSERT_FALSE(a.resolved) << name << " on " << bytes;
      EXPECT_EQ(a.sentence(), kDamaged) << name << " on " << bytes;
    }
    // Registering and forgetting must stop before saving; otherwise a damaged list would be
    // replaced and its contents lost.
    EXPECT_EQ(testing::read_file(file_), bytes) << "never repaired";
  }
}

TEST_F(RecentProjects, AcceptedFormsAreReadAndRewrittenCanonically) {
  // Blanks around the list, keys in any order and unknown keys with nested values are all
  // accepted. The second entry uses the array form, whose items are identifier, name, path, time
  // and availability.
  write_list(
      " \t\r\n[\n"
      R"({"available":false,"extra":{"deep":[1,2,{"z":null}]},"lastOpenedAt":"t1","projectPath":"/p1",)"
      R"("projectName":"N1","projectId":"i1"},)"
      R"(["i2","N2","/p2","t2",true])"
      "]\n\n");
  auto listed = invoke("list_recent_projects");
  ASSERT_TRUE(listed.resolved) << listed.json;
  // The second entry is saved as available but listed as false, because no project exists at /p2.
  // That result belongs to the answer only.
  EXPECT_EQ(listed.json,
            R"([{"projectId":"i1","projectName":"N1","projectPath":"/p1","lastOpenedAt":"t1","available":false},)"
            R"({"projectId":"i2","projectName":"N2","projectPath":"/p2","lastOpenedAt":"t2","available":false}])");

  auto forgot = invoke("forget_recent_project", args("/P2"));  // differs in case only: nothing removed
  ASSERT_TRUE(forgot.resolved) << forgot.json;
  EXPECT_EQ(forgot.json,
            R"([{"projectId":"i1","projectName":"N1","projectPath":"/p1","lastOpenedAt":"t1","available":false},)"
            R"({"projectId":"i2","projectName":"N2","projectPath":"/p2","lastOpenedAt":"t2","available":true}])");
  // Saving turns the array entry into an object, drops the unknown "extra" key and restores the
  // fixed key order. "/p2" still has its saved true, so the listing before did not write its own
  // finding back.
  EXPECT_EQ(testing::read_file(file_),
            "[\n  {\n    \"projectId\": \"i1\",\n    \"projectName\": \"N1\",\n    \"projectPath\": \"/p1\",\n"
            "    \"lastOpenedAt\": \"t1\",\n    \"available\": false\n  },\n"
            "  {\n    \"projectId\": \"i2\",\n    \"projectName\": \"N2\",\n    \"projectPath\": \"/p2\",\n"
            "    \"lastOpenedAt\": \"t2\",\n    \"available\": true\n  }\n]");

  // An exact path is enough to remove an entry, even though no project is there any more.
  forgot = invoke("forget_recent_project", args("/p1"));
  ASSERT_TRUE(forgot.resolved);
  EXPECT_EQ(forgot.value().size(), 1u);
  EXPECT_EQ(forgot.value()[0]["projectId"], "i2");
}

TEST_F(RecentProjects, AvailabilityIsTestedOnlyWhenListing) {
  const std::string gone = work_ / "Gone.corvane";
  const std::string kept = work_ / "Kept.corvane";
  const std::string half = work_ / "Half.corvane";
  make_project(gone, metadata_of("g", "G"));
  make_project(kept, metadata_of("k", "K"));
  make_project(half, metadata_of("h", "H"));
  // Registered as gone, kept, half and listed newest first, hence the reversed indexes below.
  for (const auto& p : {gone, kept, half}) ASSERT_TRUE(invoke("register_recent_project", args(p)).resolved);
  fs::remove_all(gone);
  // The folder and its database remain, so the false expected for this project shows that
  // availability also needs metadata.json.
  fs::remove(half + "/metadata.json");

  auto listed = invoke("list_recent_projects").value();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0]["available"], false);  // half
  EXPECT_EQ(listed[1]["available"], true);   // kept
  EXPECT_EQ(listed[2]["available"], false);  // gone
  // Stored values stay as saved.
  auto forgot = invoke("forget_recent_project", args("/nothing")).value();
  // The forget command answers with the values saved at registration, true for all three, even
  // though two of the projects are no longer complete.
  for (const auto& e : forgot) EXPECT_EQ(e["available"], true);
}

TEST_F(RecentProjects, LongListsAreKeptWhole) {
  std::string bytes = "[";
  for (int i = 0; i < 500; ++i) {
    // Builds the short array form, with a comma before each entry except the first.
    bytes += (i ? "," : "") + Json::array({"id" + std::to_string(i), "n", "/p" + std::to_string(i), "t", true}).dump();
  }
  write_list(bytes + "]");
  const std::string project = work_ / "P.corvane";
  make_project(project, metadata_of("id7", "P"));
  auto answer = invoke("register_recent_project", args(project)).value();
  // The count holds at 500 because one entry goes and one comes. Its path is not /p7, so "id7" is
  // matched by identifier. The other 499 move up around the gap: id0 to id6 stand at 1 to 7, and
  // from id8 on each index equals its number, which puts "id499" at 499.
  ASSERT_EQ(answer.size(), 500u);  // id7 replaced, all others kept
  EXPECT_EQ(answer[0]["projectId"], "id7");
  EXPECT_EQ(answer[1]["projectId"], "id0");
  EXPECT_EQ(answer[499]["projectId"], "id499");
}

TEST_F(RecentProjects, FileSystemFailuresHaveTheirSentences) {
  const std::string project = work_ / "P.corvane";
  make_project(project, metadata_of("p", "P"));

  // The settings folder cannot be made: a file stands in its way.
  testing::write_file(folder_, "");
  EXPECT_EQ(invoke("forget_recent_project", args("/x")).sentence(),
            "Corvane could not create its local settings folder.");
  // The file has to go before the next step, which needs a real folder at this path to hold the
  // list.
  fs::remove(folder_);

  // The list is a folder: it cannot be read.
  fs::create_directories(file_);
  EXPECT_EQ(invoke("list_recent_projects").sentence(), "The recent-project list could not be read.");
  fs::remove(file_);

  // The temporary name is taken by a folder: the list stays as it was.
  write_list("[]");
  // Something inside the folder keeps it from being removed as an empty one, so the temporary file
  // cannot be written by any simple means.
  fs::create_directories(file_ + ".tmp/inside");
  auto a = invoke("register_recent_project", args(project));
  EXPECT_EQ(a.sentence(), "The recent-project list could not be saved.");
  // A save that fails early must not have touched the existing list, and the check after this one
  // shows that the obstacle was not cleared away either.
  EXPECT_EQ(testing::read_file(file_), "[]");
  EXPECT_TRUE(fs::is_directory(file_ + ".tmp/inside"));
  fs::remove_all(file_ + ".tmp");

  // The final name cannot be replaced.
  TempDir other;
  fs::create_directories(other / "recent-projects.json/inside");
  // Called directly, because a command would first try to read the list and stop at the folder
  // with the other sentence. Here the temporary file can be written, but a file cannot be renamed
  // over a folder.
  auto saved = project::save_recent_projects(other / "recent-projects.json", {});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "The recent-project list could not be updated safely.");
  // After a failed replacement the temporary file is cleaned up, so no leftover stays beside the
  // list.
  EXPECT_FALSE(fs::exists(other / "recent-projects.json.tmp"));
}

TEST_F(RecentProjects, WithoutADataFolderEveryCommandSaysSo) {
  const std::optional<std::string> nowhere;
  const char* sentence = "Corvane could not locate its local settings folder.";
  EXPECT_EQ(project::list_recent_projects(nowhere).error(), sentence);
  // This path is no project either, yet the sentence is about the settings folder: its absence is
  // reported before the project is judged.
  EXPECT_EQ(project::register_recent_project(nowhere, "/not/a/project").error(), sentence);
  EXPECT_EQ(project::forget_recent_project(nowhere, "/x").error(), sentence);

  // Without HOME or an absolute XDG_DATA_HOME the platform names no folder.
  const char* home = std::getenv("HOME");
  // Copied at once, since the pointer from getenv may no longer be valid after the environment
  // changes.
  const std::string saved_home = home ? home : "";
  ::setenv("XDG_DATA_HOME", "relative/data", 1);
  ::unsetenv("HOME");
  auto answer = project::list_recent_projects(commands::default_app_handle().app_data_folder());
  // HOME is put back before the checks, so a failing one cannot leave it unset for later tests.
  // TearDown takes care of XDG_DATA_HOME.
  if (home) ::setenv("HOME", saved_home.c_str(), 1);
  EXPECT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), sentence);
}

// Processes registering and forgetting at once, as several app windows do:
// every change that answered ok is in the file afterwards, which is never
// left damaged, and no temporary file stays behind.
TEST_F(RecentProjects, ProcessesChangingTheListAtOnceLoseNothing) {
  constexpr int kProcesses = 4;
  constexpr int kProjects = 12;
  std::vector<std::string> inputs(kProcesses);
  std::vector<std::vector<std::string>> paths(kProcesses);
  for (int p = 0; p < kProcesses; ++p) {
    for (int k = 0; k < kProjects; ++k) {
      const std::string id = "p" + std::to_string(p) + "-" + std::to_string(k);
      // The folder does not exist yet, so the weak form is needed: it resolves the part that
      // exists and appends the rest. The result can then be compared directly with the canonical
      // paths in the list.
      paths[p].push_back(fs::weakly_canonical(fs::path(work_ / (id + ".corvane"))).string());
      make_project(paths[p].back(), metadata_of(id, id));
      // One command a line: the name, a space and the arguments. The compact JSON contains no line
      // break that could split a command in two.
      inputs[p] += "register_recent_project " + args(paths[p].back()) + "\n";
      // Every other project is forgotten again right away.
      if (k % 2 == 1) inputs[p] += "forget_recent_project " + args(paths[p].back()) + "\n";
    }
  }
  // All projects exist before the processes start, and each process gets the same data folder, so
  // the list is the only thing they compete for.
  const auto outputs = testing::run_invoke_batches(inputs, {"XDG_DATA_HOME=" + data_.path()});

  auto listed = invoke("list_recent_projects");
  ASSERT_TRUE(listed.resolved) << listed.json;
  std::set<std::string> in_file;
  for (const auto& entry : listed.value()) in_file.insert(entry["projectPath"].get<std::string>());
  for (int p = 0; p < kProcesses; ++p) {
    // The answers come in the order of the commands: one line for an even project and two for an
    // odd one, so the loop has to read them in the same pattern as the input was built.
    std::istringstream lines(outputs[p]);
    std::string line;
    for (int k = 0; k < kProjects; ++k) {
      ASSERT_TRUE(std::getline(lines, line)) << "process " << p;
      // Searching backwards from position 0 can match only at the start of the line, so this tests
      // for the prefix.
      EXPECT_EQ(line.rfind("ok ", 0), 0u) << line;
      if (k % 2 == 1) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line.rfind("ok ", 0), 0u) << line;
        EXPECT_EQ(in_file.count(paths[p][k]), 0u) << paths[p][k];
      } else {
        EXPECT_EQ(in_file.count(paths[p][k]), 1u) << paths[p][k];
      }
    }
  }
  // Each process keeps the 6 even projects of its 12, so 4 processes leave 24 paths. The exact
  // size also rules out entries that none of the checks above asked about.
  EXPECT_EQ(in_file.size(), static_cast<std::size_t>(kProcesses * kProjects / 2));
  EXPECT_FALSE(fs::exists(file_ + ".tmp"));
}

}  // namespace
}  // namespace corvane
