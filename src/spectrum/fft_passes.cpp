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

// Between passes the plain kernels keep the values pair by pair: the 32
// bytes of values 2b and 2b + 1 hold (re, re) and then (im, im). Every pass
// after the first then works on two values per register with no shuffle at
// all (a multiply by -i is only a swap of the two halves of a pair), and
// only the first pass, which reads the caller's values, and the last one,
// which writes them back, convert. Passes of stride 1 read the caller's
// layout; all others read pairs, since the stride of every later pass is a
// multiple of 4, and their pairs (q, q + 1) start at even indices.
//
// A buffer that starts 8 bytes past a 16-byte boundary (as a 32-bit heap
// hands them out) keeps its pairs 8 bytes further on, where every register
// access is aligned and none straddles two cache lines: the pair of values
// 2b and 2b + 1 starts at the imaginary part of value 2b. The last 8 bytes
// of the last pair, which would lie past the end, go into the first 8 bytes
// of the buffer, which the shift leaves free. The layout follows from the
// buffer's own address, so whoever writes a buffer and whoever reads it
// agree.
struct Pair {
  __m128d re, im;
};

// 32-bit code has eight vector registers, 64-bit code sixteen. With eight,
// the butterflies read some inputs twice rather than keep them live.
constexpr bool kEightRegisters = sizeof(void*) == 4;

inline bool IsShifted(const Complex* buffer) { return (reinterpret_cast<uintptr_t>(buffer) & 15) == 8; }

// The pair of values p[0] and p[1] (an even index) of a buffer laid out as
// kShifted says.
template <bool kShifted>
inline Pair LoadPair(const Complex* p) {
  if (kShifted) return Pair{_mm_load_pd(&p[0].im), _mm_load_pd(&p[1].im)};
  return Pair{Load(p), Load(p + 1)};
}
template <bool kShifted>
inline void StorePair(Complex* p, Pair v) {
  if (kShifted) {
    _mm_store_pd(&p[0].im, v.re);
    _mm_store_pd(&p[1].im, v.im);
  } else {
    Store(p, v.re);
    Store(p + 1, v.im);
  }
}

// The pair whose second half of (im, im) lies elsewhere (`spill`): the last
// pair of a shifted buffer, or one whose spilled half was saved before the
// place was overwritten.
inline Pair LoadSpilledPair(const Complex* p, const double* spill) {
  return Pair{_mm_load_pd(&p[0].im), _mm_loadh_pd(_mm_load_sd(&p[1].im), spill)};
}
inline void StoreSpilledPair(Complex* p, double* spill, Pair v) {
  _mm_store_pd(&p[0].im, v.re);
  _mm_storel_pd(&p[1].im, v.im);
  _mm_storeh_pd(spill, v.im);
}

inline Pair Add(Pair a, Pair b) { return Pair{Add(a.re, b.re), Add(a.im, b.im)}; }
inline Pair Sub(Pair a, Pair b) { return Pair{Sub(a.re, b.re), Sub(a.im, b.im)}; }
// a + (-i)·b and a - (-i)·b: (-i)·(re, im) = (im, -re).
inline Pair AddNegI(Pair a, Pair b) { return Pair{Add(a.re, b.im), Sub(a.im, b.re)}; }
inline Pair SubNegI(Pair a, Pair b) { return Pair{Sub(a.re, b.im), Add(a.im, b.re)}; }

// The pair of the two interleaved values u and v, and back.
inline Pair ToPair(__m128d u, __m128d v) { return Pair{_mm_unpacklo_pd(u, v), _mm_unpackhi_pd(u, v)}; }
// Values p[0] and p[1] in the caller's layout. In a shifted buffer the
// aligned 16 bytes between them are (im0, re1), one shuffle, and the ends
// are stored by halves: no store straddles two cache lines.
template <bool kShifted>
inline void StoreInterleaved(Complex* p, Pair v) {
  if (kShifted) {
    _mm_storel_pd(&p[0].re, v.re);
    _mm_store_pd(&p[0].im, _mm_shuffle_pd(v.im, v.re, 2));
    _mm_storeh_pd(&p[1].im, v.im);
  } else {
    Store(p, _mm_unpacklo_pd(v.re, v.im));
    Store(p + 1, _mm_unpackhi_pd(v.re, v.im));
  }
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
// per register, the four outputs regrouped into two pairs. The last row's
// second pair is the buffer's last.
template <bool kShiftedOut>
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
    StorePair<kShiftedOut>(out, ToPair(y0, y1));
    if (kShiftedOut && p == quarter - 1)
      StoreSpilledPair(out + 2, &y[0].re, ToPair(y2, y3));
    else
      StorePair<kShiftedOut>(out + 2, ToPair(y2, y3));
  }
}

