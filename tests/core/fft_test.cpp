// The spectral primitives: windows, the transform with its plan, the
// real-input transform, the magnitudes, and every status code, against
// independent references (the formulas and a direct DFT in long double,
// FFTW for the larger sizes, the complex transform for the real one).
#include <algorithm>
#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "spectrum/fft/complex_buffer.h"
#include "spectrum/fft/fft.h"
#include "spectrum/fft/real_fft.h"
#include "spectrum/fft/spectral.h"
#include "spectrum/window.h"

namespace {

using vek::Complex;
using vek::FftPlan;

constexpr long double kPi = 3.141592653589793238462643383279502884L;

std::vector<Complex> RandomSignal(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<Complex> x(n);
  for (Complex& c : x) {
    c.re = value(rng);
    c.im = value(rng);
  }
  return x;
}

// ‖x - ref‖ / ‖ref‖
double RelativeRmsError(const std::vector<Complex>& x, const std::vector<Complex>& ref) {
  long double err = 0, norm = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const long double dr = static_cast<long double>(x[i].re) - ref[i].re;
    const long double di = static_cast<long double>(x[i].im) - ref[i].im;
    err += dr * dr + di * di;
    norm += static_cast<long double>(ref[i].re) * ref[i].re + static_cast<long double>(ref[i].im) * ref[i].im;
  }
  return static_cast<double>(std::sqrt(err / norm));
}

// X[k] = Σ x[n]·exp(-2πi·kn/N), summed in long double with exact angle
// reduction (kn mod N).
std::vector<Complex> DirectDft(const std::vector<Complex>& x) {
  const size_t n = x.size();
  std::vector<Complex> out(n);
  for (size_t k = 0; k < n; ++k) {
    long double re = 0, im = 0;
    for (size_t j = 0; j < n; ++j) {
      const long double angle = -2 * kPi * static_cast<long double>((k * j) % n) / n;
      const long double c = std::cos(angle), s = std::sin(angle);
      re += x[j].re * c - x[j].im * s;
      im += x[j].re * s + x[j].im * c;
    }
    out[k] = Complex{static_cast<double>(re), static_cast<double>(im)};
  }
  return out;
}

std::vector<Complex> FftwForward(const std::vector<Complex>& x) {
  const int n = static_cast<int>(x.size());
  fftw_complex* buffer = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * x.size()));
  fftw_plan plan = fftw_plan_dft_1d(n, buffer, buffer, FFTW_FORWARD, FFTW_ESTIMATE);
  std::memcpy(buffer, x.data(), sizeof(fftw_complex) * x.size());
  fftw_execute(plan);
  std::vector<Complex> out(x.size());
  std::memcpy(out.data(), buffer, sizeof(fftw_complex) * x.size());
  fftw_destroy_plan(plan);
  fftw_free(buffer);
  return out;
}

// Creates a plan, transforms x in place with a work buffer of the reported
// size (or none), destroys the plan; returns the transform's status.
int32_t Transform(std::vector<Complex>& x, int32_t order, int32_t flag = vek::ScaleInverse,
                  bool giveWorkBuffer = true) {
  FftPlan* plan = nullptr;
  int32_t status = vek::CreateFftPlan(&plan, order, flag, 0);
  if (status != vek::StatusSuccess) return status;
  int32_t bytes = -1;
  vek::GetFftWorkSize(plan, &bytes);
  std::vector<uint8_t> work(static_cast<size_t>(bytes));
  status = vek::ForwardFftInPlace(x.data(), plan, giveWorkBuffer && bytes > 0 ? work.data() : nullptr);
  vek::DestroyFftPlan(plan);
  return status;
}

// Where a plan's block came from (FftPlan::ownsBlock).
constexpr int32_t kFromHeap = 1;
constexpr int32_t kFromTheSet = 2;

// How many plans can be alive at once before one comes from the heap: the
// free blocks of the fixed set.
int PlansBeforeTheHeap() {
  std::vector<FftPlan*> plans;
  int outsideTheHeap = 0;
  for (int i = 0; i < 100; ++i) {
    FftPlan* plan = nullptr;
    if (vek::CreateFftPlan(&plan, 4, vek::ScaleInverse, 0) != vek::StatusSuccess) break;
    plans.push_back(plan);
    if (plan->ownsBlock == kFromHeap) break;
    ++outsideTheHeap;
  }
  for (FftPlan* plan : plans) vek::DestroyFftPlan(plan);
  return outsideTheHeap;
}

// Runs a test body once for every implementation the processor has
// (capability index 0 = plain SSE2, 1 = AVX) and restores the choice.
class EachImplementation {
 public:
  EachImplementation() : saved_(vek::GetSpectralCapabilityIndex()) {
    for (int32_t i = 0; i <= 1; ++i)
      if (vek::SetSpectralCapabilityIndex(i) == i) indices_.push_back(i);
    vek::SetSpectralCapabilityIndex(saved_);
  }
  ~EachImplementation() { vek::SetSpectralCapabilityIndex(saved_); }

  template <typename Body>
  void Run(Body body) {
    for (int32_t index : indices_) {
      SCOPED_TRACE("capability index " + std::to_string(index));
      vek::SetSpectralCapabilityIndex(index);
      body();
    }
  }

 private:
  int32_t saved_;
  std::vector<int32_t> indices_;
};

// ---------------------------------------------------------------- Windows

using WindowFunction = int32_t (*)(Complex*, int32_t);

struct WindowKind {
  const char* name;
  WindowFunction apply;
  long double (*weight)(long n, long size);  // the formula, n = 0..size-1
};

long double Phase(long n, long size) { return 2 * kPi * n / (size - 1); }

const WindowKind kWindows[] = {
    {"Hamming", vek::ApplyHammingWindow,
     [](long n, long size) { return 0.54L - 0.46L * std::cos(Phase(n, size)); }},
    {"Hann", vek::ApplyHannWindow, [](long n, long size) { return 0.5L - 0.5L * std::cos(Phase(n, size)); }},
    {"Bartlett", vek::ApplyBartlettWindow,
     [](long n, long size) {
       const long m = n <= (size - 1) / 2 ? n : size - 1 - n;
       return 2.0L * m / (size - 1);
     }},
    {"Blackman", vek::ApplyBlackmanWindow,
     [](long n, long size) {
       return 0.42L - 0.5L * std::cos(Phase(n, size)) + 0.08L * std::cos(2 * Phase(n, size));
     }},
};

TEST(SpectralWindow, MatchesFormulaOnRealAndImaginaryParts) {
  const long sizes[] = {3, 4, 5, 6, 7, 8, 9, 16, 33, 64, 100, 1000, 1001, 4096, 32768, 65537};
  for (const WindowKind& window : kWindows) {
    for (long size : sizes) {
      const std::vector<Complex> input = RandomSignal(static_cast<size_t>(size), 7);
      std::vector<Complex> x = input;
      ASSERT_EQ(window.apply(x.data(), static_cast<int32_t>(size)), vek::StatusSuccess);
      double worst = 0;
      long worstAt = -1;
      for (long n = 0; n < size; ++n) {
        const long double w = window.weight(n, size);
        const double errRe = std::fabs(static_cast<double>(x[n].re - w * input[n].re));
        const double errIm = std::fabs(static_cast<double>(x[n].im - w * input[n].im));
        if (std::max(errRe, errIm) > worst) {
          worst = std::max(errRe, errIm);
          worstAt = n;
        }
      }
      EXPECT_LT(worst, 1e-14) << window.name << " N=" << size << " worst at n=" << worstAt;
    }
  }
}

