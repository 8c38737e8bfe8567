// Times as RFC 3339 texts in UTC: the date, "T", the time to the second, a
// fraction of 3, 6 or 9 digits only when it is not zero, then "+00:00".
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

struct Timestamp {
  std::int64_t seconds = 0;      // since the Unix epoch
  std::uint32_t nanoseconds = 0;  // 0 .. 999'999'999
};

Timestamp now_utc();
std::string format_rfc3339(Timestamp t);
// Takes the time once; callers that need it in several places keep the text.
inline std::string rfc3339_now() { return format_rfc3339(now_utc()); }

}  // namespace corvane
