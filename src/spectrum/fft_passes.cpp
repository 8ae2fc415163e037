#include "spectrum/spectral_kernels.h"

namespace vek {
namespace fft_detail {
namespace {

inline __m128d Load(const Complex* p) { return _mm_loadu_pd(&p->re); }
inline void Store(Complex* p, __m128d v) { _mm_storeu_pd(&p->re, v); }
inline __m128d Add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
inline __m128d Sub(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
inline __m128d Swap(__m128d a) { return _mm_shuffle_pd(a, a, 1); }

// Sign mask of the imaginary part only.
inline __m128d NegateImagMask() { return _mm_set_pd(-0.0, 0.0); }

// (re, im) · (-i) = (im, -re)
inline __m128d MulNegI(__m128d a, __m128d negImag) { return _mm_xor_pd(Swap(a), negImag); }

// a · w with w given pre-split as (wr, wr) and (-wi, wi).
inline __m128d MulSplit(__m128d a, __m128d wr, __m128d wi) {
  return Add(_mm_mul_pd(a, wr), _mm_mul_pd(Swap(a), wi));
}

}  // namespace

void MakeRadix4Row(Complex w1, Complex w2, Complex w3, Radix4Row* row) {
  row->w1r = _mm_set1_pd(w1.re);
  row->w1i = _mm_set_pd(w1.im, -w1.im);
  row->w2r = _mm_set1_pd(w2.re);
  row->w2i = _mm_set_pd(w2.im, -w2.im);
  row->w3r = _mm_set1_pd(w3.re);
  row->w3i = _mm_set_pd(w3.im, -w3.im);
}

namespace {

void Sse2Radix4Pass(const Complex* x, Complex* y, size_t n, size_t s, const Radix4Row* rows,
                size_t pBegin, size_t pEnd) {
  const __m128d negImag = NegateImagMask();
  const size_t quarter = (n / 4) * s;
  for (size_t p = pBegin; p < pEnd; ++p) {
    const Radix4Row& w = rows[p - pBegin];
    const Complex* in = x + p * s;
    Complex* out = y + 4 * p * s;
    for (size_t q = 0; q < s; ++q) {
      const __m128d a0 = Load(in + q);
      const __m128d a1 = Load(in + q + quarter);
      const __m128d a2 = Load(in + q + 2 * quarter);
      const __m128d a3 = Load(in + q + 3 * quarter);
      const __m128d t0 = Add(a0, a2);
      const __m128d t1 = Sub(a0, a2);
      const __m128d t2 = Add(a1, a3);
      const __m128d t3 = MulNegI(Sub(a1, a3), negImag);
      Store(out + q, Add(t0, t2));
      Store(out + q + s, MulSplit(Add(t1, t3), w.w1r, w.w1i));
      Store(out + q + 2 * s, MulSplit(Sub(t0, t2), w.w2r, w.w2i));
      Store(out + q + 3 * s, MulSplit(Sub(t1, t3), w.w3r, w.w3i));
    }
  }
}

void Sse2Radix2LastPass(const Complex* x, Complex* y, size_t s) {
  for (size_t q = 0; q < s; ++q) {
    const __m128d a0 = Load(x + q);
    const __m128d a1 = Load(x + q + s);
    Store(y + q, Add(a0, a1));
    Store(y + q + s, Sub(a0, a1));
  }
}

void Sse2Radix4LastPass(const Complex* x, Complex* y, size_t s) {
  const __m128d negImag = NegateImagMask();
  for (size_t q = 0; q < s; ++q) {
    const __m128d a0 = Load(x + q);
    const __m128d a1 = Load(x + q + s);
    const __m128d a2 = Load(x + q + 2 * s);
    const __m128d a3 = Load(x + q + 3 * s);
    const __m128d t0 = Add(a0, a2);
    const __m128d t1 = Sub(a0, a2);
    const __m128d t2 = Add(a1, a3);
    const __m128d t3 = MulNegI(Sub(a1, a3), negImag);
    Store(y + q, Add(t0, t2));
    Store(y + q + s, Add(t1, t3));
    Store(y + q + 2 * s, Sub(t0, t2));
    Store(y + q + 3 * s, Sub(t1, t3));
  }
}

void Sse2Radix8LastPass(const Complex* x, Complex* y, size_t s) {
  const __m128d negImag = NegateImagMask();
  const __m128d halfRoot2 = _mm_set1_pd(0.70710678118654752440084436210485);
  for (size_t q = 0; q < s; ++q) {
    const __m128d a0 = Load(x + q);
    const __m128d a1 = Load(x + q + s);
    const __m128d a2 = Load(x + q + 2 * s);
    const __m128d a3 = Load(x + q + 3 * s);
    const __m128d a4 = Load(x + q + 4 * s);
    const __m128d a5 = Load(x + q + 5 * s);
    const __m128d a6 = Load(x + q + 6 * s);
    const __m128d a7 = Load(x + q + 7 * s);
    // First level: k and k + 4, the differences turned by w8^k.
    const __m128d b0 = Add(a0, a4);
    const __m128d b1 = Add(a1, a5);
    const __m128d b2 = Add(a2, a6);
    const __m128d b3 = Add(a3, a7);
    const __m128d c0 = Sub(a0, a4);
    const __m128d d1 = Sub(a1, a5);
    // (re, im)·(1 - i)/√2 = (re + im, im - re)/√2
    const __m128d c1 = _mm_mul_pd(Add(d1, MulNegI(d1, negImag)), halfRoot2);
    const __m128d c2 = MulNegI(Sub(a2, a6), negImag);
    const __m128d d3 = Sub(a3, a7);
    // (re, im)·(-1 - i)/√2 = -i·(re, im)·(1 - i)/√2
    const __m128d c3 = MulNegI(_mm_mul_pd(Add(d3, MulNegI(d3, negImag)), halfRoot2), negImag);
    // Two 4-point transforms: even outputs from b, odd outputs from c.
    const __m128d e0 = Add(b0, b2);
    const __m128d e1 = Sub(b0, b2);
    const __m128d e2 = Add(b1, b3);
    const __m128d e3 = MulNegI(Sub(b1, b3), negImag);
    Store(y + q, Add(e0, e2));
    Store(y + q + 2 * s, Add(e1, e3));
    Store(y + q + 4 * s, Sub(e0, e2));
    Store(y + q + 6 * s, Sub(e1, e3));
    const __m128d f0 = Add(c0, c2);
    const __m128d f1 = Sub(c0, c2);
    const __m128d f2 = Add(c1, c3);
    const __m128d f3 = MulNegI(Sub(c1, c3), negImag);
    Store(y + q + s, Add(f0, f2));
    Store(y + q + 3 * s, Add(f1, f3));
    Store(y + q + 5 * s, Sub(f0, f2));
    Store(y + q + 7 * s, Sub(f1, f3));
  }
}

}  // namespace

const FftKernels kSse2Kernels = {Sse2Radix4Pass, Sse2Radix2LastPass, Sse2Radix4LastPass,
                                 Sse2Radix8LastPass};

void ScaleValues(Complex* data, size_t count, double factor) {
  const __m128d f = _mm_set1_pd(factor);
  for (size_t i = 0; i < count; ++i) Store(data + i, _mm_mul_pd(Load(data + i), f));
}

}  // namespace fft_detail
}  // namespace vek
