// The non-GUI parts of the desktop shell and the bridge: the compiled-in page
// table, the application configuration, and the texts the page exchanges.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>

#include "shells/app_config.h"
#include "shells/assets.h"
#include "shells/shell_ipc.h"
#include "support/test_support.h"

namespace corvane {
namespace {

// Tests the desktop shell's logic without opening a window. This helper compresses sample texts
// for Table, whose two assets feed the lookup, decompression and application-context tests. The
// later tests hand literal headers and JSON to the parsers and encoders and compare exact strings,
// because the page exchanges those same texts. Some tests read VERSION and ui/index.html below
// CORVANE_SOURCE_DIR, so they need the source tree when they run. The last test exists only in
// builds that define CORVANE_HAVE_COMPILED_ASSETS and checks the real assets.
std::string brotli(const std::string& plain) {
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                                    reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// The member order matters: each compressed text is made from the plain one declared before it,
// and the assets point into the compressed strings. A copy of a Table would still point into the
// original's strings, so each test builds its own and keeps it alive while it uses the assets.
struct Table {
  std::string page = "<!doctype html><title>x</title>";
  std::string page_br = brotli(page);
  std::string script = std::string(5000, 'a') + "console.log(1);";
  std::string script_br = brotli(script);
  EmbeddedAsset assets[2] = {
      {"/index.html", "text/html; charset=utf-8", reinterpret_cast<const unsigned char*>(page_br.data()),
       page_br.size(), page.size()},
      {"/assets/index-1.js", "text/javascript; charset=utf-8",
       reinterpret_cast<const unsigned char*>(script_br.data()), script_br.size(), script.size()},
  };
};

// Lookup is a plain comparison of the whole path. Letter case, a trailing slash, a query or a ".."
// segment each make it a miss; nothing is normalised first, and "/" is not turned into the page.
TEST(CompiledAssets, LooksUpExactPathsOnly) {
  Table t;
  ASSERT_NE(find_asset(t.assets, "/index.html"), nullptr);
  for (const char* miss : {"/", "", "index.html", "/INDEX.html", "/index.html/", "/index.html?x=1", "/../index.html",
                           "/assets/", "/assets/index-1.js.map"}) {
    EXPECT_EQ(find_asset(t.assets, miss), nullptr) << miss;
  }
}

TEST(CompiledAssets, DecompressesToTheRecordedBytes) {
  Table t;
  auto page = decompress_asset(t.assets[0]);
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(*page, t.page);
  auto script = decompress_asset(t.assets[1]);
  ASSERT_TRUE(script);
  EXPECT_EQ(*script, t.script);

  // A wrong recorded size or damaged bytes fail instead of serving garbage.
  EmbeddedAsset wrong = t.assets[1];
  // The script has 5015 bytes. This records 5014, and the next change makes it 5016, so the size
  // is tried one too small and one too large.
  wrong.plain_size -= 1;
  EXPECT_FALSE(decompress_asset(wrong));
  wrong.plain_size += 2;
  EXPECT_FALSE(decompress_asset(wrong));
  std::string damaged = t.script_br;
  // Half of the stream is cut off while the recorded plain size stays right, so the failure has to
  // come from the compressed data itself.
  damaged.resize(damaged.size() / 2);
  EmbeddedAsset cut = t.assets[1];
  // The asset only points at the bytes, so the damaged string has to outlive it.
  cut.data = reinterpret_cast<const unsigned char*>(damaged.data());
  cut.size = damaged.size();
  EXPECT_FALSE(decompress_asset(cut));
}

// The extension is matched without regard to case, as ".CSS" shows, and only the last one counts,
// so ".js.map" is not a script. In "/a.b/c" the dot belongs to a folder, which leaves no
// extension. An unknown type gives an empty text, not a general default.
TEST(CompiledAssets, MimeTypesCoverOnlyWhatThePageShips) {
  EXPECT_EQ(asset_mime_type("/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(asset_mime_type("/assets/index-x.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(asset_mime_type("/assets/index-x.CSS"), "text/css; charset=utf-8");
  EXPECT_EQ(asset_mime_type("/favicon.svg"), "image/svg+xml");
  for (const char* other : {"/assets/index.js.map", "/logo.png", "/README", "/a.b/c", "/font.woff2"}) {
    EXPECT_EQ(asset_mime_type(other), "") << other;
  }
}

TEST(CompiledAssets, BrotliIsSentOnlyWhenAccepted) {
  // The coding must be named "br" exactly, in any letter case and with spaces allowed around it;
  // "brotli" is a different token. A weight of zero, also when written 0.000, means refused, while
  // 0.001 still accepts.
  struct Case {
    const char* header;
    bool accepted;
  } cases[] = {
      {"gzip, deflate, br", true}, {"br", true},         {"BR;q=0.5", true},    {" gzip ,br ;q=1", true},
      {"br;q=0", false},           {"br;q=0.000", false}, {"gzip, deflate", false}, {"", false},
      {"brotli", false},           {"gzip;q=0, br;q=0.001", true},
  };
  for (const auto& c : cases) EXPECT_EQ(accepts_brotli(c.header), c.accepted) << c.header;
}

TEST(AppContext, HoldsTheFixedConfiguration) {
  Table t;
  auto ctx = build_app_context(t.assets);
  ASSERT_TRUE(ctx) << ctx.error();
  EXPECT_EQ(ctx->package.product_name, "Corvane Studio");
  EXPECT_EQ(ctx->package.identifier, "com.corvane.studio");
  EXPECT_EQ(ctx->package.identifier, commands::kApplicationIdentifier);
  // The version of the VERSION file, read as a semantic version.
  std::string version = corvane::testing::read_file(std::string(CORVANE_SOURCE_DIR) + "/VERSION");
  ASSERT_FALSE(version.empty());
  // Exactly one character is removed, so VERSION must end in a single line feed; with none, the
  // last digit would be lost.
  version.pop_back();  // its line break
  EXPECT_EQ(ctx->package.version_text, version);
  const SemanticVersion& v = ctx->package.version;
  // Rebuilding the text from the parsed parts shows that both forms agree. Build metadata is not
  // put back, so a VERSION with a "+" part would fail here.
  EXPECT_EQ(std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch) +
                (v.pre_release.empty() ? "" : "-" + v.pre_release),
            version);
  EXPECT_EQ(ctx->window.label, "main");
  EXPECT_EQ(ctx->window.title, "Corvane Studio");
  EXPECT_EQ(ctx->window.page, "/index.html");
  EXPECT_EQ(ctx->window.width, 1440);
  EXPECT_EQ(ctx->window.height, 900);
  EXPECT_EQ(ctx->window.min_width, 1120);
  EXPECT_EQ(ctx->window.min_height, 720);
  EXPECT_FALSE(ctx->window.centered);
  EXPECT_TRUE(ctx->window.resizable);
  EXPECT_EQ(ctx->icon.width, 32);
  EXPECT_EQ(ctx->icon.height, 32);
  // 32 by 32 pixels with four bytes each make 4096.
  EXPECT_EQ(ctx->icon.rgba.size(), 4096u);
  EXPECT_EQ(ctx->assets.size(), 2u);
}

TEST(AppContext, RefusesATableWithoutThePage) {
  Table t;
  // The span starts at the second asset, so it holds the script but no /index.html, the page the
  // window is to load.
  EXPECT_FALSE(build_app_context(std::span<const EmbeddedAsset>(t.assets + 1, 1)));
}

TEST(AppContext, IconIsOpaqueInsideAndClearAtTheCorners) {
  const WindowIcon icon = make_window_icon();
  // Pixels lie row by row with four bytes each, and alpha is the fourth. For (16, 16) the index is
  // (16*32+16)*4+3 = 2115; for (31, 31) it is 4095, the last byte of the icon.
  auto alpha = [&](int x, int y) { return icon.rgba[static_cast<std::size_t>((y * 32 + x) * 4 + 3)]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(31, 31), 0);
  EXPECT_EQ(alpha(16, 16), 255);
  // The middle of the top edge is opaque, so the clear area is limited to the corners and is not a
  // margin around the whole icon.
  EXPECT_EQ(alpha(16, 0), 255);
}

// Both the window label and the command must match exactly. A trailing space is enough for a
// refusal, and a command that the main window may call is still refused to another window.
TEST(AppContext, CapabilityAdmitsOnlyTheTwoDialogsAndTheProgressOfTheMainWindow) {
  Table t;
  auto ctx = build_app_context(t.assets);
  ASSERT_TRUE(ctx);
  EXPECT_TRUE(capability_admits(ctx->capability, "main", "plugin:dialog|open"));
  EXPECT_TRUE(capability_admits(ctx->capability, "main", "plugin:dialog|save"));
  EXPECT_TRUE(capability_admits(ctx->capability, "main", std::string(kProgressCommand)));
  EXPECT_FALSE(capability_admits(ctx->capability, "other", std::string(kProgressCommand)));
  EXPECT_FALSE(capability_admits(ctx->capability, "main", "plugin:dialog|message"));
  EXPECT_FALSE(capability_admits(ctx->capability, "main", "plugin:dialog|ask"));
  EXPECT_FALSE(capability_admits(ctx->capability, "main", "plugin:dialog|open "));
  EXPECT_FALSE(capability_admits(ctx->capability, "other", "plugin:dialog|open"));
}

// The argument becomes the connect-src value as it stands, so it must already carry its quotes.
// The copy of the policy in the page's head is compared as text: a change to the function needs
// the same change in ui/index.html.
TEST(AppContext, PolicyNamesOnlyTheGivenCommandChannel) {
  EXPECT_EQ(content_security_policy("'none'"),
            "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; connect-src 'none'");
  // The page carries the same policy for the bridge's channel in its own head.
  const std::string page = testing::read_file(std::string(CORVANE_SOURCE_DIR) + "/ui/index.html");
  EXPECT_NE(page.find(content_security_policy("'self'")), std::string::npos);
}

TEST(SemanticVersion, ParsesAndRefuses) {
  auto v = parse_semantic_version("10.20.30-rc.1+build.5");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 10u);
  EXPECT_EQ(v->patch, 30u);
  EXPECT_EQ(v->pre_release, "rc.1");
  EXPECT_EQ(v->build, "build.5");
  // The refused forms include leading zeros, also in a numeric pre-release part, empty parts after
  // "-", "+" or between dots, and a number of twenty digits, which is too large for 64 bits and
  // must fail instead of wrapping round.
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3-a..b", "a.b.c",
                          "1.2.3+", "1.2.-3", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
  }
}

// A request is an array of exactly two strings. The second is itself JSON text: one level of
// escaping is removed here and the result is handed on unparsed, so an object in its place is
// refused.
TEST(ShellRequest, ReadsNameAndArgumentText) {
  auto r = parse_shell_request(R"(["open_project","{\"projectPath\":\"/a\"}"])");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name, "open_project");
  EXPECT_EQ(r->arguments_json, R"({"projectPath":"/a"})");
  for (const char* bad : {"", "[]", R"(["a"])", R"(["a",{}])", R"([1,"{}"])", R"({"name":"a"})",
                          R"(["a","{}","x"])", "not json"}) {
    EXPECT_FALSE(parse_shell_request(bad)) << bad;
  }
}

// The request is read by hand; whatever the text, it must be a call exactly
// when the parser reads it as [string, string], with the same two texts.
TEST(ShellRequest, ReadByHandAsTheParserReadsIt) {
  // The accepted forms come first. The view of length 12 covers the ten visible characters, the
  // written zero and the literal's own final zero; without a length it would end at the first zero
  // and look like a valid request.
  const std::string_view requests[] = {
      R"(["write_binary_file","{\"path\":\"/tmp/f.png\",\"bytes\":[137,80,78,71]}"])",
      " \t\r\n[ \"a\" , \"{}\" ]\n ",
      R"(["\u0070lugin:dialog|save","{\"options\":{\"title\":\"J\u00fcrgen \\\"q\\\"\"}}"])",
      "[\"open_project\",\"{\\\"projectPath\\\":\\\"/home/j\xC3\xBCrgen\\\"}\"]",
      R"(["",""])",
      // refused
      R"(["a","{}"] x)",
      R"(["a","{}",])",
      R"(["a" "{}"])",
      R"(["a","{}")",
      R"([["a"],"{}"])",
      R"(["a",null])",
      R"(["a","\ud800"])",
      "[\"a\",\"\xFF\"]",
      "[\"a\",\"line\nbreak\"]",
      "\xEF\xBB\xBF[\"a\",\"{}\"]",
      std::string_view("[\"a\",\"{}\"]\0", 12),
      "[\"a\",\"{}\"]\f",
  };
  for (const std::string_view text : requests) {
    SCOPED_TRACE(std::string(text));
    auto parsed = parse_json(text);
    // The general parser sets the expected outcome, so the cases carry no flag of their own and a
    // new one can simply be added to the list.
    const bool call = parsed && parsed->is_array() && parsed->size() == 2 && (*parsed)[0].is_string() &&
                      (*parsed)[1].is_string();
    auto copied = parse_shell_request(text);
    // The in-place reader writes into its buffer, and its result points there, so it gets a copy
    // that stays alive until the comparisons below are done.
    std::string own(text);
    auto in_place = parse_shell_request_in_place(own);
    ASSERT_EQ(copied.ok(), call);
    ASSERT_EQ(in_place.ok(), call);
    if (!call) continue;
    EXPECT_EQ(copied->name, (*parsed)[0].get<std::string>());
    EXPECT_EQ(copied->arguments_json, (*parsed)[1].get<std::string>());
    EXPECT_EQ(in_place->name, copied->name);
    EXPECT_EQ(in_place->arguments_json, copied->arguments_json);
    // The pointer equals the start of the buffer, not the place where the second string began. The
    // decoded arguments are therefore moved to the front, and the original request text cannot be
    // read from the buffer afterwards.
    EXPECT_EQ(in_place->arguments_json.data(), own.data());  // decoded where the request lay
  }
}

