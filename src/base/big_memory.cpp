#include "base/big_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace corvane::big_memory {

namespace {

// Sizes and addresses to the huge page at or above, and at or below.
std::uintptr_t round_up(std::uintptr_t n) { return (n + kHugePage - 1) / kHugePage * kHugePage; }
std::uintptr_t round_down(std::uintptr_t n) { return n / kHugePage * kHugePage; }

}  // namespace

void* take(std::size_t bytes) {
  if (bytes > static_cast<std::size_t>(-1) - 2 * kHugePage) throw std::bad_alloc();
  const std::size_t size = round_up(bytes);
  // One huge page more than needed, so that an aligned stretch lies
  // within; the ends beyond it are given back at once.
  void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto first = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t start = round_up(first);
  if (start > first) munmap(mapped, start - first);
  const std::uintptr_t end = start + size;
  const std::uintptr_t mapped_end = first + size + kHugePage;
  if (mapped_end > end) munmap(reinterpret_cast<void*>(end), mapped_end - end);
  // Only advice: where huge pages are off, the memory is ordinary.
  (void)madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(start);
}

void give_back(void* memory, std::size_t bytes) noexcept {
  if (memory != nullptr) munmap(memory, round_up(bytes));
}

void advise(void* memory, std::size_t bytes) noexcept {
  const auto first = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t start = round_up(first);
  const std::uintptr_t end = round_down(first + bytes);
  if (memory != nullptr && end > start) (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace corvane::big_memory
