#include "families/import/commit.h"

#include <cstddef>
#include <exception>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/fault_point.h"
#include "base/json.h"
#include "base/progress.h"
#include "base/sha256.h"
#include "base/sqlite.h"
#include "base/threads.h"
#include "base/time.h"
#include "base/uuid.h"
#include "families/import/duplicate_rule.h"
#include "import/reader_dispatch.h"
#include "journals/title_normalize.h"
#include "store/project_database.h"
#include "store/project_folder.h"

namespace corvane::import {

namespace {

constexpr const char* kInsertImport =
    "INSERT INTO imports(id, source_file_name, source_sha256, source_format, imported_at, record_count, "
    "duplicates_skipped, records_skipped) VALUES (?1, ?2, ?3, ?4, ?5, 0, 0, 0)";
constexpr const char* kInsertPaper =
    "INSERT INTO papers(id, import_id, source_row, title, authors_raw, publication_year, source_title, doi, "
    "issn, citation_count, original_record_json, document_type, language, eissn) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
    "?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)";
constexpr const char* kInsertDuplicate =
    "INSERT INTO import_duplicates(id, import_id, source_row, title, publication_year, source_title, doi, "
    "matched_on) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char* kUpdateCounts =
    "UPDATE imports SET record_count = ?1, duplicates_skipped = ?2, records_skipped = ?3 WHERE id = ?4";

// Records travel from the reading thread to the writing one in pieces of
// this many, at most this many pieces at a time: a few megabytes in flight.
constexpr std::size_t kPieceRecords = 64;
constexpr std::size_t kPiecesInFlight = 8;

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

// One record with every value its row takes, made on the reading thread so
// that the writing thread only binds and steps.
struct ReadyRecord {
  std::string id;
  std::uint64_t source_row = 0;
  std::string title;
  std::optional<std::int64_t> year;
  std::string source_title;
  std::string doi;  // normalised
  std::string_view matched_on;  // a duplicate's reason; empty for a kept record
  // Kept records only:
  std::string authors;
  std::string issn;  // normalised
  std::optional<std::string> eissn;  // normalised; none when none or the same as `issn`
  std::optional<std::int64_t> citation_count;
  std::string original_json;
  std::string document_type;
  std::string language;
};

// What the writing thread needs at the end of a file.
struct FileDone {
  std::string format_name;
  std::string digest;
  FileCounts counts;
};

// A run of records of one file, in order; the last piece of a file says so.
struct Piece {
  std::size_t file = 0;
  std::string display_name;
  std::vector<ReadyRecord> records;
  std::optional<FileDone> done;
};

// A failure and the file it belongs to: of the reading side's and the
// writing side's, the one of the earlier file is the commit's answer, and
// for the same file the reading side's (a file is read, then written).
struct FileFailure {
  std::size_t file = 0;
  Failure failure;
};

// The reading side: reads each file in turn, checks each record against the
// keys seen so far and hands the records on, piece by piece. Once the
// writing side has stopped, the current file is still read to its end, since
// a reader's failure there answers before the writing side's.
class RecordMaker final : public RecordSink {
 public:
  RecordMaker(DuplicateKeySet& keys, const std::function<bool(Piece&&)>& hand_on, progress::Work& work)
      : keys_(keys), hand_on_(hand_on), work_(work) {}

  std::optional<FileFailure> read_all(const std::vector<std::string>& sources, const ColumnMapping& mapping) {
    for (std::size_t file = 0; file < sources.size(); ++file) {
      if (auto failed = read_one(file, sources[file], mapping)) return failed;
      if (!writing_) return std::nullopt;
    }
    return std::nullopt;
  }

  void begin(const std::string& display_name, const std::string&) override {
    piece_.display_name = display_name;
  }

