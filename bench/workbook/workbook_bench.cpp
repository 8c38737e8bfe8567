// Reads a workbook's first sheet N times and prints the best and median
// time in milliseconds, with the header width and data row count.
//
//   workbook_bench PATH [N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "import/workbook_reader.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: workbook_bench PATH [N]\n", stderr);
    return 2;
  }
  const std::string path = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::vector<double> ms;
  std::size_t columns = 0, rows = 0;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    auto result = corvane::read_workbook_rows(path);
    auto end = std::chrono::steady_clock::now();
    if (!result) {
      std::fprintf(stderr, "%s\n", result.error().c_str());
      return 1;
    }
    columns = result->header.size();
    rows = result->rows.size();
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("corvane  best %.1f ms  median %.1f ms  (%zu columns, %zu data rows, %d runs)\n", ms.front(),
              ms[ms.size() / 2], columns, rows, runs);
  return 0;
}
