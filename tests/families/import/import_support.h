// The inspection of source files through the dispatcher, for the import
// family's tests.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "support/test_support.h"

namespace corvane::testing {

inline Answer inspect(const std::vector<std::string>& paths) {
  return invoke("inspect_import_many", Json{{"paths", paths}}.dump());
}

}  // namespace corvane::testing
