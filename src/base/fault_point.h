// Crash points for the reliability tests: when the environment variable
// CORVANE_FAULT_POINT names a point, the process kills itself there with
// SIGKILL, as a power cut or a killed process would end it. Without the
// variable this costs one comparison.
#pragma once

#include <string_view>

namespace corvane {

void fault_point(std::string_view name);

}  // namespace corvane
