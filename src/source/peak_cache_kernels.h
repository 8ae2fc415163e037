// Block kernels of the peak cache pass (private to peak_cache*.cpp): the
// minimum and maximum of every channel over whole 128-frame blocks, with
// SSE2 vectors everywhere and with AVX2 where the processor has it, and the
// widening of 24-bit samples to the int32_t lanes those kernels take.
//
// The kernels live in an anonymous namespace on purpose: the file is
// included by a translation unit compiled for SSE2 and by one compiled for
// AVX2, and each must keep its own copies (a shared inline copy could
// reach an SSE2-only processor with AVX2 instructions in it). Only plain
// data types are shared between the two.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vek {

constexpr int kPeakBlockFrames = 128;

namespace peak_detail {

// What a block kernel writes besides the entries: the running extremes of
// every channel over the whole file.
template <typename T>
struct BlockOutput {
  bool minimumFirst;  // RIFF WAVE entries: (min, max); raw: (max, min)
  T* trueLow;         // per channel, seeded with the file's first frame
  T* trueHigh;
};

// Whole blocks: `blocks` blocks of `channels` interleaved channels from s,
// one entry of 2 x channels values each into entries.
template <typename T>
using BlocksFn = void (*)(const T* s, size_t blocks, size_t channels, const BlockOutput<T>& out,
                          T* entries);

// The AVX2 kernel for that channel count, or null when there is none.
// Defined in the AVX2 unit: call only when the processor has AVX2.
template <typename T>
BlocksFn<T> Avx2Blocks(size_t channels);

// count 24-bit little-endian samples from in, sign-extended, to out. The
// AVX2 one is defined in the AVX2 unit, like Avx2Blocks.
void Avx2WidenInt24(const uint8_t* in, size_t count, int32_t* out);

}  // namespace peak_detail