  void take(SourceRecord&& record) override {
    ++records_read_;
    if (record.title.empty()) {
      ++counts_.skipped;
      return;
    }
    if (!writing_) return;
    ReadyRecord& out = piece_.records.emplace_back();
    out.id = new_uuid_v4();
    out.source_row = record.source_row;
    out.year = widen(record.year);
    out.source_title = std::move(record.source_title);
    out.doi = normalize_doi(record.doi);
    if (auto reason = check_duplicate(keys_, record.title, record.doi, record.year)) {
      out.matched_on = *reason;
      ++counts_.duplicates;
    } else {
      out.authors = std::move(record.authors);
      out.issn = normalize_issn_key(record.issn);
      if (std::string eissn = normalize_issn_key(record.eissn); !eissn.empty() && eissn != out.issn) {
        out.eissn = std::move(eissn);
      }
      out.citation_count = widen(record.citation_count);
      original_record_json(out.original_json, record.original_fields);
      out.document_type = std::move(record.document_type);
      out.language = std::move(record.language);
      ++counts_.kept;
    }
    out.title = std::move(record.title);
    if (piece_.records.size() == kPieceRecords) send();
  }

 private:
  std::optional<FileFailure> read_one(std::size_t file, const std::string& path, const ColumnMapping& mapping) {
    counts_ = {};
    piece_ = Piece{};
    piece_.file = file;
    // The file's digest is a second reading of its bytes, beside the first.
    std::optional<Result<std::string>> digest;
    std::optional<Result<SourceSummary>> read;
    threads::run_each(2, [&](std::size_t job) {
      if (job == 0) {
        read.emplace(read_source_file(path, mapping, *this));
      } else {
        digest.emplace(Sha256::of_file(path));
      }
    });
    if (!*read) return FileFailure{file, read->failure()};
    if (!*digest) {
      return FileFailure{file, say(digest->failure(),
                                   {{FailureKind::Unavailable, "The source file could not be reopened for saving."}},
                                   "The source file could not be verified.")};
    }
    piece_.display_name = (*read)->display_name;
    piece_.done = FileDone{(*read)->format_name, std::move(**digest), counts_};
    send();
    return std::nullopt;
  }

  // Each piece handed on, and each file's end, tells how far the reading is.
  void send() {
    work_.records_read(records_read_);
    const std::size_t file = piece_.file;
    std::string name = piece_.display_name;
    if (writing_) writing_ = hand_on_(std::move(piece_));
    piece_ = Piece{};
    piece_.file = file;
    piece_.display_name = std::move(name);
    piece_.records.reserve(kPieceRecords);
  }

  DuplicateKeySet& keys_;
  const std::function<bool(Piece&&)>& hand_on_;
  progress::Work& work_;
  std::uint64_t records_read_ = 0;  // of every file so far
  bool writing_ = true;
  FileCounts counts_;
  Piece piece_;
};

// The writing side, on the command's own thread: every row of a commit
// within its one transaction.
class RecordWriter {
 public:
  RecordWriter(sql::Database& db, store::BulkLoad& load, const std::vector<std::string>& import_ids,
               const std::string& commit_time)
      : db_(db), load_(load), import_ids_(import_ids), commit_time_(commit_time) {}

  // False, with the failure kept, when a row cannot be written.
  bool write(Piece& piece) {
    if (auto failed = write_piece(piece)) {
      failure_ = FileFailure{piece.file, std::move(*failed)};
      return false;
    }
    return true;
  }

  const std::optional<FileFailure>& failure() const { return failure_; }
  const FileCounts& totals() const { return totals_; }
  std::vector<store::ProjectSource>& sources() { return sources_; }
  Sha256& combined() { return combined_; }