struct Radix4Twiddles {
  PairTwiddle w1, w2, w3;
};

// One butterfly of two columns: the pairs at in[k·quarter] to out[j·s].
// Each output is stored as soon as it is made, which keeps few registers
// live (32-bit code has eight). With kLast the fourth input and output are
// the buffer's last pairs (see LoadSpilledPair), spilling to inSpill and
// outSpill.
template <bool kShiftedIn, bool kShiftedOut, bool kLast>
inline void PairButterfly4(const Complex* in, Complex* out, size_t quarter, size_t s, const Radix4Twiddles& w,
                           const double* inSpill, double* outSpill) {
  const Pair a0 = LoadPair<kShiftedIn>(in);
  const Pair a2 = LoadPair<kShiftedIn>(in + 2 * quarter);
  const Pair t0 = Add(a0, a2);
  const Pair t1 = Sub(a0, a2);
  const auto loadA1 = [&] { return LoadPair<kShiftedIn>(in + quarter); };
  const auto loadA3 = [&] {
    return kLast && kShiftedIn ? LoadSpilledPair(in + 3 * quarter, inSpill) : LoadPair<kShiftedIn>(in + 3 * quarter);
  };
  Pair d;
  if (kEightRegisters) {
    const Pair t2 = Add(loadA1(), loadA3());
    StorePair<kShiftedOut>(out, Add(t0, t2));
    StorePair<kShiftedOut>(out + 2 * s, Mul(Sub(t0, t2), w.w2));
    d = Sub(loadA1(), loadA3());
  } else {
    const Pair a1 = loadA1();
    const Pair a3 = loadA3();
    const Pair t2 = Add(a1, a3);
    d = Sub(a1, a3);
    StorePair<kShiftedOut>(out, Add(t0, t2));
    StorePair<kShiftedOut>(out + 2 * s, Mul(Sub(t0, t2), w.w2));
  }
  StorePair<kShiftedOut>(out + s, Mul(AddNegI(t1, d), w.w1));
  const Pair y3 = Mul(SubNegI(t1, d), w.w3);
  if (kLast && kShiftedOut)
    StoreSpilledPair(out + 3 * s, outSpill, y3);
  else
    StorePair<kShiftedOut>(out + 3 * s, y3);
}

inline Radix4Twiddles RowTwiddles(const Radix4Row& row) {
  return Radix4Twiddles{FromRow(row.w1r, row.w1i), FromRow(row.w2r, row.w2i), FromRow(row.w3r, row.w3i)};
}

// Later passes: pairs in, pairs out, two columns at a time.
template <bool kShiftedIn, bool kShiftedOut>
void PairRadix4Rows(const Complex* x, Complex* y, size_t n, size_t s, const Radix4Row* rows, size_t pBegin,
                    size_t pEnd, size_t lastColumnsEnd) {
  const size_t quarter = (n / 4) * s;
  for (size_t p = pBegin; p < pEnd; ++p) {
    const Radix4Twiddles w = RowTwiddles(rows[p - pBegin]);
    const Complex* in = x + p * s;
    Complex* out = y + 4 * p * s;
    const size_t columns = p + 1 == pEnd ? lastColumnsEnd : s;
    for (size_t q = 0; q < columns; q += 2)
      PairButterfly4<kShiftedIn, kShiftedOut, false>(in + q, out + q, quarter, s, w, nullptr, nullptr);
  }
}

// Input and output are different buffers. In a shifted one the last column
// of the last row holds the buffer's last pair.
template <bool kShiftedIn, bool kShiftedOut>
void PairRadix4Pass(const Complex* x, Complex* y, size_t n, size_t s, const Radix4Row* rows, size_t pBegin,
                    size_t pEnd) {
  const size_t lastRow = n / 4 - 1;
  if ((!kShiftedIn && !kShiftedOut) || pEnd <= lastRow) {
    PairRadix4Rows<kShiftedIn, kShiftedOut>(x, y, n, s, rows, pBegin, pEnd, s);
    return;
  }
  PairRadix4Rows<kShiftedIn, kShiftedOut>(x, y, n, s, rows, pBegin, pEnd, s - 2);
  const size_t q = s - 2;
  PairButterfly4<kShiftedIn, kShiftedOut, true>(x + lastRow * s + q, y + 4 * lastRow * s + q, (n / 4) * s, s,
                                                RowTwiddles(rows[lastRow - pBegin]), &x[0].re, &y[0].re);
}

