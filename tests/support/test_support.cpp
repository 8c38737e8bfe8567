/*
 * Lets tests drive the program's commands and set up the conditions they run under. Commands go
 * through invoke() as JSON text and come back as an Answer, which is decoded when value() or
 * sentence() is called; make_project() builds on that path by writing a CSV and committing it.
 * Stored data is read or altered over a separate SQLite connection. Process limits and lost
 * privileges are confined to forked children, while TempDir and Mount undo their work in their
 * destructors, so a Mount inside a TempDir must go first.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/sha256.h"
#include "commands/dispatcher.h"

namespace corvane::testing {

TempDir::TempDir() {
  std::string base = std::filesystem::temp_directory_path().string();
  std::string templ = base + "/corvane-test-XXXXXX";
  // mkdtemp replaces the six X characters in place, so it needs the writable buffer of this
  // string.
  if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure instead of throwing, which inside a destructor
  // would end the test program.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string fixture(std::string_view relative) {
  return std::string(CORVANE_FIXTURES_DIR) + "/" + std::string(relative);
}

std::string realdata(std::string_view relative) {
  return std::string(CORVANE_REALDATA_DIR) + "/" + std::string(relative);
}

std::string journaldata(std::string_view relative) {
  return std::string(CORVANE_JOURNALDATA_DIR) + "/" + std::string(relative);
}

bool realdata_present() { return std::filesystem::is_directory(CORVANE_REALDATA_DIR); }
bool journaldata_present() { return std::filesystem::is_directory(CORVANE_JOURNALDATA_DIR); }

Json Answer::value() const { return Json::parse(json); }
std::string Answer::sentence() const { return Json::parse(json).get<std::string>(); }

Answer invoke(std::string_view name, std::string_view args_json) {
  // Built by the first call and shared by all later ones in this process; a child forked
  // afterwards works on its own copy.
  static commands::AppHandle app = commands::default_app_handle();
  auto answer = commands::dispatch_text(name, args_json, app);
  return Answer{answer.resolved, answer.json};
}

Answer commit(const std::vector<std::string>& sources, const std::string& project) {
  return invoke("commit_import_many", Json{{"sourcePaths", sources}, {"projectPath", project}}.dump());
}

Answer open_project(const std::string& project) {
  return invoke("open_project", Json{{"projectPath", project}}.dump());
}

std::string make_project(const TempDir& dir, std::string_view csv, const std::string& name) {
  const std::string source = dir / (name + ".csv");
  write_file(source, csv);
  const std::string project = dir / (name + ".corvane");
  const Answer answer = commit({source}, project);
  if (!answer.resolved) throw std::runtime_error("commit refused: " + answer.json);
  return project;
}

Rows query_rows(sql::Database& db, const std::string& query) {
  auto st = db.prepare(query);
  if (!st) throw std::runtime_error("cannot prepare " + query + ": " + st.error());
  Rows out;
  while (st->step() == sql::Statement::Step::Row) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(st->handle()); ++i) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st->handle(), i));
      // SQLite answers a null pointer for a NULL value, and a string cannot be built from that, so
      // the word stands in. A stored text "NULL" reads the same.
      row.emplace_back(sqlite3_column_type(st->handle(), i) == SQLITE_NULL ? "NULL" : text);
    }
    out.push_back(std::move(row));
  }
  return out;
}

std::string query_value(sql::Database& db, const std::string& query) {
  const Rows rows = query_rows(db, query);
  return rows.empty() || rows[0].empty() ? "<no row>" : rows[0][0];
}

sql::Database open_database(const std::string& path) {
  auto db = sql::Database::open(path, sql::OpenMode::ReadWrite);
  if (!db) throw std::runtime_error("cannot open " + path + ": " + db.error());
  return std::move(db).value();
}

ProjectDb::ProjectDb(const std::string& project) : db_(open_database(project + "/dataset.db")) {
  // SQLite keeps this setting per connection, so the commands' own connections are unaffected.
  exec("PRAGMA foreign_keys = OFF");
}

void ProjectDb::exec(const std::string& statements) {
  if (!db_.exec(statements.c_str())) throw std::runtime_error(db_.last_error() + " in " + statements);
}

namespace {

// Runs `body` in a child process after `prepare` and answers the text it
// returned through a pipe.
std::string run_in_child(const std::function<void()>& prepare, const std::function<std::string()>& body) {
  // The pipe has to exist before the fork for both processes to hold its ends.
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    // Runs only in the child, because a lowered hard limit or a dropped user identity could not be
    // taken back in the test process.
    prepare();
    // The child leaves through _exit, which skips destructors and exit handlers; otherwise the
    // copies of the parent's objects, a TempDir for instance, could delete folders still in use.
    const std::string out = body();
    (void)!::write(fds[1], out.data(), out.size());
    ::close(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  // The parent has closed its own write end, without which the read below would never see the end
  // of the text. Reading comes before waiting: a child whose text overfills the pipe blocks until
  // someone reads, so waiting first would hang both.
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return out;
}

}  // namespace

std::string run_with_file_limit(unsigned long limit, const std::function<std::string()>& body) {
  return run_in_child(
      [limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Sets the soft and the hard limit. With 4096, a file grows to 4096 bytes and a write
        // starting there fails with EFBIG. Pipes are not subject to it, so the answer still gets
        // back to the parent.
        rlimit r{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &r);
      },
      body);
}

std::string run_unprivileged(const std::function<std::string()>& body) {
  return run_in_child(
      [] {
        if (::geteuid() != 0) return;
        constexpr uid_t kNobody = 65534;
        // The order matters: changing groups needs the privilege that setuid gives up. If a step
        // fails the child ends before the body runs, and the answer is empty.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(1);
      },
      body);
}

Mount Mount::small_disk(const std::string& folder, unsigned long bytes) {
  Mount m;
  m.folder_ = folder;
  // tmpfs rounds the size up to whole pages: with 4096-byte pages, 5000 gives room for 8192.
  const std::string options = "size=" + std::to_string(bytes);
  // Until this succeeds mounted_ stays false, so the early return leaves the destructor nothing to
  // unmount.
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    m.why_ = std::string("a small disk cannot be mounted here: ") + std::strerror(errno);
    return m;
  }
  m.mounted_ = true;
  return m;
}

Mount Mount::read_only_view(const std::string& source, const std::string& folder) {
  Mount m;
  m.folder_ = folder;
  if (::mount(source.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    m.why_ = std::string("a read-only view cannot be mounted here: ") + std::strerror(errno);
    return m;
  }
  m.mounted_ = true;
  // Linux ignores the read-only flag when a bind mount is first made, so it takes this second
  // call. The flag belongs to the new mount alone; the source folder stays as writable as before.
  if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    // The reason is taken before umount2 can overwrite errno.
    m.why_ = std::string("a view cannot be made read-only here: ") + std::strerror(errno);
    ::umount2(folder.c_str(), MNT_DETACH);
    m.mounted_ = false;
  }
  return m;
}

// Clears the flag in the moved-from object, so that the folder is unmounted once, by the new
// owner.
Mount::Mount(Mount&& other) noexcept
    : folder_(std::move(other.folder_)), mounted_(std::exchange(other.mounted_, false)),
      why_(std::move(other.why_)) {}

Mount::~Mount() {
  // Detaching works even while files in the folder are still open.
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

std::string fingerprint(const std::string& folder) {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    // Cuts the folder's own path off, so that a copy elsewhere compares equal: under "/tmp/x",
    // "/tmp/x/a/b.csv" becomes "/a/b.csv".
    std::string line = path.substr(folder.size());
    if (entry.is_regular_file()) {
      auto digest = Sha256::of_file(path);
      line += " " + std::to_string(entry.file_size()) + " " + (digest ? *digest : "unreadable");
    } else {
      line += entry.is_directory() ? " folder" : " other";
    }
    lines.push_back(std::move(line));
  }
  // Directory iteration has no defined order; sorting makes equal contents give equal text.
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

std::vector<std::string> run_invoke_batches(const std::vector<std::string>& inputs,
                                            const std::vector<std::string>& environment) {
  const std::string tool = std::string(CORVANE_BINARY_DIR) + "/corvane-invoke";
  TempDir io;
  std::vector<pid_t> children;
  for (std::size_t i = 0; i < inputs.size(); ++i) write_file(io / ("in" + std::to_string(i)), inputs[i]);
  // No child is waited for inside this loop, so the processes run side by side.
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string in = io / ("in" + std::to_string(i));
    const std::string out = io / ("out" + std::to_string(i));
    const pid_t child = ::fork();
    if (child == 0) {
      const int in_fd = ::open(in.c_str(), O_RDONLY);
      const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in_fd < 0 || out_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0) ::_exit(126);
      // putenv keeps the pointer rather than a copy; the strings live on in the child until execl
      // replaces it.
      for (const std::string& variable : environment) ::putenv(const_cast<char*>(variable.c_str()));
      ::execl(tool.c_str(), tool.c_str(), "--batch", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  std::vector<std::string> outputs;
  // Read by index, so outputs[i] answers inputs[i] whichever process ended first, and before io
  // removes the folder.
  for (std::size_t i = 0; i < inputs.size(); ++i) outputs.push_back(read_file(io / ("out" + std::to_string(i))));
  return outputs;
}

void expect_same_page(const Answer& split, const Answer& single,
                      const std::function<std::string(const Json&)>& key_of, const std::string& what) {
  ASSERT_EQ(split.resolved, single.resolved) << what << "\n" << split.json << "\n" << single.json;
  if (!single.resolved) {
    EXPECT_EQ(split.sentence(), single.sentence()) << what;
    return;
  }
  const Json a = split.value();
  const Json b = single.value();
  EXPECT_EQ(a["total"], b["total"]) << what;
  // Fatal, because the loop below uses the same index for both pages.
  ASSERT_EQ(a["rows"].size(), b["rows"].size()) << what;
  // Multisets ignore order within a key but count duplicates: rows r1, r2 against r2, r1 under one
  // key agree, while r1, r1 against r1, r2 do not.
  std::map<std::string, std::multiset<std::string>> groups_a, groups_b;
  for (std::size_t i = 0; i < a["rows"].size(); ++i) {
    const std::string key = key_of(a["rows"][i]);
    EXPECT_EQ(key, key_of(b["rows"][i])) << what << " row " << i;
    groups_a[key].insert(a["rows"][i].dump());
    groups_b[key].insert(b["rows"][i].dump());
  }
  // On a partial page, say 20 rows of 50, a run of equal keys may be cut at the edge, and each
  // side may rightly show different rows of it.
  if (a["rows"].size() == a["total"]) {
    EXPECT_EQ(groups_a, groups_b) << what;
  }
}

}  // namespace corvane::testing
