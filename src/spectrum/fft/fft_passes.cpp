#include "spectrum/fft/spectral_kernels.h"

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

// Between passes the plain kernels keep the values pair by pair: the 32
// bytes of values 2b and 2b + 1 hold (re, re) and then (im, im). Every pass
// after the first then works on two values per register with no shuffle at
// all (a multiply by -i is only a swap of the two halves of a pair), and
// only the first pass, which reads the caller's values, and the last one,
// which writes them back, convert. Passes of stride 1 read the caller's
// layout; all others read pairs, since the stride of every later pass is a
// multiple of 4, and their pairs (q, q + 1) start at even indices.
struct Pair {
  __m128d re, im;
};

// 32-bit code has eight vector registers, 64-bit code sixteen. With eight,
// the butterflies read some inputs twice rather than keep them live.
constexpr bool kEightRegisters = sizeof(void*) == 4;

// The pair of values p[0] and p[1] (an even index).
inline Pair LoadPair(const Complex* p) { return Pair{Load(p), Load(p + 1)}; }
inline void StorePair(Complex* p, Pair v) {
  Store(p, v.re);
  Store(p + 1, v.im);
}

inline Pair Add(Pair a, Pair b) { return Pair{Add(a.re, b.re), Add(a.im, b.im)}; }
inline Pair Sub(Pair a, Pair b) { return Pair{Sub(a.re, b.re), Sub(a.im, b.im)}; }
// a + (-i)·b and a - (-i)·b: (-i)·(re, im) = (im, -re).
inline Pair AddNegI(Pair a, Pair b) { return Pair{Add(a.re, b.im), Sub(a.im, b.re)}; }
inline Pair SubNegI(Pair a, Pair b) { return Pair{Sub(a.re, b.im), Add(a.im, b.re)}; }

// The pair of the two interleaved values u and v, and back.
inline Pair ToPair(__m128d u, __m128d v) { return Pair{_mm_unpacklo_pd(u, v), _mm_unpackhi_pd(u, v)}; }
// Values p[0] and p[1] in the caller's layout.
inline void StoreInterleaved(Complex* p, Pair v) {
  Store(p, _mm_unpacklo_pd(v.re, v.im));
  Store(p + 1, _mm_unpackhi_pd(v.re, v.im));
}

// One twiddle for both values of a pair: (wr, wr) and (wi, wi).
struct PairTwiddle {
  __m128d wr, wi;
};

// The row holds (-wi, wi); flipping the sign of the low half gives (wi, wi).
inline PairTwiddle FromRow(__m128d wr, __m128d splitWi) {
  return PairTwiddle{wr, _mm_xor_pd(splitWi, _mm_set_pd(0.0, -0.0))};
}

inline Pair Mul(Pair a, PairTwiddle w) {
  return Pair{Sub(_mm_mul_pd(a.re, w.wr), _mm_mul_pd(a.im, w.wi)),
              Add(_mm_mul_pd(a.re, w.wi), _mm_mul_pd(a.im, w.wr))};
}

