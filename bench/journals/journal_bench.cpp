// Times the journal lists and matching on a folder of full-size lists:
// parsing each list, building the index of each level, the first match of a
// fresh process (load + build + one match), and matches on a warm index,
// with simdjson's bare parse of the same Scopus text as the yardstick.
//
//   journal_bench FOLDER
#include <simdjson.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "journals/datasets.h"
#include "journals/journal_index.h"
#include "journals/match.h"

using namespace corvane;
using Clock = std::chrono::steady_clock;

namespace {

// The file with 64 zero bytes after it, as the build embeds it.
struct Text {
  // Owns the bytes that view points into, so a copy's view would still point into the first
  // object's buffer.
  std::string buffer;
  // Its length leaves out the 64 zero bytes, so a parser sees only the file's own text.
  std::string_view view;
};

Text read_padded(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "journal_bench: cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  Text t;
  t.buffer = ss.str();
  // Taken before the padding goes on, so that the view ends where the file ended.
  const std::size_t size = t.buffer.size();
  t.buffer.append(64, '\0');
  // Made after the append, which may move the buffer and would leave an earlier view dangling.
  t.view = std::string_view(t.buffer.data(), size);
  return t;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Stats {
  double median;
  double min;
};

// Needs at least one run, since both results are read from the sorted times. With 15 runs the
// median is the element at index 7; an even count would give the upper of the two middle times.
// Whatever work creates and destroys inside its call is timed too.
Stats repeat(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(ms_since(start));
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front()};
}

void line(const char* what, Stats s) {
  std::printf("  %-44s %9.2f ms  (min %.2f)\n", what, s.median, s.min);
}

// Fits any result type with ok() and an error() string. It ends the process on failure, so no time
// is printed for a list that did not parse.
template <class R>
void check(const R& result, const char* what) {
  if (!result.ok()) {
    std::fprintf(stderr, "journal_bench: %s: %s\n", what, result.error().c_str());
    std::exit(2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: journal_bench FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  const Text ft50 = read_padded(dir + "/ft50.json");
  const Text scopus = read_padded(dir + "/scopus_sources.json");
  const Text abs = read_padded(dir + "/abs_ajg_2024.json");
  const Text abdc = read_padded(dir + "/abdc.json");
  const Text map = read_padded(dir + "/title_issn_map.json");
  // The lists are given views, so the five Text objects have to stay alive as long as anything
  // reads through them.
  const JournalLists::Texts texts{ft50.view, scopus.view, abs.view, abdc.view, map.view, true};
  std::printf("journal lists in %s: Scopus %zu bytes, ABDC %zu, ABS/AJG %zu, map %zu, FT50 %zu\n",
              dir.c_str(), scopus.view.size(), abdc.view.size(), abs.view.size(), map.view.size(),
              ft50.view.size());

  std::printf("reference: simdjson DOM parse of the Scopus text, nothing else\n");
  const Stats bare_fresh = repeat(15, [&] {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // The false tells simdjson not to copy the text first. It then reads past the end of the text,
    // which the padding makes allowable.
    if (parser.parse(scopus.view.data(), scopus.view.size(), false).get(root)) std::exit(3);
  });
  line("bare parse, new parser each time", bare_fresh);
  // Keeps its buffers between runs, so the difference from the figure above is mostly the cost of
  // allocating them.
  simdjson::dom::parser reused;
  const Stats bare_reused = repeat(15, [&] {
    simdjson::dom::element root;
    if (reused.parse(scopus.view.data(), scopus.view.size(), false).get(root)) std::exit(3);
  });
  line("bare parse, parser reused", bare_reused);

  std::printf("parse into records (each list alone)\n");
  line("Scopus sources (29,868)", repeat(15, [&] { check(parse_scopus_sources(scopus.view, true), "Scopus"); }));
  line("ABDC", repeat(31, [&] { check(parse_abdc_entries(abdc.view, true), "ABDC"); }));
  line("ABS/AJG", repeat(31, [&] { check(parse_abs_entries(abs.view, true), "ABS"); }));
  line("FT50", repeat(31, [&] { check(parse_ft50_titles(ft50.view, true), "FT50"); }));
  line("title-to-ISSN map", repeat(15, [&] { check(parse_title_issn_map(map.view, true), "map"); }));

  std::printf("index build (lists already loaded)\n");
  // The level 1 build after this line is untimed, so any loading it sets off stays out of the
  // figures below.
  JournalLists loaded(texts);
  (void)build_journal_index(loaded, 1);
  for (std::uint8_t level = 0; level <= 2; ++level) {
    const std::string what = "level " + std::to_string(level);
    line(what.c_str(), repeat(11, [&] { (void)build_journal_index(loaded, level); }));
  }

  std::printf("cold first match (fresh lists and cache: load all five + build + one match)\n");
  // Lists and cache are made anew in each run, so no run profits from what an earlier one loaded
  // or built.
  const Stats cold = repeat(11, [&] {
    JournalLists lists(texts);
    JournalIndexCache cache(lists);
    const auto m = match_journal_in(*cache.get(1), "Journal of Finance", "0022-1082", 1);
    if (m.journal.empty()) std::exit(3);
  });
  line("first match_journal", cold);
  // Ratio of the two medians: 30 ms cold against 10 ms bare prints 3.00 x.
  std::printf("  %-44s %9.2f x    (target <= 4x, and <= 100 ms)\n", "cold / bare parse (new parser)",
              cold.median / bare_fresh.median);

  // Warm matches: titles and ISSNs as records give them, hits and misses mixed.
  JournalIndexCache cache(loaded);
  std::vector<std::pair<std::string, std::string>> queries;
  // The fixed seed gives the same queries on every run over the same lists, so timings can be
  // compared.
  std::mt19937 rng(42);
  const auto& abs_list = *loaded.abs_entries();
  const auto& abdc_list = *loaded.abdc_entries();
  const auto& scopus_list = *loaded.scopus_sources();
  // The remainder picks the kind of query. 4096 is 6 * 682 + 4, so cases 0 to 3 come up 683 times
  // each and the last two 682 times. The three lists must not be empty, as their sizes are
  // divisors.
  for (int i = 0; i < 4096; ++i) {
    switch (i % 6) {
      case 0: { const auto& e = abs_list[rng() % abs_list.size()]; queries.emplace_back(e.t, e.issn); break; }
      case 1: { const auto& e = abdc_list[rng() % abdc_list.size()]; queries.emplace_back(e.t, ""); break; }
      case 2:
      case 3: { const auto& s = scopus_list[rng() % scopus_list.size()]; queries.emplace_back(s.title, ""); break; }
      // A real title with a subtitle added and an unrelated ISSN, so it is not simply a copy of a
      // list entry.
      case 4: { const auto& s = scopus_list[rng() % scopus_list.size()];
                queries.emplace_back(s.title + ": Special Issue on Something", "1234-5678"); break; }
      default: queries.emplace_back("Proceedings of a Workshop Nobody Indexed " + std::to_string(i), ""); break;
    }
  }
  constexpr int kMatches = 100000;
  std::printf("warm matches (%d, index cached; titles from the lists, hits and misses)\n", kMatches);
  // The get before the timed part builds this level's index, which would otherwise fall into the
  // first run.
  for (std::uint8_t level = 1; level <= 2; ++level) {
    (void)cache.get(level);
    // Adds up over all five repeats, hence the division by 5 when printed.
    std::size_t matched = 0;
    const Stats warm = repeat(5, [&] {
      for (int i = 0; i < kMatches; ++i) {
        const auto& [title, issn] = queries[static_cast<std::size_t>(i) % queries.size()];
        // Inside the loop on purpose: each match pays for its cache lookup as well.
        const auto index = cache.get(level);
        matched += match_journal_in(*index, title, issn, 1).matched_by != MatchedBy::unmatched;
      }
    });
    const std::string what = "100,000 matches at level " + std::to_string(level);
    line(what.c_str(), warm);
    // Milliseconds for all matches turned into microseconds for one: 150 ms * 1000 / 100000 is 1.5
    // us.
    std::printf("  %-44s %9.3f us  (target <= 2 us; %zu of %d matched)\n", "per match", warm.median * 1000.0 / kMatches,
                matched / 5, kMatches);
  }

  // Linux gives ru_maxrss in KiB, so dividing by 1024 yields MiB. It is the peak of the whole
  // process, with every list and index above included.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory of the benchmark: %.1f MiB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
