/*
 * Parses the journal lists from JSON into plain structures and caches the embedded ones. Each
 * parser goes through a Document; the record lists also share read_records and a Members walker,
 * which report the first defect with the index of its record. Parsed values are copied out,
 * because the DOM dies with its Document. JournalLists parses a list at its first request and then
 * shares the same immutable object, and the load functions at the end use the one instance built
 * over the embedded texts.
 */
#include "journals/datasets.h"

#include <algorithm>

#include <simdjson.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/big_memory.h"
#include "journals/embedded_data.h"

namespace corvane {

namespace dom = simdjson::dom;

// The build follows every embedded text with 64 zero bytes.
static_assert(simdjson::SIMDJSON_PADDING <= 64);

namespace {

// The index counts from zero, so the first element of the array is reported as "record 0".
std::string record_defect(std::size_t index, const std::string& what) {
  return "record " + std::to_string(index) + ": " + what;
}

std::string quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// Parses a whole text into a DOM. The parser (and the copy, when the text is
// not padded) must outlive the element.
class Document {
 public:
  // An element refers to the parser's buffers, so a second parse() on the same Document makes the
  // earlier element invalid.
  Result<dom::element> parse(std::string_view json, bool padded) {
    simdjson::error_code error;
    dom::element root;
    make_room(json.size());
    if (padded) {
      // `false` tells simdjson not to copy the text for padding; it may then read past the end,
      // which is why `padded` must be true only for texts with enough readable bytes behind them.
      error = parser_.parse(json.data(), json.size(), false).get(root);
    } else {
      copy_ = simdjson::padded_string(json);
      error = parser_.parse(copy_).get(root);
    }
    if (error) {
      return fail(std::string("not valid JSON (") + simdjson::error_message(error) + ")");
    }
    return root;
  }

 private:
  // The parser sizes its buffers by the text, and its time on a large list
  // goes mostly to first touches of their fresh pages: the Scopus list's
  // parse took 70 ms, and 15 ms with the buffers made ahead in huge pages.
  // The sizes advised are the least the parser allocates for `size`; when
  // the allocation fails, the parse reports it.
  void make_room(std::size_t size) {
    if (parser_.allocate(size) != simdjson::SUCCESS || parser_.doc.allocate(size) != simdjson::SUCCESS) return;
    // For a text of 3,000,000 bytes the three calls cover 24,000,000, 5,000,000 and 12,000,000
    // bytes.
    big_memory::advise(parser_.doc.tape.get(), size * sizeof(std::uint64_t));
    // Dividing first rounds down, so the advised range stays within the buffer: a size of 10 gives
    // 15, not 16.
    big_memory::advise(parser_.doc.string_buf.get(), size / 3 * 5);
    big_memory::advise(parser_.implementation->structural_indexes.get(), size * sizeof(std::uint32_t));
  }

  dom::parser parser_;
  simdjson::padded_string copy_;
};

// Most keys differ in length or first letter: test those before the bytes.
inline bool same_key(std::string_view a, std::string_view b) {
  // The test for empty guards a[0]; two empty keys are equal.
  return a.size() == b.size() && (a.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), a.size()) == 0));
}

// Walks the members of one record. Known keys are numbered by their place in
// `Keys`; a key seen twice, known or not, is a defect.
template <std::size_t N>
class Members {
 public:
  // Keeps a reference, so the key array must outlive the walker; the arrays below are constants at
  // namespace scope.
  explicit Members(const std::array<std::string_view, N>& keys) : keys_(keys) {}

  // Calls visit(known key number, or N for an unknown key, value) for each
  // member; the first failure ends the walk.
  template <class Visit>
  Status walk(dom::object object, Visit&& visit) {
    // Starting afresh here lets one walker serve all records of a list.
    seen_ = 0;
    unknown_.clear();
    for (const dom::key_value_pair member : object) {
      std::size_t k = 0;
      while (k < N && !same_key(keys_[k], member.key)) ++k;
      if (k < N) {
        // Bit k stands for keys_[k]. A repeated key is refused rather than letting the later value
        // replace the earlier one.
        if (seen_ & (1u << k)) return fail("the key " + quoted(member.key) + " occurs twice");
        seen_ |= 1u << k;
      } else {
        for (const auto other : unknown_) {
          if (same_key(other, member.key)) return fail("the key " + quoted(member.key) + " occurs twice");
        }
        // The view points into the parsed document, so nothing is copied for keys that are merely
        // checked for repeats.
        unknown_.push_back(member.key);
      }
      if (auto status = visit(k, member.value); !status) return status;
    }
    return {};
  }

