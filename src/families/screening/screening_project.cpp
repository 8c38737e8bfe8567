/*
 * Opens the project database with the access the caller asks for and puts failures to open it into
 * words that speak of screening.
 */
#include "families/screening/screening_project.h"

namespace corvane::screening {

Result<store::ProjectDatabase> open_for_screening(const std::string& project_path, store::Access access) {
  auto opened = store::open_project_database(project_path, access);
  if (!opened) {
    // Only these two kinds get a sentence of their own; no general one is passed for other kinds.
    return say(opened.failure(), {{FailureKind::NotFound, "Open a valid Corvane project before screening."},
                                  {FailureKind::Unavailable, "The project could not be opened for screening."}});
  }
  return opened;
}

}  // namespace corvane::screening
