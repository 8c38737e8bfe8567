// The project's PRISMA figures: one JSON text typed on the PRISMA sheet,
// stored and returned whole. The back-end never reads inside it.
#include "families/screening/prisma_report.h"

#include "base/json.h"
#include "base/sqlite.h"
#include "base/time.h"
#include "families/screening/screening_project.h"
#include "store/project_database.h"

namespace corvane::screening {

namespace {

constexpr const char* kLoad = "SELECT report_json FROM prisma_report WHERE id = 1";
constexpr const char* kSave =
    "INSERT INTO prisma_report(id, report_json, updated_at) VALUES (1, ?1, ?2) "
    "ON CONFLICT(id) DO UPDATE SET report_json = excluded.report_json, updated_at = excluded.updated_at";

}  // namespace

Result<JsonText> load_prisma_report(const std::string& project_path) {
  auto opened = screening::open_for_screening(project_path, store::Access::ReadCurrent);
  if (!opened) return opened.failure();

  // The sheet falls back to its defaults, so a report that cannot be read
  // (none saved, a damaged value, a failed query) is simply no report.
  std::string report;
  auto query = opened->connection.prepare(kLoad);
  if (!query || query->step() != sql::Statement::Step::Row || !query->read_text(0, report)) report.clear();
  return json_string(report);
}

Result<JsonText> save_prisma_report(const std::string& project_path, const std::string& report_json) {
  auto opened = screening::open_for_screening(project_path, store::Access::ReadWrite);
  if (!opened) return opened.failure();

  const std::string saved_at = rfc3339_now();
  auto save = opened->connection.prepare(kSave);
  if (!save || !save->bind_text(1, report_json) || !save->bind_text(2, saved_at) || !save->run()) {
    return opened->connection.failure("The PRISMA figures could not be saved.");
  }
  return JsonText("null");
}

}  // namespace corvane::screening