 private:
  std::optional<Failure> write_piece(Piece& piece) {
    const std::string& import_id = import_ids_[piece.file];
    if (!piece.records.empty()) {
      sql::Statement* paper = db_.prepare_cached(kInsertPaper);
      if (!paper) return db_.failure("The project records could not be prepared for saving.");
      sql::Statement* duplicate = db_.prepare_cached(kInsertDuplicate);
      if (!duplicate) return db_.failure("The duplicate ledger could not be prepared.");
      for (const ReadyRecord& r : piece.records) {
        const auto source_row = static_cast<std::int64_t>(r.source_row);
        if (!r.matched_on.empty()) {
          duplicate->reset();
          const bool ok = duplicate->bind_lasting_text(1, r.id) && duplicate->bind_lasting_text(2, import_id) &&
                          duplicate->bind_int(3, source_row) && duplicate->bind_lasting_text(4, r.title) &&
                          duplicate->bind_optional_int(5, r.year) &&
                          duplicate->bind_lasting_text(6, r.source_title) &&
                          duplicate->bind_lasting_text(7, r.doi) &&
                          duplicate->bind_lasting_text(8, r.matched_on) && duplicate->run();
          if (!ok) return db_.failure("A duplicate record could not be logged.");
          continue;
        }
        paper->reset();
        const bool ok = paper->bind_lasting_text(1, r.id) && paper->bind_lasting_text(2, import_id) &&
                        paper->bind_int(3, source_row) && paper->bind_lasting_text(4, r.title) &&
                        paper->bind_lasting_text(5, r.authors) && paper->bind_optional_int(6, r.year) &&
                        paper->bind_lasting_text(7, r.source_title) && paper->bind_lasting_text(8, r.doi) &&
                        paper->bind_lasting_text(9, r.issn) && paper->bind_optional_int(10, r.citation_count) &&
                        paper->bind_lasting_text(11, r.original_json) &&
                        paper->bind_lasting_text(12, r.document_type) &&
                        paper->bind_lasting_text(13, r.language) &&
                        paper->bind_lasting_optional_text(14, r.eissn) && paper->run();
        if (!ok) {
          return db_.failure(piece.display_name + " row " + std::to_string(r.source_row) + " could not be saved.");
        }
        // What the row adds to the indexes of the papers: each text it is
        // indexed by (the title and the ISSN twice, the electronic ISSN
        // once), and a few bytes an entry.
        index_bytes_ += r.id.size() + 2 * (r.source_title.size() + r.issn.size()) + r.doi.size() +
                        r.document_type.size() + r.language.size() + (r.eissn ? r.eissn->size() : 0) +
                        kIndexEntries * 12;
      }
      load_.fit_indexes(index_bytes_);
    }
    if (!piece.done) return std::nullopt;

    const FileDone& done = *piece.done;
    combined_.update(done.digest);
    sql::Statement* insert_import = db_.prepare_cached(kInsertImport);
    if (!insert_import || !insert_import->bind_text(1, import_id) ||
        !insert_import->bind_text(2, piece.display_name) || !insert_import->bind_text(3, done.digest) ||
        !insert_import->bind_text(4, done.format_name) || !insert_import->bind_text(5, commit_time_) ||
        !insert_import->run()) {
      return db_.failure("The import history could not be prepared.");
    }
    sql::Statement* update = db_.prepare_cached(kUpdateCounts);
    if (!update || !update->bind_int(1, static_cast<std::int64_t>(done.counts.kept)) ||
        !update->bind_int(2, static_cast<std::int64_t>(done.counts.duplicates)) ||
        !update->bind_int(3, static_cast<std::int64_t>(done.counts.skipped)) || !update->bind_text(4, import_id) ||
        !update->run()) {
      return db_.failure("The import history could not be saved.");
    }
    totals_.kept += done.counts.kept;
    totals_.duplicates += done.counts.duplicates;
    totals_.skipped += done.counts.skipped;
    sources_.push_back(store::ProjectSource{done.counts.duplicates, piece.display_name, done.format_name,
                                            done.counts.kept, done.counts.skipped, done.digest});
    return std::nullopt;
  }

  // The indexes of the papers, the rows' own key among them.
  static constexpr std::uint64_t kIndexEntries = 9;

