// The recent-projects list: recent-projects.json in the application-data
// folder, newest first. No copy is kept in memory; every command reads the
// file afresh and the two that change it write it back whole, holding
// recent-projects.json.lock meanwhile so that processes take turns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace corvane::project {

struct RecentProject {
  std::string project_id;
  std::string project_name;
  std::string project_path;
  std::string last_opened_at;
  bool available = false;
};

using RecentProjects = std::vector<RecentProject>;

inline constexpr const char* kRecentProjectsFileName = "recent-projects.json";
// Beside the list: held by whichever process is changing it.
inline constexpr const char* kRecentProjectsLockSuffix = ".lock";
inline constexpr const char* kRecentListDamaged = "The recent-project list is damaged and needs to be rebuilt.";

// The list's file inside the application-data folder; none when the
// platform names no such folder.
Result<std::string> locate_recent_projects_file(const std::optional<std::string>& app_data_folder);
// An absent file is an empty list.
Result<RecentProjects> load_recent_projects(const std::string& path);
Status save_recent_projects(const std::string& path, const RecentProjects& list);

// The file's reading rules and written form.
Result<RecentProjects> parse_recent_projects(std::string_view bytes);
std::string encode_recent_projects(const RecentProjects& list, bool pretty);

void dedupe_recent_projects(RecentProjects& list, std::string_view project_id, std::string_view project_path);
void remove_recent_project(RecentProjects& list, std::string_view project_path);

// The three commands; each answers the list as the front-end shows it.
Result<JsonText> list_recent_projects(const std::optional<std::string>& app_data_folder);
Result<JsonText> register_recent_project(const std::optional<std::string>& app_data_folder,
                                         const std::string& project_path);
Result<JsonText> forget_recent_project(const std::optional<std::string>& app_data_folder,
                                       const std::string& project_path);

}  // namespace corvane::project
