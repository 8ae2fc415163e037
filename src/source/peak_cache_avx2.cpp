// The dividing block kernels with 32-byte AVX2 accumulators. Everything
// after the target pragma is compiled for AVX2 and is reached only through
// Avx2Blocks, which the pass calls only on processors that have AVX2; the
// system headers come first so that none of their inline code is compiled
// for AVX2 here.
#include <emmintrin.h>
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#pragma GCC push_options
#pragma GCC target("avx2")

#include "source/peak_cache_kernels.h"

namespace vek {
namespace {

template <typename T> struct Wide;
template <> struct Wide<uint8_t> { typedef uint8_t type __attribute__((vector_size(32))); };
template <> struct Wide<int16_t> { typedef int16_t type __attribute__((vector_size(32))); };
template <> struct Wide<int32_t> { typedef int32_t type __attribute__((vector_size(32))); };
template <> struct Wide<float> { typedef float type __attribute__((vector_size(32))); };
template <> struct Wide<double> { typedef double type __attribute__((vector_size(32))); };

// Accumulates 32 bytes at a time; the two halves are combined at the end
// of each block. Halves keep the lane pattern: 16 bytes hold whole frames.
template <typename T>
struct AvxWidth {
  typedef typename Wide<T>::type type;
  typedef typename Vector<T>::type Half;
  static Half LowHalf(type v) { return (Half)_mm256_castsi256_si128((__m256i)v); }
  static Half HighHalf(type v) { return (Half)_mm256_extracti128_si256((__m256i)v, 1); }
  static Half NarrowLow(type v) { return Lower(HighHalf(v), LowHalf(v)); }
  static Half NarrowHigh(type v) { return Higher(HighHalf(v), LowHalf(v)); }
};

}  // namespace

namespace peak_detail {

template <typename T>
BlocksFn<T> Avx2Blocks(size_t channels) {
  if (!DividesLanes<T>(channels)) return nullptr;
  return DividingKernel<T, AvxWidth<T>>(channels);
}

template BlocksFn<uint8_t> Avx2Blocks<uint8_t>(size_t);
template BlocksFn<int16_t> Avx2Blocks<int16_t>(size_t);
template BlocksFn<int32_t> Avx2Blocks<int32_t>(size_t);
template BlocksFn<float> Avx2Blocks<float>(size_t);
template BlocksFn<double> Avx2Blocks<double>(size_t);

void Avx2WidenInt24(const uint8_t* in, size_t count, int32_t* out) {
  // One 32-byte load from 4 bytes before every 8 samples: its low half holds
  // samples 0-3 at bytes 4-15 and its high half samples 4-7 at bytes 0-11,
  // so a shuffle within the halves puts each sample into the top three
  // bytes of its lane, and an arithmetic shift sign-extends it.
  const __m256i spread = _mm256_setr_epi8(-1, 4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15,  //
                                          -1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
  // Loads start at sample 2 (the 4 bytes before it lie in the buffer) and
  // end where fewer than 10 samples are left (each load reaches 4 bytes
  // past its 8 samples); the samples outside go one at a time.
  constexpr size_t kLead = 2;
  size_t i = count < kLead ? count : kLead;
  WidenInt24Scalar(in, 0, i, out);
  // Unrolled, the loop's own counting stays out of the way of the shuffles
  // (about an eighth less time here).
#pragma GCC unroll 4
  for (; i + 10 <= count; i += 8) {
    __m256i v;
    std::memcpy(&v, in + 3 * i - 4, sizeof v);
    v = _mm256_srai_epi32(_mm256_shuffle_epi8(v, spread), 8);
    std::memcpy(out + i, &v, sizeof v);
  }
  WidenInt24Scalar(in, i, count, out);
}

}  // namespace peak_detail
}  // namespace vek

#pragma GCC pop_options
