// The process-wide title-matching level: 0 exact, 1 standard, 2 extended.
// It starts at 1 in every process, is saved nowhere, and is read at the
// moment of use by everything that compares journal titles.
#pragma once

#include <cstdint>

namespace corvane {

std::uint8_t title_matching_level();
void set_title_matching_level(std::uint8_t level);

}  // namespace corvane