TEST(SpectralWindow, MiddleUntouchedEndsAndCentrePair) {
  const long sizes[] = {3, 4, 5, 8, 9, 1024, 1025};
  for (const WindowKind& window : kWindows) {
    for (long size : sizes) {
      const std::vector<Complex> input = RandomSignal(static_cast<size_t>(size), 11);
      std::vector<Complex> x = input;
      window.apply(x.data(), static_cast<int32_t>(size));
      if (size % 2 == 1) {
        const long mid = (size - 1) / 2;
        EXPECT_EQ(std::memcmp(&x[mid], &input[mid], sizeof(Complex)), 0)
            << window.name << " N=" << size << ": the middle element must stay as it was";
      } else {
        // Both central elements get w(N/2 - 1): the same factor.
        const long lo = size / 2 - 1, hi = size / 2;
        EXPECT_DOUBLE_EQ(x[lo].re / input[lo].re, x[hi].re / input[hi].re) << window.name << " N=" << size;
        EXPECT_DOUBLE_EQ(x[lo].im / input[lo].im, x[hi].im / input[hi].im) << window.name << " N=" << size;
      }
      // Symmetric pairs get one factor.
      for (long n = 0; n < size / 2; ++n) {
        if (x[n].re == 0 && x[size - 1 - n].re == 0) continue;
        EXPECT_DOUBLE_EQ(x[n].re / input[n].re, x[size - 1 - n].re / input[size - 1 - n].re)
            << window.name << " N=" << size << " pair " << n;
      }
    }
  }
}

TEST(SpectralWindow, SmallSizesGiveTheExactWeights) {
  struct Case {
    WindowFunction apply;
    const char* name;
    std::vector<double> weights;
  };
  const Case cases[] = {
      // window                   name        expected factor per element
      {vek::ApplyBartlettWindow, "Bartlett", {0, 1, 0}},
      {vek::ApplyHannWindow, "Hann", {0, 1, 0}},
      {vek::ApplyHammingWindow, "Hamming", {0.08, 1, 0.08}},
      {vek::ApplyBlackmanWindow, "Blackman", {0, 1, 0}},
      {vek::ApplyHannWindow, "Hann", {0, 0.75, 0.75, 0}},
      {vek::ApplyBartlettWindow, "Bartlett", {0, 2.0 / 3, 2.0 / 3, 0}},
      {vek::ApplyBartlettWindow, "Bartlett", {0, 0.5, 1, 0.5, 0}},
      {vek::ApplyHannWindow, "Hann", {0, 0.5, 1, 0.5, 0}},
      {vek::ApplyBlackmanWindow, "Blackman", {0, 0.34, 1, 0.34, 0}},
      {vek::ApplyHammingWindow, "Hamming", {0.08, 0.54, 1, 0.54, 0.08}},
  };
  for (const Case& c : cases) {
    const size_t n = c.weights.size();
    std::vector<Complex> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = Complex{3.0 + i, -1.0 - 2.0 * i};
    ASSERT_EQ(c.apply(x.data(), static_cast<int32_t>(n)), vek::StatusSuccess) << c.name;
    for (size_t i = 0; i < n; ++i) {
      EXPECT_NEAR(x[i].re, c.weights[i] * (3.0 + i), 1e-15) << c.name << " N=" << n << " element " << i;
      EXPECT_NEAR(x[i].im, c.weights[i] * (-1.0 - 2.0 * i), 1e-15) << c.name << " N=" << n << " element " << i;
    }
    // Zero weights at the ends are exact zeros, not tiny leftovers.
    if (c.weights[0] == 0) {
      EXPECT_EQ(x[0].re, 0.0) << c.name << " N=" << n;
      EXPECT_EQ(x[n - 1].im, 0.0) << c.name << " N=" << n;
    }
  }
}

TEST(SpectralWindow, RefusalsChangeNothing) {
  struct Case {
    bool nullArray;
    int32_t n;
    int32_t status;
  };
  const Case cases[] = {
      // null   N    status
      {false, 2, vek::StatusSizeError},
      {false, 1, vek::StatusSizeError},
      {false, 0, vek::StatusSizeError},
      {false, -5, vek::StatusSizeError},
      {true, 2, vek::StatusNullPointer},  // the null array is checked first
      {true, 0, vek::StatusNullPointer},
      {true, 64, vek::StatusNullPointer},
  };
  for (const WindowKind& window : kWindows) {
    for (const Case& c : cases) {
      std::vector<Complex> x = RandomSignal(4, 3);
      const std::vector<Complex> before = x;
      EXPECT_EQ(window.apply(c.nullArray ? nullptr : x.data(), c.n), c.status) << window.name << " N=" << c.n;
      EXPECT_EQ(std::memcmp(x.data(), before.data(), sizeof(Complex) * x.size()), 0) << window.name;
    }
  }
}

TEST(SpectralWindow, ByTypeNumber) {
  const std::vector<Complex> input = RandomSignal(64, 5);
  const WindowFunction byNumber[] = {nullptr, vek::ApplyHammingWindow, vek::ApplyHannWindow,
                                     vek::ApplyBartlettWindow, vek::ApplyBlackmanWindow};
  for (int32_t type = 0; type <= 5; ++type) {
    std::vector<Complex> x = input, expected = input;
    if (type >= 1 && type <= 4) byNumber[type](expected.data(), 64);
    EXPECT_EQ(vek::ApplyWindowOfType(type, x.data(), 64), vek::StatusSuccess) << "type " << type;
    EXPECT_EQ(std::memcmp(x.data(), expected.data(), sizeof(Complex) * 64), 0) << "type " << type;
  }
}

// -------------------------------------------------------------- Magnitude

TEST(SpectralMagnitude, ValuesAndStatuses) {
  EachImplementation implementations;
  implementations.Run([] {
    for (int32_t count : {1, 2, 3, 4, 5, 7, 8, 2049}) {
      const std::vector<Complex> x = RandomSignal(static_cast<size_t>(count), 9);
      std::vector<double> out(static_cast<size_t>(count) + 1, -1.0);
      ASSERT_EQ(vek::ComplexMagnitude(x.data(), out.data(), count), vek::StatusSuccess);
      for (int32_t i = 0; i < count; ++i) {
        const long double ref = std::sqrt(static_cast<long double>(x[i].re) * x[i].re +
                                          static_cast<long double>(x[i].im) * x[i].im);
        EXPECT_NEAR(out[i], static_cast<double>(ref), 4e-16 * static_cast<double>(ref))
            << "count " << count << " i " << i;
      }
      EXPECT_EQ(out[count], -1.0) << "wrote past count " << count;
    }
  });

  struct Case {
    bool nullSource, nullDestination;
    int32_t count;
    int32_t status;
  };
  const Case cases[] = {
      // null src  null dst  count  status
      {false, false, 0, vek::StatusSizeError},
      {false, false, -1, vek::StatusSizeError},
      {true, false, 4, vek::StatusNullPointer},
      {false, true, 4, vek::StatusNullPointer},
      {true, true, 0, vek::StatusNullPointer},  // null before the count
  };
  const Complex x[4] = {{3, 4}, {1, 0}, {0, 2}, {5, 12}};
  for (const Case& c : cases) {
    double out[4] = {-1, -1, -1, -1};
    EXPECT_EQ(vek::ComplexMagnitude(c.nullSource ? nullptr : x, c.nullDestination ? nullptr : out, c.count), c.status)
        << "count " << c.count;
    for (double v : out) EXPECT_EQ(v, -1.0) << "a refused call wrote into the destination";
  }
}

