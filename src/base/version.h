// The program's version text, a semantic version such as "1.2.0-beta.1".
// The build takes it from the VERSION file at the top of the source tree,
// which every other place that shows or packages the version reads too.
#pragma once

#include <string_view>

namespace corvane {

std::string_view version_text();

}  // namespace corvane
