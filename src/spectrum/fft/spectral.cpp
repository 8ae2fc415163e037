#include "spectrum/fft/spectral.h"

#include <emmintrin.h>

#include <atomic>

#include "spectrum/fft/spectral_kernels.h"

namespace vek {
namespace {

// -1 until first asked for.
std::atomic<int32_t> capabilityIndex{-1};

int32_t BestCapabilityIndex() {
  return fft_detail::AvxKernels() != nullptr && fft_detail::CpuHasAvx() ? kCapabilityAvx : kCapabilityPlain;
}

}  // namespace

int32_t GetSpectralCapabilityIndex() {
  int32_t index = capabilityIndex.load(std::memory_order_relaxed);
  if (index < 0) {
    // Threads racing here all store the same value.
    index = BestCapabilityIndex();
    capabilityIndex.store(index, std::memory_order_relaxed);
  }
  return index;
}

int32_t SetSpectralCapabilityIndex(int32_t index) {
  const int32_t best = BestCapabilityIndex();
  const int32_t chosen = index < kCapabilityPlain ? kCapabilityPlain : (index > best ? best : index);
  capabilityIndex.store(chosen, std::memory_order_relaxed);
  return chosen;
}

namespace {

// (|src[0]|, |src[1]|): squares of (re0, im0) and (re1, im1), then the two
// horizontal sums side by side and one packed square root.
inline __m128d TwoMagnitudes(const Complex* src) {
  const __m128d a = _mm_loadu_pd(&src[0].re);
  const __m128d b = _mm_loadu_pd(&src[1].re);
  const __m128d a2 = _mm_mul_pd(a, a);
  const __m128d b2 = _mm_mul_pd(b, b);
  return _mm_sqrt_pd(_mm_add_pd(_mm_unpacklo_pd(a2, b2), _mm_unpackhi_pd(a2, b2)));
}

inline __m128d OneMagnitude(const Complex* src) {
  const __m128d a = _mm_loadu_pd(&src->re);
  const __m128d a2 = _mm_mul_pd(a, a);
  const __m128d sum = _mm_add_sd(a2, _mm_unpackhi_pd(a2, a2));
  return _mm_sqrt_sd(sum, sum);
}

}  // namespace

namespace {

// dst[i] = |src[i]|, or with kAdd dst[i] += |src[i]|.
template <bool kAdd>
int32_t Magnitudes(const Complex* src, double* dst, int32_t count) {
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  if (count < 1) return StatusSizeError;
  // AVX does groups of four; the last few come here.
  int32_t i = GetSpectralCapabilityIndex() == kCapabilityAvx
                  ? (kAdd ? fft_detail::AvxAddMagnitudes : fft_detail::AvxMagnitude)(src, dst, count)
                  : 0;
  for (; i + 2 <= count; i += 2) {
    const __m128d m = TwoMagnitudes(src + i);
    _mm_storeu_pd(dst + i, kAdd ? _mm_add_pd(_mm_loadu_pd(dst + i), m) : m);
  }
  for (; i < count; ++i) {
    const __m128d m = OneMagnitude(src + i);
    _mm_store_sd(dst + i, kAdd ? _mm_add_sd(_mm_load_sd(dst + i), m) : m);
  }
  return StatusSuccess;
}

}  // namespace

int32_t ComplexMagnitude(const Complex* src, double* dst, int32_t count) { return Magnitudes<false>(src, dst, count); }

int32_t AddComplexMagnitudes(const Complex* src, double* sum, int32_t count) {
  return Magnitudes<true>(src, sum, count);
}

}  // namespace vek
