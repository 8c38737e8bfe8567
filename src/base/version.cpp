#include "base/version.h"

namespace corvane {

// Defined for this file alone by the build, so that a new version
// recompiles one file.
std::string_view version_text() { return CORVANE_VERSION_TEXT; }

}  // namespace corvane
