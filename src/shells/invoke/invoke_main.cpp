// corvane-invoke: runs commands in-process through the real dispatcher.
//
//   corvane-invoke NAME ['JSON']   one command; exit 0 resolved, 1 rejected
//   corvane-invoke --batch         lines "NAME JSON" on standard input, each
//                                  answered "ok JSON" or "err JSON"
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "commands/dispatcher.h"

namespace {

int usage() {
  std::fputs("usage: corvane-invoke NAME ['JSON']\n       corvane-invoke --batch\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  corvane::commands::AppHandle app = corvane::commands::default_app_handle();
  if (argc == 2 && std::string(argv[1]) == "--batch") {
    std::string line;
    bool all_resolved = true;
    while (std::getline(std::cin, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      const std::size_t space = line.find(' ');
      const std::string name = line.substr(0, space);
      // A view, not a copy: a line may carry tens of megabytes (a figure's bytes).
      const std::string_view args =
          space == std::string::npos ? std::string_view() : std::string_view(line).substr(space + 1);
      auto answer = corvane::commands::dispatch_text(name, args, app);
      all_resolved = all_resolved && answer.resolved;
      std::cout << (answer.resolved ? "ok " : "err ") << answer.json << '\n';
      std::cout.flush();
    }
    return all_resolved ? 0 : 1;
  }
  if (argc < 2 || argc > 3) return usage();
  const std::string name = argv[1];
  const std::string args = argc == 3 ? argv[2] : std::string();
  auto answer = corvane::commands::dispatch_text(name, args, app);
  std::cout << answer.json << '\n';
  return answer.resolved ? 0 : 1;
}
