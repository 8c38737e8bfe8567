// A value, or the failure that says why there is none.
//
// Internal layers return these instead of throwing. A failure carries a kind
// (what went wrong, whatever the words) beside its detail: the system's own
// reason where a low layer failed, or the sentence the user reads where the
// layer that failed knows what to say. A caller that words a failure itself
// chooses its sentence by the kind, never by the detail's text; the detail
// that reaches the command boundary is the user's answer.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>

namespace corvane {

enum class FailureKind : std::uint8_t {
  Failed,       // a step failed; the detail says which, in the user's words
  Invalid,      // the request, or a value it names, is not acceptable as it is
  NotFound,     // what was named is not there
  Exists,       // something is already there, and is never replaced
  Unavailable,  // it is there, but could not be opened
  Damaged,      // it was read, but it is not what it must be
  IoError,      // a read or a write failed
  NoSpace,      // the disk is full (ENOSPC, SQLITE_FULL)
  ReadOnly,     // the place cannot be written (EROFS, EACCES on a write, SQLITE_READONLY)
};

struct Failure {
  FailureKind kind = FailureKind::Failed;
  std::string detail;
};

inline Failure fail(std::string sentence) { return Failure{FailureKind::Failed, std::move(sentence)}; }
inline Failure fail(FailureKind kind, std::string detail) { return Failure{kind, std::move(detail)}; }

// The failure in the caller's words: the sentence listed for its kind, else
// `otherwise` when given, else its own detail. The kind stays.
inline Failure say(Failure failure, std::initializer_list<std::pair<FailureKind, const char*>> sentences,
                   const char* otherwise = nullptr) {
  for (const auto& [kind, sentence] : sentences) {
    if (kind == failure.kind) return Failure{failure.kind, sentence};
  }
  if (otherwise != nullptr) failure.detail = otherwise;
  return failure;
}

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { return std::get<1>(state_).detail; }
  FailureKind kind() const { return std::get<1>(state_).kind; }
  const Failure& failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failed_(true), failure_(std::move(failure)) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return failure_.detail; }
  FailureKind kind() const { return failure_.kind; }
  const Failure& failure() const { return failure_; }

 private:
  bool failed_ = false;
  Failure failure_;
};

using Status = Result<void>;

}  // namespace corvane
