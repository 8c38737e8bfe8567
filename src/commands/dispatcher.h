// The command layer: matches a command name, decodes its named arguments
// strictly and in table order, runs the body, and answers its JSON text or
// the sentence of its failure.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "commands/app_handle.h"
#include "families/screening/quality_rule.h"
#include "import/column_mapping.h"

namespace corvane::commands {

enum class ArgumentKind {
  Text,
  OptionalText,
  TextList,
  ByteList,
  Boolean,
  U8,
  U32,
  U64,
  OptionalColumnMapping,
  QualityRule,
  ApplicationHandle,
};

struct ArgumentSpec {
  std::string_view key;
  ArgumentKind kind;
};

// Whether a request may leave the argument out; it then reads as none.
bool optional_argument(ArgumentKind kind);

// The decoded arguments of one request, in table order.
class Arguments {
 public:
  using Value = std::variant<std::monostate, std::string, std::optional<std::string>,
                             std::vector<std::string>, std::vector<std::uint8_t>, bool,
                             std::uint64_t, ColumnMapping, screening::QualityRule, AppHandle*>;

  const std::string& text(std::size_t i) const { return std::get<std::string>(values_[i]); }
  const std::optional<std::string>& optional_text(std::size_t i) const {
    return std::get<std::optional<std::string>>(values_[i]);
  }
  const std::vector<std::string>& text_list(std::size_t i) const {
    return std::get<std::vector<std::string>>(values_[i]);
  }
  const std::vector<std::uint8_t>& bytes(std::size_t i) const {
    return std::get<std::vector<std::uint8_t>>(values_[i]);
  }
  bool boolean(std::size_t i) const { return std::get<bool>(values_[i]); }
  std::uint64_t integer(std::size_t i) const { return std::get<std::uint64_t>(values_[i]); }
  const ColumnMapping& mapping(std::size_t i) const { return std::get<ColumnMapping>(values_[i]); }
  const screening::QualityRule& rule(std::size_t i) const { return std::get<screening::QualityRule>(values_[i]); }
  AppHandle& app(std::size_t i) const { return *std::get<AppHandle*>(values_[i]); }

  std::vector<Value>& values() { return values_; }

 private:
  std::vector<Value> values_;
};

// Either the JSON text of the answer, or the failure whose detail is the
// sentence the user reads.
using CommandBody = Result<JsonText> (*)(const Arguments&);

struct CommandSpec {
  std::string_view name;
  std::span<const ArgumentSpec> arguments;
  CommandBody body;
};

// The 26 commands, family by family.
std::span<const CommandSpec> command_table();

// A byte-list argument already read into bytes, and its key.
using ReadBytes = JsonByteList;

// One request as a shell delivers it.
struct CommandRequest {
  std::string_view name;
  const Json* arguments = nullptr;  // the JSON arguments (any value; non-objects read as empty)
  bool bytes_payload = false;       // a raw byte payload instead of JSON
  AppHandle* app = nullptr;
  // Byte lists read ahead of the other arguments, taken (moved) from here
  // instead of from `arguments`, which then lacks their keys.
  std::span<ReadBytes> read_bytes = {};
};

struct CommandAnswer {
  bool resolved = false;
  std::string json;  // the result, or the JSON string of the sentence
};

// Answers the request, or gives none when the name is not a command (the
// shell then answers "Command {name} not found").
std::optional<CommandAnswer> dispatch_command(const CommandRequest& request);
std::optional<CommandAnswer> dispatch_command(const CommandRequest& request,
                                              std::span<const CommandSpec> table);

// The shell's answer to an unknown name.
CommandAnswer command_not_found(std::string_view name);

// Convenience for the shells: the arguments as JSON text. Text that is not
// JSON is a byte payload.
CommandAnswer dispatch_text(std::string_view name, std::string_view arguments_json, AppHandle& app);

// Sentence used when a body fails in a way it does not describe itself.
inline constexpr const char* kUnexpectedFailure =
    "Corvane ran into an unexpected problem and could not finish this request.";
inline constexpr const char* kOutOfMemory =
    "Corvane ran out of memory while finishing this request.";
// The answer of any command that failed because the disk is full (a failure
// of kind NoSpace), in place of its own sentence: the row, step or record
// that happened to be written last is not what the user must look at.
inline constexpr const char* kDiskFull =
    "The disk is full. Free some space on it and try again.";

}  // namespace corvane::commands
