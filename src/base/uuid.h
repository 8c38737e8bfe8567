#pragma once

#include <string>
#include <string_view>

namespace corvane {

// A random version-4 UUID from the kernel's cryptographic source, written as
// 36 lower-case characters in the groups 8-4-4-4-12.
std::string new_uuid_v4();
// Whether `text` is written exactly as new_uuid_v4() writes one.
bool is_uuid_v4(std::string_view text);

}  // namespace corvane
