// Large arrays in memory of their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "base/big_memory.h"

namespace corvane {
namespace {

TEST(BigAllocator, AVectorGrowingPastAHugePageKeepsItsElementsAndMovesToAlignedMemory) {
  BigVector<std::uint64_t> numbers;
  const std::size_t many = 3 * big_memory::kHugePage / sizeof(std::uint64_t) + 5;
  for (std::uint64_t i = 0; i < many; ++i) {
    numbers.push_back(i);
    // Huge pages are only given to memory that starts on one.
    if (numbers.capacity() * sizeof(std::uint64_t) >= big_memory::kHugePage) {
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(numbers.data()) % big_memory::kHugePage, 0u);
    }
  }
  std::vector<std::uint64_t> expected(many);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_TRUE(std::equal(numbers.begin(), numbers.end(), expected.begin(), expected.end()));

  // Back under a huge page: the ordinary allocator again, elements kept.
  numbers.resize(10);
  numbers.shrink_to_fit();
  EXPECT_EQ(numbers, BigVector<std::uint64_t>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Advice on memory another allocator gave, filled before it or after: the
// bytes read back as written, however the range lies against huge pages.
TEST(BigMemory, AdviceOnMemoryFromElsewhereKeepsWhatItHolds) {
  for (const std::size_t bytes : {std::size_t{100}, 5 * big_memory::kHugePage / 2}) {
    std::vector<unsigned char> before(bytes);
    std::iota(before.begin(), before.end(), 0);
    big_memory::advise(before.data() + 1, bytes - 1);
    std::vector<unsigned char> after(bytes);
    big_memory::advise(after.data(), bytes);
    std::iota(after.begin(), after.end(), 0);
    EXPECT_EQ(before, after) << bytes;
  }
  big_memory::advise(nullptr, 0);
}

}  // namespace
}  // namespace corvane