// -------------------------------------------------------------- Transform

TEST(SpectralFft, SmallSizesMatchDirectDft) {
  EachImplementation implementations;
  implementations.Run([] {
    for (int32_t order = 0; order <= 9; ++order) {
      const size_t n = size_t{1} << order;
      std::vector<Complex> x = RandomSignal(n, 100 + order);
      const std::vector<Complex> ref = DirectDft(x);
      ASSERT_EQ(Transform(x, order), vek::StatusSuccess) << "order " << order;
      EXPECT_LT(RelativeRmsError(x, ref), 1e-12) << "N=" << n;
    }
  });
}

TEST(SpectralFft, EdgeSizesByHand) {
  // N = 1: the identity. N = 2: sum and difference. N = 4: the DFT matrix
  // of ±1 and ±i.
  std::vector<Complex> one = {{2.5, -1.5}};
  ASSERT_EQ(Transform(one, 0), vek::StatusSuccess);
  EXPECT_EQ(one[0].re, 2.5);
  EXPECT_EQ(one[0].im, -1.5);

  std::vector<Complex> two = {{1, 2}, {3, 5}};
  ASSERT_EQ(Transform(two, 1), vek::StatusSuccess);
  EXPECT_EQ(two[0].re, 4);
  EXPECT_EQ(two[0].im, 7);
  EXPECT_EQ(two[1].re, -2);
  EXPECT_EQ(two[1].im, -3);

  std::vector<Complex> four = {{1, 0}, {2, 0}, {3, 0}, {4, 0}};
  ASSERT_EQ(Transform(four, 2), vek::StatusSuccess);
  const Complex expected[4] = {{10, 0}, {-2, 2}, {-2, 0}, {-2, -2}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(four[k].re, expected[k].re) << "bin " << k;
    EXPECT_EQ(four[k].im, expected[k].im) << "bin " << k;
  }
}

TEST(SpectralFft, MatchesFftwFrom64To32768AndBeyond) {
  EachImplementation implementations;
  implementations.Run([] {
    // Orders above 15 compute their longest passes' twiddles on the way.
    for (int32_t order : {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19}) {
      const size_t n = size_t{1} << order;
      std::vector<Complex> x = RandomSignal(n, 200 + order);
      const std::vector<Complex> ref = FftwForward(x);
      ASSERT_EQ(Transform(x, order), vek::StatusSuccess) << "order " << order;
      EXPECT_LT(RelativeRmsError(x, ref), 1e-12) << "N=" << n;
    }
  });
}

TEST(SpectralFft, ConstantInputGivesOnlyBinZero) {
  EachImplementation implementations;
  implementations.Run([] {
    for (int32_t order : {1, 2, 3, 6, 12, 15}) {
      const size_t n = size_t{1} << order;
      std::vector<Complex> x(n, Complex{1.0, 0.0});
      ASSERT_EQ(Transform(x, order), vek::StatusSuccess);
      std::vector<double> magnitude(n / 2 + 1);
      ASSERT_EQ(vek::ComplexMagnitude(x.data(), magnitude.data(), static_cast<int32_t>(n / 2 + 1)), vek::StatusSuccess);
      EXPECT_EQ(magnitude[0], static_cast<double>(n)) << "N=" << n;
      double rest = 0;
      for (size_t k = 1; k < n; ++k) rest = std::max(rest, std::hypot(x[k].re, x[k].im));
      EXPECT_LT(rest, 1e-12 * static_cast<double>(n)) << "N=" << n;
    }
  });
}

TEST(SpectralFft, ScalingFlags) {
  struct Case {
    int32_t flag;
    double (*factor)(double n);
  };
  const Case cases[] = {
      {vek::ScaleForward, [](double n) { return 1.0 / n; }},
      {vek::ScaleInverse, [](double) { return 1.0; }},
      {vek::ScaleSqrt, [](double n) { return 1.0 / std::sqrt(n); }},
      {vek::ScaleNone, [](double) { return 1.0; }},
  };
  for (const Case& c : cases) {
    for (int32_t order : {3, 10, 12}) {
      const size_t n = size_t{1} << order;
      std::vector<Complex> x = RandomSignal(n, 300 + order);
      std::vector<Complex> ref = FftwForward(x);
      for (Complex& v : ref) {
        v.re *= c.factor(static_cast<double>(n));
        v.im *= c.factor(static_cast<double>(n));
      }
      ASSERT_EQ(Transform(x, order, c.flag), vek::StatusSuccess);
      EXPECT_LT(RelativeRmsError(x, ref), 1e-12) << "flag " << c.flag << " N=" << n;
    }
  }
}

TEST(SpectralFft, HintHasNoEffect) {
  const std::vector<Complex> input = RandomSignal(1024, 17);
  std::vector<Complex> a = input, b = input;
  FftPlan* plain = nullptr;
  FftPlan* hinted = nullptr;
  ASSERT_EQ(vek::CreateFftPlan(&plain, 10, vek::ScaleInverse, 0), vek::StatusSuccess);
  ASSERT_EQ(vek::CreateFftPlan(&hinted, 10, vek::ScaleInverse, 12345), vek::StatusSuccess);
  EXPECT_EQ(hinted->hint, 12345);
  vek::ForwardFftInPlace(a.data(), plain, nullptr);
  vek::ForwardFftInPlace(b.data(), hinted, nullptr);
  EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(Complex) * a.size()), 0);
  vek::DestroyFftPlan(hinted);
  vek::DestroyFftPlan(plain);
}

// Misaligned data (8-byte aligned only, as a 32-bit heap may hand it out)
// and work buffers that start anywhere: the transform finds its own 64-byte
// boundary inside exactly the reported size (a sanitizer sees any overrun).
TEST(SpectralFft, UnalignedDataAndWorkBuffers) {
  EachImplementation implementations;
  implementations.Run([] {
    // Orders with an even and an odd number of passes (the last one in
    // place), radix 4 and 8 last, and rows computed on the way (18).
    for (int32_t order : {4, 5, 6, 7, 11, 12, 18}) {
      const size_t n = size_t{1} << order;
      const std::vector<Complex> input = RandomSignal(n, 400 + order);
      const std::vector<Complex> ref = FftwForward(input);
      FftPlan* plan = nullptr;
      ASSERT_EQ(vek::CreateFftPlan(&plan, order, vek::ScaleInverse, 0), vek::StatusSuccess);
      int32_t bytes = 0;
      ASSERT_EQ(vek::GetFftWorkSize(plan, &bytes), vek::StatusSuccess);
      for (size_t shift : {0, 1, 8, 17, 63}) {
        // The data 8 bytes past a 16-byte boundary, as a 32-bit heap hands it out.
        std::vector<double> storage(2 * n + 1);
        const bool on16 = (reinterpret_cast<uintptr_t>(storage.data()) & 15) == 0;
        Complex* data = reinterpret_cast<Complex*>(storage.data() + (on16 ? 1 : 0));
        std::memcpy(data, input.data(), sizeof(Complex) * n);
        std::vector<uint8_t> workStorage(static_cast<size_t>(bytes) + shift);
        uint8_t* work = bytes > 0 ? workStorage.data() + shift : nullptr;
        // Exactly `bytes` from `work` on: check with a private copy.
        std::vector<uint8_t> exact(work ? static_cast<size_t>(bytes) : 0);
        ASSERT_EQ(vek::ForwardFftInPlace(data, plan, work ? exact.data() : nullptr), vek::StatusSuccess);
        std::vector<Complex> out(data, data + n);
        EXPECT_LT(RelativeRmsError(out, ref), 1e-12) << "N=" << n << " shift " << shift;
        if (work) {
          std::memcpy(data, input.data(), sizeof(Complex) * n);
          ASSERT_EQ(vek::ForwardFftInPlace(data, plan, work), vek::StatusSuccess);
          out.assign(data, data + n);
          EXPECT_LT(RelativeRmsError(out, ref), 1e-12) << "N=" << n << " work shifted by " << shift;
        }
      }
      vek::DestroyFftPlan(plan);
    }
  });
}

