// read_source_bench: reads source files the way the import does and prints
// what came out, for benchmarks and for looking at real exports.
//
//   read_source_bench [--repeat N] [--show K] PATH...
//
// For each path: the format, the record count and the mapped-field count, the
// best time of N readings (default 1) in milliseconds, and with --show the
// first K records. A failing file prints its message and makes the exit
// status 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "import/reader_dispatch.h"

namespace {

void show(const corvane::SourceRecord& r) {
  std::printf("  row %llu: title=[%s] authors=[%s] year=[%s] source=[%s] doi=[%s] issn=[%s]"
              " cited=[%s] type=[%s] language=[%s] fields=%zu\n",
              static_cast<unsigned long long>(r.source_row), r.title.c_str(), r.authors.c_str(),
              r.year_text.c_str(), r.source_title.c_str(), r.doi.c_str(), r.issn.c_str(),
              r.citation_count ? std::to_string(*r.citation_count).c_str() : "-",
              r.document_type.c_str(), r.language.c_str(), r.original_fields.size());
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 1;
  std::size_t show_count = 0;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--show" && i + 1 < argc) {
      show_count = static_cast<std::size_t>(std::atoll(argv[++i]));
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.empty()) {
    std::fputs("usage: read_source_bench [--repeat N] [--show K] PATH...\n", stderr);
    return 2;
  }
  int status = 0;
  for (const auto& path : paths) {
    double best_ms = 1e300;
    for (int k = 0; k < repeat; ++k) {
      const auto start = std::chrono::steady_clock::now();
      auto parsed = corvane::parse_source_file(path, corvane::ColumnMapping{});
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      best_ms = std::min(best_ms, ms);
      if (!parsed) {
        std::printf("%s: FAILED: %s\n", path.c_str(), parsed.error().c_str());
        status = 1;
        break;
      }
      if (k + 1 < repeat) continue;
      std::printf("%s: %s, %zu records, %u mapped fields, %.2f ms\n", path.c_str(),
                  parsed->format_name.c_str(), parsed->records.size(), parsed->mapped_field_count,
                  best_ms);
      for (std::size_t i = 0; i < show_count && i < parsed->records.size(); ++i) show(parsed->records[i]);
    }
  }
  return status;
}
