// corvane-lists: builds the five journal lists from the official files.
//
//   corvane-lists --out DIR [--from DIR] [--abdc FILE]... [--ajg FILE]
//                 [--ft50 FILE] [--scopus FILE] [--title-issn FILE]...
//
// --from finds the files of a download folder by name; the other options
// name files directly and take precedence over what --from found. The
// folder written by --out can be embedded with -DCORVANE_JOURNAL_DATA=DIR.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "lists/list_builder.h"

namespace {

constexpr const char* kUsage =
    "usage: corvane-lists --out DIR [--from DIR] [--abdc FILE]... [--ajg FILE] [--ft50 FILE]\n"
    "                     [--scopus FILE] [--title-issn FILE]...\n"
    "\n"
    "Writes ft50.json, scopus_sources.json, abs_ajg_2024.json, abdc.json, title_issn_map.json\n"
    "and MANIFEST.md into DIR, made from the official list files:\n"
    "  --abdc        the ABDC journal quality list workbook (one sheet per edition; repeatable)\n"
    "  --ajg         the ABS Academic Journal Guide (CSV or workbook)\n"
    "  --ft50        the FT50 list (CSV or workbook)\n"
    "  --scopus      the Scopus source titles and metrics (CSV or workbook); its titles and\n"
    "                ISSNs also make the title-to-ISSN map\n"
    "  --title-issn  a further title/ISSN list for the map, after the Scopus file (repeatable)\n"
    "  --from        a folder whose files are recognised by name: \"abdc\", \"ajg\", \"ft50\", \"scopus\",\n"
    "                and \"issn\" for the further title/ISSN lists\n";

// Hands back the exit status for a wrong command line, 2, for main to return; 1 is kept for list
// files that cannot be found or built.
int usage_error(const std::string& message) {
  std::fprintf(stderr, "corvane-lists: %s\n\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

// Collects the options, settles which source files to use, then writes the lists. Progress lines
// go to stdout and errors to stderr, and the status is 0 only after the lists were written or help
// was asked for.
int main(int argc, char** argv) {
  using corvane::lists::ListSources;
  std::string out, from;
  ListSources named;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    // Tested before the check for a following value, since help is the one option that takes none.
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i + 1 >= argc) return usage_error("unknown option or missing value: " + std::string(option));
    // Steps over the value as well: for "--out lists", i moves from 1 to 2 here and the loop
    // carries on at 3.
    const std::string value = argv[++i];
    if (option == "--out") {
      out = value;
    } else if (option == "--from") {
      from = value;
    } else if (option == "--abdc") {
      // Repeating this option adds a file, whereas a repeated single-file option keeps its last
      // value.
      named.abdc.push_back(value);
    } else if (option == "--ajg") {
      named.ajg = value;
    } else if (option == "--ft50") {
      named.ft50 = value;
    } else if (option == "--scopus") {
      named.scopus = value;
    } else if (option == "--title-issn") {
      named.title_issn.push_back(value);
    } else {
      return usage_error("unknown option: " + std::string(option));
    }
  }
  if (out.empty()) return usage_error("--out is required");

  ListSources sources = named;
  // The further title/ISSN lists are optional and do not count here. When the four others are all
  // named, --from is not consulted; with only --ajg named, it is required.
  const bool complete = !named.abdc.empty() && !named.ajg.empty() && !named.ft50.empty() && !named.scopus.empty();
  if (!complete) {
    if (from.empty()) return usage_error("name every list file, or a folder with --from");
    auto found = corvane::lists::find_list_sources(from, named);
    if (!found) {
      std::fprintf(stderr, "corvane-lists: %s\n", found.error().c_str());
      return 1;
    }
    // Replaces the whole set, so files named directly reach the builder only through what
    // find_list_sources, which was given them, returns.
    sources = std::move(found).value();
  }

  auto report = corvane::lists::write_journal_lists(sources, out);
  if (!report) {
    std::fprintf(stderr, "corvane-lists: %s\n", report.error().c_str());
    return 1;
  }
  for (const auto& line : report->lines) std::printf("%s\n", line.c_str());
  std::printf("Written to %s\n", out.c_str());
  return 0;
}
