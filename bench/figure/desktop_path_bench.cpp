// The way a figure's bytes go inside the desktop window, in-process: the
// page's request text, already in memory as WebKit hands it over (a text of
// the window's own for each request), is read by the shell where it lies
// (parse_shell_request_in_place), dispatched (dispatch_text) and its answer
// encoded (encode_shell_answer), as the window's command thread does.
//
//   desktop_path_bench REQUEST_FILE RUNS
//
// Prints the median and the least time of RUNS passes, and the peak memory
// of one pass beyond what the process held before it (the request text
// included), from the kernel's high-water mark reset just before the pass.
// Each pass gets its own copy of the request text, made before it starts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "commands/dispatcher.h"
#include "shells/shell_ipc.h"

namespace {

long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  }
  return -1;
}

bool one_pass(std::string& text, corvane::commands::AppHandle& app) {
  auto request = corvane::parse_shell_request_in_place(text);
  if (!request) return false;
  const corvane::commands::CommandAnswer answer = corvane::commands::dispatch_text(request->name, request->arguments_json, app);
  const std::string encoded = corvane::encode_shell_answer(answer);
  return answer.resolved && !encoded.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: desktop_path_bench REQUEST_FILE RUNS\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
  if (!in) {
    std::fprintf(stderr, "desktop_path_bench: cannot read %s\n", argv[1]);
    return 2;
  }
  std::string text(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  const int runs = std::max(1, std::atoi(argv[2]));
  corvane::commands::AppHandle app = corvane::commands::default_app_handle();

  // "5" resets the high-water mark to the present resident size.
  std::string handed = text;
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = status_kib("VmRSS");
  if (!one_pass(handed, app)) {
    std::fputs("desktop_path_bench: the command failed\n", stderr);
    return 1;
  }
  const long peak = status_kib("VmHWM");

  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    handed = text;
    const auto start = std::chrono::steady_clock::now();
    if (!one_pass(handed, app)) return 1;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("median %.1f ms (min %.1f ms, %d runs); pass peak %ld KiB beyond %ld KiB\n", ms[ms.size() / 2], ms[0],
              runs, peak - before, before);
  return 0;
}