// First pass (stride 1, interleaved input): one row at a time, one value
// per register, the four outputs regrouped into two pairs.
void FirstRadix4Pass(const Complex* x, Complex* y, size_t n, const Radix4Row* rows, size_t pBegin,
                     size_t pEnd) {
  const __m128d negImag = NegateImagMask();
  const size_t quarter = n / 4;
  for (size_t p = pBegin; p < pEnd; ++p) {
    const Radix4Row& w = rows[p - pBegin];
    const Complex* in = x + p;
    __m128d y0, y1, y2, y3;
    if (kEightRegisters) {
      // Rows 1 and 3 are read twice, for their sum and their difference.
      const __m128d a0 = Load(in);
      const __m128d a2 = Load(in + 2 * quarter);
      const __m128d t0 = Add(a0, a2);
      const __m128d t1 = Sub(a0, a2);
      const __m128d t2 = Add(Load(in + quarter), Load(in + 3 * quarter));
      y0 = Add(t0, t2);
      y2 = MulSplit(Sub(t0, t2), w.w2r, w.w2i);
      const __m128d t3 = MulNegI(Sub(Load(in + quarter), Load(in + 3 * quarter)), negImag);
      y1 = MulSplit(Add(t1, t3), w.w1r, w.w1i);
      y3 = MulSplit(Sub(t1, t3), w.w3r, w.w3i);
    } else {
      const __m128d a0 = Load(in);
      const __m128d a1 = Load(in + quarter);
      const __m128d a2 = Load(in + 2 * quarter);
      const __m128d a3 = Load(in + 3 * quarter);
      const __m128d t0 = Add(a0, a2);
      const __m128d t1 = Sub(a0, a2);
      const __m128d t2 = Add(a1, a3);
      const __m128d t3 = MulNegI(Sub(a1, a3), negImag);
      y0 = Add(t0, t2);
      y1 = MulSplit(Add(t1, t3), w.w1r, w.w1i);
      y2 = MulSplit(Sub(t0, t2), w.w2r, w.w2i);
      y3 = MulSplit(Sub(t1, t3), w.w3r, w.w3i);
    }
    Complex* out = y + 4 * p;
    StorePair(out, ToPair(y0, y1));
    StorePair(out + 2, ToPair(y2, y3));
  }
}

struct Radix4Twiddles {
  PairTwiddle w1, w2, w3;
};

// One butterfly of two columns: the pairs at in[k·quarter] to out[j·s].
// Each output is stored as soon as it is made, which keeps few registers
// live (32-bit code has eight).
inline void PairButterfly4(const Complex* in, Complex* out, size_t quarter, size_t s, const Radix4Twiddles& w) {
  const Pair a0 = LoadPair(in);
  const Pair a2 = LoadPair(in + 2 * quarter);
  const Pair t0 = Add(a0, a2);
  const Pair t1 = Sub(a0, a2);
  Pair d;
  if (kEightRegisters) {
    const Pair t2 = Add(LoadPair(in + quarter), LoadPair(in + 3 * quarter));
    StorePair(out, Add(t0, t2));
    StorePair(out + 2 * s, Mul(Sub(t0, t2), w.w2));
    d = Sub(LoadPair(in + quarter), LoadPair(in + 3 * quarter));
  } else {
    const Pair a1 = LoadPair(in + quarter);
    const Pair a3 = LoadPair(in + 3 * quarter);
    const Pair t2 = Add(a1, a3);
    d = Sub(a1, a3);
    StorePair(out, Add(t0, t2));
    StorePair(out + 2 * s, Mul(Sub(t0, t2), w.w2));
  }
  StorePair(out + s, Mul(AddNegI(t1, d), w.w1));
  StorePair(out + 3 * s, Mul(SubNegI(t1, d), w.w3));
}

inline Radix4Twiddles RowTwiddles(const Radix4Row& row) {
  return Radix4Twiddles{FromRow(row.w1r, row.w1i), FromRow(row.w2r, row.w2i), FromRow(row.w3r, row.w3i)};
}

// Later passes: pairs in, pairs out, two columns at a time; input and
// output are different buffers.
void PairRadix4Pass(const Complex* x, Complex* y, size_t n, size_t s, const Radix4Row* rows, size_t pBegin,
                    size_t pEnd) {
  const size_t quarter = (n / 4) * s;
  for (size_t p = pBegin; p < pEnd; ++p) {
    const Radix4Twiddles w = RowTwiddles(rows[p - pBegin]);
    const Complex* in = x + p * s;
    Complex* out = y + 4 * p * s;
    for (size_t q = 0; q < s; q += 2) PairButterfly4(in + q, out + q, quarter, s, w);
  }
}

void Sse2Radix4Pass(const Complex* x, Complex* y, size_t n, size_t s, const Radix4Row* rows, size_t pBegin,
                    size_t pEnd) {
  if (s == 1)
    FirstRadix4Pass(x, y, n, rows, pBegin, pEnd);
  else
    PairRadix4Pass(x, y, n, s, rows, pBegin, pEnd);
}

