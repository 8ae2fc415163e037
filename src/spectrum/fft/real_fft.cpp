#include "spectrum/fft/real_fft.h"

#include <emmintrin.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

#include "spectrum/fft/fft_tables.h"
#include "spectrum/fft/spectral_kernels.h"

namespace vek {
namespace {

using fft_detail::RealSplitTable;

constexpr double kTwoPi = 6.283185307179586476925286766559;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// The split twiddles of each order once built; written once under the
// mutex, read through the atomic pointers. The memory goes with the module.
std::mutex splitMutex;
std::unique_ptr<void, FreeDeleter> splitMemory[kRealFftMaxOrder + 1];
RealSplitTable splitTables[kRealFftMaxOrder + 1];
std::atomic<const RealSplitTable*> publishedSplits[kRealFftMaxOrder + 1];

// An array of entries of 16 bytes inside raw, starting at least `skip`
// entries in, with entry 1 at a 32-byte boundary (the AVX step loads the
// entries k and k + 1 at once, k odd).
__m128d* PlaceEntries(void* raw, size_t skip) {
  const uintptr_t from = reinterpret_cast<uintptr_t>(raw) + skip * sizeof(__m128d);
  return reinterpret_cast<__m128d*>(((from + 16 + 31) & ~uintptr_t{31}) - 16);
}

bool BuildSplitTable(int32_t order, RealSplitTable* table, std::unique_ptr<void, FreeDeleter>* memory) {
  const size_t n = size_t{1} << order;
  const size_t count = n / 4 + 1;  // k = 0..m/2
  // Two arrays of count entries, each with two entries of room to be placed.
  memory->reset(std::malloc((2 * count + 4) * sizeof(__m128d)));
  if (!*memory) return false;
  __m128d* wr = PlaceEntries(memory->get(), 0);
  __m128d* wi = PlaceEntries(memory->get(), count + 2);
  for (size_t k = 0; k < count; ++k) {
    // c_k = -i·exp(-2πi·k/N) / 2 = (-sin θ, -cos θ) / 2.
    const double angle = kTwoPi * static_cast<double>(k) / static_cast<double>(n);
    const double re = -0.5 * std::sin(angle);
    const double im = -0.5 * std::cos(angle);
    wr[k] = _mm_set1_pd(re);
    wi[k] = _mm_set_pd(im, -im);
  }
  table->wr = wr;
  table->wi = wi;
  return true;
}

const RealSplitTable* GetSplitTable(int32_t order) {
  const RealSplitTable* ready = publishedSplits[order].load(std::memory_order_acquire);
  if (ready != nullptr) return ready;
  std::lock_guard<std::mutex> lock(splitMutex);
  ready = publishedSplits[order].load(std::memory_order_relaxed);
  if (ready != nullptr) return ready;
  if (!BuildSplitTable(order, &splitTables[order], &splitMemory[order])) return nullptr;
  publishedSplits[order].store(&splitTables[order], std::memory_order_release);
  return &splitTables[order];
}

inline __m128d Load(const Complex* p) { return _mm_loadu_pd(&p->re); }
inline void Store(Complex* p, __m128d v) { _mm_storeu_pd(&p->re, v); }

// The pairs k = kBegin..kEnd-1, one at a time.
void Sse2RealSplit(Complex* z, size_t m, const RealSplitTable& t, size_t kBegin, size_t kEnd) {
  const __m128d conj = _mm_set_pd(-0.0, 0.0);
  const __m128d half = _mm_set1_pd(0.5);
  for (size_t k = kBegin; k < kEnd; ++k) {
    const __m128d a = Load(z + k);
    const __m128d b = _mm_xor_pd(Load(z + (m - k)), conj);
    const __m128d s = _mm_mul_pd(_mm_add_pd(a, b), half);
    const __m128d d = _mm_sub_pd(a, b);
    const __m128d t1 = _mm_add_pd(_mm_mul_pd(d, t.wr[k]), _mm_mul_pd(_mm_shuffle_pd(d, d, 1), t.wi[k]));
    Store(z + k, _mm_add_pd(s, t1));
    Store(z + (m - k), _mm_xor_pd(_mm_sub_pd(s, t1), conj));
  }
}

// z[0..m-1] = Z, the transform of the pairs, into X[0..m] in place.
void SplitInPlace(Complex* z, size_t m, const RealSplitTable& t) {
  // Bins 0 and N/2 are real: the sum and the difference of the even and
  // the odd samples' sums.
  const Complex z0 = z[0];
  z[0] = Complex{z0.re + z0.im, 0.0};
  z[m] = Complex{z0.re - z0.im, 0.0};
  if (m < 2) return;
  // The middle pair is its own partner: X[m/2] = conj Z[m/2].
  z[m / 2].im = -z[m / 2].im;
  size_t k = 1;
  if (GetSpectralCapabilityIndex() == kCapabilityAvx) k = fft_detail::AvxRealSplit(z, m, t, k, m / 2);
  Sse2RealSplit(z, m, t, k, m / 2);
}

}  // namespace

int32_t CreateRealFftPlan(RealFftPlan** plan, int32_t order) {
  if (plan == nullptr) return StatusNullPointer;
  if (order < kRealFftMinOrder || order > kRealFftMaxOrder) return StatusOrderRange;
  const FftTables* halfTables = fft_detail::GetFftTables(order - 1);
  const RealSplitTable* split = GetSplitTable(order);
  if (halfTables == nullptr || split == nullptr) return StatusNoMemory;
  RealFftPlan* p = new (std::nothrow) RealFftPlan;
  if (p == nullptr) return StatusNoMemory;
  p->tag = kFftPlanAliveTag;
  p->order = order;
  // The unscaled image, as a copy that owns no block.
  p->half = halfTables->planImages[1];
  p->split = split;
  *plan = p;
  return StatusSuccess;
}

int32_t GetRealFftWorkSize(const RealFftPlan* plan, int32_t* bytes) {
  if (plan == nullptr || bytes == nullptr) return StatusNullPointer;
  if (plan->tag != kFftPlanAliveTag) return StatusContextMismatch;
  return GetFftWorkSize(&plan->half, bytes);
}

int32_t RealForwardFft(const double* samples, Complex* bins, const RealFftPlan* plan, uint8_t* work) {
  if (plan == nullptr) return StatusNullPointer;
  if (plan->tag != kFftPlanAliveTag) return StatusContextMismatch;
  if (samples == nullptr || bins == nullptr) return StatusNullPointer;
  // The samples read as m complex values x[2n] + i·x[2n+1].
  const int32_t status =
      fft_detail::TransformInto(reinterpret_cast<const Complex*>(samples), bins, plan->half, work);
  if (status != StatusSuccess) return status;
  SplitInPlace(bins, size_t{1} << (plan->order - 1), *plan->split);
  return StatusSuccess;
}

int32_t DestroyRealFftPlan(RealFftPlan* plan) {
  if (plan == nullptr) return StatusNullPointer;
  if (plan->tag != kFftPlanAliveTag) return StatusContextMismatch;
  plan->tag = 0;
  delete plan;
  return StatusSuccess;
}

}  // namespace vek
