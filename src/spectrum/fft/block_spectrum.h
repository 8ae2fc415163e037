// The magnitude spectrum of one windowed block of N real samples, with
// everything it needs made once: the real-input plan and its work buffer,
// the window's weights, and one buffer that holds the samples and then, in
// place, their bins.
//
//   BlockSpectrum block;
//   if (!block.Prepare(4096, WindowHann)) return;  // out of memory, or N not 2^1..2^26
//   double* x = block.Samples();                   // N values to fill
//   block.ApplyWindow();                           // or x[k] = sample × Weights()[k]
//   block.Magnitudes(spectrum);                    // spectrum[0..N/2] = |X[k]|
//   block.AddMagnitudes(sum);                      // or sum[0..N/2] += |X[k]|
//
// The weights are the factors ApplyWindowOfType puts on each element (1
// for no window), so a block windowed here holds the very values the
// complex path windows, and its bins are those of ForwardFftInPlace within
// rounding. The transform uses up the samples: fill them again for the
// next block. One object belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "spectrum/fft/complex_buffer.h"
#include "spectrum/fft/real_fft.h"
#include "spectrum/fft/spectral.h"

namespace vek {

class BlockSpectrum {
 public:
  // Makes (or keeps, when n and the window are those of the last call) the
  // plan, the work buffer, the weights and the buffer; false and nothing
  // held when n is not a power of two 2..2^26 or memory ran out.
  bool Prepare(int32_t n, int32_t windowType);
  void Release();

  int32_t Size() const { return n_; }
  bool Prepared() const { return plan_ != nullptr; }
  // Weight of sample k, k = 0..N-1.
  const double* Weights() const { return weights_.data(); }
  // The N samples, at a 64-byte boundary.
  double* Samples() { return &buffer_.data()->re; }
  // Samples[k] *= Weights()[k].
  void ApplyWindow();

  // Bins 0..N/2 of the samples, in place.
  const Complex* Transform();
  void Magnitudes(double* spectrum);
  void AddMagnitudes(double* sum);

  const RealFftPlan* Plan() const { return plan_.get(); }
  const uint8_t* Work() const { return work_.empty() ? nullptr : work_.data(); }

 private:
  int32_t n_ = 0;
  int32_t windowType_ = -1;
  RealFftPlanHandle plan_;
  std::vector<uint8_t> work_;
  std::vector<double> weights_;
  ComplexBuffer buffer_;  // N/2 + 1 values: N samples, then the bins
};

}  // namespace vek