  sql::Database& db_;
  store::BulkLoad& load_;
  std::uint64_t index_bytes_ = 0;
  const std::vector<std::string>& import_ids_;
  const std::string& commit_time_;
  std::optional<FileFailure> failure_;
  FileCounts totals_;
  std::vector<store::ProjectSource> sources_;
  Sha256 combined_;
};

}  // namespace

Result<store::ProjectInfo> commit_import(const std::vector<std::string>& sources, const std::string& destination,
                                  const ColumnMapping& mapping) {
  if (sources.empty()) return fail(FailureKind::Invalid, "Choose at least one source file to import.");
  progress::Work work;
  // Removed again on every way out below but the last.
  auto staged = store::StagedProject::begin(destination);
  if (!staged) {
    return say(staged.failure(),
               {{FailureKind::Exists, "A project already exists at that location. Choose a new project name."},
                {FailureKind::Invalid, "Corvane projects must use the .corvane extension."}},
               "The project folder could not be created at that location.");
  }

  auto created = store::create_project_database(staged->folder());
  if (!created) {
    return say(created.failure(), {{FailureKind::Unavailable, "The project could not be prepared at that location."}},
               "The project database could not be prepared.");
  }
  sql::Database& db = *created;
  auto migrated = store::migrate_project_database(db);
  if (!migrated) return migrated.failure();
  const std::uint32_t schema_version = *migrated;
  // The column before the indexes, which hold it.
  if (auto added = store::add_eissn_column(db); !added) {
    return say(added.failure(), {}, "The project database could not be prepared.");
  }
  if (auto indexed = store::settle_indexes(db); !indexed) {
    return say(indexed.failure(), {}, "The project database could not be prepared.");
  }
  const std::string commit_time = rfc3339_now();

  std::uint64_t source_bytes = 0;
  for (const std::string& path : sources) {
    std::error_code unknown;  // a file that cannot be sized is refused by its reader
    const auto size = std::filesystem::file_size(path, unknown);
    if (!unknown) source_bytes += size;
  }
  auto load = store::BulkLoad::begin(db, source_bytes);
  if (!load) return say(load.failure(), {}, "The project database could not be prepared.");
  sql::Transaction transaction;
  if (!transaction.begin(db)) return db.failure("Corvane could not begin saving the project safely.");

  std::vector<std::string> import_ids;
  import_ids.reserve(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) import_ids.push_back(new_uuid_v4());

  DuplicateKeySet keys;
  RecordWriter writer(db, *load, import_ids, commit_time);
  std::optional<FileFailure> read_failure;
  threads::run_pipeline<Piece>(
      kPiecesInFlight,
      [&](const std::function<bool(Piece&&)>& hand_on) {
        RecordMaker maker(keys, hand_on, work);
        read_failure = maker.read_all(sources, mapping);
      },
      [&](Piece& piece) { return writer.write(piece); });
  const auto& write_failure = writer.failure();
  if (read_failure && (!write_failure || read_failure->file <= write_failure->file)) return read_failure->failure;
  if (write_failure) return write_failure->failure;
  work.finishing();
  fault_point("commit.in-transaction");

  if (!transaction.commit()) return db.failure("The project could not be saved safely.");
  fault_point("commit.after-commit");
  if (auto ended = load->end(); !ended) return say(ended.failure(), {}, "The project could not be finalized.");
  if (!db.exec("PRAGMA wal_checkpoint(TRUNCATE);")) return db.failure("The project could not be finalized.");
  db.close();

  store::ProjectMetadata metadata;
  metadata.sources = std::move(writer.sources());
  metadata.project_id = staged->project_id();
  metadata.name = store::project_name_from_destination(destination);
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

  store::ProjectInfo info;
  info.project_id = staged->project_id();
  info.project_path = destination;
  info.project_name = metadata.name;
  info.record_count = writer.totals().kept;
  info.schema_version = schema_version;
  info.source_sha256 = writer.combined().hex_digest();
  info.duplicates_skipped = writer.totals().duplicates;
  info.records_skipped = writer.totals().skipped;
  return info;
}

}  // namespace corvane::import
