// Helpers shared by the test programs.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/sqlite.h"

namespace corvane::testing {

// A fresh, empty folder under the system's temporary folder, removed when
// the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const;

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);

std::string fixture(std::string_view relative);   // tests/fixtures/<relative>
std::string realdata(std::string_view relative);  // ../shared/realdata/<relative>
std::string journaldata(std::string_view relative);
bool realdata_present();
bool journaldata_present();

// Runs a command through the real dispatcher with JSON arguments.
struct Answer {
  bool resolved;
  std::string json;  // result, or JSON string of the sentence
  Json value() const;
  std::string sentence() const;  // the decoded sentence of a rejection
};
Answer invoke(std::string_view name, std::string_view args_json = "{}");

// The header row of a Scopus CSV export, line end included.
inline const std::string kScopusHeader = "Title,Authors,Year,Source title,Cited by,DOI,ISSN\n";

// The import commit and the opening of a project, through the dispatcher.
Answer commit(const std::vector<std::string>& sources, const std::string& project);
Answer open_project(const std::string& project);

// Writes `csv` as <dir>/<name>.csv and commits it alone into
// <dir>/<name>.corvane; answers the project's path, and throws when the
// commit is refused.
std::string make_project(const TempDir& dir, std::string_view csv, const std::string& name = "review");

// Every row of a query, each value as text ("NULL" for NULL).
using Rows = std::vector<std::vector<std::string>>;
Rows query_rows(sql::Database& db, const std::string& query);
// The first value of the first row, or "<no row>".
std::string query_value(sql::Database& db, const std::string& query);

// The database file opened read-write as it is, for a test to prepare odd
// stored values or read what was written behind the commands' back.
sql::Database open_database(const std::string& path);

// The same for a project's dataset.db, foreign keys unenforced as a bare
// connection leaves them; exec() throws when a statement fails.
class ProjectDb {
 public:
  explicit ProjectDb(const std::string& project);
  void exec(const std::string& statements);
  Rows rows(const std::string& query) { return query_rows(db_, query); }
  std::string one(const std::string& query) { return query_value(db_, query); }
  sql::Database& db() { return db_; }

 private:
  sql::Database db_;
};

// Runs `body` in a child process whose files may not grow beyond `limit`
// bytes (writes past it fail instead of raising a signal) and answers the
// text it returned.
std::string run_with_file_limit(unsigned long limit, const std::function<std::string()>& body);

// Runs `body` in a child process as a user without privileges (the
// superuser's child becomes "nobody", whom file permissions bind; anyone
// else stays who they are) and answers the text it returned. Folders on the
// way must let that user through.
std::string run_unprivileged(const std::function<std::string()>& body);

// A folder mounted for the test and unmounted when the object goes:
// mounting needs the superuser, so usable() says whether the mount was
// made, and why() why not (a test skips then).
class Mount {
 public:
  // An empty file system of `bytes` bytes in memory at `folder` (existing).
  static Mount small_disk(const std::string& folder, unsigned long bytes);
  // `source` seen again, read-only, at `folder` (existing, empty).
  static Mount read_only_view(const std::string& source, const std::string& folder);
  Mount(Mount&& other) noexcept;
  Mount(const Mount&) = delete;
  ~Mount();
  bool usable() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  Mount() = default;
  std::string folder_;
  bool mounted_ = false;
  std::string why_;
};

// The name, size and SHA-256 of every entry under `folder`, in order: two
// equal answers mean nothing in it was added, removed or changed.
std::string fingerprint(const std::string& folder);

// Starts one "corvane-invoke --batch" process per input at once, each
// reading its input's lines ("NAME JSON"), with `environment` ("NAME=value")
// added to theirs; answers each process's output ("ok JSON" or "err JSON"
// per line) once all have ended.
std::vector<std::string> run_invoke_batches(const std::vector<std::string>& inputs,
                                            const std::vector<std::string>& environment = {});

// Two answers of one paged list agree: the same sentence, or the same total
// and the same sort keys in the same places, each run of equal keys holding
// the same rows (checked only when the page holds every match, since rows
// equal in every key have no defined order).
void expect_same_page(const Answer& a, const Answer& b, const std::function<std::string(const Json&)>& key_of,
                      const std::string& what);

}  // namespace corvane::testing
