/*
 * Reads the system clock and turns a count of seconds into UTC text by integer arithmetic alone.
 * format_rfc3339 splits the count into days and seconds of the day, civil_from_days derives the
 * date from the days, and put_digits pads each number with leading zeros.
 */
#include "base/time.h"

#include <ctime>

namespace corvane {

Timestamp now_utc() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return Timestamp{static_cast<std::int64_t>(ts.tv_sec), static_cast<std::uint32_t>(ts.tv_nsec)};
}

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  // Counts days from 0000-03-01 instead, so that a leap day ends its year; an era is 400 years, or
  // 146097 days.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0: day 0 gives doy 306 and mp 10, so January 1, and the year 1969
  // becomes 1970 below.
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

void put_digits(std::string& out, std::uint64_t value, int width) {
  char buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 || n < width);
  while (n > 0) out.push_back(buf[--n]);
}

}  // namespace

std::string format_rfc3339(Timestamp t) {
  std::int64_t days = t.seconds / 86400;
  std::int64_t secs = t.seconds % 86400;
  // Division truncates toward zero, so a time before the epoch borrows a day: -1 second becomes
  // day -1, second 86399, or 23:59:59.
  if (secs < 0) {
    secs += 86400;
    days -= 1;
  }
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  civil_from_days(days, year, month, day);
  std::string out;
  out.reserve(35);
  if (year < 0) {
    out.push_back('-');
    put_digits(out, static_cast<std::uint64_t>(-year), 4);
  } else {
    put_digits(out, static_cast<std::uint64_t>(year), 4);
  }
  out.push_back('-');
  put_digits(out, month, 2);
  out.push_back('-');
  put_digits(out, day, 2);
  out.push_back('T');
  put_digits(out, static_cast<std::uint64_t>(secs / 3600), 2);
  out.push_back(':');
  put_digits(out, static_cast<std::uint64_t>(secs / 60 % 60), 2);
  out.push_back(':');
  put_digits(out, static_cast<std::uint64_t>(secs % 60), 2);
  const std::uint32_t ns = t.nanoseconds;
  if (ns != 0) {
    out.push_back('.');
    if (ns % 1'000'000 == 0) {
      put_digits(out, ns / 1'000'000, 3);
    } else if (ns % 1'000 == 0) {
      put_digits(out, ns / 1'000, 6);
    } else {
      put_digits(out, ns, 9);
    }
  }
  out.append("+00:00");
  return out;
}

}  // namespace corvane
