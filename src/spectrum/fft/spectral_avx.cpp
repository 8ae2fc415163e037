// The AVX kernels: passes of the transform with two complex values per
// 256-bit register, the split step of the real-input transform, and the
// magnitudes. Chosen at run time, only on
// processors (and systems) that have AVX, so everything below the target
// switch is compiled for AVX and nothing there may be reached from code
// that runs without it (hence no library templates in it).
#include <immintrin.h>

#include <cstddef>

#include "spectrum/fft/spectral_kernels.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VEK_FFT_HAVE_AVX 1
#include <cpuid.h>
#endif

namespace vek {
namespace fft_detail {

#ifdef VEK_FFT_HAVE_AVX

bool CpuHasAvx() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool avx = (ecx & bit_AVX) != 0;
  const bool osSaves = (ecx & bit_OSXSAVE) != 0;
  if (!avx || !osSaves) return false;
  // The system must save and restore the upper halves (XCR0 bits 1 and 2).
  unsigned lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (lo & 6u) == 6u;
}

#pragma GCC push_options
#pragma GCC target("avx")

namespace {

typedef __m256d V;

inline V Load(const Complex* p) { return _mm256_loadu_pd(&p->re); }
inline void Store(Complex* p, V v) { _mm256_storeu_pd(&p->re, v); }
inline V Add(V a, V b) { return _mm256_add_pd(a, b); }
inline V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
inline V Swap(V a) { return _mm256_permute_pd(a, 5); }
inline V NegateImagMask() { return _mm256_set_pd(-0.0, 0.0, -0.0, 0.0); }
inline V MulNegI(V a, V negImag) { return _mm256_xor_pd(Swap(a), negImag); }
inline V MulSplit(V a, V wr, V wi) { return Add(_mm256_mul_pd(a, wr), _mm256_mul_pd(Swap(a), wi)); }

// The same twiddle in both halves.
inline V Broadcast(const __m128d& w) { return _mm256_broadcast_pd(&w); }
// Row p in the low half, row p + 1 in the high half.
inline V RowPair(const __m128d& low, const __m128d& high) {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(reinterpret_cast<const double*>(&low))),
                              _mm_load_pd(reinterpret_cast<const double*>(&high)), 1);
}

struct Butterfly4 {
  V y0, y1, y2, y3;
};

inline Butterfly4 Dft4(V a0, V a1, V a2, V a3, V negImag) {
  const V t0 = Add(a0, a2);
  const V t1 = Sub(a0, a2);
  const V t2 = Add(a1, a3);
  const V t3 = MulNegI(Sub(a1, a3), negImag);
  return Butterfly4{Add(t0, t2), Add(t1, t3), Sub(t0, t2), Sub(t1, t3)};
}

// First pass (stride 1): two neighbouring rows p, p + 1 side by side. Their
// outputs y[4p + j] and y[4p + 4 + j] land in the two halves of one
// register and are regrouped into consecutive pairs before storing.
void FirstRadix4Pass(const Complex* x, Complex* y, size_t n, const Radix4Row* rows, size_t pBegin,
                     size_t pEnd) {
  const V negImag = NegateImagMask();
  const size_t quarter = n / 4;
  for (size_t p = pBegin; p < pEnd; p += 2) {
    const Radix4Row& w = rows[p - pBegin];
    const Radix4Row& v = rows[p - pBegin + 1];
    const Complex* in = x + p;
    const Butterfly4 b = Dft4(Load(in), Load(in + quarter), Load(in + 2 * quarter), Load(in + 3 * quarter), negImag);
    const V y1 = MulSplit(b.y1, RowPair(w.w1r, v.w1r), RowPair(w.w1i, v.w1i));
    const V y2 = MulSplit(b.y2, RowPair(w.w2r, v.w2r), RowPair(w.w2i, v.w2i));
    const V y3 = MulSplit(b.y3, RowPair(w.w3r, v.w3r), RowPair(w.w3i, v.w3i));
    Complex* out = y + 4 * p;
    Store(out, _mm256_permute2f128_pd(b.y0, y1, 0x20));
    Store(out + 2, _mm256_permute2f128_pd(y2, y3, 0x20));
    Store(out + 4, _mm256_permute2f128_pd(b.y0, y1, 0x31));
    Store(out + 6, _mm256_permute2f128_pd(y2, y3, 0x31));
  }
}

