#include "families/import/commit.h"

#include "base/fault_point.h"
#include "base/json.h"
#include "base/sha256.h"
#include "base/sqlite.h"
#include "base/time.h"
#include "base/uuid.h"
#include "families/import/duplicate_rule.h"
#include "import/reader_dispatch.h"
#include "journals/title_normalize.h"
#include "store/project_database.h"
#include "store/project_folder.h"

namespace corvane {

namespace {

constexpr const char* kInsertImport =
    "INSERT INTO imports(id, source_file_name, source_sha256, source_format, imported_at, record_count, "
    "duplicates_skipped, records_skipped) VALUES (?1, ?2, ?3, ?4, ?5, 0, 0, 0)";
constexpr const char* kInsertPaper =
    "INSERT INTO papers(id, import_id, source_row, title, authors_raw, publication_year, source_title, doi, "
    "issn, citation_count, original_record_json, document_type, language) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
    "?8, ?9, ?10, ?11, ?12, ?13)";
constexpr const char* kInsertDuplicate =
    "INSERT INTO import_duplicates(id, import_id, source_row, title, publication_year, source_title, doi, "
    "matched_on) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char* kUpdateCounts =
    "UPDATE imports SET record_count = ?1, duplicates_skipped = ?2, records_skipped = ?3 WHERE id = ?4";

std::optional<std::int64_t> widen(std::optional<std::int32_t> v) {
  return v ? std::optional<std::int64_t>(*v) : std::nullopt;
}
std::optional<std::int64_t> widen(std::optional<std::uint32_t> v) {
  return v ? std::optional<std::int64_t>(*v) : std::nullopt;
}

void original_record_json(std::string& out, const OriginalFields& fields) {
  out.clear();
  JsonWriter writer(out);
  writer.begin_object();
  for (const auto field : fields) writer.key(field.name).string(field.value);
  writer.end_object();
}

struct FileCounts {
  std::uint64_t kept = 0, duplicates = 0, skipped = 0;
};

// Writes the records of one parsed file inside the open transaction.
Result<FileCounts> write_records(sql::Database& db, const ParsedSource& parsed, const std::string& import_id,
                                 DuplicateKeySet& keys) {
  sql::Statement* paper = db.prepare_cached(kInsertPaper);
  if (!paper) return db.failure("The project records could not be prepared for saving.");
  sql::Statement* duplicate = db.prepare_cached(kInsertDuplicate);
  if (!duplicate) return db.failure("The duplicate ledger could not be prepared.");

  FileCounts counts;
  std::string json;
  for (const SourceRecord& record : parsed.records) {
    if (record.title.empty()) {
      ++counts.skipped;
      continue;
    }
    const auto source_row = static_cast<std::int64_t>(record.source_row);
    if (auto reason = check_duplicate(keys, record.title, record.doi, record.year)) {
      duplicate->reset();
      const bool ok = duplicate->bind_text(1, new_uuid_v4()) && duplicate->bind_text(2, import_id) &&
                      duplicate->bind_int(3, source_row) && duplicate->bind_text(4, record.title) &&
                      duplicate->bind_optional_int(5, widen(record.year)) &&
                      duplicate->bind_text(6, record.source_title) &&
                      duplicate->bind_text(7, normalize_doi(record.doi)) && duplicate->bind_text(8, *reason) &&
                      duplicate->run();
      if (!ok) return db.failure("A duplicate record could not be logged.");
      ++counts.duplicates;
      continue;
    }
    original_record_json(json, record.original_fields);
    paper->reset();
    const bool ok = paper->bind_text(1, new_uuid_v4()) && paper->bind_text(2, import_id) &&
                    paper->bind_int(3, source_row) && paper->bind_text(4, record.title) &&
                    paper->bind_text(5, record.authors) && paper->bind_optional_int(6, widen(record.year)) &&
                    paper->bind_text(7, record.source_title) && paper->bind_text(8, normalize_doi(record.doi)) &&
                    paper->bind_text(9, normalize_issn_key(record.issn)) &&
                    paper->bind_optional_int(10, widen(record.citation_count)) && paper->bind_text(11, json) &&
                    paper->bind_text(12, record.document_type) && paper->bind_text(13, record.language) &&
                    paper->run();
    if (!ok) {
      return db.failure(parsed.display_name + " row " + std::to_string(record.source_row) + " could not be saved.");
    }
    ++counts.kept;
  }
  return counts;
}

}  // namespace

Result<ProjectInfo> commit_import(const std::vector<std::string>& sources, const std::string& destination,
                                  const ColumnMapping& mapping) {
  if (sources.empty()) return fail(Kind::Invalid, "Choose at least one source file to import.");
  // Removed again on every way out below but the last.
  auto staged = store::StagedProject::begin(destination);
  if (!staged) {
    return say(staged.failure(),
               {{Kind::Exists, "A project already exists at that location. Choose a new project name."},
                {Kind::Invalid, "Corvane projects must use the .corvane extension."}},
               "The project folder could not be created at that location.");
  }

  auto created = store::create_project_database(staged->folder());
  if (!created) {
    return say(created.failure(), {{Kind::Unavailable, "The project could not be prepared at that location."}},
               "The project database could not be prepared.");
  }
  sql::Database& db = *created;
  auto migrated = store::migrate_project_database(db);
  if (!migrated) return migrated.failure();
  const std::uint32_t schema_version = *migrated;
  const std::string commit_time = rfc3339_now();

  sql::Transaction transaction;
  if (!transaction.begin(db)) return db.failure("Corvane could not begin saving the project safely.");

  DuplicateKeySet keys;
  Sha256 combined;
  FileCounts totals;
  store::ProjectMetadata metadata;

  for (const std::string& path : sources) {
    auto parsed = parse_source_file(path, mapping);
    if (!parsed) return parsed.failure();
    const std::string import_id = new_uuid_v4();
    auto digest = Sha256::of_file(path);
    if (!digest) {
      return say(digest.failure(), {{Kind::Unavailable, "The source file could not be reopened for saving."}},
                 "The source file could not be verified.");
    }
    combined.update(*digest);

    sql::Statement* insert_import = db.prepare_cached(kInsertImport);
    if (!insert_import || !insert_import->bind_text(1, import_id) ||
        !insert_import->bind_text(2, parsed->display_name) || !insert_import->bind_text(3, *digest) ||
        !insert_import->bind_text(4, parsed->format_name) || !insert_import->bind_text(5, commit_time) ||
        !insert_import->run()) {
      return db.failure("The import history could not be prepared.");
    }

    auto counts = write_records(db, *parsed, import_id, keys);
    if (!counts) return counts.failure();

    sql::Statement* update = db.prepare_cached(kUpdateCounts);
    if (!update || !update->bind_int(1, static_cast<std::int64_t>(counts->kept)) ||
        !update->bind_int(2, static_cast<std::int64_t>(counts->duplicates)) ||
        !update->bind_int(3, static_cast<std::int64_t>(counts->skipped)) || !update->bind_text(4, import_id) ||
        !update->run()) {
      return db.failure("The import history could not be saved.");
    }
    totals.kept += counts->kept;
    totals.duplicates += counts->duplicates;
    totals.skipped += counts->skipped;
    metadata.sources.push_back(store::ProjectSource{counts->duplicates, parsed->display_name, parsed->format_name,
                                                    counts->kept, counts->skipped, *digest});
  }
  fault_point("commit.in-transaction");

  if (!transaction.commit()) return db.failure("The project could not be saved safely.");
  fault_point("commit.after-commit");
  if (!db.exec("PRAGMA wal_checkpoint(TRUNCATE);")) return db.failure("The project could not be finalized.");
  db.close();

  metadata.project_id = staged->project_id();
  metadata.name = project_name_from_destination(destination);
  metadata.schema_version = schema_version;
  metadata.created_at = commit_time;
  metadata.updated_at = commit_time;
  constexpr const char* kMetadataFailed = "Project metadata could not be saved.";
  if (auto written = store::write_project_metadata(staged->folder(), metadata); !written) {
    return say(written.failure(), {}, kMetadataFailed);
  }
  if (auto written = store::write_project_settings(staged->folder()); !written) {
    return say(written.failure(), {}, kMetadataFailed);
  }
  fault_point("commit.before-rename");
  if (auto activated = staged->activate(); !activated) return activated.failure();

  ProjectInfo info;
  info.project_id = staged->project_id();
  info.project_path = destination;
  info.project_name = metadata.name;
  info.record_count = totals.kept;
  info.schema_version = schema_version;
  info.source_sha256 = combined.hex_digest();
  info.duplicates_skipped = totals.duplicates;
  info.records_skipped = totals.skipped;
  return info;
}

}  // namespace corvane