void Sse2Radix4Pass(const Complex* x, Complex* y, size_t n, size_t s, const Radix4Row* rows, size_t pBegin,
                    size_t pEnd) {
  const bool shiftedIn = IsShifted(x);
  const bool shiftedOut = IsShifted(y);
  if (s == 1) {
    if (shiftedOut)
      FirstRadix4Pass<true>(x, y, n, rows, pBegin, pEnd);
    else
      FirstRadix4Pass<false>(x, y, n, rows, pBegin, pEnd);
  } else if (shiftedIn) {
    if (shiftedOut)
      PairRadix4Pass<true, true>(x, y, n, s, rows, pBegin, pEnd);
    else
      PairRadix4Pass<true, false>(x, y, n, s, rows, pBegin, pEnd);
  } else {
    if (shiftedOut)
      PairRadix4Pass<false, true>(x, y, n, s, rows, pBegin, pEnd);
    else
      PairRadix4Pass<false, false>(x, y, n, s, rows, pBegin, pEnd);
  }
}

// The last passes read the pairs of rows k = 0..K-1 (K = 4 or 8), s values
// each, and write the caller's layout, possibly into the same buffer. In a
// shifted buffer the last pair of row k spills its last 8 bytes into the
// first value of row k + 1 (of row 0 for the last row), which the first
// column writes before the last column reads it: those are saved first,
// and the last column is read with them.
template <bool kShifted, size_t K>
struct LastPassInput {
  const Complex* x;
  size_t s;
  double spill[K];

