// The command layer: name matching, argument decoding and its refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <set>
#include <stdexcept>

#include "commands/dispatcher.h"
#include "support/test_support.h"

using namespace corvane;
using namespace corvane::commands;
using corvane::testing::invoke;

namespace {

// Builds the whole sentence a refused argument is answered with, so the tests compare key, command
// and reason exactly. For key `level` of `set_title_matching` it starts "invalid args `level` for
// command `set_title_matching`: ", and the reason follows unchanged.
std::string refusal(const std::string& key, const std::string& command, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

}  // namespace

// Adding or renaming a command means revisiting this test. The count is fixed at 26, and name
// lengths must lie between 11 (`list_papers`) and 24 (`list_screening_decisions`).
TEST(CommandTable, HasTheTwentySixCommandsWithDistinctNames) {
  auto table = command_table();
  ASSERT_EQ(table.size(), 26u);
  // Equal names collapse into one entry, so a final size of 26 shows that no two commands share a
  // name. The set holds views, not copies: the names must outlive it.
  std::set<std::string_view> names;
  for (const auto& spec : table) {
    names.insert(spec.name);
    EXPECT_GE(spec.name.size(), 11u);
    EXPECT_LE(spec.name.size(), 24u);
    EXPECT_NE(spec.name.size(), 16u);
  }
  EXPECT_EQ(names.size(), 26u);
}

// Names match exactly: a trailing space, a capital, a dropped underscore or an empty name is each
// unknown. The answer repeats the name as it was sent, so "list_papers " gives two spaces before
// "not found".
TEST(Dispatch, UnknownNamesAreNotFound) {
  for (const char* name : {"list_papers ", "List_papers", "listpapers", "", "plugin:dialog|open"}) {
    auto a = invoke(name);
    EXPECT_FALSE(a.resolved);
    EXPECT_EQ(a.sentence(), std::string("Command ") + name + " not found");
  }
}

// The rows sit on the edges of each type. 4294967296 is one more than a u32 holds and 256 one more
// than a u8, so both are an "invalid value"; 50.0 and 1e3 are whole numbers but written as
// floating point, so they are an "invalid type", and 1e3 is told as `1000.0`. A request that is an
// array, `[1,2]`, has no keys and is refused just as `{}` is.
TEST(Dispatch, RefusalsNameTheFirstBadArgument) {
  struct Case {
    const char* command;
    const char* args;
    std::string expected;
  } cases[] = {
      {"open_project", "{}",
       refusal("projectPath", "open_project", "command open_project missing required key projectPath")},
      {"open_project", "[1,2]",
       refusal("projectPath", "open_project", "command open_project missing required key projectPath")},
      {"open_project", R"({"projectPath":null})",
       refusal("projectPath", "open_project", "invalid type: null, expected a string")},
      {"list_papers", R"({"projectPath":"p","query":"","limit":50.0,"offset":0})",
       refusal("limit", "list_papers", "invalid type: floating point `50.0`, expected u32")},
      {"list_papers", R"({"projectPath":"p","query":"","limit":-1,"offset":0})",
       refusal("limit", "list_papers", "invalid value: integer `-1`, expected u32")},
      {"list_papers", R"({"projectPath":"p","query":"","limit":4294967296,"offset":0})",
       refusal("limit", "list_papers", "invalid value: integer `4294967296`, expected u32")},
      {"list_papers", R"({"projectPath":"p","query":"","limit":1e3,"offset":0})",
       refusal("limit", "list_papers", "invalid type: floating point `1000.0`, expected u32")},
      {"set_title_matching", R"({"level":256})",
       refusal("level", "set_title_matching", "invalid value: integer `256`, expected u8")},
      {"restore_duplicate", R"({"projectPath":"p","fileName":"f","sourceRow":"12"})",
       refusal("sourceRow", "restore_duplicate", "invalid type: string \"12\", expected u64")},
      {"write_binary_file", R"({"path":"/tmp/x","bytes":[1,256]})",
       refusal("bytes", "write_binary_file", "invalid value: integer `256`, expected u8")},
      {"write_binary_file", R"({"path":"/tmp/x","bytes":[-1]})",
       refusal("bytes", "write_binary_file", "invalid value: integer `-1`, expected u8")},
      // Two bad arguments: the first in table order is named.
      {"list_papers", R"({"projectPath":1,"query":"","limit":-1,"offset":0})",
       refusal("projectPath", "list_papers", "invalid type: integer `1`, expected a string")},
      {"export_dataset_csv",
       R"({"projectPath":"p","destinationPath":"d","includeRankings":1,"includeOriginal":true})",
       refusal("includeRankings", "export_dataset_csv", "invalid type: integer `1`, expected a boolean")},
      {"inspect_import_many", R"({"paths":["a"],"mapping":["a","b","c","d","e","f","g","h","i","j"]})",
       refusal("mapping", "inspect_import_many", "invalid length 10, expected fewer elements in array")},
      {"inspect_import_many", R"({"paths":["a"],"mapping":{"title":null}})",
       refusal("mapping", "inspect_import_many", "invalid type: null, expected a string")},
      {"inspect_import_many", R"({"paths":["a"],"mapping":"Title"})",
       refusal("mapping", "inspect_import_many", "invalid type: string \"Title\", expected struct ColumnMapping")},
      {"inspect_headers", R"({"paths":[1]})",
       refusal("paths", "inspect_headers", "invalid type: integer `1`, expected a string")},
      {"apply_quality_screening", R"({"projectPath":"p","label":"l","rule":7})",
       refusal("rule", "apply_quality_screening", "invalid type: integer `7`, expected struct QualityRule")},
      {"apply_quality_screening", R"({"projectPath":"p","label":"l","rule":{"yearFrom":2010.5}})",
       refusal("rule", "apply_quality_screening", "invalid type: floating point `2010.5`, expected i32")},
      {"apply_quality_screening", R"({"projectPath":"p","label":"l","rule":[null,null]})",
       refusal("rule", "apply_quality_screening", "invalid length 2, expected struct QualityRule with 8 elements")},
  };
  for (const auto& c : cases) {
    auto a = invoke(c.command, c.args);
    EXPECT_FALSE(a.resolved) << c.command << " " << c.args;
    EXPECT_EQ(a.sentence(), c.expected) << c.args;
  }
}

// Shows only that decoding let the values through, not that the command succeeded: the body may
// still refuse, as long as its sentence is not one of decoding's.
TEST(Dispatch, ValuesThatPassDecodingReachTheBody) {
  // 4294967295 passes; sort absent, null and "" all pass; extra keys are ignored.
  for (const char* args : {R"({"projectPath":"p","query":"","limit":4294967295,"offset":0})",
                           R"({"projectPath":"p","query":"","sort":null,"limit":1,"offset":0,"x":[]})",
                           R"({"projectPath":"p","query":"","sort":"","limit":1,"offset":0})"}) {
    auto a = invoke("list_papers", args);
    // With position 0, rfind looks at the start of the sentence alone, so npos means that it does
    // not begin with "invalid args".
    EXPECT_EQ(a.sentence().rfind("invalid args", 0), std::string::npos) << args;
  }
  // 3 fits a u8, so it passes decoding and the body itself refuses it. The 256 of the refusals
  // above never gets that far.
  auto level = invoke("set_title_matching", R"({"level":3})");
  EXPECT_EQ(level.sentence(), "Unknown title matching level.");
  auto row = invoke("restore_duplicate", R"({"projectPath":"/nonexistent","fileName":"f","sourceRow":12})");
  EXPECT_EQ(row.sentence().rfind("invalid args", 0), std::string::npos);
  // An array in place of an object is no error by itself: it matters only to a command that looks
  // up a key in it.
  auto status = invoke("get_system_status", R"([1,2,3])");
  EXPECT_TRUE(status.resolved);
}

// Text that is not JSON is treated as a bytes payload, not refused outright. The refusal comes
// when a command reads its first argument from it, so a command that reads none still resolves.
TEST(Dispatch, BytesPayloadIsRefusedForEveryArgumentReadFromIt) {
  AppHandle app = default_app_handle();
  auto a = dispatch_text("export_dataset_csv", "not json at all", app);
  // A refusal's answer is itself a JSON string, so it is parsed back before it is compared with
  // the plain sentence.
  EXPECT_EQ(Json::parse(a.json).get<std::string>(),
            refusal("projectPath", "export_dataset_csv",
                    "command export_dataset_csv expected a value for key projectPath but the IPC call used a "
                    "bytes payload"));
  EXPECT_TRUE(dispatch_text("get_title_matching", "\x01\x02", app).resolved);
}

// Byte lists are read straight into bytes when plain, and otherwise the
// general way: either way, every request gets the answer (and writes the
// file) that decoding the whole JSON tree gives.
TEST(Dispatch, ByteListsReadDirectlyAnswerAsTheWholeTreeDoes) {
  corvane::testing::TempDir dir;
  const std::string path = dir / "fig.bin";
  // The path goes through json_string so that any character needing an escape keeps the spliced
  // text valid JSON.
  const std::string p = "\"path\":" + json_string(path);
  // These are std::string, not C strings, because the last three hold a NUL, which would otherwise
  // cut them short. The others try what a direct reader could get wrong: brackets and an escaped
  // quote inside a string, an escaped letter in the key, a repeated key, numbers in other forms, a
  // byte order mark, and text missing or left over at the end.
  const std::string cases[] = {
      "{" + p + ",\"bytes\":[0,255,10,13]}",
      " {\n \"bytes\" : [ 7 ,\t8 ] , " + p + " , \"extra\" : {\"a\":[1,{\"b\":\"]}\\\"\"}]} } ",
      "{" + p + ",\"bytes\":[]}",
      "{" + p + ",\"bytes\":[ ]}",
      "{" + p + ",\"by\\u0074es\":[1,2]}",
      "{" + p + ",\"bytes\":[1,256]}",
      "{" + p + ",\"bytes\":[-1]}",
      "{" + p + ",\"bytes\":[1.0]}",
      "{" + p + ",\"bytes\":[1e2]}",
      "{" + p + ",\"bytes\":[0255]}",
      "{" + p + ",\"bytes\":[1,]}",
      "{" + p + ",\"bytes\":[1,[2]]}",
      "{" + p + ",\"bytes\":\"AAEC\"}",
      "{" + p + ",\"bytes\":[1],\"bytes\":[2,3]}",
      "{\"path\":7,\"bytes\":[1]}",
      "{\"bytes\":[1]}",
      "{" + p + ",\"bytes\":[1]} x",
      "{" + p + ",\"bytes\":[1]",
      "\xEF\xBB\xBF{" + p + ",\"bytes\":[1]}",
      "{" + p + ",\"bytes\":[1]}" + std::string(1, '\0') + "junk",
      "{" + p + ",\"bytes\":[1],\"extra\":null" + std::string(1, '\0') + "}",
      "{" + p + ",\"bytes\":[1" + std::string(1, '\0') + "]}",
  };
  AppHandle app = default_app_handle();
  for (const auto& args : cases) {
    // The file of the case before must go first, or a refused request would seem to have written
    // it.
    std::filesystem::remove(path);
    const auto direct = dispatch_text("write_binary_file", args, app);
    const std::string written = std::filesystem::exists(path) ? corvane::testing::read_file(path) : "<none>";

    // Removed again, so that the file compared below is the general way's own work and not what
    // the direct way left.
    std::filesystem::remove(path);
    CommandRequest request;
    request.name = "write_binary_file";
    request.app = &app;
    auto tree = parse_json(args);
    if (tree) {
      // The request only points at the tree, so the tree must live until dispatch_command has
      // returned.
      request.arguments = &*tree;
    } else {
      // Mirrors what dispatch_text answers for text that does not parse, so the two refusals can
      // be compared word for word.
      request.bytes_payload = true;
    }
    const auto general = dispatch_command(request);
    ASSERT_TRUE(general) << args;
    EXPECT_EQ(direct.resolved, general->resolved) << args;
    EXPECT_EQ(direct.json, general->json) << args;
    EXPECT_EQ(written, std::filesystem::exists(path) ? corvane::testing::read_file(path) : "<none>") << args;
    // Text with a NUL byte is not JSON, whatever comes before it.
    if (args.find('\0') != std::string::npos) {
      EXPECT_FALSE(direct.resolved) << args;
    }
  }
}

TEST(Dispatch, MappingAndRuleDecoders) {
  // An array fills the fields by position, and may stop early. In the object below, keys match by
  // exact spelling: `Title` is not `title`, so its number is ignored along with `colour` instead
  // of being refused.
  auto two = read_column_mapping_value(Json::parse(R"(["Name","Writers"])"));
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(two->fields[0], "Name");
  EXPECT_EQ(two->fields[1], "Writers");
  EXPECT_TRUE(two->in_force());
  auto extra = read_column_mapping_value(Json::parse(R"({"title":"Name","colour":5,"Title":1})"));
  ASSERT_TRUE(extra.ok());
  EXPECT_EQ(extra->fields[0], "Name");
  auto empty = read_column_mapping_value(Json::parse(R"({"title":""})"));
  ASSERT_TRUE(empty.ok());
  // An empty column name decodes, but a mapping with nothing else in it counts as no mapping.
  EXPECT_FALSE(empty->in_force());

  auto rule = screening::read_quality_rule_value(
      Json::parse(R"({"abdc":{"edition":"2022","minGrade":"A"},"yearFrom":2015,"documentTypes":["Article","Review"],"extra":1})"));
  ASSERT_TRUE(rule.ok());
  // The written form has all eight members in a fixed order, whatever was given: those left out
  // appear as null, false or an empty list, and the unknown `extra` is dropped.
  EXPECT_EQ(screening::quality_rule_json(*rule),
            R"({"abdc":{"edition":"2022","minGrade":"A"},"abs":null,"scopus":null,"ft50":false,"yearFrom":2015,"yearTo":null,"documentTypes":["Article","Review"],"languages":[]})");
  // Three nulls are enough in array form and equal `{}`, while the two nulls among the refusals
  // above are too short; nine elements, below, are too many.
  auto nulls = screening::read_quality_rule_value(Json::parse("[null,null,null]"));
  ASSERT_TRUE(nulls.ok());
  EXPECT_EQ(screening::quality_rule_json(*nulls), screening::quality_rule_json(*screening::read_quality_rule_value(Json::parse("{}"))));
  struct Bad {
    const char* json;
    const char* reason;
  } bad[] = {
      {R"({"ft50":null})", "invalid type: null, expected a boolean"},
      {R"({"yearFrom":"2010"})", "invalid type: string \"2010\", expected i32"},
      {R"({"abdc":{"edition":"2022"}})", "missing field `minGrade`"},
      {R"({"abdc":{"edition":2022,"minGrade":"A"}})", "invalid type: integer `2022`, expected a string"},
      {R"({"abdc":["2022"]})", "invalid length 1, expected struct AbdcCriterion with 2 elements"},
      {R"({"abs":[]})", "invalid length 0, expected struct AbsCriterion with 1 element"},
      {R"({"scopus":"Q1"})", "invalid type: string \"Q1\", expected struct ScopusCriterion"},
      {R"([null,null,null,false,null,null,[],[],1])", "invalid length 9, expected fewer elements in array"},
      // Members are examined in key order: "abs" before "ft50".
      {R"({"ft50":1,"abs":5})", "invalid type: integer `5`, expected struct AbsCriterion"},
  };
  for (const auto& b : bad) {
    auto r = screening::read_quality_rule_value(Json::parse(b.json));
    ASSERT_FALSE(r.ok()) << b.json;
    EXPECT_EQ(r.error(), b.reason) << b.json;
  }
  // Null means absent for `abs`, though it is refused for the boolean `ft50`. `Abdc` is an unknown
  // key because of its capital, so its content is not examined.
  auto abs_null = screening::read_quality_rule_value(Json::parse(R"({"abs":null,"Abdc":{"x":1}})"));
  ASSERT_TRUE(abs_null.ok());
  EXPECT_FALSE(abs_null->abs.has_value());
  EXPECT_FALSE(abs_null->abdc.has_value());
}

TEST(Dispatch, AnUnexpectedFailureInABodyIsAnsweredNotFatal) {
  // The one argument is the application handle, which is not read from the request, so a request
  // without arguments reaches the throwing body.
  static constexpr ArgumentSpec kNoArgs[] = {{"", ArgumentKind::ApplicationHandle}};
  const CommandSpec table[] = {
      {"throws_logic", kNoArgs, [](const Arguments&) -> Result<JsonText> { throw std::runtime_error("boom"); }},
      {"throws_memory", kNoArgs, [](const Arguments&) -> Result<JsonText> { throw std::bad_alloc(); }},
  };
  AppHandle app = default_app_handle();
  // Running out of memory has a sentence of its own; the other exception gets the general one, and
  // its text, "boom", does not reach the answer.
  for (const auto& [name, sentence] :
       {std::pair{"throws_logic", kUnexpectedFailure}, std::pair{"throws_memory", kOutOfMemory}}) {
    CommandRequest request{.name = name, .app = &app};
    auto answer = dispatch_command(request, table);
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->resolved);
    EXPECT_EQ(Json::parse(answer->json).get<std::string>(), sentence);
  }
}