// Data off a 64-byte boundary, at every 8-byte step of a cache line, comes
// out bit for bit as the same data at a boundary does, for every order with
// its own pass schedule, with and without a work buffer.
TEST(SpectralFft, MisalignedDataGivesTheAlignedResultExactly) {
  EachImplementation implementations;
  implementations.Run([] {
    for (int32_t order : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16}) {
      const size_t n = size_t{1} << order;
      const std::vector<Complex> input = RandomSignal(n, 480 + order);
      FftPlan* plan = nullptr;
      ASSERT_EQ(vek::CreateFftPlan(&plan, order, vek::ScaleSqrt, 0), vek::StatusSuccess);
      int32_t bytes = 0;
      ASSERT_EQ(vek::GetFftWorkSize(plan, &bytes), vek::StatusSuccess);
      std::vector<uint8_t> work(static_cast<size_t>(bytes));
      std::vector<Complex> storage(n + 128 / sizeof(Complex));
      const uintptr_t line = (reinterpret_cast<uintptr_t>(storage.data()) + 63) & ~uintptr_t{63};
      std::vector<Complex> aligned;
      for (size_t offset = 0; offset < 64; offset += 8) {
        Complex* data = reinterpret_cast<Complex*>(line + offset);
        for (bool withWork : {true, false}) {
          std::memcpy(data, input.data(), sizeof(Complex) * n);
          ASSERT_EQ(vek::ForwardFftInPlace(data, plan, withWork && bytes > 0 ? work.data() : nullptr),
                    vek::StatusSuccess);
          if (aligned.empty()) aligned.assign(data, data + n);
          EXPECT_EQ(std::memcmp(data, aligned.data(), sizeof(Complex) * n), 0)
              << "N=" << n << ", data " << offset << " bytes past a cache line, work buffer " << withWork;
        }
      }
      vek::DestroyFftPlan(plan);
    }
  });
}

// The blocks the scan and the spectrum view transform are ComplexBuffers:
// at a 64-byte boundary for every size they are given, made anew or grown.
TEST(SpectralFft, ComplexBufferStartsAtACacheLine) {
  vek::ComplexBuffer grown;
  for (size_t n : {1, 2, 3, 64, 100, 4096, 65536}) {
    vek::ComplexBuffer made(n);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(made.data()) % 64, 0u) << "made with " << n << " values";
    grown.resize(grown.size() + n);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(grown.data()) % 64, 0u) << "grown to " << grown.size() << " values";
    vek::ComplexBuffer assigned;
    assigned.assign(n, Complex{1.0, 2.0});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(assigned.data()) % 64, 0u) << "assigned " << n << " values";
  }
}

// The scratch is placed inside the work buffer according to where the data
// lies in its 4 KiB page: for data at every 16-byte offset of a page, and a
// work buffer at every alignment, the transform stays inside the reported
// size (guard bytes behind it stay untouched) and is right.
TEST(SpectralFft, ScratchPlacementStaysInsideTheWorkBuffer) {
  EachImplementation implementations;
  implementations.Run([] {
    constexpr size_t kGuard = 256;
    constexpr uint8_t kGuardByte = 0xA5;
    const int32_t order = 11;
    const size_t n = size_t{1} << order;
    const std::vector<Complex> input = RandomSignal(n, 450);
    const std::vector<Complex> ref = FftwForward(input);
    FftPlan* plan = nullptr;
    ASSERT_EQ(vek::CreateFftPlan(&plan, order, vek::ScaleInverse, 0), vek::StatusSuccess);
    int32_t bytes = 0;
    ASSERT_EQ(vek::GetFftWorkSize(plan, &bytes), vek::StatusSuccess);
    std::vector<Complex> storage(n + 4096 / sizeof(Complex));
    for (size_t dataOffset = 0; dataOffset < 4096; dataOffset += 16) {
      Complex* data = reinterpret_cast<Complex*>(
          (reinterpret_cast<uintptr_t>(storage.data()) + 4095 - dataOffset) / 4096 * 4096 + dataOffset);
      const size_t workShift = (dataOffset / 16) % 64;
      std::vector<uint8_t> workStorage(static_cast<size_t>(bytes) + 64 + kGuard, kGuardByte);
      uint8_t* work = workStorage.data() + workShift;
      std::memcpy(data, input.data(), sizeof(Complex) * n);
      ASSERT_EQ(vek::ForwardFftInPlace(data, plan, work), vek::StatusSuccess);
      const std::vector<Complex> out(data, data + n);
      EXPECT_LT(RelativeRmsError(out, ref), 1e-12) << "data at page offset " << dataOffset;
      for (size_t i = workShift + static_cast<size_t>(bytes); i < workStorage.size(); ++i)
        ASSERT_EQ(workStorage[i], kGuardByte)
            << "written past the work buffer at +" << i - workShift << ", data at page offset " << dataOffset;
      for (size_t i = 0; i < workShift; ++i)
        ASSERT_EQ(workStorage[i], kGuardByte) << "written before the work buffer, data at page offset " << dataOffset;
    }
    vek::DestroyFftPlan(plan);
  });
}

TEST(SpectralFft, WithoutWorkBufferAboveOrder10) {
  for (int32_t order : {11, 13}) {
    std::vector<Complex> x = RandomSignal(size_t{1} << order, 500 + order);
    const std::vector<Complex> ref = FftwForward(x);
    ASSERT_EQ(Transform(x, order, vek::ScaleInverse, /*giveWorkBuffer=*/false), vek::StatusSuccess);
    EXPECT_LT(RelativeRmsError(x, ref), 1e-12) << "order " << order;
  }
}

// -------------------------------------------------------------- Plans