namespace {

// One 16-byte vector of samples (pminub/pminsw/minps/minpd) and the
// interleaving of two vectors' low and high halves.
template <typename T> struct Vector;
template <> struct Vector<uint8_t> {
  typedef uint8_t type __attribute__((vector_size(16)));
  static type Low(type a, type b) { return (type)_mm_unpacklo_epi8((__m128i)a, (__m128i)b); }
  static type High(type a, type b) { return (type)_mm_unpackhi_epi8((__m128i)a, (__m128i)b); }
};
template <> struct Vector<int16_t> {
  typedef int16_t type __attribute__((vector_size(16)));
  static type Low(type a, type b) { return (type)_mm_unpacklo_epi16((__m128i)a, (__m128i)b); }
  static type High(type a, type b) { return (type)_mm_unpackhi_epi16((__m128i)a, (__m128i)b); }
};
template <> struct Vector<int32_t> {
  typedef int32_t type __attribute__((vector_size(16)));
  static type Low(type a, type b) { return (type)_mm_unpacklo_epi32((__m128i)a, (__m128i)b); }
  static type High(type a, type b) { return (type)_mm_unpackhi_epi32((__m128i)a, (__m128i)b); }
};
template <> struct Vector<float> {
  typedef float type __attribute__((vector_size(16)));
  static type Low(type a, type b) { return _mm_unpacklo_ps(a, b); }
  static type High(type a, type b) { return _mm_unpackhi_ps(a, b); }
};
template <> struct Vector<double> {
  typedef double type __attribute__((vector_size(16)));
  static type Low(type a, type b) { return _mm_unpacklo_pd(a, b); }
  static type High(type a, type b) { return _mm_unpackhi_pd(a, b); }
};

template <typename T>
constexpr size_t kLanes = 16 / sizeof(T);

template <typename V, typename T>
inline V LoadAs(const T* p) {
  V v;
  std::memcpy(&v, p, sizeof v);  // unaligned: blocks start anywhere
  return v;
}

// The same comparison for vectors and scalars, so that every path keeps
// the first of two equal (or unordered) values alike.
template <typename V>
inline V Lower(V x, V current) { return x < current ? x : current; }
template <typename V>
inline V Higher(V x, V current) { return x > current ? x : current; }

// The accumulating vector of the SSE2 kernels: the 16-byte one itself.
template <typename T>
struct SseWidth {
  typedef typename Vector<T>::type type;
  static type NarrowLow(type v) { return v; }
  static type NarrowHigh(type v) { return v; }
};

// Folds the upper half of the first `Width` lanes onto the lower half
// until `K` lanes remain; lane i then holds channel i.
template <typename T, size_t Width, size_t K, typename V>
inline void FoldLanes(V& lo, V& hi) {
  if constexpr (Width > K) {
    constexpr int kShift = static_cast<int>(Width / 2 * sizeof(T));
    const V loHigh = (V)_mm_srli_si128((__m128i)lo, kShift);
    const V hiHigh = (V)_mm_srli_si128((__m128i)hi, kShift);
    lo = Lower(loHigh, lo);
    hi = Higher(hiHigh, hi);
    FoldLanes<T, Width / 2, K>(lo, hi);
  }
}

// A 16-byte vector whose lane i holds values[i % K].
template <typename T, size_t K>
inline typename Vector<T>::type Spread(const T* values) {
  T lanes[kLanes<T>];
  for (size_t i = 0; i < kLanes<T>; ++i) lanes[i] = values[i % K];
  return LoadAs<typename Vector<T>::type>(lanes);
}

// Whole blocks when the channel count K divides the lanes of a 16-byte
// vector: every vector of a block then holds channel i % K in lane i, so
// four independent accumulators of width W take the block's vectors in
// turn; they are combined, narrowed to 16 bytes, folded to one lane per
// channel and interleaved into the entry. The file's running extremes stay
// in registers for the whole call.
template <typename T, int KC, typename W>
void DividingBlocks(const T* s, size_t blocks, size_t, const peak_detail::BlockOutput<T>& out,
                    T* entries) {
  using Ops = Vector<T>;
  using V = typename Ops::type;
  using WV = typename W::type;
  constexpr size_t L = kLanes<T>;
  constexpr size_t WL = sizeof(WV) / sizeof(T);
  constexpr size_t K = KC;
  constexpr size_t kVectors = kPeakBlockFrames * K / WL;
  static_assert(L % K == 0 && kVectors % 4 == 0, "vectors must hold whole frames");
  constexpr size_t kFirstPart = 2 * K < L ? 2 * K : L;  // entry values in the low interleave

  V runLo = Spread<T, K>(out.trueLow), runHi = Spread<T, K>(out.trueHigh);
  for (size_t b = 0; b < blocks; ++b, s += kPeakBlockFrames * K, entries += 2 * K) {
    WV lo0 = LoadAs<WV>(s), lo1 = LoadAs<WV>(s + WL), lo2 = LoadAs<WV>(s + 2 * WL),
       lo3 = LoadAs<WV>(s + 3 * WL);
    WV hi0 = lo0, hi1 = lo1, hi2 = lo2, hi3 = lo3;
    for (size_t v = 4; v < kVectors; v += 4) {
      const WV x0 = LoadAs<WV>(s + v * WL), x1 = LoadAs<WV>(s + (v + 1) * WL),
               x2 = LoadAs<WV>(s + (v + 2) * WL), x3 = LoadAs<WV>(s + (v + 3) * WL);
      lo0 = Lower(x0, lo0); hi0 = Higher(x0, hi0);
      lo1 = Lower(x1, lo1); hi1 = Higher(x1, hi1);
      lo2 = Lower(x2, lo2); hi2 = Higher(x2, hi2);
      lo3 = Lower(x3, lo3); hi3 = Higher(x3, hi3);
    }
    V lo = W::NarrowLow(Lower(Lower(lo1, lo0), Lower(lo3, lo2)));
    V hi = W::NarrowHigh(Higher(Higher(hi1, hi0), Higher(hi3, hi2)));
    runLo = Lower(lo, runLo);
    runHi = Higher(hi, runHi);
    FoldLanes<T, L, K>(lo, hi);
    const V first = out.minimumFirst ? lo : hi;
    const V second = out.minimumFirst ? hi : lo;
    const V pairs = Ops::Low(first, second);
    std::memcpy(entries, &pairs, kFirstPart * sizeof(T));
    if constexpr (2 * K > L) {
      const V more = Ops::High(first, second);
      std::memcpy(entries + L, &more, (2 * K - L) * sizeof(T));
    }
  }
  FoldLanes<T, L, K>(runLo, runHi);
  for (size_t c = 0; c < K; ++c) {
    out.trueLow[c] = runLo[c];
    out.trueHigh[c] = runHi[c];
  }
}

// The channel counts that divide the lanes of a 16-byte vector of T.
template <typename T>
constexpr bool DividesLanes(size_t channels) {
  return channels >= 1 && channels <= 8 && kLanes<T> % channels == 0;
}

// The dividing kernel of width W for a channel count that DividesLanes.
template <typename T, typename W>
peak_detail::BlocksFn<T> DividingKernel(size_t channels) {
  switch (channels) {
    case 1: return &DividingBlocks<T, 1, W>;
    case 2: return &DividingBlocks<T, 2, W>;
    case 4:
      if constexpr (kLanes<T> % 4 == 0) return &DividingBlocks<T, 4, W>;
      break;
    case 8:
      if constexpr (kLanes<T> % 8 == 0) return &DividingBlocks<T, 8, W>;
      break;
    default: break;
  }
  return nullptr;
}

// Samples first ... end - 1 of a buffer of `end` 24-bit samples, one at a
// time: a 4-byte load and shifts where a byte follows the sample, the
// three bytes on their own for the last one.
inline void WidenInt24Scalar(const uint8_t* in, size_t first, size_t end, int32_t* out) {
  size_t i = first;
  for (; i + 1 < end; ++i) {
    uint32_t u;
    std::memcpy(&u, in + 3 * i, sizeof u);
    out[i] = static_cast<int32_t>(u << 8) >> 8;  // arithmetic: the sign of bit 23
  }
  if (i < end) {
    const uint32_t u = uint32_t{in[3 * i]} | uint32_t{in[3 * i + 1]} << 8 | uint32_t{in[3 * i + 2]} << 16;
    out[i] = static_cast<int32_t>(u << 8) >> 8;
  }
}

}  // namespace
}  // namespace vek
