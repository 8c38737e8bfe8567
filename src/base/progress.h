// How far the long work under way has come, for a shell to show while the
// command doing it runs. Commands run one at a time, so one reading serves
// the whole process: the work sets it as it goes and puts it back to idle
// when it ends, and a shell reads it from its own thread at any moment,
// without waiting for the command.
#pragma once

#include <cstdint>

namespace corvane::progress {

enum class Stage : std::uint8_t {
  Idle,       // nothing long under way
  Reading,    // records are being read (and saved as they come)
  Finishing,  // every record is read; the result is being made final
};

struct Reading {
  Stage stage = Stage::Idle;
  std::uint64_t records = 0;  // records read so far
};

// The work's side, for as long as the object lives. Any thread of the work
// may report; each report replaces the last.
class Work {
 public:
  Work();
  ~Work();
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;

  void records_read(std::uint64_t records);
  void finishing();
};

Reading current();

}  // namespace corvane::progress