TEST(SpectralPlan, CreateStatusesInOrder) {
  struct Case {
    bool nullOut;
    int32_t order;
    int32_t flag;
    int32_t status;
  };
  const Case cases[] = {
      // null out  order  flag                status
      {true, 40, 3, vek::StatusNullPointer},  // the out pointer first
      {false, -1, vek::ScaleInverse, vek::StatusOrderRange},
      {false, -1, 3, vek::StatusOrderRange},
      {false, 31, 3, vek::StatusOrderRange},   // far outside: before the flag
      {false, 100, 0, vek::StatusOrderRange},
      {false, 27, 3, vek::StatusBadFlag},     // 27..30: the flag first
      {false, 30, 16, vek::StatusBadFlag},
      {false, 27, vek::ScaleInverse, vek::StatusOrderRange},
      {false, 30, vek::ScaleNone, vek::StatusOrderRange},
      {false, 5, 0, vek::StatusBadFlag},
      {false, 5, 3, vek::StatusBadFlag},
      {false, 5, 5, vek::StatusBadFlag},
      {false, 5, 16, vek::StatusBadFlag},
      {false, 5, -2, vek::StatusBadFlag},
      {false, 0, vek::ScaleForward, vek::StatusSuccess},
      {false, 5, vek::ScaleInverse, vek::StatusSuccess},
      {false, 5, vek::ScaleSqrt, vek::StatusSuccess},
      {false, 5, vek::ScaleNone, vek::StatusSuccess},
      {false, 26, vek::ScaleInverse, vek::StatusSuccess},
  };
  for (const Case& c : cases) {
    FftPlan* sentinel = reinterpret_cast<FftPlan*>(uintptr_t{0x40});
    FftPlan* plan = sentinel;
    EXPECT_EQ(vek::CreateFftPlan(c.nullOut ? nullptr : &plan, c.order, c.flag, 0), c.status)
        << "order " << c.order << " flag " << c.flag;
    if (c.status == vek::StatusSuccess) {
      ASSERT_NE(plan, sentinel);
      EXPECT_EQ(plan->tag, vek::kFftPlanAliveTag);
      EXPECT_EQ(plan->order, c.order);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(plan) % 64, 0u) << "plan block not 64-byte aligned";
      EXPECT_EQ(vek::DestroyFftPlan(plan), vek::StatusSuccess);
    } else {
      EXPECT_EQ(plan, sentinel) << "a refused create wrote the out pointer";
    }
  }
}

TEST(SpectralPlan, WorkSizes) {
  for (int32_t order = 0; order <= 20; ++order) {
    FftPlan* plan = nullptr;
    ASSERT_EQ(vek::CreateFftPlan(&plan, order, vek::ScaleInverse, 0), vek::StatusSuccess);
    int32_t bytes = -1;
    ASSERT_EQ(vek::GetFftWorkSize(plan, &bytes), vek::StatusSuccess);
    // N values, a page of room to place them against the data, 64 of slack.
    const int32_t expected = order <= 10 ? 0 : static_cast<int32_t>(16 * (size_t{1} << order) + 4096 + 64);
    EXPECT_EQ(bytes, expected) << "order " << order;
    vek::DestroyFftPlan(plan);
  }
  FftPlan* plan = nullptr;
  ASSERT_EQ(vek::CreateFftPlan(&plan, 26, vek::ScaleInverse, 0), vek::StatusSuccess);
  int32_t bytes = -1;
  ASSERT_EQ(vek::GetFftWorkSize(plan, &bytes), vek::StatusSuccess);
  EXPECT_EQ(bytes, (1 << 30) + 4096 + 64) << "order 26";
  vek::DestroyFftPlan(plan);
}

TEST(SpectralPlan, StatusesOfWorkSizeTransformAndDestroy) {
  FftPlan* plan = nullptr;
  ASSERT_EQ(vek::CreateFftPlan(&plan, 4, vek::ScaleInverse, 0), vek::StatusSuccess);
  std::vector<Complex> x = RandomSignal(16, 1);
  int32_t bytes = 99;

  EXPECT_EQ(vek::GetFftWorkSize(nullptr, &bytes), vek::StatusNullPointer);
  EXPECT_EQ(vek::GetFftWorkSize(plan, nullptr), vek::StatusNullPointer);
  EXPECT_EQ(vek::ForwardFftInPlace(x.data(), nullptr, nullptr), vek::StatusNullPointer);
  EXPECT_EQ(vek::ForwardFftInPlace(nullptr, nullptr, nullptr), vek::StatusNullPointer);
  EXPECT_EQ(vek::ForwardFftInPlace(nullptr, plan, nullptr), vek::StatusNullPointer);
  EXPECT_EQ(vek::DestroyFftPlan(nullptr), vek::StatusNullPointer);
  EXPECT_EQ(bytes, 99);

  // A destroyed plan: destroy frees an owned block, so the dead plan is a
  // copy that does not own one and stays readable. The tag is tested
  // before the data pointer.
  FftPlan copy = *plan;
  copy.ownsBlock = 0;
  ASSERT_EQ(vek::DestroyFftPlan(&copy), vek::StatusSuccess);
  EXPECT_EQ(copy.tag, 0);
  const std::vector<Complex> before = x;
  EXPECT_EQ(vek::ForwardFftInPlace(x.data(), &copy, nullptr), vek::StatusContextMismatch);
  EXPECT_EQ(vek::ForwardFftInPlace(nullptr, &copy, nullptr), vek::StatusContextMismatch);
  EXPECT_EQ(vek::GetFftWorkSize(&copy, &bytes), vek::StatusContextMismatch);
  EXPECT_EQ(bytes, 99);
  EXPECT_EQ(std::memcmp(x.data(), before.data(), sizeof(Complex) * x.size()), 0);
  EXPECT_EQ(vek::DestroyFftPlan(&copy), vek::StatusContextMismatch) << "second destroy";
  EXPECT_EQ(vek::DestroyFftPlan(plan), vek::StatusSuccess) << "the owner, still alive";
}

// Plans alive side by side on one thread, released in another order than
// made, each destroyed twice (through a copy that does not own its block:
// an owned block is freed by the first destroy), then for real.
TEST(SpectralPlan, SeveralPlansAtOnce) {
  const int32_t orders[] = {6, 12, 3, 9, 12, 1};
  std::vector<FftPlan*> plans;
  for (int32_t order : orders) {
    FftPlan* plan = nullptr;
    ASSERT_EQ(vek::CreateFftPlan(&plan, order, vek::ScaleInverse, order), vek::StatusSuccess);
    for (FftPlan* other : plans) ASSERT_NE(plan, other);
    plans.push_back(plan);
  }
  for (size_t i = 0; i < plans.size(); ++i) {
    const size_t n = size_t{1} << orders[i];
    std::vector<Complex> x = RandomSignal(n, 600 + static_cast<unsigned>(i));
    const std::vector<Complex> ref = FftwForward(x);
    int32_t bytes = 0;
    vek::GetFftWorkSize(plans[i], &bytes);
    std::vector<uint8_t> work(static_cast<size_t>(bytes));
    ASSERT_EQ(vek::ForwardFftInPlace(x.data(), plans[i], bytes ? work.data() : nullptr), vek::StatusSuccess);
    EXPECT_LT(RelativeRmsError(x, ref), 1e-12) << "plan " << i;
    EXPECT_EQ(plans[i]->hint, orders[i]);
  }
  for (size_t i : {2, 0, 5, 1, 4, 3}) {
    FftPlan copy = *plans[i];
    copy.ownsBlock = 0;
    EXPECT_EQ(vek::DestroyFftPlan(&copy), vek::StatusSuccess) << "plan " << i;
    EXPECT_EQ(vek::DestroyFftPlan(&copy), vek::StatusContextMismatch) << "plan " << i;
    EXPECT_EQ(vek::DestroyFftPlan(plans[i]), vek::StatusSuccess) << "plan " << i;
  }
}