  // Tells whether the key occurred in the last walk, whatever its value was, so it means something
  // only after walk().
  bool has(std::size_t k) const { return (seen_ & (1u << k)) != 0; }
  Status require(std::size_t k) const {
    if (has(k)) return {};
    return fail("the required key " + quoted(keys_[k]) + " is missing");
  }

 private:
  const std::array<std::string_view, N>& keys_;
  // One bit per known key limits N to 32; the longest key list here has 9.
  std::uint32_t seen_ = 0;
  std::vector<std::string_view> unknown_;
};

Status wrong_type(std::string_view key, const char* expected) {
  return fail("the key " + quoted(key) + " is not " + expected);
}

Status read_string(dom::element value, std::string_view key, std::string& out) {
  std::string_view s;
  // simdjson's get() returns an error code, so a true condition means failure. A null value is
  // refused here, unlike in the optional readers.
  if (value.get_string().get(s)) return wrong_type(key, "a string");
  out.assign(s);
  return {};
}

Status read_optional_string(dom::element value, std::string_view key, std::optional<std::string>& out) {
  // Null is stored as no value, so in the result it looks the same as a key that was left out.
  if (value.is_null()) {
    out.reset();
    return {};
  }
  std::string_view s;
  if (value.get_string().get(s)) return wrong_type(key, "a string or null");
  out.emplace(s);
  return {};
}

Status read_optional_number(dom::element value, std::string_view key, std::optional<double>& out) {
  if (value.is_null()) {
    out.reset();
    return {};
  }
  double d = 0;
  // Whole numbers are accepted and converted, so 7 becomes 7.0, but a number written as a string
  // is a defect.
  if (value.get_double().get(d)) return wrong_type(key, "a number or null");
  out = d;
  return {};
}

Status read_bool(dom::element value, std::string_view key, bool& out) {
  if (value.get_bool().get(out)) return wrong_type(key, "true or false");
  return {};
}

// The array refers to memory inside `document`, which is why the caller owns the Document and has
// to keep it while reading.
Result<dom::array> root_array(Document& document, std::string_view json, bool padded) {
  auto root = document.parse(json, padded);
  if (!root) return root.failure();
  dom::array array;
  if (root->get_array().get(array)) return fail("the text is not a JSON array");
  return array;
}

// Reads every element of a root array of objects into T through `read`.
template <class T, std::size_t N, class Read>
Result<std::vector<T>> read_records(std::string_view json, bool padded,
                                    const std::array<std::string_view, N>& keys, Read&& read) {
  Document document;
  auto array = root_array(document, json, padded);
  if (!array) return array.failure();
  std::vector<T> records;
  records.reserve(array->size());
  // One walker is shared by all elements, which saves allocating the list of unknown keys anew for
  // each record.
  Members<N> members(keys);
  std::size_t index = 0;
  for (const dom::element element : *array) {
    dom::object object;
    if (element.get_object().get(object)) return fail(record_defect(index, "not a JSON object"));
    // Filled in place; on a defect the whole vector is dropped anyway.
    if (auto status = read(members, object, records.emplace_back()); !status) {
      return fail(record_defect(index, status.error()));
    }
    ++index;
  }
  return records;
}

// The order is a contract: a key's place is its case number in the matching parser and the
// argument of require(). Moving a key here means changing both; "r", for example, is 1 in kAbsKeys
// but 3 in kAbdcKeys.
constexpr std::array<std::string_view, 9> kScopusKeys = {
    "title", "normalizedTitle", "ambiguousTitle", "citeScore", "citeScoreQuartile",
    "highestPercentile", "snip", "sjr", "publisher"};
constexpr std::array<std::string_view, 4> kAbsKeys = {"t", "r", "issn", "eissn"};
constexpr std::array<std::string_view, 4> kAbdcKeys = {"t", "issn", "issn2", "r"};

}  // namespace

// Null means that the entry has no such edition, which differs from a pointer to an empty grade.
// The pointer leads into this entry.
const std::string* AbdcEntry::grade(std::string_view edition) const {
  for (const auto& [e, g] : r) {
    if (e == edition) return &g;
  }
  return nullptr;
}

std::vector<std::string> abdc_editions(const AbdcList& list) {
  std::vector<std::string> editions;
  for (const AbdcEntry& entry : list) {
    for (const auto& [edition, grade] : entry.r) {
      // An edition counts once some entry has a non-empty grade for it; one with nothing but empty
      // grades is left out.
      if (!grade.empty() && std::find(editions.begin(), editions.end(), edition) == editions.end()) {
        editions.push_back(edition);
      }
    }
  }
  // Editions are years: the longer text is the later one, then byte order.
  std::sort(editions.begin(), editions.end(), [](const std::string& a, const std::string& b) {
    // Newest first: "2022" comes before "2019" by byte order, and "10000" before "9999" by length,
    // where byte order alone would put it last.
    return a.size() != b.size() ? a.size() > b.size() : a > b;
  });
  return editions;
}