void AvxRadix4Pass(const Complex* x, Complex* y, size_t n, size_t s, const Radix4Row* rows, size_t pBegin,
                   size_t pEnd) {
  if (s == 1) {
    FirstRadix4Pass(x, y, n, rows, pBegin, pEnd);
    return;
  }
  const V negImag = NegateImagMask();
  const size_t quarter = (n / 4) * s;
  for (size_t p = pBegin; p < pEnd; ++p) {
    const Radix4Row& w = rows[p - pBegin];
    const V w1r = Broadcast(w.w1r), w1i = Broadcast(w.w1i);
    const V w2r = Broadcast(w.w2r), w2i = Broadcast(w.w2i);
    const V w3r = Broadcast(w.w3r), w3i = Broadcast(w.w3i);
    const Complex* in = x + p * s;
    Complex* out = y + 4 * p * s;
    for (size_t q = 0; q < s; q += 2) {
      const Butterfly4 b = Dft4(Load(in + q), Load(in + q + quarter), Load(in + q + 2 * quarter),
                                Load(in + q + 3 * quarter), negImag);
      Store(out + q, b.y0);
      Store(out + q + s, MulSplit(b.y1, w1r, w1i));
      Store(out + q + 2 * s, MulSplit(b.y2, w2r, w2i));
      Store(out + q + 3 * s, MulSplit(b.y3, w3r, w3i));
    }
  }
}

void AvxRadix4LastPass(const Complex* x, Complex* y, size_t s) {
  if (s == 1) {
    kSse2Kernels.last4(x, y, s);
    return;
  }
  const V negImag = NegateImagMask();
  for (size_t q = 0; q < s; q += 2) {
    const Butterfly4 b = Dft4(Load(x + q), Load(x + q + s), Load(x + q + 2 * s), Load(x + q + 3 * s), negImag);
    Store(y + q, b.y0);
    Store(y + q + s, b.y1);
    Store(y + q + 2 * s, b.y2);
    Store(y + q + 3 * s, b.y3);
  }
}

void AvxRadix8LastPass(const Complex* x, Complex* y, size_t s) {
  if (s == 1) {
    kSse2Kernels.last8(x, y, s);
    return;
  }
  const V negImag = NegateImagMask();
  const V halfRoot2 = _mm256_set1_pd(0.70710678118654752440084436210485);
  for (size_t q = 0; q < s; q += 2) {
    const V a0 = Load(x + q), a1 = Load(x + q + s), a2 = Load(x + q + 2 * s), a3 = Load(x + q + 3 * s);
    const V a4 = Load(x + q + 4 * s), a5 = Load(x + q + 5 * s), a6 = Load(x + q + 6 * s), a7 = Load(x + q + 7 * s);
    const V d1 = Sub(a1, a5);
    const V d3 = Sub(a3, a7);
    const V c1 = _mm256_mul_pd(Add(d1, MulNegI(d1, negImag)), halfRoot2);
    const V c3 = MulNegI(_mm256_mul_pd(Add(d3, MulNegI(d3, negImag)), halfRoot2), negImag);
    const Butterfly4 even = Dft4(Add(a0, a4), Add(a1, a5), Add(a2, a6), Add(a3, a7), negImag);
    const Butterfly4 odd = Dft4(Sub(a0, a4), c1, MulNegI(Sub(a2, a6), negImag), c3, negImag);
    Store(y + q, even.y0);
    Store(y + q + s, odd.y0);
    Store(y + q + 2 * s, even.y1);
    Store(y + q + 3 * s, odd.y1);
    Store(y + q + 4 * s, even.y2);
    Store(y + q + 5 * s, odd.y2);
    Store(y + q + 6 * s, even.y3);
    Store(y + q + 7 * s, odd.y3);
  }
}

