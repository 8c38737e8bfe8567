// The project summary: one read-only pass over every saved paper, tallies of
// years, authors and journals, and the rankings drawn from them.
#include "families/summary/project_summary.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

#include "base/sqlite.h"
#include "base/text.h"
#include "base/text_table.h"
#include "base/threads.h"
#include "import/author_names.h"
#include "journals/journal_groups.h"
#include "journals/journal_index.h"
#include "journals/match.h"
#include "store/project_database.h"

namespace corvane::summary {

namespace {

using Step = sql::Statement::Step;

// A project without the electronic ISSN column reads as if every paper's
// were NULL.
constexpr const char* kReadPapers =
    "SELECT title, COALESCE(authors_raw, ''), publication_year, COALESCE(source_title, ''), "
    "COALESCE(issn, ''), citation_count, COALESCE(eissn, '') FROM papers";
constexpr const char* kReadPapersWithoutEissn =
    "SELECT title, COALESCE(authors_raw, ''), publication_year, COALESCE(source_title, ''), "
    "COALESCE(issn, ''), citation_count, '' FROM papers";

constexpr std::string_view kNotListed = "Not listed";
constexpr std::size_t kTopCount = 10;

// The most cited papers read so far, most cited first and, among equals,
// in the order read: only they are copied out of the rows.
class MostCited {
 public:
  void offer(std::uint32_t citations, std::string_view title, std::string_view authors,
             std::optional<std::int32_t> year, std::string_view journal) {
    // A paper read later comes after its equals, so one that ties the last
    // kept does not make the list.
    if (papers_.size() == kTopCount && citations <= papers_.back().citations) return;
    const auto at = std::upper_bound(papers_.begin(), papers_.end(), citations,
                                     [](std::uint32_t c, const TopPaper& p) { return c > p.citations; });
    papers_.insert(at, TopPaper{std::string(title), std::string(authors), year, std::string(journal), citations});
    if (papers_.size() > kTopCount) papers_.pop_back();
  }
  std::vector<TopPaper> take() { return std::move(papers_); }

 private:
  std::vector<TopPaper> papers_;
};

// Papers and citations under an author's name, compared byte for byte, and
// where the name was first met among all the names read.
struct Counts {
  std::uint64_t papers = 0;
  std::uint64_t citations = 0;
  std::uint32_t first = 0;
};
using Tally = TextTable<Counts>;

// One name of one record's author list, with the record's citations.
struct AuthorName {
  std::string_view name;  // in the arena of the author lists
  std::uint32_t citations = 0;
};

// Below this many names one table on one thread is quicker than the share-out.
constexpr std::size_t kNamesShared = 65536;

// The names tallied in a few tables, each holding the names whose hash falls
// to it and filled on a thread of its own: a project has hundreds of
// thousands of names, and reaching one table that large is most of the
// summary's time. The tables' keys are distinct from one another.
std::vector<Tally> tally_names(const BigVector<AuthorName>& names) {
  const auto fill = [&](std::size_t part, std::size_t parts, Tally& tally) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const AuthorName& n = names[i];
      // The high half of the hash, so that a table's slots, placed by the
      // low bits, stay evenly used.
      if (parts > 1 && (hash_text(n.name) >> 32) % parts != part) continue;
      Counts& counts = tally[tally.try_emplace(n.name, Counts{0, 0, static_cast<std::uint32_t>(i)}).first].value;
      counts.papers += 1;
      counts.citations += n.citations;
    }
    return true;
  };
  const std::size_t parts = names.size() >= kNamesShared ? threads::share_count() : 1;
  std::vector<Tally> tallies(parts);
  if (parts > 1 && threads::run_shared(parts, [&](std::size_t part) { return fill(part, parts, tallies[part]); })) {
    return tallies;
  }
  // Small projects, and any trouble with the threads: one table here.
  tallies.assign(1, Tally{});
  fill(0, 1, tallies[0]);
  return tallies;
}