TEST(ShellRequest, AnswersCarryTheValueOrTheBareSentence) {
  EXPECT_EQ(encode_shell_answer(commands::CommandAnswer{true, R"({"a":1})"}), R"({"ok":{"a":1}})");
  EXPECT_EQ(encode_shell_answer(commands::CommandAnswer{true, "null"}), R"({"ok":null})");
  // The answer text is already JSON and is placed under "err" as it is, which is why the sentence
  // goes through json_string first. A bare sentence would give an invalid answer.
  EXPECT_EQ(encode_shell_answer(commands::CommandAnswer{false, json_string("No “luck”.")}), "{\"err\":\"No “luck”.\"}");
  EXPECT_EQ(encode_shell_answer(commands::command_not_found("plugin:x")), R"({"err":"Command plugin:x not found"})");
}

// Only the prefix decides, and it is case-sensitive: "plugin:anything" is routed to the shell even
// though no such command is admitted, while "Plugin:" is treated as an ordinary command name.
TEST(ShellRequest, ShellCommandsAreRoutedByPrefix) {
  EXPECT_TRUE(is_shell_command("plugin:dialog|open"));
  EXPECT_TRUE(is_shell_command("plugin:anything"));
  EXPECT_FALSE(is_shell_command("open_project"));
  EXPECT_FALSE(is_shell_command("Plugin:dialog|open"));
  const auto refused = shell_command_refused("plugin:dialog|message");
  EXPECT_FALSE(refused.resolved);
}