const FftKernels kAvxKernels = {AvxRadix4Pass, nullptr, AvxRadix4LastPass, AvxRadix8LastPass};

}  // namespace

namespace {

// (|src[0]|, |src[1]|, |src[2]|, |src[3]|).
inline V FourMagnitudes(const Complex* src) {
  const V a = Load(src);      // values 0, 1
  const V b = Load(src + 2);  // values 2, 3
  // Regroup to (0, 2) and (1, 3) so that the pairwise sums come out in
  // order: (|0|², |1|², |2|², |3|²).
  const V lowHalves = _mm256_permute2f128_pd(a, b, 0x20);
  const V highHalves = _mm256_permute2f128_pd(a, b, 0x31);
  return _mm256_sqrt_pd(_mm256_hadd_pd(_mm256_mul_pd(lowHalves, lowHalves), _mm256_mul_pd(highHalves, highHalves)));
}

// dst[i] = |src[i]|, or with kAdd dst[i] += |src[i]|, four at a time;
// the values done.
template <bool kAdd>
inline int32_t Magnitudes(const Complex* src, double* dst, int32_t count) {
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const V m = FourMagnitudes(src + i);
    _mm256_storeu_pd(dst + i, kAdd ? Add(_mm256_loadu_pd(dst + i), m) : m);
  }
  return i;
}

}  // namespace

int32_t AvxMagnitude(const Complex* src, double* dst, int32_t count) { return Magnitudes<false>(src, dst, count); }
int32_t AvxAddMagnitudes(const Complex* src, double* sum, int32_t count) { return Magnitudes<true>(src, sum, count); }

size_t AvxRealSplit(Complex* z, size_t m, const RealSplitTable& t, size_t kBegin, size_t kEnd) {
  const V conj = NegateImagMask();
  const V half = _mm256_set1_pd(0.5);
  size_t k = kBegin;
  for (; k + 2 <= kEnd; k += 2) {
    const V a = Load(z + k);            // Z[k], Z[k + 1]
    const V r = Load(z + (m - k - 1));  // Z[m - k - 1], Z[m - k]
    // conj Z[m - k], conj Z[m - k - 1]: the partners of a, in a's order.
    const V b = _mm256_xor_pd(_mm256_permute2f128_pd(r, r, 1), conj);
    const V s = _mm256_mul_pd(Add(a, b), half);
    const V d = Sub(a, b);
    const V wr = _mm256_loadu_pd(reinterpret_cast<const double*>(t.wr + k));
    const V wi = _mm256_loadu_pd(reinterpret_cast<const double*>(t.wi + k));
    const V twisted = MulSplit(d, wr, wi);
    Store(z + k, Add(s, twisted));
    // X[m - k], X[m - k - 1], back into memory order.
    const V mirrored = _mm256_xor_pd(Sub(s, twisted), conj);
    Store(z + (m - k - 1), _mm256_permute2f128_pd(mirrored, mirrored, 1));
  }
  return k;
}

#pragma GCC pop_options

const FftKernels* AvxKernels() { return &kAvxKernels; }

#else

bool CpuHasAvx() { return false; }
const FftKernels* AvxKernels() { return nullptr; }
int32_t AvxMagnitude(const Complex*, double*, int32_t) { return 0; }
int32_t AvxAddMagnitudes(const Complex*, double*, int32_t) { return 0; }
size_t AvxRealSplit(Complex*, size_t, const RealSplitTable&, size_t kBegin, size_t) { return kBegin; }

#endif

}  // namespace fft_detail
}  // namespace vek