Result<Ft50Titles> parse_ft50_titles(std::string_view json, bool padded) {
  Document document;
  auto array = root_array(document, json, padded);
  if (!array) return array.failure();
  Ft50Titles titles;
  std::size_t index = 0;
  for (const dom::element element : *array) {
    std::string_view title;
    if (element.get_string().get(title)) return fail(record_defect(index, "not a string"));
    titles.emplace_back(title);
    ++index;
  }
  return titles;
}

Result<ScopusList> parse_scopus_sources(std::string_view json, bool padded) {
  return read_records<ScopusSource>(
      json, padded, kScopusKeys, [](auto& members, dom::object object, ScopusSource& s) -> Status {
        auto status = members.walk(object, [&](std::size_t k, dom::element v) -> Status {
          switch (k) {
            case 0: return read_string(v, kScopusKeys[k], s.title);
            case 1: return read_string(v, kScopusKeys[k], s.normalized_title);
            case 2: return read_bool(v, kScopusKeys[k], s.ambiguous_title);
            case 3: return read_optional_number(v, kScopusKeys[k], s.cite_score);
            case 4: return read_optional_string(v, kScopusKeys[k], s.cite_score_quartile);
            case 5: return read_optional_string(v, kScopusKeys[k], s.highest_percentile);
            case 6: return read_optional_number(v, kScopusKeys[k], s.snip);
            case 7: return read_optional_number(v, kScopusKeys[k], s.sjr);
            case 8: return read_optional_string(v, kScopusKeys[k], s.publisher);
            // Unknown keys are accepted, so a list may carry extra members; the walk still refuses
            // repeated ones.
            default: return {};
          }
        });
        if (!status) return status;
        // Only "normalizedTitle" and "ambiguousTitle" are required. Any other absent key leaves
        // its field as it was constructed.
        if (auto missing = members.require(1); !missing) return missing;
        return members.require(2);
      });
}

Result<AbsList> parse_abs_entries(std::string_view json, bool padded) {
  return read_records<AbsEntry>(
      json, padded, kAbsKeys, [](auto& members, dom::object object, AbsEntry& e) -> Status {
        auto status = members.walk(object, [&](std::size_t k, dom::element v) -> Status {
          switch (k) {
            case 0: return read_string(v, kAbsKeys[k], e.t);
            case 1: return read_string(v, kAbsKeys[k], e.r);
            case 2: return read_string(v, kAbsKeys[k], e.issn);
            case 3: return read_string(v, kAbsKeys[k], e.eissn);
            default: return {};
          }
        });
        if (!status) return status;
        // "t" and "r" must be present, while a missing "issn" or "eissn" is no defect.
        if (auto missing = members.require(0); !missing) return missing;
        return members.require(1);
      });
}

Result<AbdcList> parse_abdc_entries(std::string_view json, bool padded) {
  return read_records<AbdcEntry>(
      json, padded, kAbdcKeys, [](auto& members, dom::object object, AbdcEntry& e) -> Status {
        auto status = members.walk(object, [&](std::size_t k, dom::element v) -> Status {
          switch (k) {
            case 0: return read_string(v, kAbdcKeys[k], e.t);
            case 1: return read_string(v, kAbdcKeys[k], e.issn);
            case 2: return read_string(v, kAbdcKeys[k], e.issn2);
            case 3: {
              dom::object grades;
              if (v.get_object().get(grades)) return wrong_type("r", "an object");
              for (const dom::key_value_pair member : grades) {
                // The entry starts empty and fills as the loop runs, so finding the edition
                // already there means that the key is repeated in this object.
                if (e.grade(member.key)) {
                  return fail("the edition " + quoted(member.key) + " occurs twice in \"r\"");
                }
                std::string_view g;
                if (member.value.get_string().get(g)) {
                  return fail("the grade of edition " + quoted(member.key) + " is not a string");
                }
                e.r.emplace_back(member.key, g);
              }
              return {};
            }
            default: return {};
          }
        });
        if (!status) return status;
        if (auto missing = members.require(0); !missing) return missing;
        // Presence is all that is asked, so an empty "r" object passes and gives an entry without
        // grades.
        return members.require(3);
      });
}