// The last passes read the pairs of rows k = 0..K-1 (K = 4 or 8), s values
// each, and write the caller's layout, possibly into the same buffer: each
// column's outputs go where its inputs were.
struct LastPassInput {
  const Complex* x;
  size_t s;

  // Row k of column q.
  Pair At(size_t q, size_t k) const { return LoadPair(x + q + k * s); }
};

void Sse2Radix2LastPass(const Complex* x, Complex* y, size_t s) {
  for (size_t q = 0; q < s; ++q) {
    const __m128d a0 = Load(x + q);
    const __m128d a1 = Load(x + q + s);
    Store(y + q, Add(a0, a1));
    Store(y + q + s, Sub(a0, a1));
  }
}

// A single pass (the whole transform of 4 values): interleaved in and out.
void InterleavedRadix4LastPass(const Complex* x, Complex* y) {
  const __m128d negImag = NegateImagMask();
  const __m128d a0 = Load(x);
  const __m128d a1 = Load(x + 1);
  const __m128d a2 = Load(x + 2);
  const __m128d a3 = Load(x + 3);
  const __m128d t0 = Add(a0, a2);
  const __m128d t1 = Sub(a0, a2);
  const __m128d t2 = Add(a1, a3);
  const __m128d t3 = MulNegI(Sub(a1, a3), negImag);
  Store(y, Add(t0, t2));
  Store(y + 1, Add(t1, t3));
  Store(y + 2, Sub(t0, t2));
  Store(y + 3, Sub(t1, t3));
}

// With eight registers rows 1 and 3 are read twice, for their sum and for
// their difference; the outputs stored in between are rows 0 and 2, so
// this holds in place.
inline void LastButterfly4(const LastPassInput& in, size_t q, Complex* y, size_t s) {
  const Pair a0 = in.At(q, 0);
  const Pair a2 = in.At(q, 2);
  const Pair t0 = Add(a0, a2);
  const Pair t1 = Sub(a0, a2);
  if (kEightRegisters) {
    const Pair t2 = Add(in.At(q, 1), in.At(q, 3));
    StoreInterleaved(y + q, Add(t0, t2));
    StoreInterleaved(y + q + 2 * s, Sub(t0, t2));
    const Pair d = Sub(in.At(q, 1), in.At(q, 3));
    StoreInterleaved(y + q + s, AddNegI(t1, d));
    StoreInterleaved(y + q + 3 * s, SubNegI(t1, d));
    return;
  }
  const Pair a1 = in.At(q, 1);
  const Pair a3 = in.At(q, 3);
  const Pair t2 = Add(a1, a3);
  const Pair d = Sub(a1, a3);
  StoreInterleaved(y + q, Add(t0, t2));
  StoreInterleaved(y + q + s, AddNegI(t1, d));
  StoreInterleaved(y + q + 2 * s, Sub(t0, t2));
  StoreInterleaved(y + q + 3 * s, SubNegI(t1, d));
}

void Sse2Radix4LastPass(const Complex* x, Complex* y, size_t s) {
  if (s == 1) {
    InterleavedRadix4LastPass(x, y);
    return;
  }
  const LastPassInput in{x, s};
  for (size_t q = 0; q < s; q += 2) LastButterfly4(in, q, y, s);
}