// More plans alive at once than the fixed set holds: the rest come from
// the heap. Each is its own, computes right, and is destroyed once; a plan
// from the set destroyed a second time, before its block is handed out
// again, reports -17.
TEST(SpectralPlan, MorePlansThanTheFixedSet) {
  std::vector<FftPlan*> plans;
  for (int32_t i = 0; i < 80; ++i) {
    FftPlan* plan = nullptr;
    ASSERT_EQ(vek::CreateFftPlan(&plan, 1 + i % 9, vek::ScaleInverse, i), vek::StatusSuccess) << "plan " << i;
    plans.push_back(plan);
  }
  std::vector<FftPlan*> sorted = plans;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two plans share a block";
  int fromTheSet = 0;
  for (size_t i = 0; i < plans.size(); ++i) {
    const size_t n = size_t{1} << plans[i]->order;
    std::vector<Complex> x = RandomSignal(n, 900 + static_cast<unsigned>(i));
    const std::vector<Complex> ref = FftwForward(x);
    ASSERT_EQ(vek::ForwardFftInPlace(x.data(), plans[i], nullptr), vek::StatusSuccess);
    EXPECT_LT(RelativeRmsError(x, ref), 1e-12) << "plan " << i;
    EXPECT_EQ(plans[i]->hint, static_cast<int32_t>(i));
    if (plans[i]->ownsBlock != kFromHeap) ++fromTheSet;
  }
  EXPECT_EQ(fromTheSet, 32);
  for (size_t i = plans.size(); i-- > 0;) {
    const bool fromSet = plans[i]->ownsBlock != kFromHeap;
    ASSERT_EQ(vek::DestroyFftPlan(plans[i]), vek::StatusSuccess) << "plan " << i;
    if (fromSet) {
      EXPECT_EQ(vek::DestroyFftPlan(plans[i]), vek::StatusContextMismatch) << "plan " << i;
    }
  }
  FftPlan* again = nullptr;
  ASSERT_EQ(vek::CreateFftPlan(&again, 5, vek::ScaleForward, 0), vek::StatusSuccess);
  EXPECT_NE(again->ownsBlock, kFromHeap) << "a released block is handed out again";
  EXPECT_EQ(vek::DestroyFftPlan(again), vek::StatusSuccess);
}

// A plain copy of a plan still says where its block came from; destroying
// the copy kills only the copy, and the block stays with the plan it was
// handed to.
TEST(SpectralPlan, DestroyingACopyLeavesTheBlockToItsPlan) {
  FftPlan* first = nullptr;
  ASSERT_EQ(vek::CreateFftPlan(&first, 5, vek::ScaleInverse, 0), vek::StatusSuccess);
  FftPlan* second = nullptr;
  ASSERT_EQ(vek::CreateFftPlan(&second, 5, vek::ScaleInverse, 0), vek::StatusSuccess);
  for (FftPlan* plan : {first, second}) {
    ASSERT_EQ(plan->ownsBlock, kFromTheSet);
    FftPlan copy = *plan;
    EXPECT_EQ(vek::DestroyFftPlan(&copy), vek::StatusSuccess);
    FftPlan* next = nullptr;
    ASSERT_EQ(vek::CreateFftPlan(&next, 5, vek::ScaleInverse, 0), vek::StatusSuccess);
    EXPECT_NE(next, plan) << "the block was handed out while its plan is alive";
    std::vector<Complex> x = RandomSignal(32, 77);
    const std::vector<Complex> ref = FftwForward(x);
    ASSERT_EQ(vek::ForwardFftInPlace(x.data(), plan, nullptr), vek::StatusSuccess);
    EXPECT_LT(RelativeRmsError(x, ref), 1e-12);
    EXPECT_EQ(vek::DestroyFftPlan(next), vek::StatusSuccess);
  }
  EXPECT_EQ(vek::DestroyFftPlan(second), vek::StatusSuccess);
  EXPECT_EQ(vek::DestroyFftPlan(first), vek::StatusSuccess);
  EXPECT_EQ(vek::DestroyFftPlan(first), vek::StatusContextMismatch) << "second destroy";
}

// Plans made on threads that have ended, each still alive: they work, are
// destroyed on another thread once, and their blocks go back to the set
// that every thread takes from.
TEST(SpectralPlan, PlansOutliveTheThreadsThatMadeThem) {
  const int before = PlansBeforeTheHeap();
  EXPECT_EQ(before, 32);
  std::vector<FftPlan*> orphans(8, nullptr);
  for (FftPlan*& orphan : orphans)
    std::thread([&orphan] { vek::CreateFftPlan(&orphan, 5, vek::ScaleInverse, 0); }).join();
  std::vector<FftPlan*> sorted = orphans;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two plans share a block";
  EXPECT_EQ(PlansBeforeTheHeap(), before - 8) << "an alive plan's block was handed out";
  const std::vector<Complex> input = RandomSignal(32, 78);
  const std::vector<Complex> ref = FftwForward(input);
  for (FftPlan* orphan : orphans) {
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->ownsBlock, kFromTheSet);
    std::vector<Complex> x = input;
    ASSERT_EQ(vek::ForwardFftInPlace(x.data(), orphan, nullptr), vek::StatusSuccess);
    EXPECT_LT(RelativeRmsError(x, ref), 1e-12);
    EXPECT_EQ(vek::DestroyFftPlan(orphan), vek::StatusSuccess);
    EXPECT_EQ(vek::DestroyFftPlan(orphan), vek::StatusContextMismatch) << "second destroy";
  }
  EXPECT_EQ(PlansBeforeTheHeap(), before) << "a block did not go back to the set";
}

