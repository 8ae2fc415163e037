#include "spectrum/window.h"

#include <emmintrin.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace vek {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Restarting the rotation from exact values this often keeps the drift of
// the recurrence to a few units in the last place.
constexpr int32_t kRestartInterval = 32;

inline void ScaleElement(Complex* element, double weight) {
  _mm_storeu_pd(&element->re, _mm_mul_pd(_mm_loadu_pd(&element->re), _mm_set1_pd(weight)));
}

inline void ScalePair(Complex* data, int32_t n, int32_t i, double weight) {
  ScaleElement(data + i, weight);
  ScaleElement(data + (n - 1 - i), weight);
}

// The weight of pair i (i, n-1-i), i = 0..n/2-1, as weightOfCos(cos θ) with
// θ = 2πi/(n-1); cos θ comes from a rotation by the step angle.
template <typename WeightOfCos, typename Sink>
void ForEachPairWeight(int32_t n, WeightOfCos weightOfCos, Sink sink) {
  const double step = kTwoPi / static_cast<double>(n - 1);
  const double cosStep = std::cos(step);
  const double sinStep = std::sin(step);
  const int32_t pairs = n / 2;
  double c = 1.0;
  double s = 0.0;
  for (int32_t i = 0; i < pairs; ++i) {
    if (i % kRestartInterval == 0) {
      c = std::cos(step * i);
      s = std::sin(step * i);
    }
    sink(i, weightOfCos(c));
    const double nextC = c * cosStep - s * sinStep;
    s = s * cosStep + c * sinStep;
    c = nextC;
  }
}

enum CosineWindow { kHamming, kHann, kBlackman, kCosineWindows };

double HammingOfCos(double c) { return 0.54 - 0.46 * c; }
double HannOfCos(double c) { return 0.5 - 0.5 * c; }
// cos 2θ = 2cos²θ - 1, so one rotation serves both terms.
double BlackmanOfCos(double c) { return 0.42 - 0.5 * c + 0.08 * (2.0 * c * c - 1.0); }

double (*const kWeightOfCos[kCosineWindows])(double) = {HammingOfCos, HannOfCos, BlackmanOfCos};

// The pair weights of power-of-two sizes 4..32768, made once by the same
// recurrence and kept: the scan windows every block with the same size, and
// the weights cost more than the multiplications. Each entry is written once
// under the mutex and published through its atomic pointer; the memory goes
// when the module does.
constexpr int32_t kMinCachedLog2 = 2;
constexpr int32_t kMaxCachedLog2 = 15;

class WeightCache {
 public:
  WeightCache() = default;
  WeightCache(const WeightCache&) = delete;
  WeightCache& operator=(const WeightCache&) = delete;
  ~WeightCache() {
    for (auto& row : entries_)
      for (auto& entry : row) std::free(const_cast<double*>(entry.exchange(nullptr)));
  }

  // Weights of the pairs of an n-point window; null when n is not cached
  // (or memory ran out): the caller computes them on the way.
  const double* PairWeights(CosineWindow window, int32_t n) {
    const int32_t slot = Slot(n);
    if (slot < 0) return nullptr;
    std::atomic<const double*>& entry = entries_[window][slot];
    const double* weights = entry.load(std::memory_order_acquire);
    if (weights != nullptr) return weights;
    std::lock_guard<std::mutex> lock(mutex_);
    weights = entry.load(std::memory_order_relaxed);
    if (weights != nullptr) return weights;
    double* made = static_cast<double*>(std::malloc(sizeof(double) * static_cast<size_t>(n / 2)));
    if (made == nullptr) return nullptr;
    ForEachPairWeight(n, kWeightOfCos[window], [made](int32_t i, double w) { made[i] = w; });
    entry.store(made, std::memory_order_release);
    return made;
  }

 private:
  static int32_t Slot(int32_t n) {
    if ((n & (n - 1)) != 0) return -1;
    const int32_t log2n = __builtin_ctz(static_cast<unsigned>(n));
    return log2n >= kMinCachedLog2 && log2n <= kMaxCachedLog2 ? log2n : -1;
  }

  std::mutex mutex_;
  std::atomic<const double*> entries_[kCosineWindows][kMaxCachedLog2 + 1] = {};
};

WeightCache weightCache;

void ApplyCosineWindow(Complex* data, int32_t n, CosineWindow window) {
  const double* weights = weightCache.PairWeights(window, n);
  if (weights == nullptr) {
    ForEachPairWeight(n, kWeightOfCos[window], [data, n](int32_t i, double w) { ScalePair(data, n, i, w); });
    return;
  }
  for (int32_t i = 0; i < n / 2; ++i) ScalePair(data, n, i, weights[i]);
}

void SetToZero(Complex* element) {
  element->re = 0.0;
  element->im = 0.0;
}

}  // namespace

int32_t ApplyHammingWindow(Complex* data, int32_t n) {
  if (data == nullptr) return StatusNullPointer;
  if (n < 3) return StatusSizeError;
  ApplyCosineWindow(data, n, kHamming);
  return StatusSuccess;
}

int32_t ApplyHannWindow(Complex* data, int32_t n) {
  if (data == nullptr) return StatusNullPointer;
  if (n < 3) return StatusSizeError;
  ApplyCosineWindow(data, n, kHann);
  return StatusSuccess;
}

int32_t ApplyBartlettWindow(Complex* data, int32_t n) {
  if (data == nullptr) return StatusNullPointer;
  if (n < 3) return StatusSizeError;
  const double slope = 2.0 / static_cast<double>(n - 1);
  for (int32_t i = 1; i < n / 2; ++i) ScalePair(data, n, i, slope * i);
  SetToZero(data);
  SetToZero(data + (n - 1));
  return StatusSuccess;
}

int32_t ApplyBlackmanWindow(Complex* data, int32_t n) {
  if (data == nullptr) return StatusNullPointer;
  if (n < 3) return StatusSizeError;
  ApplyCosineWindow(data, n, kBlackman);
  // The three terms cancel at the ends only up to rounding; the ends are 0.
  SetToZero(data);
  SetToZero(data + (n - 1));
  return StatusSuccess;
}

int32_t ApplyWindowOfType(int32_t type, Complex* data, int32_t n) {
  switch (type) {
    case WindowHamming: return ApplyHammingWindow(data, n);
    case WindowHann: return ApplyHannWindow(data, n);
    case WindowBartlett: return ApplyBartlettWindow(data, n);
    case WindowBlackman: return ApplyBlackmanWindow(data, n);
    default: return StatusSuccess;
  }
}

}  // namespace vek
