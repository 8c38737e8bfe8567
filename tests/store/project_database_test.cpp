/*
 * Creates, upgrades and opens project databases in temporary folders and checks what is left
 * behind: recorded versions, schema, rows and failure sentences. A database comes either from
 * create or from build_database, which can record a history that disagrees with the tables.
 * Schemas are compared as text with one stored listing of version 7. An opening that may write
 * also changes a column and two indexes outside the versions, so take_unversioned has to undo
 * these before schema_listing is compared.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

#include "base/sha256.h"
#include "families/screening/screening_project.h"
#include "store/project_database.h"
#include "support/test_support.h"

namespace corvane {
namespace {

using store::Access;
using testing::query_rows;
using testing::query_value;
using testing::TempDir;

// A new project's database, as the import commit makes it: created, then
// migrated.
Result<store::ProjectDatabase> create(const std::string& folder) {
  auto created = store::create_project_database(folder);
  if (!created) return created.failure();
  auto version = store::migrate_project_database(*created);
  if (!version) return version.failure();
  // The migrated connection itself is handed over. The file is not opened a second time, so the
  // changes an opening makes beside the versions are not in it yet.
  return store::ProjectDatabase{std::move(created).value(), *version};
}

std::string join_row(const std::vector<std::string>& row, const char* sep) {
  std::string out;
  // The separator goes before every item but the first, so an empty row gives an empty text;
  // take_unversioned relies on this for an index that does not exist.
  for (std::size_t i = 0; i < row.size(); ++i) out += (i ? sep : "") + row[i];
  return out;
}

// The schema as the engine reports it, in a form independent of how the
// statements were laid out: every object, then per table its columns,
// foreign keys and indexes.
std::string schema_listing(sql::Database& db) {
  std::string out;
  // Sorting by type and name keeps the order of creation out of the listing. The stored SQL text
  // is not read, since the same table can be worded in several ways.
  for (const auto& row : query_rows(db, "SELECT type, name, tbl_name FROM sqlite_master ORDER BY type, name")) {
    out += row[0] + " " + row[1] + " on " + row[2] + "\n";
  }
  for (const auto& table : query_rows(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
    const std::string& name = table[0];
    out += "\n" + name + "\n";
    // The fields used are name, type, not-null flag, default and place in the primary key, which
    // is 0 for a column outside it. Rows come in table order, so a column added at another place
    // makes the listing differ.
    for (const auto& c : query_rows(db, "PRAGMA table_info(" + name + ")")) {
      out += "  column " + c[1] + " " + c[2] + (c[3] == "1" ? " notnull" : " null") + " default=" + c[4] +
             " pk=" + c[5] + "\n";
    }
    auto fks = query_rows(db, "PRAGMA foreign_key_list(" + name + ")");
    // SQLite numbers foreign keys in its own order, so they are sorted by field 3, the referencing
    // column, to make the text stable.
    std::sort(fks.begin(), fks.end(), [](const auto& a, const auto& b) { return a[3] < b[3]; });
    for (const auto& fk : fks) out += "  foreign key " + fk[3] + " -> " + fk[2] + "(" + fk[4] + ")\n";
    auto indexes = query_rows(db, "PRAGMA index_list(" + name + ")");
    std::sort(indexes.begin(), indexes.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
    for (const auto& ix : indexes) {
      std::vector<std::string> cols;
      for (const auto& ic : query_rows(db, "PRAGMA index_info(" + ix[1] + ")")) cols.push_back(ic[2]);
      // Field 3 is the index's origin: c for CREATE INDEX, u for a UNIQUE constraint, pk for a
      // primary key. Only the last two are printed, which tells a constraint's automatic index
      // from one made by a statement.
      out += "  index " + ix[1] + (ix[2] == "1" ? " unique " : " plain ") +
             (ix[3] == "c" ? "" : ix[3] + " ") + "(" + join_row(cols, ", ") + ")\n";
    }
  }
  return out;
}

// What an opening that may write changes beside the versioned schema, then
// undone: the columns of the reading index it adds, whether `papers` had the
// electronic ISSN column (which the index holds, so it goes first), and
// whether the decisions' index by run alone was gone.
struct Unversioned {
  // The columns in index order, parted by a comma and a blank; empty if the index was not there.
  std::string reading_index;
  bool had_eissn = false;
  bool rule_index_gone = false;
  bool operator==(const Unversioned&) const = default;
};

// This alters the database, so it answers usefully only once: a second call would find no reading
// index, no column and the old index back in place. Checks here are EXPECT because an ASSERT
// cannot stand in a function that returns a value.
Unversioned take_unversioned(sql::Database& db) {
  Unversioned out;
  std::vector<std::string> cols;
  for (const auto& ic : query_rows(db, "PRAGMA index_info(idx_papers_journal_issns)")) cols.push_back(ic[2]);
  out.reading_index = join_row(cols, ", ");
  // IF EXISTS lets a database without the index pass through, so that the difference shows up in
  // the comparison with kSettled instead.
  EXPECT_TRUE(db.exec("DROP INDEX IF EXISTS idx_papers_journal_issns"));
  out.had_eissn = store::papers_have_eissn(db);
  if (out.had_eissn) {
    EXPECT_TRUE(db.exec("ALTER TABLE papers DROP COLUMN eissn"));
  }
  out.rule_index_gone = query_value(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_screening_rule'") == "0";
  if (out.rule_index_gone) {
    // Has to restore the index under the name and column that the stored listing gives, or the
    // schema comparison after it fails.
    EXPECT_TRUE(db.exec("CREATE INDEX idx_screening_rule ON paper_screening(rule_id)"));
  }
  return out;
}

// The state expected after an opening that may write: the index over these three columns in this
// order, the column present, the old index gone.
const Unversioned kSettled{"source_title, issn, eissn", true, true};

// Builds a database by hand up to `version` with the given recorded rows.
void build_database(const std::string& path, std::uint32_t version, const std::vector<std::int64_t>& recorded) {
  // The two arguments are independent: version decides which statements run, recorded which rows
  // claim so. Version 5 with {1, 2, 5} gives a history with gaps, and version 7 with an added 8
  // one from the future. Version 0 with no rows leaves just an empty history table.
  auto db = testing::open_database(path);
  ASSERT_TRUE(db.exec("CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL);"));
  for (const auto& m : store::migrations()) {
    if (m.version <= version) {
      ASSERT_TRUE(db.exec(m.statements)) << m.version;
    }
  }
  for (auto v : recorded) {
    // A fixed time in the past tells these rows from those that a migration writes during the
    // test.
    ASSERT_TRUE(db.exec(("INSERT INTO schema_migrations VALUES (" + std::to_string(v) +
                         ", '2020-01-01T00:00:00+00:00');")
                            .c_str()));
  }
}

// The versions stay text, so expected sets are written as strings; a set leaves the order of the
// rows out of the comparison.
std::set<std::string> recorded_versions(sql::Database& db) {
  std::set<std::string> out;
  for (const auto& row : query_rows(db, "SELECT version FROM schema_migrations")) out.insert(row[0]);
  return out;
}

TEST(ProjectDatabase, CreatedDatabaseHasAllSevenVersionsAndTheFullSchema) {
  TempDir dir;
  auto opened = create(dir.path());
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->schema_version, 7u);
  auto& db = opened->connection;

  const auto rows = query_rows(db, "SELECT version, applied_at FROM schema_migrations ORDER BY version");
  ASSERT_EQ(rows.size(), 7u);
  // The fraction of a second may be missing or have 3, 6 or 9 digits, and the offset must be
  // spelled +00:00, not Z.
  const std::regex rfc3339(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.(\d{3}|\d{6}|\d{9}))?\+00:00)");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0], std::to_string(i + 1));
    EXPECT_EQ(rows[i][1], rows[0][1]) << "one time for the whole run";
  }
  EXPECT_TRUE(std::regex_match(rows[0][1], rfc3339)) << rows[0][1];
  // SQLite keeps this mode in the file, so it holds for later connections too.
  EXPECT_EQ(query_value(db, "PRAGMA journal_mode"), "wal");
  // The listing is compared without take_unversioned because create goes through no opening.
  EXPECT_EQ(schema_listing(db), testing::read_file(testing::fixture("store/schema_v7.txt")));
}

TEST(ProjectDatabase, VersionOneDatabaseWithRowsIsMigratedKeepingItsRows) {
  TempDir dir;
  {
    build_database(store::database_path(dir.path()), 1, {1});
    auto db = testing::open_database(store::database_path(dir.path()));
    // The values are given without column names, so their number must match the tables of version
    // 1: six for imports, eleven for papers. The rows therefore have to go in before the upgrade
    // adds columns.
    ASSERT_TRUE(db.exec("INSERT INTO imports VALUES ('i1', 'a.bib', 'abc', 'BibTeX', 't', 1);"
                        "INSERT INTO papers VALUES ('p1', 'i1', 2, 'Title', 'Ann', 2020, 'J', 'd', 'x', 5, '{}');"));
  }
  auto opened = store::open_project_database(dir.path(), Access::ReadWrite);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->schema_version, 7u);
  auto& db = opened->connection;
  // Columns added by later versions must fill in for the old row: the two counts here and
  // excluded_by_user below become 0, while document_type and language stay NULL.
  EXPECT_EQ(query_rows(db, "SELECT id, record_count, duplicates_skipped, records_skipped FROM imports"),
            (testing::Rows{{"i1", "1", "0", "0"}}));
  EXPECT_EQ(query_rows(db, "SELECT id, title, citation_count, excluded_by_user, document_type, language FROM papers"),
            (testing::Rows{{"p1", "Title", "5", "0", "NULL", "NULL"}}));
  const auto rows = query_rows(db, "SELECT version, applied_at FROM schema_migrations ORDER BY version");
  ASSERT_EQ(rows.size(), 7u);
  // The row of version 1 keeps its old time. Versions 2 to 7, at indexes 1 to 6, share one new
  // time, because the upgrade is a single run.
  EXPECT_EQ(rows[0][1], "2020-01-01T00:00:00+00:00");
  for (std::size_t i = 2; i < rows.size(); ++i) EXPECT_EQ(rows[i][1], rows[1][1]);
  EXPECT_NE(rows[1][1], rows[0][1]);
  // Must come before the listing, since this database went through an opening that may write.
  EXPECT_EQ(take_unversioned(db), kSettled);
  EXPECT_EQ(schema_listing(db), testing::read_file(testing::fixture("store/schema_v7.txt")));
}

// The electronic ISSN column and the settled indexes are no version: an
// opening that may write adds the column and the reading index to a project
// at the current version, its papers' values NULL, and drops the decisions'
// index by run alone, without recording anything; a run's decisions are
// still found through an index. One that only reads leaves the file as it is.
TEST(ProjectDatabase, AnOpeningThatMayWriteAddsTheElectronicIssnColumnAndSettlesTheIndexesOnce) {
  TempDir dir;
  // All seven versions are recorded, so no migration is due and whatever changes below is the
  // opening's own doing.
  build_database(store::database_path(dir.path()), 7, {1, 2, 3, 4, 5, 6, 7});
  {
    auto db = testing::open_database(store::database_path(dir.path()));
    ASSERT_TRUE(db.exec("INSERT INTO imports VALUES ('i1', 'a.bib', 'abc', 'BibTeX', 't', 1, 0, 0);"
                        "INSERT INTO papers(id, import_id, source_row, title, issn, original_record_json) "
                        "VALUES ('p1', 'i1', 2, 'Title', '00014826', '{}');"));
  }
  // What must stay the same: the whole history and the paper's older columns. eissn is left out,
  // so the same queries run before and after the column exists.
  const auto stored = [&](sql::Database& db) {
    return std::make_pair(query_rows(db, "SELECT * FROM schema_migrations ORDER BY version"),
                          query_rows(db, "SELECT id, title, issn FROM papers"));
  };
  // Called on the spot, so its connection is closed again before the first opening.
  const auto before = [&] {
    auto db = testing::open_database(store::database_path(dir.path()));
    return stored(db);
  }();
  const auto has_index = [&](sql::Database& db, const char* name = "idx_papers_journal_issns") {
    return query_value(db, std::string("SELECT COUNT(*) FROM sqlite_master WHERE name = '") + name + "'");
  };
  {
    // The read-only opening has to come first: after the loop's first round the file is already
    // changed, and this would prove nothing.
    auto read = store::open_project_database(dir.path(), Access::ReadOnly);
    ASSERT_TRUE(read) << read.error();
    EXPECT_FALSE(store::papers_have_eissn(read->connection));
    EXPECT_EQ(has_index(read->connection), "0");
    EXPECT_EQ(has_index(read->connection, "idx_screening_rule"), "1");
  }
  // The first round makes the changes; the second meets a file that has them and must succeed
  // without adding or dropping anything again.
  for (const Access access : {Access::ReadCurrent, Access::ReadWrite}) {
    auto opened = store::open_project_database(dir.path(), access);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->schema_version, 7u);
    EXPECT_TRUE(store::papers_have_eissn(opened->connection));
    EXPECT_EQ(has_index(opened->connection), "1");
    EXPECT_EQ(has_index(opened->connection, "idx_screening_rule"), "0");
    const auto plan = query_rows(opened->connection,
                                 "EXPLAIN QUERY PLAN SELECT decision, COUNT(*) FROM paper_screening "
                                 "WHERE rule_id = 'r1' GROUP BY decision");
    // One step means that the index already delivers the decisions in groups; a separate sort for
    // GROUP BY would add a second row to the plan.
    ASSERT_EQ(plan.size(), 1u);
    // The last field is the plan's description. It must show a search by rule_id, not a scan, and
    // COVERING means that the table itself is not read.
    EXPECT_NE(plan[0].back().find("COVERING INDEX idx_screening_decision (rule_id=?)"), std::string::npos)
        << plan[0].back();
    EXPECT_EQ(stored(opened->connection), before);
    EXPECT_EQ(query_value(opened->connection, "SELECT COUNT(*) FROM papers WHERE eissn IS NULL"), "1");
    EXPECT_EQ(query_value(opened->connection, "PRAGMA integrity_check"), "ok");
  }
  auto db = testing::open_database(store::database_path(dir.path()));
  EXPECT_EQ(take_unversioned(db), kSettled);
  EXPECT_EQ(schema_listing(db), testing::read_file(testing::fixture("store/schema_v7.txt")));
}

TEST(ProjectDatabase, NewerDatabaseIsRefusedAndLeftByteForByteUnchanged) {
  TempDir dir;
  const std::string path = store::database_path(dir.path());
  // The tables are those of version 7 and only the recorded 8 is beyond them, so the refusal rests
  // on the history alone.
  build_database(path, 7, {1, 2, 3, 4, 5, 6, 7, 8});
  const auto before = Sha256::of_file(path);
  ASSERT_TRUE(before);

  const std::string newer =
      "This project was created by a newer version of Corvane Studio. Update the app to open it.";
  auto rw = store::open_project_database(dir.path(), Access::ReadWrite);
  ASSERT_FALSE(rw);
  EXPECT_EQ(rw.error(), newer);
  EXPECT_EQ(rw.kind(), FailureKind::Invalid);
  // Screening must pass the sentence on unchanged instead of wording its own, as it does for a
  // missing database.
  auto screening = screening::open_for_screening(dir.path(), Access::ReadCurrent);
  ASSERT_FALSE(screening);
  EXPECT_EQ(screening.error(), newer);

  // Compared before the test opens a connection of its own, so a difference could only come from
  // the two refused openings.
  EXPECT_EQ(*Sha256::of_file(path), *before);
  auto db = testing::open_database(path);
  EXPECT_EQ(recorded_versions(db), (std::set<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
}

TEST(ProjectDatabase, OnlyVersionsAfterTheLargestRecordedOneAreApplied) {
  TempDir dir;
  const std::string path = store::database_path(dir.path());
  // The tables of versions 3 and 4 exist though their rows are missing. The largest recorded
  // version is 5, so only 6 and 7 run and the gap stays; running 3 again would fail on a column
  // that is already there.
  build_database(path, 5, {1, 2, 5});
  auto db = testing::open_database(path);
  auto version = store::migrate_project_database(db);
  ASSERT_TRUE(version) << version.error();
  EXPECT_EQ(*version, 7u);
  EXPECT_EQ(recorded_versions(db), (std::set<std::string>{"1", "2", "5", "6", "7"}));

  // A current database: nothing runs, the rows stay as they were.
  const auto rows = query_rows(db, "SELECT * FROM schema_migrations ORDER BY version");
  version = store::migrate_project_database(db);
  ASSERT_TRUE(version);
  EXPECT_EQ(*version, 7u);
  EXPECT_EQ(query_rows(db, "SELECT * FROM schema_migrations ORDER BY version"), rows);
}

TEST(ProjectDatabase, LostHistoryStopsAtTheFirstColumnThatExists) {
  TempDir dir;
  const std::string path = store::database_path(dir.path());
  {
    auto db = testing::open_database(path);
    for (const auto& m : store::migrations()) {
      if (m.version <= 3) {
        // The statements run with no history table at all, so the migration below starts again
        // from version 1.
        ASSERT_TRUE(db.exec(m.statements));
      }
    }
  }
  auto db = testing::open_database(path);
  auto version = store::migrate_project_database(db);
  ASSERT_FALSE(version);
  EXPECT_EQ(version.error(), "The project could not be upgraded to version 3.");
  // Versions 1 and 2 can run over their own tables and are committed one by one, so they stay
  // recorded when version 3 fails.
  EXPECT_EQ(recorded_versions(db), (std::set<std::string>{"1", "2"}));
  EXPECT_FALSE(db.in_transaction());
}

TEST(ProjectDatabase, UnreadableVersionsAreRefused) {
  struct Case {
    const char* setup;
  };
  // One value below zero, one just past 32 bits (2^32), a text and a fraction. The last two need
  // columns without a type, because an INTEGER PRIMARY KEY accepts whole numbers only.
  const Case cases[] = {
      {"CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL);"
       "INSERT INTO schema_migrations VALUES (-1, 't');"},
      {"CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL);"
       "INSERT INTO schema_migrations VALUES (4294967296, 't');"},
      {"CREATE TABLE schema_migrations (version, applied_at);"
       "INSERT INTO schema_migrations VALUES ('seven', 't');"},
      {"CREATE TABLE schema_migrations (version, applied_at);"
       "INSERT INTO schema_migrations VALUES (2.5, 't');"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto db = testing::open_database(store::database_path(dir.path()));
    ASSERT_TRUE(db.exec(c.setup)) << c.setup;
    auto version = store::migrate_project_database(db);
    ASSERT_FALSE(version) << c.setup;
    EXPECT_EQ(version.error(), "The project version could not be read.") << c.setup;
  }

  // The largest version that fits is still a version (and newer than ours).
  TempDir dir;
  auto db = testing::open_database(store::database_path(dir.path()));
  ASSERT_TRUE(db.exec("CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL);"
                      "INSERT INTO schema_migrations VALUES (4294967295, 't');"));
  // Read directly, without migrating, as this concerns only the range: 4294967295 is 2^32 - 1, one
  // less than the value refused above.
  auto version = store::read_schema_version(db);
  ASSERT_TRUE(version);
  EXPECT_EQ(*version, 4294967295u);
}

TEST(ProjectDatabase, EachFailingStepKeepsTheVersionsCommittedBeforeIt) {
  {
    // The row of version 4 cannot be written.
    TempDir dir;
    auto db = testing::open_database(store::database_path(dir.path()));
    // The history table is made beforehand with a CHECK that refuses the 4. This works because the
    // migration keeps a history table that it finds.
    ASSERT_TRUE(db.exec("CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY,"
                        " applied_at TEXT NOT NULL CHECK (version <> 4));"));
    auto version = store::migrate_project_database(db);
    ASSERT_FALSE(version);
    EXPECT_EQ(version.error(), "Project version 4 could not be recorded.");
    EXPECT_EQ(query_value(db, "SELECT MAX(version) FROM schema_migrations"), "3");
    // A version's statements and its row share one transaction, so the refused row takes the new
    // table with it.
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'import_duplicates'"), "0");
    EXPECT_FALSE(db.in_transaction());
  }
  {
    // The commit of version 5 is refused by a deferred foreign key.
    TempDir dir;
    auto db = testing::open_database(store::database_path(dir.path()));
    // Recording version 5 fires the trigger, which adds a child whose parent 99 does not exist.
    // The key is deferred, so the insert itself passes and only the commit fails.
    ASSERT_TRUE(db.exec(
        "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL);"
        "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
        "CREATE TABLE child (x INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);"
        "CREATE TRIGGER break_five AFTER INSERT ON schema_migrations WHEN NEW.version = 5"
        " BEGIN INSERT INTO child VALUES (99); END;"));
    auto version = store::migrate_project_database(db);
    ASSERT_FALSE(version);
    EXPECT_EQ(version.error(), "The upgrade to version 5 could not be saved.");
    // SQLite leaves the transaction open when a commit fails on a deferred key, so the migration
    // has to roll back by itself.
    EXPECT_FALSE(db.in_transaction());
    EXPECT_EQ(query_value(db, "SELECT MAX(version) FROM schema_migrations"), "4");
    EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM pragma_table_info('papers') WHERE name = 'excluded_by_user'"),
              "0");
  }
  {
    // A transaction is already open on the connection.
    TempDir dir;
    auto db = testing::open_database(store::database_path(dir.path()));
    // SQLite allows no BEGIN inside an open transaction, so the upgrade fails before its first
    // version.
    ASSERT_TRUE(db.exec("BEGIN"));
    auto version = store::migrate_project_database(db);
    ASSERT_FALSE(version);
    EXPECT_EQ(version.error(), "Corvane could not begin upgrading the project safely.");
  }
}

// An upgrade that finds no room fails as NoSpace, which the command answers
// as a full disk, and leaves the database at its version.
TEST(ProjectDatabase, AnUpgradeOnAFullDiskFailsAsNoSpace) {
  TempDir dir;
  // A file system of its own, 256 KiB in size, so that filling it leaves the rest of the machine
  // alone.
  testing::Mount disk = testing::Mount::small_disk(dir.path(), 256 * 1024);
  if (!disk.usable()) GTEST_SKIP() << disk.why();
  const std::string path = store::database_path(dir.path());
  build_database(path, 1, {1});
  {
    // The disk is filled to its last byte.
    const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'x');
    // A write that fits only in part still returns more than zero, so the loop goes on until not
    // one more byte is taken.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }
  auto opened = store::open_project_database(dir.path(), Access::ReadWrite);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.kind(), FailureKind::NoSpace) << opened.error();
  ::unlink((dir / "filler").c_str());
  // The filler is deleted by now, since even reading may need room for the files that SQLite keeps
  // beside a database.
  auto db = testing::open_database(path);
  EXPECT_EQ(query_value(db, "SELECT MAX(version) FROM schema_migrations"), "1");
}

TEST(ProjectDatabase, ReadOnlyOpeningReadsTheDatabaseAsItIs) {
  TempDir dir;
  build_database(store::database_path(dir.path()), 6, {1, 2, 3, 4, 5, 6});
  auto opened = store::open_project_database(dir.path(), Access::ReadOnly);
  ASSERT_TRUE(opened) << opened.error();
  // A read-only opening leaves the version unset, so a caller has to ask the table itself, as the
  // next check does.
  EXPECT_FALSE(opened->schema_version.has_value());
  auto& db = opened->connection;
  EXPECT_EQ(query_value(db, "SELECT MAX(version) FROM schema_migrations"), "6");
  // The column is missing at version 6, and its absence shows that no upgrade took place.
  EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM pragma_table_info('papers') WHERE name = 'language'"), "0");
  EXPECT_FALSE(db.exec("CREATE TABLE t (x)"));
}

// On read-only media, under any folder name the engine's URI must escape.
TEST(ProjectDatabase, AReadOnlyProjectIsReadAsItIsAndNeverWritten) {
  TempDir dir;
  const std::string source = dir / "source";
  std::filesystem::create_directory(source);
  ASSERT_TRUE(create(source));
  // In a URI the ? would begin the query, the # a fragment, and %41 would be read as A; the two
  // bytes are é in UTF-8. A name passed on without escaping would point to another file.
  const std::string view = dir / "a ?#%41 \xC3\xA9 view.corvane";
  std::filesystem::create_directory(view);
  testing::Mount mounted = testing::Mount::read_only_view(source, view);
  if (!mounted.usable()) GTEST_SKIP() << mounted.why();

  // The database is in write-ahead mode, in which SQLite usually wants to write a shared-memory
  // file even to read; this folder does not let it.
  auto read = store::open_project_database(view, Access::ReadOnly);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(query_value(read->connection, "SELECT MAX(version) FROM schema_migrations"), "7");
  // ReadCurrent changes an outdated project where it may write, but here it must be content to
  // read, and it still reports the version.
  auto current = store::open_project_database(view, Access::ReadCurrent);
  ASSERT_TRUE(current) << current.error();
  EXPECT_EQ(current->schema_version, 7u);
  auto write = store::open_project_database(view, Access::ReadWrite);
  ASSERT_FALSE(write);
  EXPECT_EQ(write.kind(), FailureKind::ReadOnly);
  EXPECT_EQ(write.error(), store::kReadOnlyProjectSentence);
}

TEST(ProjectDatabase, EveryConnectionEnforcesForeignKeysAndWaitsForLocks) {
  TempDir dir;
  ASSERT_TRUE(create(dir.path()));
  for (auto access : {Access::ReadWrite, Access::ReadOnly}) {
    auto opened = store::open_project_database(dir.path(), access);
    ASSERT_TRUE(opened) << opened.error();
    // SQLite keeps both settings per connection and not in the file, so each opening has to make
    // them again. The timeout is in milliseconds.
    EXPECT_EQ(query_value(opened->connection, "PRAGMA foreign_keys"), "1");
    EXPECT_EQ(query_value(opened->connection, "PRAGMA busy_timeout"), "5000");
  }
  auto opened = store::open_project_database(dir.path(), Access::ReadWrite);
  ASSERT_TRUE(opened);
  auto& db = opened->connection;
  EXPECT_FALSE(db.exec("INSERT INTO papers (id, import_id, source_row, title, original_record_json)"
                       " VALUES ('p', 'no such import', 1, 't', '{}')"));
  EXPECT_TRUE(db.exec("INSERT INTO prisma_report VALUES (1, '{}', 't')"));
  // Only the id differs from the row accepted before, so the refusal is due to the 2.
  EXPECT_FALSE(db.exec("INSERT INTO prisma_report VALUES (2, '{}', 't')"));
}

TEST(ProjectDatabase, MissingDatabaseIsNeverCreatedByAnOpening) {
  TempDir dir;
  for (auto access : {Access::ReadWrite, Access::ReadOnly}) {
    // SQLite by default creates a file that is not there, so an opening must ask it not to; the
    // folder is checked to be empty afterwards.
    auto opened = store::open_project_database(dir.path(), access);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.kind(), FailureKind::NotFound);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // The name now exists but is a folder, which must count as not found just the same.
  std::filesystem::create_directory(dir / "dataset.db");
  auto opened = store::open_project_database(dir.path(), Access::ReadWrite);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.kind(), FailureKind::NotFound);
}

TEST(ProjectDatabase, ScreeningOpeningSentences) {
  TempDir dir;
  auto opened = screening::open_for_screening(dir.path(), Access::ReadCurrent);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "Open a valid Corvane project before screening.");
  EXPECT_FALSE(std::filesystem::exists(dir / "dataset.db"));

  std::filesystem::create_directory(dir / "dataset.db");
  opened = screening::open_for_screening(dir.path(), Access::ReadCurrent);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "Open a valid Corvane project before screening.");

  // Not an SQLite file: the engine opens it lazily and the first statement fails.
  TempDir other;
  testing::write_file(other / "dataset.db", std::string(2048, 'x'));
  opened = screening::open_for_screening(other.path(), Access::ReadWrite);
  ASSERT_FALSE(opened);
  // The history is what the first statement touches, so its sentence is the one reported for a
  // file that is no database.
  EXPECT_EQ(opened.error(), "The project version history could not be prepared.");

  TempDir good;
  ASSERT_TRUE(create(good.path()));
  opened = screening::open_for_screening(good.path(), Access::ReadWrite);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->schema_version, 7u);
}

// A relative folder whose name begins with "file:" names that folder, never
// a URI that would lead the engine to another file.
TEST(ProjectDatabase, RelativePathThatLooksLikeAUriNamesItsOwnFile) {
  TempDir dir;
  std::filesystem::create_directories(dir / "file:proj");
  std::filesystem::create_directories(dir / "proj");
  build_database(dir / "proj/dataset.db", 7, {8});  // what a URI reading would find
  // The right file has no tables and no recorded versions and goes all the way to 7. The other one
  // records an 8, so opening it by mistake would be refused as newer.
  build_database(dir / "file:proj/dataset.db", 0, {});

  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  auto opened = store::open_project_database("file:proj", Access::ReadWrite);
  // The current folder belongs to the whole process, so it is put back before the first ASSERT,
  // which could leave the test early.
  std::filesystem::current_path(previous);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(opened->schema_version, 7u);
}

}  // namespace
}  // namespace corvane
