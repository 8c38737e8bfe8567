// What the two shells (the desktop window and the loopback bridge) share
// about carrying a page request: the request and answer texts, the shell's
// own dialog commands and the options the page passes to them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/progress.h"
#include "base/result.h"
#include "commands/dispatcher.h"

namespace corvane {

// The page sends [name, argumentsJson]; the arguments stay text so that the
// dispatcher decodes them exactly once.
struct ShellRequest {
  std::string name;
  std::string arguments_json;
};
Result<ShellRequest> parse_shell_request(std::string_view text);

// The same request read where it lies, for a shell that owns the text: the
// arguments' JSON text is decoded over the request's own bytes, from their
// start, so that a figure of megabytes sent as a list of numbers costs no
// copy of its tens of megabytes of text. `arguments_json` views `text`,
// which is overwritten whatever the outcome.
struct ShellRequestInPlace {
  std::string name;
  std::string_view arguments_json;
};
Result<ShellRequestInPlace> parse_shell_request_in_place(std::span<char> text);

// {"ok": value} for a resolved call, {"err": value} for a rejected one.
std::string encode_shell_answer(const commands::CommandAnswer& answer);

inline constexpr std::string_view kOpenDialogCommand = "plugin:dialog|open";
inline constexpr std::string_view kSaveDialogCommand = "plugin:dialog|save";
// How far the long command under way has come. The shells answer it at once,
// beside the commands, never queued behind the one it asks about.
inline constexpr std::string_view kProgressCommand = "plugin:progress|read";

// The progress query's answer: null when nothing long is under way, else
// {"stage": "reading" or "finishing", "records": records read so far}.
std::string encode_progress(const progress::Reading& reading);

// Names addressed to the shell's own facilities rather than the dispatcher.
bool is_shell_command(std::string_view name);
// The answer to a shell command that the window's capability does not admit.
commands::CommandAnswer shell_command_refused(std::string_view name);

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct DialogOptions {
  bool multiple = false;
  bool directory = false;
  std::optional<std::string> title;
  std::optional<std::string> default_path;
  std::vector<DialogFilter> filters;
};

// Reads the `options` object of a dialog command; an absent or null value
// gives the defaults, a mistyped one is refused naming the command.
Result<DialogOptions> decode_dialog_options(std::string_view command, std::string_view arguments_json);

// A path for the open dialog's answer: null when nothing was chosen, a list
// when `multiple` is on, else the one path.
std::string encode_open_result(const std::vector<std::string>& paths, bool multiple);
std::string encode_save_result(const std::optional<std::string>& path);

// A typed file name without an extension gets the first extension of the
// chosen filter ("*" adds nothing), as platform save dialogs do.
std::string with_filter_extension(std::string_view path, const DialogFilter* filter);

}  // namespace corvane
