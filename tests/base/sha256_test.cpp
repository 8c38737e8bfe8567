#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/sha256.h"
#include "base/text.h"

using namespace corvane;

// The raw digest reuses one context per thread: each call must start afresh,
// on any thread, for short texts and for texts of several blocks.
TEST(Sha256, RawDigestIsTheDigestOfEachTextAlone) {
  const std::string long_text(1000, 'a');
  struct Case {
    std::string text;
    const char* hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {long_text, "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  auto check_all = [&] {
    for (const auto& c : cases) {
      const auto digest = Sha256::digest_of(c.text);
      EXPECT_EQ(text::to_hex(digest.data(), digest.size()), c.hex) << c.text.size();
      EXPECT_EQ(Sha256::of(c.text), c.hex);
    }
  };
  check_all();
  std::thread other(check_all);
  other.join();
}
