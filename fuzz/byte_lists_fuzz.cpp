// The two ways a command's arguments are read must answer alike: a request
// whose byte lists are read straight into bytes gets the answer that reading
// the whole text as one JSON tree gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "commands/dispatcher.h"

namespace {

using corvane::commands::ArgumentKind;
using corvane::commands::ArgumentSpec;

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr ArgumentSpec kArguments[] = {{"path", ArgumentKind::Text},
                                       {"bytes", ArgumentKind::ByteList},
                                       {"note", ArgumentKind::OptionalText},
                                       {"more", ArgumentKind::ByteList},
                                       {"level", ArgumentKind::U8}};
constexpr std::string_view kByteKeys[] = {"bytes", "more"};

// Answers every decoded argument back.
corvane::Result<corvane::JsonText> echo(const corvane::commands::Arguments& a) {
  std::string out;
  corvane::JsonWriter w(out);
  w.begin_array().string(a.text(0));
  for (std::size_t i : {std::size_t{1}, std::size_t{3}}) {
    w.begin_array();
    for (std::uint8_t b : a.bytes(i)) w.number(std::uint64_t{b});
    w.end_array();
  }
  w.optional_string(a.optional_text(2)).number(a.integer(4)).end_array();
  return out;
}

const corvane::commands::CommandSpec kTable[] = {{"echo", kArguments, echo}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<corvane::JsonByteList> lists;
  std::optional<corvane::Json> rest = corvane::parse_json_with_byte_lists(text, kByteKeys, lists);
  auto whole = corvane::parse_json(text);
  if (!rest) {
    check(lists.empty());
    return 0;
  }

  // The tree holds the same members, the lists as arrays of their bytes.
  check(whole.ok() && whole->is_object() && !lists.empty());
  corvane::Json others = *whole;
  for (const auto& list : lists) {
    auto found = others.find(list.key);
    check(found != others.end() && found->is_array() && found->size() == list.bytes.size());
    for (std::size_t i = 0; i < list.bytes.size(); ++i) {
      check((*found)[i].is_number_unsigned() && (*found)[i].get<std::uint64_t>() == list.bytes[i]);
    }
    others.erase(found);
  }
  check(others == *rest);

  // And the command answers alike.
  corvane::commands::AppHandle app = corvane::commands::default_app_handle();
  corvane::commands::CommandRequest direct{.name = "echo", .arguments = &*rest, .app = &app, .read_bytes = lists};
  corvane::commands::CommandRequest general{.name = "echo", .arguments = &*whole, .app = &app};
  const auto a = corvane::commands::dispatch_command(direct, kTable);
  const auto b = corvane::commands::dispatch_command(general, kTable);
  check(a && b && a->resolved == b->resolved && a->json == b->json);
  return 0;
}