// The first `count` names by papers descending, then citations descending;
// ties keep the order in which the names were first met, so that they come
// out the same on every call. Only the leaders are ordered.
std::vector<const Tally::Entry*> leading(const std::vector<Tally>& tallies, std::size_t count) {
  const auto before = [](const Tally::Entry* a, const Tally::Entry* b) {
    if (a->value.papers != b->value.papers) return a->value.papers > b->value.papers;
    if (a->value.citations != b->value.citations) return a->value.citations > b->value.citations;
    return a->value.first < b->value.first;
  };
  const auto keep_leaders = [&](std::vector<const Tally::Entry*>& list) {
    const auto middle = list.begin() + static_cast<std::ptrdiff_t>(std::min(count, list.size()));
    std::partial_sort(list.begin(), middle, list.end(), before);
    list.erase(middle, list.end());
  };
  std::vector<const Tally::Entry*> leaders;
  std::vector<const Tally::Entry*> list;
  for (const Tally& tally : tallies) {
    list.clear();
    list.reserve(tally.size());
    for (const auto& e : tally.entries()) list.push_back(&e);
    keep_leaders(list);
    leaders.insert(leaders.end(), list.begin(), list.end());
  }
  keep_leaders(leaders);
  return leaders;
}

}  // namespace

std::optional<double> annual_growth(const std::map<std::int32_t, std::uint64_t>& per_year) {
  if (per_year.size() < 2) return std::nullopt;
  const auto& [first_year, first_count] = *per_year.begin();
  const auto& [last_year, last_count] = *per_year.rbegin();
  const double ratio = static_cast<double>(last_count) / static_cast<double>(first_count);
  // The span of two 32-bit years needs 33 bits.
  const std::int64_t span = static_cast<std::int64_t>(last_year) - static_cast<std::int64_t>(first_year);
  const double exponent = 1.0 / static_cast<double>(span);
  return (std::pow(ratio, exponent) - 1.0) * 100.0;
}

Result<ProjectSummary> summarize_project(const std::string& project_folder) {
  auto opened = store::open_project_database(project_folder, store::Access::ReadOnly);
  if (!opened) {
    return say(opened.failure(), {{FailureKind::NotFound, "Open a valid Corvane project first."},
                                  {FailureKind::Unavailable, "The project could not be opened."}});
  }
  sql::Database& db = opened->connection;

  auto query = db.prepare(store::papers_have_eissn(db) ? kReadPapers : kReadPapersWithoutEissn);
  if (!query) return fail("The project records could not be prepared.");

  // One index for the whole call, so that every journal is grouped and
  // matched at the same level.
  const auto index = get_journal_index();
  ProjectSummary summary;
  std::uint64_t cited = 0;
  MostCited most_cited;
  TextArena author_texts;
  BigVector<AuthorName> author_names;
  JournalGrouper journals(index->level);
  std::string title, author_text, journal, issn, eissn;
  std::vector<std::string_view> names;
  bool started = false;
  while (true) {
    const Step step = query->step();
    if (step == Step::Done) break;
    // The first step is where the engine starts running the query; a failure
    // there says nothing about any one record.
    if (step == Step::Error) {
      return fail(started ? "A project record is damaged." : "The project records could not be read.");
    }
    started = true;
    std::optional<std::int32_t> year;
    std::optional<std::uint32_t> count;
    if (!query->read_text(0, title) || !query->read_text(1, author_text) || !query->read_optional_i32(2, year) ||
        !query->read_text(3, journal) || !query->read_text(4, issn) || !query->read_optional_u32(5, count) ||
        !query->read_text(6, eissn)) {
      return fail("A project record is damaged.");
    }
    const std::uint32_t citations = count.value_or(0);

    summary.documents += 1;
    summary.total_citations += citations;
    if (citations >= 1) cited += 1;
    if (year) summary.documents_per_year[*year] += 1;
    journals.add(journal, issn, 1, citations, eissn);
    most_cited.offer(citations, title, author_text, year, journal);
    // A name listed twice in one record counts twice.
    split_author_names(author_texts.add(author_text), names);
    for (std::string_view name : names) author_names.push_back(AuthorName{name, citations});
  }
  if (summary.documents == 0) return fail("This project contains no records to summarize.");

  summary.top_papers = most_cited.take();

  const std::vector<Tally> authors = tally_names(author_names);
  for (const Tally& tally : authors) summary.authors += tally.size();
  for (const Tally::Entry* entry : leading(authors, kTopCount)) {
    summary.top_authors.push_back(TopAuthor{std::string(entry->key), entry->value.papers, entry->value.citations});
  }

  // Papers descending, then citations descending; ties keep the order in
  // which their journals were first seen.
  std::vector<JournalGroup> groups = journals.groups();
  std::stable_sort(groups.begin(), groups.end(), [](const JournalGroup& a, const JournalGroup& b) {
    if (a.papers != b.papers) return a.papers > b.papers;
    return a.citations > b.citations;
  });
  std::map<std::string, std::uint64_t> grades;
  summary.sources = groups.size();
  for (const JournalGroup& group : groups) {
    const JournalMatch match = match_journal_group(*index, group);
    grades[match.abdc2025 ? *match.abdc2025 : std::string(kNotListed)] += group.papers;
    if (summary.top_journals.size() < kTopCount) {
      summary.top_journals.push_back(TopJournal{group.title, group.papers, group.citations, match.abdc2025,
                                                match.abs, match.cite_score_quartile,
                                                match.matched_by == MatchedBy::issn});
    }
  }
  for (std::string_view label : {"A*", "A", "B", "C", "Not listed"}) {
    auto it = grades.find(std::string(label));
    if (it != grades.end()) summary.abdc_distribution.emplace_back(it->first, it->second);
  }

  if (!summary.documents_per_year.empty()) {
    summary.year_min = summary.documents_per_year.begin()->first;
    summary.year_max = summary.documents_per_year.rbegin()->first;
  }
  summary.annual_growth = annual_growth(summary.documents_per_year);
  summary.average_citations =
      static_cast<double>(summary.total_citations) / static_cast<double>(summary.documents);
  summary.cited_share = static_cast<double>(cited) / static_cast<double>(summary.documents) * 100.0;
  return summary;
}

