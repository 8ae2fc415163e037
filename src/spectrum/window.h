// Window functions applied in place to complex blocks before a transform.
// Each multiplies the real and the imaginary part of element n by w(n),
// with the symmetric definitions over N points (denominator N - 1):
//
//   Hamming   0.54 - 0.46 cos(2πn/(N-1))
//   Hann      0.5  - 0.5  cos(2πn/(N-1))
//   Bartlett  2n/(N-1) up to the middle, mirrored above; ends exactly 0
//   Blackman  0.42 - 0.5 cos(2πn/(N-1)) + 0.08 cos(4πn/(N-1)); ends exactly 0
//
//   ApplyHannWindow(block, 4096);             // 0 on success
//
// The pairs (n, N-1-n) get the same weight, from the ends inward; for odd N
// the middle element (weight 1) is left as it is, for even N the central
// pair gets w(N/2 - 1). A null array gives -8 (checked first), N < 3 gives
// -6; in both cases nothing changes.
#pragma once

#include <cstdint>

#include "spectrum/fft/spectral.h"

namespace vek {

int32_t ApplyHammingWindow(Complex* data, int32_t n);
int32_t ApplyHannWindow(Complex* data, int32_t n);
int32_t ApplyBartlettWindow(Complex* data, int32_t n);
int32_t ApplyBlackmanWindow(Complex* data, int32_t n);

// Window type numbers as the "Window:" list orders them; 0 applies none.
enum WindowType : int32_t {
  WindowNone = 0,
  WindowHamming = 1,
  WindowHann = 2,
  WindowBartlett = 3,
  WindowBlackman = 4,
};

// The window type of a value of the "Window:" list or of a preset: the
// numbers are the types'. Any other number is kept as it is and applies
// no window.
inline WindowType WindowTypeOf(int32_t value) { return static_cast<WindowType>(value); }

// Applies the window of the given type (1..4); type 0 or an unknown type
// leaves the block as it is and returns 0.
int32_t ApplyWindowOfType(int32_t type, Complex* data, int32_t n);

}  // namespace vek
