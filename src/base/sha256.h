#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace corvane {

// Incremental SHA-256; the digest is written as 64 lower-case hex digits.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  std::string hex_digest();  // finishes the hash

  static std::string of(std::string_view bytes);
  // The raw digest, for many short texts: after a thread's first call it
  // allocates nothing.
  static std::array<unsigned char, 32> digest_of(std::string_view bytes);
  // Streams the file in blocks of 65,536 bytes. Fails as Unavailable when
  // the file cannot be opened, as IoError when reading it fails.
  static Result<std::string> of_file(const std::string& path);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace corvane