void write_project_summary(JsonWriter& out, const ProjectSummary& s) {
  out.begin_object();
  out.field("documents", s.documents);
  out.field("yearMin", s.year_min);
  out.field("yearMax", s.year_max);
  out.field("sources", s.sources);
  out.field("authors", s.authors);
  out.field("totalCitations", s.total_citations);
  out.field("averageCitations", s.average_citations);
  out.field("citedShare", s.cited_share);
  out.field("annualGrowth", s.annual_growth);
  out.key("documentsPerYear").begin_object();
  for (const auto& [year, count] : s.documents_per_year) out.field(std::to_string(year), count);
  out.end_object();

  out.key("topJournals").begin_array();
  for (const TopJournal& j : s.top_journals) {
    out.begin_object();
    out.field("journal", j.journal);
    out.field("papers", j.papers);
    out.field("citations", j.citations);
    out.field("abdc", j.abdc);
    out.field("abs", j.abs);
    out.field("quartile", j.quartile);
    out.field("verified", j.verified);
    out.end_object();
  }
  out.end_array();

  out.key("topPapers").begin_array();
  for (const TopPaper& p : s.top_papers) {
    out.begin_object();
    out.field("title", p.title);
    out.field("authors", p.authors);
    out.field("year", p.year);
    out.field("journal", p.journal);
    out.field("citations", p.citations);
    out.end_object();
  }
  out.end_array();

  out.key("topAuthors").begin_array();
  for (const TopAuthor& a : s.top_authors) {
    out.begin_object();
    out.field("author", a.author);
    out.field("papers", a.papers);
    out.field("citations", a.citations);
    out.end_object();
  }
  out.end_array();

  out.key("abdcDistribution").begin_array();
  for (const auto& [grade, papers] : s.abdc_distribution) {
    out.begin_array();
    out.string(grade);
    out.number(papers);
    out.end_array();
  }
  out.end_array();
  out.end_object();
}

}  // namespace corvane::summary
