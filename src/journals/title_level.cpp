#include "journals/title_level.h"

#include <atomic>

namespace corvane {

namespace {
// One byte; commands run one at a time, so relaxed ordering is enough.
std::atomic<std::uint8_t> g_level{1};
}  // namespace

std::uint8_t title_matching_level() { return g_level.load(std::memory_order_relaxed); }
void set_title_matching_level(std::uint8_t level) { g_level.store(level, std::memory_order_relaxed); }

}  // namespace corvane
