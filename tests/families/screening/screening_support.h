// Small projects written straight into a database, for the screening tests.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/json.h"
#include "base/sha256.h"
#include "base/sqlite.h"
#include "families/screening/quality_rule.h"
#include "journals/embedded_data.h"
#include "journals/journal_index.h"
#include "store/project_database.h"
#include "support/test_support.h"

namespace corvane::testing {

struct PaperSpec {
  std::string title{};
  std::optional<std::string> journal{};
  std::optional<std::string> issn{};
  std::optional<std::int64_t> year{};
  std::optional<std::string> document_type{};
  std::optional<std::string> language{};
  std::optional<std::string> authors{};
  std::optional<std::string> doi{};
  std::optional<std::int64_t> citations{};
  std::optional<std::string> eissn{};
};

// A project folder "<name>" in `dir` whose database holds one import and the
// papers in the order given, with ids "p1", "p2", ...
inline std::string write_project(const TempDir& dir, const std::vector<PaperSpec>& papers,
                                const std::string& name = "review.corvane") {
  const std::string folder = dir / name;
  std::filesystem::create_directories(folder);
  auto created = store::create_project_database(folder);
  EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error());
  if (!created) return folder;
  sql::Database& db = *created;
  EXPECT_TRUE(store::migrate_project_database(db).ok());
  EXPECT_TRUE(store::add_eissn_column(db).ok());
  EXPECT_TRUE(db.exec("INSERT INTO imports (id, source_file_name, source_sha256, source_format, imported_at, "
                      "record_count) VALUES ('i1', 'x.csv', 'abc', 'CSV', '2025-01-01T00:00:00+00:00', 0)"));
  auto insert = db.prepare(
      "INSERT INTO papers (id, import_id, source_row, title, authors_raw, publication_year, source_title, doi, "
      "issn, citation_count, original_record_json, document_type, language, eissn) "
      "VALUES (?1, 'i1', ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, '{}', ?10, ?11, ?12)");
  EXPECT_TRUE(insert.ok());
  int n = 0;
  for (const auto& p : papers) {
    ++n;
    insert->reset();
    insert->bind_text(1, "p" + std::to_string(n));
    insert->bind_int(2, n);
    insert->bind_text(3, p.title);
    insert->bind_optional_text(4, p.authors);
    insert->bind_optional_int(5, p.year);
    insert->bind_optional_text(6, p.journal);
    insert->bind_optional_text(7, p.doi);
    insert->bind_optional_text(8, p.issn);
    insert->bind_optional_int(9, p.citations);
    insert->bind_optional_text(10, p.document_type);
    insert->bind_optional_text(11, p.language);
    insert->bind_optional_text(12, p.eissn);
    EXPECT_TRUE(insert->run()) << db.last_error();
  }
  return folder;
}

inline sql::Database open_db(const std::string& folder) { return open_database(store::database_path(folder)); }

// Alpha is on every list. Beta's ISSN leads to a C record although its
// title leads to an A* record; Delta has no 2025 grade; Epsilon's grade is
// no grade of the scale.
inline constexpr const char* kAbdc =
    R"([{"t":"Journal of Alpha","issn":"1111-1111","issn2":"","r":{"2025":"A*","2022":"A"}},)"
    R"({"t":"Beta Letters","issn":"2222-2222","r":{"2025":"C"}},)"
    R"({"t":"Gamma Review","issn":"","r":{"2025":"A*"}},)"
    R"({"t":"Delta Studies","issn":"3333-3333","r":{"2019":"A"}},)"
    R"({"t":"Epsilon","issn":"","r":{"2025":"a*"}}])";
inline constexpr const char* kAbs =
    R"([{"t":"Journal of Alpha","r":"4","issn":"1111-1111","eissn":""},)"
    R"({"t":"Beta Letters","r":"1","issn":"","eissn":"2222-2222"},)"
    R"({"t":"Gamma Review","r":"3","issn":"","eissn":""},)"
    R"({"t":"Delta Studies","r":"4*","issn":"","eissn":""}])";
inline constexpr const char* kScopus =
    R"([{"normalizedTitle":"journal of alpha","ambiguousTitle":false,"title":"Journal of Alpha","citeScore":9.0,"citeScoreQuartile":"Q1"},)"
    R"({"normalizedTitle":"eta quarterly","ambiguousTitle":false,"title":"Eta Quarterly","citeScore":1.0},)"
    R"({"normalizedTitle":"theta","ambiguousTitle":false,"title":"Theta","citeScore":1.0,"citeScoreQuartile":"Q5"},)"
    R"({"normalizedTitle":"iota","ambiguousTitle":false,"title":"Iota","citeScore":1.0,"citeScoreQuartile":"Q3"},)"
    R"({"normalizedTitle":"iota","ambiguousTitle":false,"title":"IOTA","citeScore":1.0,"citeScoreQuartile":"Q1"}])";
inline constexpr const char* kFt50 = R"(["Eta Quarterly","Theta","Management Science"])";
inline constexpr const char* kMap = R"({})";

// The index of the small lists above at a title-matching level.
inline std::shared_ptr<const JournalIndex> fixture_index(std::uint8_t level = 1) {
  static JournalLists lists(JournalLists::Texts{kFt50, kScopus, kAbs, kAbdc, kMap});
  return build_journal_index(lists, level);
}

// A rule from its JSON text, which must decode.
inline screening::QualityRule rule_of(const char* json) {
  auto rule = screening::read_quality_rule_value(Json::parse(json));
  EXPECT_TRUE(rule.ok()) << json;
  return rule ? *rule : screening::QualityRule{};
}

inline std::string short_digest(std::string_view bytes) { return Sha256::of(bytes).substr(0, 12); }

// The data versions that a build with the reference edition (app/data)
// stores with every run, before the title-matching level.
inline std::string reference_data_versions() {
  return "ABDC editions 2019, 2022, 2025 (sha256 " + short_digest(journal_data::abdc_json()) +
         "); ABS/AJG 2024 (sha256 " + short_digest(journal_data::abs_json()) + "); Scopus (sha256 " +
         short_digest(journal_data::scopus_json()) + "); FT50 (sha256 " + short_digest(journal_data::ft50_json()) +
         ") \u2014 reference edition, not the official lists";
}

}  // namespace corvane::testing
