// Shared vocabulary of the spectral primitives: the complex value, the
// status codes every primitive returns, and the complex magnitude.
//
//   std::vector<Complex> x(n);               // real signal in x[i].re
//   ApplyHannWindow(x.data(), n);
//   ... ForwardFftInPlace(x.data(), plan, work) ...
//   ComplexMagnitude(x.data(), magnitude, n / 2 + 1);
//
// Every primitive returns 0 on success or one of the negative codes below;
// none throws.
#pragma once

#include <cstdint>

namespace vek {

// Two consecutive doubles, real part first (16 bytes); arrays of them are
// contiguous.
struct Complex {
  double re;
  double im;
};
static_assert(sizeof(Complex) == 16, "a complex value is two packed doubles");

constexpr int32_t StatusSuccess = 0;
constexpr int32_t StatusSizeError = -6;         // length or count too small
constexpr int32_t StatusNullPointer = -8;       // a required pointer is null
constexpr int32_t StatusNoMemory = -9;          // an allocation failed
constexpr int32_t StatusOrderRange = -15;       // FFT order outside 0..26
constexpr int32_t StatusBadFlag = -16;          // scaling flag not 1, 2, 4 or 8
constexpr int32_t StatusContextMismatch = -17;  // plan not alive (tag is not 7)

// The implementation of the primitives in use (the processor capability
// index), chosen once from the processor: plain SSE2 code, or AVX where the
// processor and the system have it. SetSpectralCapabilityIndex picks
// another one (clamped to what the processor has) and returns the index now
// in use; results agree to rounding, so this is only for comparing the
// implementations.
constexpr int32_t kCapabilityPlain = 0;
constexpr int32_t kCapabilityAvx = 1;
int32_t GetSpectralCapabilityIndex();
int32_t SetSpectralCapabilityIndex(int32_t index);

// dst[i] = sqrt(re² + im²) for i = 0..count-1.
// -8 when either array is null, -6 when count < 1 (nothing written).
int32_t ComplexMagnitude(const Complex* src, double* dst, int32_t count);

// sum[i] += sqrt(re² + im²) for i = 0..count-1: the magnitudes of one
// block added to a running sum in one pass (the same magnitudes as
// ComplexMagnitude, the same sums as adding those). Statuses as
// ComplexMagnitude.
int32_t AddComplexMagnitudes(const Complex* src, double* sum, int32_t count);

}  // namespace vek
