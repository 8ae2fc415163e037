// The processor-specific kernels of the spectral primitives: the passes of
// the transform in SSE2 (one complex value per register, fft_passes.cpp)
// and AVX (two per register, spectral_avx.cpp), and the AVX magnitude.
// Internal to the primitives.
//
// The transform is a decimation-in-frequency Stockham scheme: every pass
// reads one buffer and writes the other, and the result comes out in
// natural order without a bit-reversal step. A pass of length n and stride
// s treats the data as s interleaved sub-sequences of n values:
//   in:  x[q + s·(p + k·n/r)]          k = 0..r-1, p < n/r, q < s
//   out: y[q + s·(r·p + j)] = w^(j·p) · DFT_r(a)[j],   w = exp(-2πi/n)
// The last pass (n = r) has no twiddles and reads and writes the same
// places, so it may run in place.
//
// Indices are positions in the sequence, not necessarily in memory: between
// the first pass and the last an implementation may keep the values in a
// layout of its own (the plain one keeps them pair by pair, see
// fft_passes.cpp). Only the first pass reads and only the last one writes
// the caller's layout, so all passes of one transform run with the same
// implementation. The kernels load and store the values with unaligned
// accesses: any buffer of Complex values will do, one at a 64-byte
// boundary runs fastest.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "spectrum/fft/spectral.h"

namespace vek {
namespace fft_detail {

// Twiddles of one row p of a radix-4 pass, pre-split so that a complex
// product is two multiplies, one swap and one add:
//   wNr = (Re w^(N·p), Re w^(N·p)),  wNi = (-Im w^(N·p), Im w^(N·p)).
struct alignas(16) Radix4Row {
  __m128d w1r, w1i, w2r, w2i, w3r, w3i;
};

// One implementation of the passes. The table rows are the same for all.
struct FftKernels {
  // Rows pBegin..pEnd-1 of a radix-4 pass of length n >= 16, stride s (a
  // power of 4); rows[0] is the row of pBegin, pBegin and pEnd are even.
  void (*radix4)(const Complex* x, Complex* y, size_t n, size_t s, const Radix4Row* rows,
                 size_t pBegin, size_t pEnd);
  // Twiddle-free last passes (n equal to the radix); x may equal y.
  void (*last2)(const Complex* x, Complex* y, size_t s);
  void (*last4)(const Complex* x, Complex* y, size_t s);
  void (*last8)(const Complex* x, Complex* y, size_t s);
};

// The plain implementation: SSE2, one complex value per register.
extern const FftKernels kSse2Kernels;

// AVX, two complex values per register; null when not built in. Only to be
// used where CpuHasAvx() says so.
const FftKernels* AvxKernels();
bool CpuHasAvx();

// data[i] *= factor for i < count.
void ScaleValues(Complex* data, size_t count, double factor);

// dst[i] = |src[i]| for i < count, AVX, four at a time: returns the
// values done, the rest (fewer than four) is the caller's. Only where
// CpuHasAvx() says so.
int32_t AvxMagnitude(const Complex* src, double* dst, int32_t count);

// The row of w^p, w^2p, w^3p given as complex values.
void MakeRadix4Row(Complex w1, Complex w2, Complex w3, Radix4Row* row);

// The split step of the real-input transform of N = 2m values. z[0..m-1]
// holds Z, the transform of the m pairs x[2n] + i·x[2n+1]; the pair k,
// m - k becomes
//   s = (Z[k] + conj Z[m-k]) / 2,  t = c_k·(Z[k] - conj Z[m-k]),
//   X[k] = s + t,  X[m-k] = conj(s - t),
// with c_k = -i·w^k / 2, w = exp(-2πi/N), in place. Its twiddles, pre-split
// like the rows: wr[k] = (Re c_k, Re c_k), wi[k] = (-Im c_k, Im c_k) for
// k = 0..m/2; &wr[1] and &wi[1] are at 32-byte boundaries.
struct RealSplitTable {
  const __m128d* wr;
  const __m128d* wi;
};

// AVX: the pairs k = kBegin, kBegin + 1, ... two at a time while both fit
// below kEnd (kEnd <= m/2); returns the first k left undone.
size_t AvxRealSplit(Complex* z, size_t m, const RealSplitTable& t, size_t kBegin, size_t kEnd);

// sum[i] += |src[i]| for i < count, as AvxMagnitude.
int32_t AvxAddMagnitudes(const Complex* src, double* sum, int32_t count);

}  // namespace fft_detail
}  // namespace vek
