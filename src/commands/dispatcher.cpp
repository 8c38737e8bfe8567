/*
 * Turns a command's name and arguments into a JSON answer. dispatch_text parses the text, taking
 * byte lists out ahead of the rest where the command has them, and hands a request to
 * dispatch_command, which finds the command's row, decodes its arguments in the row's order and
 * runs the body on them. Values are stored by position, so argument i of the row is what the body
 * reads at index i. The first argument that is missing or does not decode ends the request before
 * the body runs.
 */
#include "commands/dispatcher.h"

#include <algorithm>
#include <array>
#include <new>

#include "base/decode.h"

namespace corvane::commands {

bool optional_argument(ArgumentKind kind) {
  return kind == ArgumentKind::OptionalText || kind == ArgumentKind::OptionalColumnMapping;
}

namespace {

// With a missing key as the reason, the sentence names both twice: "invalid args `path` for
// command `inspect_import`: command inspect_import missing required key path".
std::string refusal(std::string_view key, std::string_view command, std::string_view reason) {
  std::string out = "invalid args `";
  out.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return out;
}

std::string missing_key(std::string_view command, std::string_view key) {
  std::string out = "command ";
  out.append(command).append(" missing required key ").append(key);
  return out;
}

std::string bytes_payload(std::string_view command, std::string_view key) {
  std::string out = "command ";
  out.append(command).append(" expected a value for key ").append(key).append(
      " but the IPC call used a bytes payload");
  return out;
}

// Decodes one present value; the failure is the reason of the refusal.
Result<Arguments::Value> decode_value(ArgumentKind kind, const Json& value) {
  switch (kind) {
    case ArgumentKind::Text: {
      auto v = decode::text(value);
      if (!v) return v.failure();
      return Arguments::Value(std::move(*v));
    }
    case ArgumentKind::OptionalText: {
      // An explicit null and a key left out give the body the same empty optional, so it cannot
      // tell them apart.
      if (value.is_null()) return Arguments::Value(std::optional<std::string>());
      auto v = decode::text(value);
      if (!v) return v.failure();
      return Arguments::Value(std::optional<std::string>(std::move(*v)));
    }
    case ArgumentKind::TextList: {
      auto v = decode::text_list(value);
      if (!v) return v.failure();
      return Arguments::Value(std::move(*v));
    }
    case ArgumentKind::ByteList: {
      auto v = decode::byte_list(value);
      if (!v) return v.failure();
      return Arguments::Value(std::move(*v));
    }
    case ArgumentKind::Boolean: {
      auto v = decode::boolean(value);
      if (!v) return v.failure();
      return Arguments::Value(*v);
    }
    case ArgumentKind::U8:
    case ArgumentKind::U32:
    case ArgumentKind::U64: {
      // The three widths differ only in the limit and the name handed to the decoder: 255 for U8,
      // 4294967295 for U32, the full 64 bits for U64. They are stored alike as 64-bit values, so a
      // body reads any of them with integer().
      const std::uint64_t max = kind == ArgumentKind::U8    ? 0xFFu
                                : kind == ArgumentKind::U32 ? 0xFFFFFFFFu
                                                            : ~std::uint64_t{0};
      const char* name = kind == ArgumentKind::U8 ? "u8" : kind == ArgumentKind::U32 ? "u32" : "u64";
      auto v = decode::unsigned_integer(value, max, name);
      if (!v) return v.failure();
      return Arguments::Value(*v);
    }
    case ArgumentKind::OptionalColumnMapping: {
      if (value.is_null()) return Arguments::Value(ColumnMapping{});
      auto v = read_column_mapping_value(value);
      if (!v) return v.failure();
      return Arguments::Value(std::move(*v));
    }
    case ArgumentKind::QualityRule: {
      auto v = screening::read_quality_rule_value(value);
      if (!v) return v.failure();
      return Arguments::Value(std::move(*v));
    }
    // dispatch_command fills this kind from the request before it would call here, so the case
    // only keeps the switch complete and ends in the failure below.
    case ArgumentKind::ApplicationHandle: break;
  }
  return fail("unsupported argument kind");
}

// Called only for kinds that optional_argument accepts. Whatever is not OptionalText gets an empty
// mapping, so a new optional kind needs its own branch here, or the body's std::get finds the
// wrong type and throws.
Arguments::Value absent_value(ArgumentKind kind) {
  if (kind == ArgumentKind::OptionalText) return std::optional<std::string>();
  return ColumnMapping{};
}

CommandAnswer resolved(std::string json) { return CommandAnswer{true, std::move(json)}; }
// Takes a plain sentence and encodes it as a JSON string here, while resolved expects text that is
// already JSON.
CommandAnswer rejected(std::string_view sentence) { return CommandAnswer{false, json_string(sentence)}; }

// The first match wins, so a second row of the same name would never run. The pointer returned
// leads into the table, which must outlive its use.
const CommandSpec* find_command(std::string_view name, std::span<const CommandSpec> table) {
  for (const CommandSpec& spec : table) {
    // Length first: most names are rejected without looking at their bytes.
    if (spec.name.size() == name.size() && spec.name == name) return &spec;
  }
  return nullptr;
}

}  // namespace

CommandAnswer command_not_found(std::string_view name) {
  std::string sentence = "Command ";
  sentence.append(name).append(" not found");
  return rejected(sentence);
}

std::optional<CommandAnswer> dispatch_command(const CommandRequest& request,
                                              std::span<const CommandSpec> table) {
  const CommandSpec* spec = find_command(request.name, table);
  if (!spec) return std::nullopt;

  // Gives the reference below something lasting to bind to when the arguments are absent or not an
  // object; each key then counts as missing.
  static const Json kEmptyObject = Json::object();
  const Json& args =
      (request.arguments && request.arguments->is_object()) ? *request.arguments : kEmptyObject;

  Arguments decoded;
  decoded.values().reserve(spec->arguments.size());
  for (const ArgumentSpec& arg : spec->arguments) {
    if (arg.kind == ArgumentKind::ApplicationHandle) {
      // Taken from the request before the payload check, so a command that asks for nothing but
      // the handle also runs on a byte payload.
      decoded.values().emplace_back(request.app);
      continue;
    }
    // Checked per argument and not up front, so the refusal can name the first key the command
    // needed.
    if (request.bytes_payload) {
      return rejected(refusal(arg.key, spec->name, bytes_payload(spec->name, arg.key)));
    }
    if (arg.kind == ArgumentKind::ByteList) {
      auto read = std::find_if(request.read_bytes.begin(), request.read_bytes.end(),
                               [&](const ReadBytes& b) { return b.key == arg.key; });
      if (read != request.read_bytes.end()) {
        // Moves the bytes out although the request is const, since the span's elements are not. A
        // request with read-ahead lists can therefore be dispatched only once.
        decoded.values().emplace_back(std::move(read->bytes));
        continue;
      }
    }
    // A byte list that was not read ahead is looked up here too, and decoded from its JSON value.
    auto it = args.find(arg.key);
    if (it == args.end()) {
      if (optional_argument(arg.kind)) {
        decoded.values().push_back(absent_value(arg.kind));
        continue;
      }
      return rejected(refusal(arg.key, spec->name, missing_key(spec->name, arg.key)));
    }
    auto value = decode_value(arg.kind, *it);
    if (!value) return rejected(refusal(arg.key, spec->name, value.error()));
    decoded.values().push_back(std::move(*value));
  }

  // A body's own failures are sentences; anything else that escapes it
  // (a library's exception, an exhausted allocator) must not end the process.
  try {
    // A body that reads an index as the wrong type makes std::get throw, which ends below as the
    // unexpected-failure sentence.
    Result<JsonText> answer = spec->body(decoded);
    if (answer) return resolved(std::move(answer).value());
    return rejected(answer.kind() == FailureKind::NoSpace ? kDiskFull : answer.error());
  } catch (const std::bad_alloc&) {
    return rejected(kOutOfMemory);
  } catch (...) {
    return rejected(kUnexpectedFailure);
  }
}

std::optional<CommandAnswer> dispatch_command(const CommandRequest& request) {
  return dispatch_command(request, command_table());
}

CommandAnswer dispatch_text(std::string_view name, std::string_view arguments_json, AppHandle& app) {
  CommandRequest request;
  request.name = name;
  request.app = &app;
  // The request only points at these two, so they must live until dispatch_command has returned.
  Json parsed;
  std::vector<ReadBytes> read_bytes;
  try {
    // Looked up early just to learn which keys hold byte lists. An unknown name passes through and
    // is answered after the dispatch below.
    const CommandSpec* spec = find_command(name, command_table());
    std::optional<Json> plain;
    if (spec) {
      std::vector<std::string_view> byte_keys;
      for (const ArgumentSpec& a : spec->arguments) {
        if (a.kind == ArgumentKind::ByteList) byte_keys.push_back(a.key);
      }
      if (!byte_keys.empty()) plain = parse_json_with_byte_lists(arguments_json, byte_keys, read_bytes);
    }
    if (plain) {
      parsed = std::move(*plain);
      request.arguments = &parsed;
      request.read_bytes = read_bytes;
    } else {
      // Drops whatever the attempt above may have left, as the whole text is now parsed again and
      // its byte lists come from the JSON itself.
      read_bytes.clear();
      // Empty text counts as an empty object, so a command without arguments runs, and one that
      // needs a key is told the key is missing.
      auto value = parse_json(arguments_json.empty() ? std::string_view("{}") : arguments_json);
      if (value) {
        parsed = std::move(*value);
        request.arguments = &parsed;
      } else {
        request.bytes_payload = true;
      }
    }
    auto answer = dispatch_command(request);
    if (!answer) return command_not_found(name);
    return std::move(*answer);
  } catch (const std::bad_alloc&) {
    return rejected(kOutOfMemory);
  } catch (...) {
    return rejected(kUnexpectedFailure);
  }
}

}  // namespace corvane::commands
