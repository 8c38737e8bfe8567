/*
 * Turns a page's request text into a command name and its arguments' JSON text, and turns answers,
 * progress readings and dialog results back into JSON text. parse_shell_request runs the in-place
 * parser on a copy, so both accept and refuse the same requests. For dialogs, the options are
 * decoded from the arguments first and the chosen paths are encoded afterwards. Nothing here keeps
 * state between calls, and refusals travel back as Result values.
 */
#include "shells/shell_ipc.h"

#include "base/paths.h"

namespace corvane {

namespace {

constexpr const char* kNotACall = "The request is not a command call.";

bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// Only [string, string] with white space around its tokens is a call, so the
// request is read by hand: a parse into a tree would copy the arguments
// twice. Its strings are refused exactly where parse_json refuses them.
Result<ShellRequestInPlace> parse_shell_request_in_place(std::span<char> text) {
  std::size_t i = 0;
  const auto skip_space = [&] {
    while (i < text.size() && json_space(text[i])) ++i;
  };
  // Consumes the wanted character only on a match; a refusal leaves i on the byte that did not
  // fit.
  const auto eat = [&](char c) {
    skip_space();
    if (i >= text.size() || text[i] != c) return false;
    ++i;
    return true;
  };
  if (!eat('[')) return fail(kNotACall);
  skip_space();
  // The name is decoded where it lies, then copied before the arguments are
  // decoded over it.
  const auto name = decode_json_string_in_place(text, i, i);
  if (!name) return fail(kNotACall);
  std::string name_text(text.data() + i, name->length);
  // Until here i marks where the decoded name starts, so it may move past the string only once the
  // copy is taken.
  i = name->end;
  if (!eat(',')) return fail(kNotACall);
  skip_space();
  // Offset 0 puts the decoded text at the front of the buffer, over bytes already consumed: in
  // ["ab","{}"] the second string opens at byte 6 and its two characters land in bytes 0 and 1.
  const auto arguments = decode_json_string_in_place(text, i, 0);
  if (!arguments) return fail(kNotACall);
  i = arguments->end;
  if (!eat(']')) return fail(kNotACall);
  skip_space();
  // Anything but white space after the bracket refuses the request, so two calls run together are
  // not taken for the first one.
  if (i != text.size()) return fail(kNotACall);
  return ShellRequestInPlace{std::move(name_text), std::string_view(text.data(), arguments->length)};
}

Result<ShellRequest> parse_shell_request(std::string_view text) {
  std::string copy(text);
  // The parser overwrites its input, so it gets a copy and the caller's text stays as it was.
  auto read = parse_shell_request_in_place(copy);
  if (!read) return read.failure();
  // The decoded arguments start at byte 0 of the copy, so cutting it to their length leaves
  // exactly them, and the same buffer can be moved into the result.
  copy.resize(read->arguments_json.size());
  return ShellRequest{std::move(read->name), std::move(copy)};
}

std::string encode_shell_answer(const commands::CommandAnswer& answer) {
  std::string out;
  // The longer wrapper needs eight bytes: seven for {"err": and one for the closing brace.
  out.reserve(answer.json.size() + 8);
  // The answer's text is spliced in without escaping, so it must already be complete JSON.
  out.append(answer.resolved ? "{\"ok\":" : "{\"err\":").append(answer.json).append("}");
  return out;
}

std::string encode_progress(const progress::Reading& reading) {
  if (reading.stage == progress::Stage::Idle) return "null";
  // A stage other than Idle or Reading is reported as finishing, which would include one added to
  // the enum later.
  const char* stage = reading.stage == progress::Stage::Reading ? "reading" : "finishing";
  return std::string("{\"stage\":\"") + stage + "\",\"records\":" + std::to_string(reading.records) + "}";
}

bool is_shell_command(std::string_view name) { return name.starts_with("plugin:"); }

commands::CommandAnswer shell_command_refused(std::string_view name) {
  return commands::CommandAnswer{false, json_string("Command " + std::string(name) + " not allowed")};
}

namespace {

Failure options_refusal(std::string_view command, std::string_view reason) {
  return fail("invalid args `options` for command `" + std::string(command) + "`: " + std::string(reason));
}

}  // namespace

Result<DialogOptions> decode_dialog_options(std::string_view command, std::string_view arguments_json) {
  DialogOptions options;
  // Empty arguments are read as an empty object and so give the defaults instead of a parse
  // failure.
  auto args = parse_json(arguments_json.empty() ? std::string_view("{}") : arguments_json);
  if (!args) return options_refusal(command, "the arguments are not JSON");
  if (!args->is_object()) return options;
  auto it = args->find("options");
  if (it == args->end() || it->is_null()) return options;
  if (!it->is_object()) return options_refusal(command, "expected an object");
  const Json& o = *it;
  // An absent or null member succeeds and leaves the default in place; false means a value of the
  // wrong type.
  auto read_bool = [&](const char* key, bool& out) -> bool {
    auto f = o.find(key);
    if (f == o.end() || f->is_null()) return true;
    if (!f->is_boolean()) return false;
    out = f->get<bool>();
    return true;
  };
  auto read_text = [&](const char* key, std::optional<std::string>& out) -> bool {
    auto f = o.find(key);
    if (f == o.end() || f->is_null()) return true;
    if (!f->is_string()) return false;
    out = f->get<std::string>();
    return true;
  };
  if (!read_bool("multiple", options.multiple)) return options_refusal(command, "`multiple` must be true or false");
  if (!read_bool("directory", options.directory)) return options_refusal(command, "`directory` must be true or false");
  if (!read_text("title", options.title)) return options_refusal(command, "`title` must be a text");
  if (!read_text("defaultPath", options.default_path)) return options_refusal(command, "`defaultPath` must be a text");
  auto f = o.find("filters");
  if (f != o.end() && !f->is_null()) {
    if (!f->is_array()) return options_refusal(command, "`filters` must be a list");
    for (const Json& item : *f) {
      if (!item.is_object()) return options_refusal(command, "each filter must be an object");
      auto name = item.find("name");
      auto exts = item.find("extensions");
      // Each end() test must come before the type test that dereferences the same iterator.
      if (name == item.end() || !name->is_string() || exts == item.end() || !exts->is_array()) {
        return options_refusal(command, "each filter needs a `name` and a list of `extensions`");
      }
      DialogFilter filter{name->get<std::string>(), {}};
      for (const Json& e : *exts) {
        if (!e.is_string()) return options_refusal(command, "filter extensions must be texts");
        filter.extensions.push_back(e.get<std::string>());
      }
      options.filters.push_back(std::move(filter));
    }
  }
  return options;
}

std::string encode_open_result(const std::vector<std::string>& paths, bool multiple) {
  // No paths gives null even when multiple is on, so the page gets no empty list.
  if (paths.empty()) return "null";
  if (!multiple) return json_string(paths.front());
  std::string out = "[";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i) out += ',';
    append_json_string(out, paths[i]);
  }
  return out + "]";
}

std::string encode_save_result(const std::optional<std::string>& path) {
  return path ? json_string(*path) : std::string("null");
}

std::string with_filter_extension(std::string_view path, const DialogFilter* filter) {
  std::string out(path);
  if (!filter || filter->extensions.empty()) return out;
  const std::string& ext = filter->extensions.front();
  // A pattern cannot be appended to a name, so a first extension such as * leaves the path alone;
  // later extensions are not tried.
  if (ext.empty() || ext.find('*') != std::string::npos) return out;
  const auto name = paths::file_name(path);
  if (!name) return out;
  const auto current = paths::extension(*name);
  if (current && !current->empty()) return out;
  // A name that ends in a dot already has its separator: "notes." with csv becomes notes.csv, not
  // notes..csv.
  if (out.empty() || out.back() != '.') out += '.';
  return out + ext;
}

}  // namespace corvane
