#include "families/project/recent_projects.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "base/file_lock.h"
#include "base/files.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/time.h"
#include "store/project_database.h"
#include "store/project_folder.h"

namespace corvane::project {

namespace {

constexpr std::array<const char*, 5> kKeys = {"projectId", "projectName", "projectPath", "lastOpenedAt",
                                              "available"};

// One entry, from an object holding the five keys (others skipped) or from
// an array of exactly five values in key order.
bool read_entry(const Json& value, RecentProject& entry) {
  std::array<const Json*, 5> fields{};
  if (value.is_object()) {
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
      auto it = value.find(kKeys[i]);
      if (it == value.end()) return false;
      fields[i] = &*it;
    }
  } else if (value.is_array() && value.size() == kKeys.size()) {
    for (std::size_t i = 0; i < kKeys.size(); ++i) fields[i] = &value[i];
  } else {
    return false;
  }
  for (std::size_t i = 0; i < 4; ++i) {
    if (!fields[i]->is_string()) return false;
  }
  if (!fields[4]->is_boolean()) return false;
  entry.project_id = fields[0]->get<std::string>();
  entry.project_name = fields[1]->get<std::string>();
  entry.project_path = fields[2]->get<std::string>();
  entry.last_opened_at = fields[3]->get<std::string>();
  entry.available = fields[4]->get<bool>();
  return true;
}

}  // namespace

Result<std::string> locate_recent_projects_file(const std::optional<std::string>& app_data_folder) {
  if (!app_data_folder) return fail("Corvane could not locate its local settings folder.");
  return paths::join(*app_data_folder, kRecentProjectsFileName);
}

Result<RecentProjects> parse_recent_projects(std::string_view bytes) {
  // The JSON reader admits only JSON white space around the value and
  // refuses a byte-order mark.
  auto parsed = parse_json(bytes, {.reject_duplicate_keys = true});
  if (!parsed || !parsed->is_array()) return fail(kRecentListDamaged);
  RecentProjects list;
  list.reserve(parsed->size());
  for (const Json& element : *parsed) {
    RecentProject entry;
    if (!read_entry(element, entry)) return fail(kRecentListDamaged);
    list.push_back(std::move(entry));
  }
  return list;
}

std::string encode_recent_projects(const RecentProjects& list, bool pretty) {
  std::string out;
  JsonWriter writer(out, pretty);
  writer.begin_array();
  for (const RecentProject& entry : list) {
    writer.begin_object()
        .field(kKeys[0], entry.project_id)
        .field(kKeys[1], entry.project_name)
        .field(kKeys[2], entry.project_path)
        .field(kKeys[3], entry.last_opened_at)
        .field(kKeys[4], entry.available)
        .end_object();
  }
  writer.end_array();
  return out;
}

Result<RecentProjects> load_recent_projects(const std::string& path) {
  if (files::kind_of(path) == files::Kind::Missing) return RecentProjects{};
  auto bytes = files::read_file(path);
  if (!bytes) return fail("The recent-project list could not be read.");
  return parse_recent_projects(*bytes);
}

namespace {

Status prepare_folder(const std::string& path) {
  const auto folder = paths::parent(path);
  if (!folder) return fail("Corvane could not prepare its local settings folder.");
  if (!folder->empty() && !files::create_directories(std::string(*folder))) {
    return fail("Corvane could not create its local settings folder.");
  }
  return {};
}

// Several app processes may change the list at once: each load-change-save
// holds the lock file beside the list, so no change is lost to another's
// save and the fixed temporary name is only ever used by the holder. A
// holder is waited for far longer than any save takes; the kernel lets go
// of a holder that was killed.
constexpr auto kListPatience = std::chrono::seconds(20);

Result<files::FileLock> lock_list(const std::string& path) {
  if (auto ready = prepare_folder(path); !ready) return ready.failure();
  auto lock = files::FileLock::acquire(path + kRecentProjectsLockSuffix, kListPatience);
  if (!lock) return fail(lock.kind(), "The recent-project list could not be saved.");
  return lock;
}

}  // namespace

Status save_recent_projects(const std::string& path, const RecentProjects& list) {
  if (auto ready = prepare_folder(path); !ready) return ready;
  const std::string temp_path = paths::with_extension(path, "json.tmp");
  const std::string encoded = encode_recent_projects(list, /*pretty=*/true);
  // Flushed to disk before the rename, so a crash leaves the old list or the
  // new one, never an empty or torn file.
  switch (files::write_staged(temp_path, path, encoded, files::Activation::Replace, /*durable=*/true)) {
    case files::StagedError::None: return {};
    case files::StagedError::Create:
    case files::StagedError::Write: return fail("The recent-project list could not be saved.");
    case files::StagedError::Activate: return fail("The recent-project list could not be updated safely.");
  }
  return fail("The recent-project list could not be saved.");
}

void dedupe_recent_projects(RecentProjects& list, std::string_view project_id, std::string_view project_path) {
  std::erase_if(list, [&](const RecentProject& entry) {
    return entry.project_id == project_id || entry.project_path == project_path;
  });
}

void remove_recent_project(RecentProjects& list, std::string_view project_path) {
  std::erase_if(list, [&](const RecentProject& entry) { return entry.project_path == project_path; });
}

namespace {

// Tested in this order; the first failing test settles it.
bool holds_complete_project(const std::string& folder) {
  return files::is_directory(folder) &&
         files::is_regular_file(paths::join(folder, store::kMetadataFileName)) &&
         files::is_regular_file(store::database_path(folder));
}

Result<JsonText> answer(const RecentProjects& list) {
  return encode_recent_projects(list, /*pretty=*/false);
}

}  // namespace

Result<JsonText> list_recent_projects(const std::optional<std::string>& app_data_folder) {
  auto path = locate_recent_projects_file(app_data_folder);
  if (!path) return path.failure();
  auto list = load_recent_projects(*path);
  if (!list) return list.failure();
  // Tested afresh for the answer only; the file keeps what was saved.
  for (auto& entry : *list) entry.available = holds_complete_project(entry.project_path);
  return answer(*list);
}

Result<JsonText> register_recent_project(const std::optional<std::string>& app_data_folder,
                                         const std::string& project_path) {
  auto path = locate_recent_projects_file(app_data_folder);
  if (!path) return path.failure();
  if (!files::is_directory(project_path) || !files::is_regular_file(store::database_path(project_path))) {
    return fail("Only a complete .corvane project can be added to Recent Projects.");
  }
  auto identity = store::read_project_identity(project_path);
  if (!identity) return identity.failure();

  const std::string canonical =
      text::decode_utf8_lossy(files::canonicalize(project_path).value_or(project_path));

  auto lock = lock_list(*path);
  if (!lock) return lock.failure();
  auto list = load_recent_projects(*path);
  if (!list) return list.failure();
  dedupe_recent_projects(*list, identity->project_id, canonical);
  list->insert(list->begin(),
               RecentProject{identity->project_id, std::move(identity->name), canonical, rfc3339_now(), true});
  if (auto saved = save_recent_projects(*path, *list); !saved) return saved.failure();
  return answer(*list);
}

Result<JsonText> forget_recent_project(const std::optional<std::string>& app_data_folder,
                                       const std::string& project_path) {
  auto path = locate_recent_projects_file(app_data_folder);
  if (!path) return path.failure();
  auto lock = lock_list(*path);
  if (!lock) return lock.failure();
  auto list = load_recent_projects(*path);
  if (!list) return list.failure();
  remove_recent_project(*list, project_path);
  if (auto saved = save_recent_projects(*path, *list); !saved) return saved.failure();
  return answer(*list);
}

}  // namespace corvane::project