// The 8-point transform of a0..a7 (interleaved), outputs in y[k·s].
inline void Radix8Point(__m128d a0, __m128d a1, __m128d a2, __m128d a3, __m128d a4, __m128d a5, __m128d a6,
                        __m128d a7, Complex* y, size_t s) {
  const __m128d negImag = NegateImagMask();
  const __m128d halfRoot2 = _mm_set1_pd(0.70710678118654752440084436210485);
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
  Store(y, Add(e0, e2));
  Store(y + 2 * s, Add(e1, e3));
  Store(y + 4 * s, Sub(e0, e2));
  Store(y + 6 * s, Sub(e1, e3));
  const __m128d f0 = Add(c0, c2);
  const __m128d f1 = Sub(c0, c2);
  const __m128d f2 = Add(c1, c3);
  const __m128d f3 = MulNegI(Sub(c1, c3), negImag);
  Store(y + s, Add(f0, f2));
  Store(y + 3 * s, Add(f1, f3));
  Store(y + 5 * s, Sub(f0, f2));
  Store(y + 7 * s, Sub(f1, f3));
}

// Pairs in, interleaved out, two columns q and q + 1 at a time. The
// differences k - (k + 4) are turned by w8^k: w8 = (1 - i)/√2 turns (re, im)
// into (re + im, im - re)/√2, w8^3 = (-1 - i)/√2 into (im - re, -(re + im))/√2.
// The odd rows go first, so that fewer values are live at once.
inline void LastButterfly8(const LastPassInput& in, size_t q, Complex* y, size_t s) {
  const __m128d halfRoot2 = _mm_set1_pd(0.70710678118654752440084436210485);
  // w8·c1 = (s1, r1)/√2 and w8^3·c3 = (r3, -s3)/√2; their sum and difference.
  const Pair a1 = in.At(q, 1), a5 = in.At(q, 5);
  const Pair b1 = Add(a1, a5), c1 = Sub(a1, a5);
  const Pair a3 = in.At(q, 3), a7 = in.At(q, 7);
  const Pair b3 = Add(a3, a7), c3 = Sub(a3, a7);
  const __m128d s1 = Add(c1.re, c1.im), r1 = Sub(c1.im, c1.re);
  const __m128d s3 = Add(c3.re, c3.im), r3 = Sub(c3.im, c3.re);
  const Pair sum13{_mm_mul_pd(Add(s1, r3), halfRoot2), _mm_mul_pd(Sub(r1, s3), halfRoot2)};
  const Pair diff13{_mm_mul_pd(Sub(s1, r3), halfRoot2), _mm_mul_pd(Add(r1, s3), halfRoot2)};
  // Even outputs: the 4-point transform of b.
  const Pair a0 = in.At(q, 0), a4 = in.At(q, 4);
  const Pair a2 = in.At(q, 2), a6 = in.At(q, 6);
  const Pair b0 = Add(a0, a4), b2 = Add(a2, a6);
  const Pair e0 = Add(b0, b2), e1 = Sub(b0, b2), e2 = Add(b1, b3), e3 = Sub(b1, b3);
  StoreInterleaved(y + q, Add(e0, e2));
  StoreInterleaved(y + q + 4 * s, Sub(e0, e2));
  StoreInterleaved(y + q + 2 * s, AddNegI(e1, e3));
  StoreInterleaved(y + q + 6 * s, SubNegI(e1, e3));
  // Odd outputs: the 4-point transform of c0, w8·c1, -i·c2, w8^3·c3.
  const Pair c0 = Sub(a0, a4), c2 = Sub(a2, a6);
  const Pair f0 = AddNegI(c0, c2), f1 = SubNegI(c0, c2);
  StoreInterleaved(y + q + s, Add(f0, sum13));
  StoreInterleaved(y + q + 5 * s, Sub(f0, sum13));
  StoreInterleaved(y + q + 3 * s, AddNegI(f1, diff13));
  StoreInterleaved(y + q + 7 * s, SubNegI(f1, diff13));
}

void Sse2Radix8LastPass(const Complex* x, Complex* y, size_t s) {
  if (s == 1) {
    Radix8Point(Load(x), Load(x + 1), Load(x + 2), Load(x + 3), Load(x + 4), Load(x + 5), Load(x + 6),
                Load(x + 7), y, 1);
    return;
  }
  const LastPassInput in{x, s};
  for (size_t q = 0; q < s; q += 2) LastButterfly8(in, q, y, s);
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
