#include "commands/dispatcher.h"

#include <algorithm>
#include <array>
#include <new>

#include "base/decode.h"

namespace corvane {

bool optional_argument(ArgumentKind kind) {
  return kind == ArgumentKind::OptionalText || kind == ArgumentKind::OptionalColumnMapping;
}

namespace {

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
      auto v = read_quality_rule_value(value);
      if (!v) return v.failure();
      return Arguments::Value(std::move(*v));
    }
    case ArgumentKind::ApplicationHandle: break;
  }
  return fail("unsupported argument kind");
}

Arguments::Value absent_value(ArgumentKind kind) {
  if (kind == ArgumentKind::OptionalText) return std::optional<std::string>();
  return ColumnMapping{};
}

CommandAnswer resolved(std::string json) { return CommandAnswer{true, std::move(json)}; }
CommandAnswer rejected(std::string_view sentence) { return CommandAnswer{false, json_string(sentence)}; }

const CommandSpec* find_command(std::string_view name, std::span<const CommandSpec> table) {
  for (const CommandSpec& spec : table) {
    // Length first: most names are rejected without looking at their bytes.
    if (spec.name.size() == name.size() && spec.name == name) return &spec;
  }
  return nullptr;
}

// A byte list comes as a JSON array of numbers, millions long for a figure
// the front-end drew; a tree of one JSON value per byte costs tens of times
// the bytes and seconds to build. So a request whose byte lists are plain
// (every element a decimal from 0 to 255) has them read straight into bytes,
// and only its other members parsed as JSON. Anything else (another shape, a
// bad element, a repeated key, text that is not JSON) is left to the general
// way, which answers it exactly as before.
bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class PlainReader {
 public:
  explicit PlainReader(std::string_view text) : s_(text) {}

  // The arguments without their byte lists, which go to `out`; none when the
  // request is not of that plain shape or holds no byte list.
  std::optional<Json> read(std::span<const ArgumentSpec> specs, std::vector<ReadBytes>& out) {
    const auto is_byte_list = [&](const std::string& key) {
      for (const ArgumentSpec& a : specs) {
        if (a.kind == ArgumentKind::ByteList && a.key == key) return true;
      }
      return false;
    };
    if (!eat('{')) return std::nullopt;
    Json rest = Json::object();
    do {
      skip_space();
      if (at_end() || s_[i_] != '"') return std::nullopt;
      const std::size_t key_end = string_end(i_);
      if (key_end == npos) return std::nullopt;
      auto key = parse_json(s_.substr(i_, key_end - i_));
      if (!key || !key->is_string()) return std::nullopt;
      std::string name = key->get<std::string>();
      const bool seen = rest.contains(name) ||
                        std::any_of(out.begin(), out.end(), [&](const ReadBytes& b) { return b.key == name; });
      if (seen) return std::nullopt;
      i_ = key_end;
      if (!eat(':')) return std::nullopt;
      skip_space();
      if (is_byte_list(name)) {
        // A plain list ends at its first ']' and has one element more than
        // commas (or none): an exact allocation, then one strict reading.
        const std::size_t close = s_.find(']', i_);
        if (close == npos) return std::nullopt;
        const auto commas = std::count(s_.begin() + static_cast<std::ptrdiff_t>(i_),
                                       s_.begin() + static_cast<std::ptrdiff_t>(close), ',');
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(commas) + 1);
        const std::size_t count = plain_bytes(bytes.data(), bytes.size());
        if (count == npos) return std::nullopt;
        bytes.resize(count);
        out.push_back(ReadBytes{std::move(name), std::move(bytes)});
      } else {
        const std::size_t end = value_end(i_);
        if (end == npos) return std::nullopt;
        auto value = parse_json(s_.substr(i_, end - i_));
        if (!value) return std::nullopt;
        rest[name] = std::move(*value);
        i_ = end;
      }
    } while (eat(','));
    if (!eat('}')) return std::nullopt;
    skip_space();
    if (!at_end() || out.empty()) return std::nullopt;
    return rest;
  }

 private:
  static constexpr std::size_t npos = std::string_view::npos;

  bool at_end() const { return i_ >= s_.size(); }
  void skip_space() {
    while (!at_end() && json_space(s_[i_])) ++i_;
  }
  bool eat(char c) {
    skip_space();
    if (at_end() || s_[i_] != c) return false;
    ++i_;
    return true;
  }

  // Past the closing quote of the string opening at `i`, or npos.
  std::size_t string_end(std::size_t i) const {
    for (++i; i < s_.size(); ++i) {
      if (s_[i] == '\\') {
        ++i;
      } else if (s_[i] == '"') {
        return i + 1;
      }
    }
    return npos;
  }

  // Past the value starting at `i`, found by its brackets and strings only:
  // the value is parsed afterwards.
  std::size_t value_end(std::size_t i) const {
    int depth = 0;
    while (i < s_.size()) {
      const char c = s_[i];
      if (c == '"') {
        i = string_end(i);
        if (i == npos || depth == 0) return i;
      } else if (c == '[' || c == '{') {
        ++depth;
        ++i;
      } else if (c == ']' || c == '}') {
        if (depth == 0) return i;
        ++i;
        if (--depth == 0) return i;
      } else if (depth == 0 && (c == ',' || json_space(c))) {
        return i;
      } else {
        ++i;
      }
    }
    return depth == 0 ? i : npos;
  }

  // Reads "[n, ...]" of plain decimals 0..255 into `out`, which has room
  // for `room`; answers how many, or npos when the array is anything else.
  // Works on local pointers: the stores through `out` may alias any member.
  std::size_t plain_bytes(std::uint8_t* out, std::size_t room) {
    if (!eat('[')) return npos;
    const char* p = s_.data() + i_;
    const char* const end = s_.data() + s_.size();
    const auto skip = [&] {
      while (p != end && json_space(*p)) ++p;
    };
    const auto digit = [&](const char* q) { return q != end && *q >= '0' && *q <= '9'; };
    std::size_t count = 0;
    skip();
    if (p != end && *p == ']') {
      i_ = static_cast<std::size_t>(p + 1 - s_.data());
      return 0;
    }
    while (true) {
      skip();
      if (!digit(p)) return npos;
      unsigned value = static_cast<unsigned>(*p++ - '0');
      if (digit(p)) {
        if (value == 0) return npos;  // a leading zero
        value = value * 10 + static_cast<unsigned>(*p++ - '0');
        if (digit(p)) {
          value = value * 10 + static_cast<unsigned>(*p++ - '0');
          if (value > 255 || digit(p)) return npos;
        }
      }
      if (count == room) return npos;
      out[count++] = static_cast<std::uint8_t>(value);
      skip();
      if (p == end) return npos;
      if (*p == ']') {
        i_ = static_cast<std::size_t>(p + 1 - s_.data());
        return count;
      }
      if (*p++ != ',') return npos;  // a fraction, an exponent, or not a list
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

bool takes_byte_list(const CommandSpec& spec) {
  return std::any_of(spec.arguments.begin(), spec.arguments.end(),
                     [](const ArgumentSpec& a) { return a.kind == ArgumentKind::ByteList; });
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

  static const Json kEmptyObject = Json::object();
  const Json& args =
      (request.arguments && request.arguments->is_object()) ? *request.arguments : kEmptyObject;

  Arguments decoded;
  decoded.values().reserve(spec->arguments.size());
  for (const ArgumentSpec& arg : spec->arguments) {
    if (arg.kind == ArgumentKind::ApplicationHandle) {
      decoded.values().emplace_back(request.app);
      continue;
    }
    if (request.bytes_payload) {
      return rejected(refusal(arg.key, spec->name, bytes_payload(spec->name, arg.key)));
    }
    if (arg.kind == ArgumentKind::ByteList) {
      auto read = std::find_if(request.read_bytes.begin(), request.read_bytes.end(),
                               [&](const ReadBytes& b) { return b.key == arg.key; });
      if (read != request.read_bytes.end()) {
        decoded.values().emplace_back(std::move(read->bytes));
        continue;
      }
    }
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
    Result<JsonText> answer = spec->body(decoded);
    if (answer) return resolved(std::move(answer).value());
    return rejected(answer.kind() == Kind::NoSpace ? kDiskFull : answer.error());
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
  Json parsed;
  std::vector<ReadBytes> read_bytes;
  try {
    const CommandSpec* spec = find_command(name, command_table());
    std::optional<Json> plain;
    if (spec && takes_byte_list(*spec)) plain = PlainReader(arguments_json).read(spec->arguments, read_bytes);
    if (plain) {
      parsed = std::move(*plain);
      request.arguments = &parsed;
      request.read_bytes = read_bytes;
    } else {
      read_bytes.clear();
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

}  // namespace corvane