TEST(ShellRequest, ProgressSaysWhatIsUnderWay) {
  using progress::Reading;
  using progress::Stage;
  // A default Reading means that nothing is under way and is sent as null, not as an object with a
  // zero count.
  EXPECT_EQ(encode_progress(Reading{}), "null");
  EXPECT_EQ(encode_progress(Reading{Stage::Reading, 40960}), R"({"stage":"reading","records":40960})");
  EXPECT_EQ(encode_progress(Reading{Stage::Finishing, 100000}), R"({"stage":"finishing","records":100000})");
}

TEST(DialogOptions, DecodesEveryOptionThePageSends) {
  auto o = decode_dialog_options(kOpenDialogCommand, R"({"options":{"multiple":true,"directory":false,
      "title":"Choose","filters":[{"name":"Bibliographic files","extensions":["csv","bib","txt"]}],
      "defaultPath":"/tmp/x.csv"}})");
  ASSERT_TRUE(o) << o.error();
  EXPECT_TRUE(o->multiple);
  EXPECT_FALSE(o->directory);
  EXPECT_EQ(o->title, "Choose");
  EXPECT_EQ(o->default_path, "/tmp/x.csv");
  ASSERT_EQ(o->filters.size(), 1u);
  EXPECT_EQ(o->filters[0].extensions, (std::vector<std::string>{"csv", "bib", "txt"}));

  // Missing, null and empty options all give the defaults, and so does an argument text that is
  // not an object, such as "[1]". Only options of a wrong type are refused, as the next test
  // shows.
  for (const char* empty : {"{}", R"({"options":null})", R"({"options":{}})", "[1]"}) {
    auto d = decode_dialog_options(kSaveDialogCommand, empty);
    ASSERT_TRUE(d) << empty;
    EXPECT_FALSE(d->multiple);
    EXPECT_FALSE(d->title);
    EXPECT_TRUE(d->filters.empty());
  }
}