// A command that fails because the disk is full says so, whichever row,
// record or step it was writing; the same commands keep their own sentences
// for every other cause (their own tests).
TEST(Dispatch, AFullDiskIsToldAsSuch) {
  corvane::testing::TempDir dir;
  std::string csv = corvane::testing::kScopusHeader;
  // Each row takes at least 51 bytes, so the 4000 rows come to more than 204,000, over twice the
  // 98,304 of the small disk below. Shortening the titles or lowering the count could let an
  // export fit, and the test would then fail.
  for (int i = 0; i < 4000; ++i) csv += "A rather long title of paper number " + std::to_string(i) + ",A,2020,J,1,,\n";
  // The project lies outside the small disk, so making and reading it does not run out of space;
  // only the destinations below are on that disk.
  const std::string project = corvane::testing::make_project(dir, csv);
  const std::string disk = dir / "disk";
  std::filesystem::create_directory(disk);
  // Declared after `dir`, and so destroyed before it: the mount ends before the folder that holds
  // it.
  corvane::testing::Mount mounted = corvane::testing::Mount::small_disk(disk, 96 * 1024);
  if (!mounted.usable()) GTEST_SKIP() << mounted.why();

  const struct {
    const char* name;
    std::string command;
    Json args;
  } cases[] = {
      {"commit", "commit_import", {{"sourcePath", dir / "review.csv"}, {"projectPath", disk + "/new.corvane"}}},
      {"export", "export_project_csv", {{"projectPath", project}, {"destinationPath", disk + "/out.csv"}}},
  };
  for (const auto& c : cases) {
    auto a = invoke(c.command, c.args.dump());
    EXPECT_FALSE(a.resolved) << c.name;
    EXPECT_EQ(a.sentence(), kDiskFull) << c.name;
    // This also prepares the next case, which uses the same disk and should find it as empty as
    // the first did.
    EXPECT_TRUE(std::filesystem::is_empty(disk)) << c.name;  // nothing half-made is left on it
  }
}
