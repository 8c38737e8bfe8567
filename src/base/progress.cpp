/*
 * Keeps one reading for the whole process behind a mutex, so that current copies a stage and a
 * count that belong together.
 */
#include "base/progress.h"

#include <mutex>

namespace corvane::progress {

namespace {

std::mutex g_mutex;
Reading g_reading;

void set(Reading reading) {
  std::lock_guard lock(g_mutex);
  g_reading = reading;
}

}  // namespace

Work::Work() { set(Reading{Stage::Reading, 0}); }

Work::~Work() { set(Reading{}); }

void Work::records_read(std::uint64_t records) { set(Reading{Stage::Reading, records}); }

void Work::finishing() {
  std::lock_guard lock(g_mutex);
  // The record count stays as last reported.
  g_reading.stage = Stage::Finishing;
}

Reading current() {
  std::lock_guard lock(g_mutex);
  return g_reading;
}

}  // namespace corvane::progress