TEST(DialogOptions, RefusesMistypedOptionsNamingTheCommand) {
  for (const char* bad : {R"({"options":"x"})", R"({"options":{"multiple":"yes"}})", R"({"options":{"title":3}})",
                          R"({"options":{"filters":{}}})", R"({"options":{"filters":[{"name":"a"}]}})",
                          R"({"options":{"filters":[{"name":"a","extensions":[1]}]}})"}) {
    auto o = decode_dialog_options(kOpenDialogCommand, bad);
    ASSERT_FALSE(o) << bad;
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix. What follows the colon is left open.
    EXPECT_EQ(o.error().rfind("invalid args `options` for command `plugin:dialog|open`: ", 0), 0u) << o.error();
  }
}

// An empty choice is null in both modes. Otherwise the flag, not the number of paths, sets the
// shape: a bare string for a single choice and an array for a multiple one.
TEST(DialogOptions, OpenAndSaveAnswers) {
  EXPECT_EQ(encode_open_result({}, false), "null");
  EXPECT_EQ(encode_open_result({}, true), "null");
  EXPECT_EQ(encode_open_result({"/a/b.csv"}, false), R"("/a/b.csv")");
  EXPECT_EQ(encode_open_result({"/a", "/b \"c\""}, true), R"(["/a","/b \"c\""])");
  EXPECT_EQ(encode_save_result(std::nullopt), "null");
  EXPECT_EQ(encode_save_result("/x.png"), R"("/x.png")");
}

