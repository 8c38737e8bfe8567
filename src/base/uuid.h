#pragma once

#include <string>

namespace corvane {

// A random version-4 UUID from the kernel's cryptographic source, written as
// 36 lower-case characters in the groups 8-4-4-4-12.
std::string new_uuid_v4();

}  // namespace corvane
