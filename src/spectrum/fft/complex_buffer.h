// A block of complex values for the transform, at a 64-byte boundary.
//
//   ComplexBuffer block(n);
//   ForwardFftInPlace(block.data(), plan, work);
//
// The AVX passes read and write 32 bytes at a time, and on data off a
// 32-byte boundary half of those accesses straddle two cache lines (about
// 14 % slower at N = 4096); a 32-bit heap puts most blocks 8 or 16 bytes
// past one.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "spectrum/fft/spectral.h"

namespace vek {

template <typename T>
struct CacheLineAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlignment{64};

  CacheLineAllocator() = default;
  template <typename U>
  CacheLineAllocator(const CacheLineAllocator<U>&) {}

  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlignment)); }
  void deallocate(T* p, size_t) { ::operator delete(p, kAlignment); }
};

template <typename T, typename U>
bool operator==(const CacheLineAllocator<T>&, const CacheLineAllocator<U>&) {
  return true;
}
template <typename T, typename U>
bool operator!=(const CacheLineAllocator<T>&, const CacheLineAllocator<U>&) {
  return false;
}

using ComplexBuffer = std::vector<Complex, CacheLineAllocator<Complex>>;

}  // namespace vek