  LastPassInput(const Complex* buffer, size_t stride) : x(buffer), s(stride) {
    for (size_t k = 0; k < K; ++k) spill[k] = kShifted ? x[((k + 1) % K) * s].re : 0.0;
  }
  // Row k of column q, kLastColumn saying whether q is the last one.
  template <bool kLastColumn>
  Pair At(size_t q, size_t k) const {
    const Complex* p = x + q + k * s;
    return kShifted && kLastColumn ? LoadSpilledPair(p, &spill[k]) : LoadPair<kShifted>(p);
  }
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
template <bool kLastColumn, bool kShiftedOut, class Input>
inline void LastButterfly4(const Input& in, size_t q, Complex* y, size_t s) {
  const Pair a0 = in.template At<kLastColumn>(q, 0);
  const Pair a2 = in.template At<kLastColumn>(q, 2);
  const Pair t0 = Add(a0, a2);
  const Pair t1 = Sub(a0, a2);
  if (kEightRegisters) {
    const Pair t2 = Add(in.template At<kLastColumn>(q, 1), in.template At<kLastColumn>(q, 3));
    StoreInterleaved<kShiftedOut>(y + q, Add(t0, t2));
    StoreInterleaved<kShiftedOut>(y + q + 2 * s, Sub(t0, t2));
    const Pair d = Sub(in.template At<kLastColumn>(q, 1), in.template At<kLastColumn>(q, 3));
    StoreInterleaved<kShiftedOut>(y + q + s, AddNegI(t1, d));
    StoreInterleaved<kShiftedOut>(y + q + 3 * s, SubNegI(t1, d));
    return;
  }
  const Pair a1 = in.template At<kLastColumn>(q, 1);
  const Pair a3 = in.template At<kLastColumn>(q, 3);
  const Pair t2 = Add(a1, a3);
  const Pair d = Sub(a1, a3);
  StoreInterleaved<kShiftedOut>(y + q, Add(t0, t2));
  StoreInterleaved<kShiftedOut>(y + q + s, AddNegI(t1, d));
  StoreInterleaved<kShiftedOut>(y + q + 2 * s, Sub(t0, t2));
  StoreInterleaved<kShiftedOut>(y + q + 3 * s, SubNegI(t1, d));
}

template <bool kShifted, bool kShiftedOut>
void PairRadix4LastPass(const Complex* x, Complex* y, size_t s) {
  const LastPassInput<kShifted, 4> in(x, s);
  const size_t lastColumn = kShifted ? s - 2 : s;
  for (size_t q = 0; q < lastColumn; q += 2) LastButterfly4<false, kShiftedOut>(in, q, y, s);
  if (kShifted) LastButterfly4<true, kShiftedOut>(in, lastColumn, y, s);
}

void PairRadix4LastPassFor(const Complex* x, Complex* y, size_t s, bool shiftedIn, bool shiftedOut) {
  if (shiftedIn)
    shiftedOut ? PairRadix4LastPass<true, true>(x, y, s) : PairRadix4LastPass<true, false>(x, y, s);
  else
    shiftedOut ? PairRadix4LastPass<false, true>(x, y, s) : PairRadix4LastPass<false, false>(x, y, s);
}

void Sse2Radix4LastPass(const Complex* x, Complex* y, size_t s) {
  if (s == 1)
    InterleavedRadix4LastPass(x, y);
  else
    PairRadix4LastPassFor(x, y, s, IsShifted(x), IsShifted(y));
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
template <bool kLastColumn, bool kShiftedOut, class Input>
inline void LastButterfly8(const Input& in, size_t q, Complex* y, size_t s) {
  const __m128d halfRoot2 = _mm_set1_pd(0.70710678118654752440084436210485);
  // w8·c1 = (s1, r1)/√2 and w8^3·c3 = (r3, -s3)/√2; their sum and difference.
  const Pair a1 = in.template At<kLastColumn>(q, 1), a5 = in.template At<kLastColumn>(q, 5);
  const Pair b1 = Add(a1, a5), c1 = Sub(a1, a5);
  const Pair a3 = in.template At<kLastColumn>(q, 3), a7 = in.template At<kLastColumn>(q, 7);
  const Pair b3 = Add(a3, a7), c3 = Sub(a3, a7);
  const __m128d s1 = Add(c1.re, c1.im), r1 = Sub(c1.im, c1.re);
  const __m128d s3 = Add(c3.re, c3.im), r3 = Sub(c3.im, c3.re);
  const Pair sum13{_mm_mul_pd(Add(s1, r3), halfRoot2), _mm_mul_pd(Sub(r1, s3), halfRoot2)};
  const Pair diff13{_mm_mul_pd(Sub(s1, r3), halfRoot2), _mm_mul_pd(Add(r1, s3), halfRoot2)};
  // Even outputs: the 4-point transform of b.
  const Pair a0 = in.template At<kLastColumn>(q, 0), a4 = in.template At<kLastColumn>(q, 4);
  const Pair a2 = in.template At<kLastColumn>(q, 2), a6 = in.template At<kLastColumn>(q, 6);
  const Pair b0 = Add(a0, a4), b2 = Add(a2, a6);
  const Pair e0 = Add(b0, b2), e1 = Sub(b0, b2), e2 = Add(b1, b3), e3 = Sub(b1, b3);
  StoreInterleaved<kShiftedOut>(y + q, Add(e0, e2));
  StoreInterleaved<kShiftedOut>(y + q + 4 * s, Sub(e0, e2));
  StoreInterleaved<kShiftedOut>(y + q + 2 * s, AddNegI(e1, e3));
  StoreInterleaved<kShiftedOut>(y + q + 6 * s, SubNegI(e1, e3));
  // Odd outputs: the 4-point transform of c0, w8·c1, -i·c2, w8^3·c3.
  const Pair c0 = Sub(a0, a4), c2 = Sub(a2, a6);
  const Pair f0 = AddNegI(c0, c2), f1 = SubNegI(c0, c2);
  StoreInterleaved<kShiftedOut>(y + q + s, Add(f0, sum13));
  StoreInterleaved<kShiftedOut>(y + q + 5 * s, Sub(f0, sum13));
  StoreInterleaved<kShiftedOut>(y + q + 3 * s, AddNegI(f1, diff13));
  StoreInterleaved<kShiftedOut>(y + q + 7 * s, SubNegI(f1, diff13));
}

template <bool kShifted, bool kShiftedOut>
void PairRadix8LastPass(const Complex* x, Complex* y, size_t s) {
  const LastPassInput<kShifted, 8> in(x, s);
  const size_t lastColumn = kShifted ? s - 2 : s;
  for (size_t q = 0; q < lastColumn; q += 2) LastButterfly8<false, kShiftedOut>(in, q, y, s);
  if (kShifted) LastButterfly8<true, kShiftedOut>(in, lastColumn, y, s);
}

void PairRadix8LastPassFor(const Complex* x, Complex* y, size_t s, bool shiftedIn, bool shiftedOut) {
  if (shiftedIn)
    shiftedOut ? PairRadix8LastPass<true, true>(x, y, s) : PairRadix8LastPass<true, false>(x, y, s);
  else
    shiftedOut ? PairRadix8LastPass<false, true>(x, y, s) : PairRadix8LastPass<false, false>(x, y, s);
}

void Sse2Radix8LastPass(const Complex* x, Complex* y, size_t s) {
  if (s == 1)
    Radix8Point(Load(x), Load(x + 1), Load(x + 2), Load(x + 3), Load(x + 4), Load(x + 5), Load(x + 6),
                Load(x + 7), y, 1);
  else
    PairRadix8LastPassFor(x, y, s, IsShifted(x), IsShifted(y));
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