// Threads making and using their own plans at the same time, some of an
// order no one has used yet (its tables are built while others wait). The
// references come first: FFTW's planner is for one thread at a time.
TEST(SpectralPlan, PlansOnSeveralThreads) {
  const int32_t orders[] = {18, 18, 12, 7, 18, 10};
  constexpr int kRounds = 3;
  std::vector<std::vector<Complex>> inputs, refs;
  for (size_t t = 0; t < std::size(orders); ++t) {
    inputs.push_back(RandomSignal(size_t{1} << orders[t], 700 + static_cast<unsigned>(t)));
    refs.push_back(FftwForward(inputs.back()));
  }
  std::vector<double> errors(std::size(orders), 1.0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < std::size(orders); ++t) {
    threads.emplace_back([&, t] {
      double worst = 0;
      for (int round = 0; round < kRounds; ++round) {
        std::vector<Complex> x = inputs[t];
        if (Transform(x, orders[t]) != vek::StatusSuccess) return;
        worst = std::max(worst, RelativeRmsError(x, refs[t]));
      }
      errors[t] = worst;
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t t = 0; t < std::size(orders); ++t) EXPECT_LT(errors[t], 1e-12) << "thread " << t;
}

// ------------------------------------------------------ Real transform

std::vector<double> RandomReal(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<double> x(n);
  for (double& v : x) v = value(rng);
  return x;
}

// Transforms n = 2^order real values with a fresh plan and a work buffer of
// the reported size (or none); bins[0..n/2]. Returns the status.
int32_t RealTransform(const std::vector<double>& x, int32_t order, std::vector<Complex>* bins,
                      bool giveWorkBuffer = true) {
  vek::RealFftPlan* plan = nullptr;
  int32_t status = vek::CreateRealFftPlan(&plan, order);
  if (status != vek::StatusSuccess) return status;
  int32_t bytes = -1;
  vek::GetRealFftWorkSize(plan, &bytes);
  std::vector<uint8_t> work(static_cast<size_t>(bytes));
  bins->assign(x.size() / 2 + 1, Complex{-7.0, -7.0});
  status = vek::RealForwardFft(x.data(), bins->data(), plan, giveWorkBuffer && bytes > 0 ? work.data() : nullptr);
  vek::DestroyRealFftPlan(plan);
  return status;
}

// The largest difference between two sets of bins, relative to the largest
// magnitude of the reference.
double LargestDifferenceOfPeak(const Complex* got, const Complex* ref, size_t count) {
  double peak = 0, worst = 0;
  for (size_t k = 0; k < count; ++k) {
    peak = std::max(peak, std::hypot(ref[k].re, ref[k].im));
    worst = std::max(worst, std::hypot(got[k].re - ref[k].re, got[k].im - ref[k].im));
  }
  return worst / peak;
}

// The system's two ways of one spectrum: each window over a real block,
// then the complex transform of the block as real parts, or the real-input
// transform of the same windowed values, out of place and in place. Bins
// 0..N/2 agree within 1e-12 of the peak for every size the system uses.
TEST(RealFft, MatchesTheComplexTransformForEveryWindowFrom64To32768) {
  EachImplementation implementations;
  implementations.Run([] {
    for (int32_t order = 6; order <= 15; ++order) {
      const size_t n = size_t{1} << order;
      const std::vector<double> signal = RandomReal(n, 900 + order);
      for (int32_t window = vek::WindowNone; window <= vek::WindowBlackman; ++window) {
        SCOPED_TRACE("N=" + std::to_string(n) + " window " + std::to_string(window));
        std::vector<Complex> complexPath(n);
        for (size_t i = 0; i < n; ++i) complexPath[i] = Complex{signal[i], 0.0};
        ASSERT_EQ(vek::ApplyWindowOfType(window, complexPath.data(), static_cast<int32_t>(n)), vek::StatusSuccess);
        std::vector<double> windowed(n);
        for (size_t i = 0; i < n; ++i) windowed[i] = complexPath[i].re;
        ASSERT_EQ(Transform(complexPath, order), vek::StatusSuccess);

        std::vector<Complex> bins;
        ASSERT_EQ(RealTransform(windowed, order, &bins), vek::StatusSuccess);
        EXPECT_LE(LargestDifferenceOfPeak(bins.data(), complexPath.data(), n / 2 + 1), 1e-12) << "out of place";

        // In place: the samples' own buffer, with room for N + 2 doubles.
        vek::ComplexBuffer room(n / 2 + 1);
        double* samples = &room.data()->re;
        std::copy(windowed.begin(), windowed.end(), samples);
        vek::RealFftPlan* plan = nullptr;
        ASSERT_EQ(vek::CreateRealFftPlan(&plan, order), vek::StatusSuccess);
        ASSERT_EQ(vek::RealForwardFft(samples, room.data(), plan, nullptr), vek::StatusSuccess);
        vek::DestroyRealFftPlan(plan);
        EXPECT_EQ(std::memcmp(room.data(), bins.data(), sizeof(Complex) * bins.size()), 0)
            << "in place gives the bins of out of place";
      }
    }
  });
}

// Every order up to 9 (the split step's first and middle pairs alone, then
// both AVX and plain steps) against the DFT's definition; the larger ones
// against FFTW's real-input transform.
TEST(RealFft, SmallSizesMatchDirectDftAndLargeOnesFftw) {
  EachImplementation implementations;
  implementations.Run([] {
    for (int32_t order = 1; order <= 19; order += order < 9 ? 1 : 5) {
      const size_t n = size_t{1} << order;
      const std::vector<double> x = RandomReal(n, 950 + order);
      std::vector<Complex> ref;
      if (order <= 9) {
        std::vector<Complex> asComplex(n);
        for (size_t i = 0; i < n; ++i) asComplex[i] = Complex{x[i], 0.0};
        ref = DirectDft(asComplex);
      } else {
        std::vector<double> in = x;
        ref.resize(n / 2 + 1);
        fftw_plan p = fftw_plan_dft_r2c_1d(static_cast<int>(n), in.data(), reinterpret_cast<fftw_complex*>(ref.data()),
                                           FFTW_ESTIMATE);
        fftw_execute(p);
        fftw_destroy_plan(p);
      }
      std::vector<Complex> bins;
      ASSERT_EQ(RealTransform(x, order, &bins), vek::StatusSuccess) << "order " << order;
      ref.resize(n / 2 + 1);
      EXPECT_LT(RelativeRmsError(bins, ref), 1e-13) << "N=" << n;
      EXPECT_EQ(bins[0].im, 0.0) << "N=" << n;
      EXPECT_EQ(bins[n / 2].im, 0.0) << "N=" << n;
    }
  });
}

TEST(RealFft, EdgeSizesByHand) {
  // N = 2: sum and difference; N = 4: bins of the DFT matrix of ±1 and ±i.
  std::vector<Complex> bins;
  ASSERT_EQ(RealTransform({3, 5}, 1, &bins), vek::StatusSuccess);
  ASSERT_EQ(bins.size(), 2u);
  EXPECT_EQ(bins[0].re, 8);
  EXPECT_EQ(bins[1].re, -2);
  EXPECT_EQ(bins[0].im, 0);
  EXPECT_EQ(bins[1].im, 0);
  ASSERT_EQ(RealTransform({1, 2, 3, 4}, 2, &bins), vek::StatusSuccess);
  const Complex expected[3] = {{10, 0}, {-2, 2}, {-2, 0}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(bins[k].re, expected[k].re) << "bin " << k;
    EXPECT_EQ(bins[k].im, expected[k].im) << "bin " << k;
  }
  // A constant: N at bin 0, nothing elsewhere.
  for (int32_t order : {3, 10, 15}) {
    const size_t n = size_t{1} << order;
    ASSERT_EQ(RealTransform(std::vector<double>(n, 1.0), order, &bins), vek::StatusSuccess);
    EXPECT_EQ(bins[0].re, static_cast<double>(n));
    double rest = 0;
    for (size_t k = 1; k <= n / 2; ++k) rest = std::max(rest, std::hypot(bins[k].re, bins[k].im));
    EXPECT_LT(rest, 1e-12 * static_cast<double>(n)) << "N=" << n;
  }
}

// Samples and bins only 8-byte aligned, as a 32-bit heap may hand them out,
// and no work buffer where one is wanted: the bits of the aligned result.
TEST(RealFft, UnalignedBuffersAndNoWorkBuffer) {
  EachImplementation implementations;
  implementations.Run([] {
    for (int32_t order : {5, 6, 11, 12, 13, 16}) {
      const size_t n = size_t{1} << order;
      const std::vector<double> x = RandomReal(n, 990 + order);
      std::vector<Complex> aligned;
      ASSERT_EQ(RealTransform(x, order, &aligned), vek::StatusSuccess);
      vek::RealFftPlan* plan = nullptr;
      ASSERT_EQ(vek::CreateRealFftPlan(&plan, order), vek::StatusSuccess);
      for (size_t offset : {8, 24, 40, 56}) {
        std::vector<uint8_t> storage((n + 2) * sizeof(double) + 128);
        const uintptr_t line = (reinterpret_cast<uintptr_t>(storage.data()) + 63) & ~uintptr_t{63};
        double* samples = reinterpret_cast<double*>(line + offset);
        std::copy(x.begin(), x.end(), samples);
        std::vector<uint8_t> binStorage((n / 2 + 1) * sizeof(Complex) + 128);
        Complex* bins = reinterpret_cast<Complex*>(
            ((reinterpret_cast<uintptr_t>(binStorage.data()) + 63) & ~uintptr_t{63}) + offset);
        ASSERT_EQ(vek::RealForwardFft(samples, bins, plan, nullptr), vek::StatusSuccess);
        EXPECT_EQ(std::memcmp(bins, aligned.data(), sizeof(Complex) * (n / 2 + 1)), 0)
            << "N=" << n << ", " << offset << " bytes past a cache line";
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(samples[i], x[i]) << "the samples were written";
      }
      vek::DestroyRealFftPlan(plan);
    }
  });
}

TEST(RealFft, Statuses) {
  vek::RealFftPlan* plan = nullptr;
  EXPECT_EQ(vek::CreateRealFftPlan(nullptr, 6), vek::StatusNullPointer);
  for (int32_t order : {-1, 0, 27, 31})
    EXPECT_EQ(vek::CreateRealFftPlan(&plan, order), vek::StatusOrderRange) << "order " << order;
  EXPECT_EQ(plan, nullptr) << "a refused plan is not handed out";

  // Work sizes: those of the complex transform of N/2 values.
  for (int32_t order : {1, 6, 11, 12, 15}) {
    ASSERT_EQ(vek::CreateRealFftPlan(&plan, order), vek::StatusSuccess);
    EXPECT_EQ(plan->order, order);
    int32_t real = -1, half = -1;
    FftPlan* complexPlan = nullptr;
    ASSERT_EQ(vek::CreateFftPlan(&complexPlan, order - 1, vek::ScaleInverse, 0), vek::StatusSuccess);
    ASSERT_EQ(vek::GetRealFftWorkSize(plan, &real), vek::StatusSuccess);
    ASSERT_EQ(vek::GetFftWorkSize(complexPlan, &half), vek::StatusSuccess);
    EXPECT_EQ(real, half) << "order " << order;
    EXPECT_EQ(real > 0, order > 11) << "order " << order;
    vek::DestroyFftPlan(complexPlan);
    vek::DestroyRealFftPlan(plan);
  }

  ASSERT_EQ(vek::CreateRealFftPlan(&plan, 6), vek::StatusSuccess);
  vek::RealFftPlan dead = *plan;
  dead.tag = 0;
  std::vector<double> x(64, 1.0);
  std::vector<Complex> bins(33, Complex{-1, -1});
  int32_t bytes = -1;
  EXPECT_EQ(vek::GetRealFftWorkSize(nullptr, &bytes), vek::StatusNullPointer);
  EXPECT_EQ(vek::GetRealFftWorkSize(plan, nullptr), vek::StatusNullPointer);
  EXPECT_EQ(vek::GetRealFftWorkSize(&dead, &bytes), vek::StatusContextMismatch);
  EXPECT_EQ(bytes, -1);
  // Null plan first, then a dead one, then the arrays.
  EXPECT_EQ(vek::RealForwardFft(nullptr, nullptr, nullptr, nullptr), vek::StatusNullPointer);
  EXPECT_EQ(vek::RealForwardFft(nullptr, nullptr, &dead, nullptr), vek::StatusContextMismatch);
  EXPECT_EQ(vek::RealForwardFft(nullptr, bins.data(), plan, nullptr), vek::StatusNullPointer);
  EXPECT_EQ(vek::RealForwardFft(x.data(), nullptr, plan, nullptr), vek::StatusNullPointer);
  for (const Complex& b : bins) EXPECT_EQ(b.re, -1.0) << "a refused call wrote into the bins";
  EXPECT_EQ(vek::DestroyRealFftPlan(nullptr), vek::StatusNullPointer);
  EXPECT_EQ(vek::DestroyRealFftPlan(&dead), vek::StatusContextMismatch);
  EXPECT_EQ(vek::DestroyRealFftPlan(plan), vek::StatusSuccess);
}

// Threads making real plans of sizes nobody has used yet at the same time
// (the split twiddles are built while the others wait) get the bins a
// single thread gets.
TEST(RealFft, PlansOnSeveralThreads) {
  const int32_t orders[] = {17, 17, 14, 17, 9, 14};
  std::vector<std::vector<double>> inputs;
  std::vector<std::vector<Complex>> alone(std::size(orders)), together(std::size(orders));
  for (size_t t = 0; t < std::size(orders); ++t) inputs.push_back(RandomReal(size_t{1} << orders[t], 1100 + t));
  std::vector<int32_t> statuses(std::size(orders), -1);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < std::size(orders); ++t)
    threads.emplace_back([&, t] { statuses[t] = RealTransform(inputs[t], orders[t], &together[t]); });
  for (std::thread& t : threads) t.join();
  for (size_t t = 0; t < std::size(orders); ++t) {
    ASSERT_EQ(statuses[t], vek::StatusSuccess) << "thread " << t;
    ASSERT_EQ(RealTransform(inputs[t], orders[t], &alone[t]), vek::StatusSuccess);
    EXPECT_EQ(std::memcmp(alone[t].data(), together[t].data(), sizeof(Complex) * alone[t].size()), 0) << "thread " << t;
  }
}

// ------------------------------------------------- Magnitudes added up

TEST(SpectralMagnitude, AddedToASumAsComplexMagnitudeAndAnAddition) {
  EachImplementation implementations;
  implementations.Run([] {
    for (int32_t count : {1, 2, 3, 4, 5, 7, 8, 2049}) {
      const std::vector<Complex> x = RandomSignal(static_cast<size_t>(count), 31);
      std::vector<double> magnitude(static_cast<size_t>(count));
      ASSERT_EQ(vek::ComplexMagnitude(x.data(), magnitude.data(), count), vek::StatusSuccess);
      std::vector<double> sum(static_cast<size_t>(count) + 1, 0.0), expected(sum.size(), 0.0);
      for (size_t i = 0; i < sum.size(); ++i) sum[i] = expected[i] = 0.125 * static_cast<double>(i) - 3.0;
      for (int32_t i = 0; i < count; ++i) expected[i] += magnitude[i];
      ASSERT_EQ(vek::AddComplexMagnitudes(x.data(), sum.data(), count), vek::StatusSuccess);
      EXPECT_EQ(sum, expected) << "count " << count;
    }
  });
  const Complex x[2] = {{3, 4}, {5, 12}};
  double sum[2] = {1, 1};
  EXPECT_EQ(vek::AddComplexMagnitudes(nullptr, sum, 2), vek::StatusNullPointer);
  EXPECT_EQ(vek::AddComplexMagnitudes(x, nullptr, 2), vek::StatusNullPointer);
  EXPECT_EQ(vek::AddComplexMagnitudes(x, sum, 0), vek::StatusSizeError);
  EXPECT_EQ(vek::AddComplexMagnitudes(nullptr, nullptr, 0), vek::StatusNullPointer) << "null before the count";
  EXPECT_EQ(sum[0], 1.0);
  EXPECT_EQ(vek::AddComplexMagnitudes(x, sum, 2), vek::StatusSuccess);
  EXPECT_EQ(sum[0], 6.0);
  EXPECT_EQ(sum[1], 14.0);
}

}  // namespace