TEST(DialogOptions, SaveAddsTheChosenFiltersExtensionOnlyWhenNoneWasTyped) {
  const DialogFilter csv{"CSV", {"csv", "txt"}};
  const DialogFilter any{"All files", {"*"}};
  // Only the file name is looked at, so the dot in "/home/r.v2" does not count, and neither does
  // the leading dot of ".hidden". A lone dot at the end is completed to ".csv" without being
  // doubled. The filter's first extension is the one added; the pattern "*" and a missing filter
  // add nothing, and a typed extension is kept even when it is not the first.
  struct Case {
    const char* typed;
    const DialogFilter* filter;
    const char* saved;
  } cases[] = {
      {"/home/r/report", &csv, "/home/r/report.csv"},
      {"/home/r/report.txt", &csv, "/home/r/report.txt"},
      {"/home/r/report.tar.gz", &csv, "/home/r/report.tar.gz"},
      {"/home/r/report.", &csv, "/home/r/report.csv"},
      {"/home/r.v2/report", &csv, "/home/r.v2/report.csv"},
      {"/home/r/.hidden", &csv, "/home/r/.hidden.csv"},
      {"/home/r/report", &any, "/home/r/report"},
      {"/home/r/report", nullptr, "/home/r/report"},
  };
  for (const auto& c : cases) EXPECT_EQ(with_filter_extension(c.typed, c.filter), c.saved) << c.typed;
}

#ifdef CORVANE_HAVE_COMPILED_ASSETS
// The shipped set: the page, its one script, its one style sheet, the brand
// mark and the page icon, and nothing else.
TEST(CompiledAssets, ShipExactlyThePageAndWhatItLoads) {
  const auto assets = compiled_assets();
  // With the page, the script, the style sheet and the two SVG files checked below, five leaves no
  // room for an extra file. A new asset means changing this number.
  ASSERT_EQ(assets.size(), 5u);
  std::string script, style;
  for (const auto& asset : assets) {
    auto plain = decompress_asset(asset);
    ASSERT_TRUE(plain) << asset.path;
    // Each asset must be smaller when compressed than its plain form, which also keeps empty files
    // out of the set.
    EXPECT_LT(asset.size, asset.plain_size) << asset.path;
    const std::string path(asset.path);
    // The script and style names are found by folder and ending, not written out, so the test does
    // not depend on the exact file names the build gives them.
    if (path.starts_with("/assets/") && path.ends_with(".js")) script = path;
    if (path.starts_with("/assets/") && path.ends_with(".css")) style = path;
  }
  ASSERT_FALSE(script.empty());
  ASSERT_FALSE(style.empty());
  EXPECT_NE(find_asset(assets, "/corvane-mark.svg"), nullptr);
  EXPECT_NE(find_asset(assets, "/favicon.svg"), nullptr);
  const auto page = decompress_asset(*find_asset(assets, "/index.html"));
  ASSERT_TRUE(page);
  // Table paths start with a slash, while the page refers to its files relatively. Putting a dot
  // in front turns "/assets/a.js" into "./assets/a.js", the form expected in the page.
  EXPECT_NE(page->find("src=\"." + script + "\""), std::string::npos) << *page;
  EXPECT_NE(page->find("href=\"." + style + "\""), std::string::npos);
  EXPECT_NE(page->find("<div id=\"root\"></div>"), std::string::npos);
  EXPECT_NE(page->find(content_security_policy("'self'")), std::string::npos);
}
#endif

}  // namespace
}  // namespace corvane
