/*
 * Turns a block of real samples into magnitudes, using storage set up once per size and window.
 * Prepare must succeed first; then each block is filled through Samples, optionally windowed, and
 * transformed over itself by Magnitudes or AddMagnitudes.
 */
#include "spectrum/fft/block_spectrum.h"

#include <new>
#include <utility>

#include "spectrum/window.h"

namespace vek {
namespace {

// log2 n when n is a power of two in the real transform's range, else -1.
int32_t OrderOf(int32_t n) {
  // Clearing the lowest set bit leaves zero only for a power of two: 12 & 11 = 8 is rejected,
  // while 4096 passes and gives order 12.
  if (n < 2 || (n & (n - 1)) != 0) return -1;
  const int32_t order = __builtin_ctz(static_cast<unsigned>(n));
  return order >= kRealFftMinOrder && order <= kRealFftMaxOrder ? order : -1;
}

// The factor the window of the given type puts on each of n elements: the
// window applied to ones.
void FillWeights(int32_t windowType, int32_t n, std::vector<double>* weights) {
  ComplexBuffer ones(static_cast<size_t>(n), Complex{1.0, 0.0});
  ApplyWindowOfType(windowType, ones.data(), n);
  weights->resize(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) (*weights)[static_cast<size_t>(k)] = ones[static_cast<size_t>(k)].re;
}

}  // namespace

bool BlockSpectrum::Prepare(int32_t n, int32_t windowType) {
  if (plan_ && n == n_ && windowType == windowType_) return true;
  // Dropping the old state first means every failure below leaves the object empty.
  Release();
  const int32_t order = OrderOf(n);
  if (order < 0) return false;
  try {
    RealFftPlan* made = nullptr;
    if (CreateRealFftPlan(&made, order) != StatusSuccess) return false;
    RealFftPlanHandle plan(made);
    int32_t bytes = 0;
    GetRealFftWorkSize(made, &bytes);
    work_.assign(static_cast<size_t>(bytes > 0 ? bytes : 0), 0);
    FillWeights(windowType, n, &weights_);
    // N/2 + 1 complex values hold N + 2 doubles: for N = 8, ten doubles take 8 samples, then 5
    // bins.
    buffer_.assign(static_cast<size_t>(n / 2 + 1), Complex{0.0, 0.0});
    // Stored last, after everything that can throw, so a non-null plan implies complete buffers.
    plan_ = std::move(plan);
  } catch (const std::bad_alloc&) {
    Release();
    return false;
  }
  n_ = n;
  windowType_ = windowType;
  return true;
}

void BlockSpectrum::Release() {
  plan_.reset();
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<uint8_t>().swap(work_);
  std::vector<double>().swap(weights_);
  ComplexBuffer().swap(buffer_);
  n_ = 0;
  windowType_ = -1;
}

void BlockSpectrum::ApplyWindow() {
  double* x = Samples();
  const double* w = weights_.data();
  for (int32_t k = 0; k < n_; ++k) x[k] *= w[k];
}

const Complex* BlockSpectrum::Transform() {
  RealForwardFft(Samples(), buffer_.data(), plan_.get(), work_.empty() ? nullptr : work_.data());
  return buffer_.data();
}

// Transform overwrites the samples, so call only one of the two magnitude methods per fill.
void BlockSpectrum::Magnitudes(double* spectrum) { ComplexMagnitude(Transform(), spectrum, n_ / 2 + 1); }

void BlockSpectrum::AddMagnitudes(double* sum) { AddComplexMagnitudes(Transform(), sum, n_ / 2 + 1); }

}  // namespace vek
