// Helpers for the export tests: projects committed through the real import,
// the database read and changed behind the commands' back, and runs under a
// file-size limit to make writes fail.
#pragma once

#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json.h"
#include "support/test_support.h"

namespace exports {

using corvane::Json;
using corvane::testing::Answer;
using corvane::testing::invoke;

inline const std::string kHeader = "Title,Authors,Year,Source title,Cited by,DOI,ISSN\n";

// Commits `csv` (written as <dir>/source.csv) into <dir>/<name>.corvane and
// answers the project's path; throws when the commit is refused.
inline std::string make_project(const corvane::testing::TempDir& dir, const std::string& csv,
                                const std::string& name = "review") {
  const std::string source = dir / (name + ".csv");
  corvane::testing::write_file(source, csv);
  const std::string project = dir / (name + ".corvane");
  auto answer = invoke("commit_import_many", Json{{"sourcePaths", {source}}, {"projectPath", project}}.dump());
  if (!answer.resolved) throw std::runtime_error("commit refused: " + answer.json);
  return project;
}

inline Answer list_papers(const std::string& project, const std::string& query, const Json& sort,
                          std::uint32_t limit = 100, std::uint32_t offset = 0) {
  Json args{{"projectPath", project}, {"query", query}, {"limit", limit}, {"offset", offset}};
  if (!sort.is_discarded()) args["sort"] = sort;
  return invoke("list_papers", args.dump());
}

inline Answer export_dataset(const std::string& project, const std::string& destination, bool rankings,
                             bool original, const Json& run = nullptr) {
  return invoke("export_dataset_csv", Json{{"projectPath", project},
                                           {"destinationPath", destination},
                                           {"includeRankings", rankings},
                                           {"includeOriginal", original},
                                           {"screeningRuleId", run}}
                                          .dump());
}

inline Answer export_project(const std::string& project, const std::string& destination) {
  return invoke("export_project_csv", Json{{"projectPath", project}, {"destinationPath", destination}}.dump());
}

// Plain SQL on a project's database, outside the commands.
class Db {
 public:
  explicit Db(const std::string& project) { sqlite3_open((project + "/dataset.db").c_str(), &db_); }
  ~Db() { sqlite3_close(db_); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error(msg + " in " + sql);
    }
  }
  std::string one(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sql);
    std::string out = "<no row>";
    if (sqlite3_step(s) == SQLITE_ROW) {
      const auto* t = sqlite3_column_text(s, 0);
      out = t ? reinterpret_cast<const char*>(t) : "NULL";
    }
    sqlite3_finalize(s);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Runs `body` in a child process whose files may not grow beyond `limit`
// bytes (writes past it fail instead of raising a signal) and answers the
// text it returned.
inline std::string run_with_file_limit(rlim_t limit, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit r{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &r);
    const std::string out = body();
    (void)!::write(fds[1], out.data(), out.size());
    ::close(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return out;
}

}  // namespace exports
