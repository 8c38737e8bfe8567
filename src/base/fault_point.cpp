/*
 * Compares each point's name with one environment variable, read once at the first call, so later
 * changes go unnoticed.
 */
#include "base/fault_point.h"

#include <csignal>
#include <cstdlib>
#include <string>

namespace corvane {

void fault_point(std::string_view name) {
  static const std::string armed = [] {
    const char* value = std::getenv("CORVANE_FAULT_POINT");
    return std::string(value ? value : "");
  }();
  if (!armed.empty() && armed == name) std::raise(SIGKILL);
}

}  // namespace corvane
