// The project family's commands called through the dispatcher, for its
// tests.
#pragma once

#include <cstdint>
#include <string>

#include "base/json.h"
#include "support/test_support.h"

namespace corvane::testing {

// The sort argument separates two cases: a null value is sent as JSON null, while a discarded one
// leaves the "sort" key out of the arguments altogether. Any other value goes through unchanged,
// so tests can send unknown keys.
inline Answer list_papers(const std::string& project, const std::string& query, const Json& sort,
                          std::uint32_t limit = 100, std::uint32_t offset = 0) {
  Json args{{"projectPath", project}, {"query", query}, {"limit", limit}, {"offset", offset}};
  if (!sort.is_discarded()) args["sort"] = sort;
  return invoke("list_papers", args.dump());
}

// All five keys are sent on every call. Without a run, "screeningRuleId" is present and null, not
// absent, so this helper cannot test a missing key.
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

}  // namespace corvane::testing
