// Commands that need no project: writing files the front-end composed, the
// build's status, and the process-wide title-matching level.
#include <string>

#include "base/files.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/version.h"
#include "commands/command_families.h"
#include "journals/datasets.h"
#include "journals/title_level.h"

namespace corvane::commands {

namespace {

using K = ArgumentKind;

constexpr ArgumentSpec kWriteText[] = {{"path", K::Text}, {"contents", K::Text}};
constexpr ArgumentSpec kWriteBinary[] = {{"path", K::Text}, {"bytes", K::ByteList}};
constexpr ArgumentSpec kNone[] = {{"", K::ApplicationHandle}};  // reads nothing from the request
constexpr ArgumentSpec kLevel[] = {{"level", K::U8}};

Result<JsonText> write_text_file(const std::string& path, const std::string& contents) {
  // A bare file name has the empty path as its parent, which is never a folder.
  if (auto parent = paths::parent(path); parent && !files::is_directory(std::string(*parent))) {
    return fail("Choose a folder that exists.");
  }
  std::string bytes = "\xEF\xBB\xBF";
  bytes += contents;
  // The kind stays, so that a full disk is told as such.
  if (auto written = files::replace_file(path, bytes); !written) {
    return say(written.failure(), {}, "The file could not be saved there.");
  }
  return JsonText("null");
}

Result<JsonText> write_binary_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (auto written = files::replace_file(path, data); !written) {
    return say(written.failure(), {}, "The image could not be saved there.");
  }
  return JsonText("null");
}

// The build's fixed texts, and the ABDC editions its lists hold grades for
// (newest first), which the front-end offers and names.
Result<JsonText> system_status() {
  std::string out;
  JsonWriter w(out);
  w.begin_object();
  w.field("appVersion", version_text());
  w.field("storageMode", "local");
  w.field("processingMode", "on-device");
  w.key("abdcEditions");
  w.begin_array();
  for (const std::string& edition : embedded_abdc_editions()) w.string(edition);
  w.end_array();
  w.end_object();
  return JsonText(std::move(out));
}

Result<JsonText> set_title_matching(std::uint8_t level) {
  if (level >= 3) return fail("Unknown title matching level.");
  set_title_matching_level(level);
  return std::to_string(level);
}

const CommandSpec kCommands[] = {
    {"write_text_file", kWriteText, [](const Arguments& a) { return write_text_file(a.text(0), a.text(1)); }},
    {"write_binary_file", kWriteBinary,
     [](const Arguments& a) { return write_binary_file(a.text(0), a.bytes(1)); }},
    {"get_system_status", kNone, [](const Arguments&) -> Result<JsonText> { return system_status(); }},
    {"get_title_matching", kNone,
     [](const Arguments&) -> Result<JsonText> { return std::to_string(title_matching_level()); }},
    {"set_title_matching", kLevel,
     [](const Arguments& a) { return set_title_matching(static_cast<std::uint8_t>(a.integer(0))); }},
};

}  // namespace

std::span<const CommandSpec> system_commands() { return kCommands; }

}  // namespace corvane::commands
