// Memory for large arrays, asked of the system in huge pages where it
// gives them.
//
// A fresh 4 KiB page costs a fault when it is first touched, and on a
// virtual machine whose faults go through the hypervisor that fault is the
// dearest part of filling a large table: a 6 MiB lookup took 15 ms to make
// before a single key went in. An array of 2 MiB or more is mapped on its
// own, aligned to a huge page and marked for huge pages, so that it faults
// once every 2 MiB. Smaller arrays keep the ordinary allocator, and a
// system without huge pages keeps ordinary pages.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace corvane {

namespace big_memory {

// The size of a huge page on the machines we run on, and the smallest
// array mapped on its own.
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// At least `bytes` of memory aligned to a huge page; throws std::bad_alloc.
void* take(std::size_t bytes);
// Gives back what take(bytes) returned, `bytes` being the same.
void give_back(void* memory, std::size_t bytes) noexcept;
// Marks for huge pages the whole huge pages that lie within `bytes` at
// `memory`, which another allocator gave (a library's buffers, before they
// are first filled). Only advice: nothing changes where none lies within.
void advise(void* memory, std::size_t bytes) noexcept;

}  // namespace big_memory

// A standard allocator that takes arrays of kHugePage bytes or more from
// big_memory and every smaller one from the ordinary allocator.
template <class T>
struct BigAllocator {
  using value_type = T;

  BigAllocator() = default;
  template <class U>
  BigAllocator(const BigAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    if (n * sizeof(T) < big_memory::kHugePage) return std::allocator<T>().allocate(n);
    return static_cast<T*>(big_memory::take(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) < big_memory::kHugePage) {
      std::allocator<T>().deallocate(p, n);
    } else {
      big_memory::give_back(p, n * sizeof(T));
    }
  }

  template <class U>
  friend bool operator==(const BigAllocator&, const BigAllocator<U>&) noexcept {
    return true;
  }
};

template <class T>
using BigVector = std::vector<T, BigAllocator<T>>;

}  // namespace corvane