Result<TitleIssnMap> parse_title_issn_map(std::string_view json, bool padded) {
  Document document;
  auto root = document.parse(json, padded);
  if (!root) return root.failure();
  dom::object object;
  // Unlike the other lists, this one is a single object whose keys are titles and whose values are
  // ISSNs.
  if (root->get_object().get(object)) return fail("the text is not a JSON object");
  TitleIssnMap map;
  map.reserve(object.size());
  for (const dom::key_value_pair member : object) {
    std::string_view issn;
    if (member.value.get_string().get(issn)) {
      return fail("the member " + quoted(member.key) + " is not a string");
    }
    // emplace leaves an existing entry alone and reports it, which turns a repeated title into a
    // defect instead of a silent choice between two ISSNs.
    if (!map.emplace(member.key, issn).second) {
      return fail("the member " + quoted(member.key) + " occurs twice");
    }
  }
  return map;
}

// The first caller parses while others asking for the same list wait in call_once; lists in
// different slots do not block one another. `name` is used only in the message printed before the
// abort.
template <class T, class Parse>
std::shared_ptr<const T> JournalLists::load(Slot<T>& slot, std::string_view text, const char* name,
                                            Parse parse) const {
  std::call_once(slot.once, [&] {
    // Relaxed order is enough for a mere counter, since call_once itself makes the stored value
    // visible to the threads that waited.
    slot.parses.fetch_add(1, std::memory_order_relaxed);
    auto parsed = parse(text, texts_.padded);
    if (!parsed) {
      // The lists are part of the program: a text that does not read is a
      // broken build, and no caller can do anything sensible without it.
      std::fprintf(stderr, "corvane: the embedded %s cannot be read: %s\n", name,
                   parsed.error().c_str());
      std::fflush(stderr);
      std::abort();
    }
    slot.value = std::make_shared<const T>(std::move(parsed).value());
  });
  // The slot is not written again after call_once returns, so copying the pointer needs no lock.
  return slot.value;
}

std::shared_ptr<const Ft50Titles> JournalLists::ft50_titles() const {
  return load(ft50_, texts_.ft50, "FT50 list", parse_ft50_titles);
}
std::shared_ptr<const ScopusList> JournalLists::scopus_sources() const {
  return load(scopus_, texts_.scopus, "Scopus source list", parse_scopus_sources);
}
std::shared_ptr<const AbsList> JournalLists::abs_entries() const {
  return load(abs_, texts_.abs, "ABS/AJG list", parse_abs_entries);
}
std::shared_ptr<const AbdcList> JournalLists::abdc_entries() const {
  return load(abdc_, texts_.abdc, "ABDC list", parse_abdc_entries);
}
std::shared_ptr<const TitleIssnMap> JournalLists::title_issn_map() const {
  return load(title_issn_map_, texts_.title_issn_map, "title-to-ISSN map", parse_title_issn_map);
}

// Gives 0 for a list that has not been requested yet and 1 once it has been loaded, however often
// it is asked for.
int JournalLists::parse_count(JournalListKind kind) const {
  switch (kind) {
    case JournalListKind::ft50: return ft50_.parses.load();
    case JournalListKind::scopus: return scopus_.parses.load();
    case JournalListKind::abs: return abs_.parses.load();
    case JournalListKind::abdc: return abdc_.parses.load();
    case JournalListKind::title_issn_map: return title_issn_map_.parses.load();
  }
  return 0;
}

const JournalLists& embedded_journal_lists() {
  // A local static is built once even when several threads arrive together. kPadded goes along
  // with the texts and decides whether parsing works on them in place or on a copy.
  static const JournalLists lists(JournalLists::Texts{
      journal_data::ft50_json(), journal_data::scopus_json(), journal_data::abs_json(),
      journal_data::abdc_json(), journal_data::title_issn_map_json(), journal_data::kPadded});
  return lists;
}

std::shared_ptr<const Ft50Titles> load_ft50_titles() { return embedded_journal_lists().ft50_titles(); }
std::shared_ptr<const ScopusList> load_scopus_sources() { return embedded_journal_lists().scopus_sources(); }
std::shared_ptr<const AbsList> load_abs_entries() { return embedded_journal_lists().abs_entries(); }
std::shared_ptr<const AbdcList> load_abdc_entries() { return embedded_journal_lists().abdc_entries(); }
const std::vector<std::string>& embedded_abdc_editions() {
  // Worked out at the first call, which loads the ABDC list if nothing has yet. The strings are
  // copies, so the returned reference stays valid without holding on to the list.
  static const std::vector<std::string> editions = abdc_editions(*load_abdc_entries());
  return editions;
}
std::shared_ptr<const TitleIssnMap> load_title_issn_map() {
  return embedded_journal_lists().title_issn_map();
}

}  // namespace corvane
