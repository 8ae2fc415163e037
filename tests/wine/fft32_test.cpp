// The transform as the DLL runs it: 32-bit code, whose plain kernels are
// arranged for eight vector registers and so differ from the native
// build's. Every implementation this processor has, against a textbook
// transform in long double, for every order up to 2^16, with the data and
// the work buffer at a 64-byte boundary and 8, 24 and 40 bytes past one
// (the 32-bit heap hands out blocks 8 bytes past a 16-byte boundary), the
// misaligned results bit for bit the aligned one. The real-input
// transform likewise, against the complex one in 32-bit code too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "spectrum/fft/fft.h"
#include "spectrum/fft/real_fft.h"

namespace {

using vek::Complex;
using Exact = std::complex<long double>;

// Radix-2, decimation in time, each twiddle from its own index.
std::vector<Exact> TextbookForward(const std::vector<Complex>& x) {
  const size_t n = x.size();
  std::vector<Exact> a(n);
  for (size_t i = 0; i < n; ++i) {
    size_t reversed = 0;
    for (size_t bit = 1, to = n >> 1; bit < n; bit <<= 1, to >>= 1)
      if (i & bit) reversed |= to;
    a[reversed] = Exact(x[i].re, x[i].im);
  }
  const long double pi = 3.141592653589793238462643383279502884L;
  for (size_t len = 2; len <= n; len <<= 1)
    for (size_t start = 0; start < n; start += len)
      for (size_t k = 0; k < len / 2; ++k) {
        const long double angle = -2 * pi * static_cast<long double>(k) / static_cast<long double>(len);
        const Exact w(std::cos(angle), std::sin(angle));
        const Exact u = a[start + k], v = w * a[start + k + len / 2];
        a[start + k] = u + v;
        a[start + k + len / 2] = u - v;
      }
  return a;
}

// sqrt(Σ|got − ref|² / Σ|ref|²)
double RelativeRmsError(const Complex* got, const std::vector<Exact>& ref) {
  long double error = 0, energy = 0;
  for (size_t k = 0; k < ref.size(); ++k) {
    const Exact d = Exact(got[k].re, got[k].im) - ref[k];
    error += std::norm(d);
    energy += std::norm(ref[k]);
  }
  return energy > 0 ? static_cast<double>(std::sqrt(error / energy)) : static_cast<double>(std::sqrt(error));
}

// `bytes` at `offset` past a 64-byte boundary inside an owned block.
class PlacedBuffer {
 public:
  PlacedBuffer(size_t bytes, size_t offset) : block_(bytes + 128) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(block_.data());
    at_ = block_.data() + (((base + 63) & ~uintptr_t{63}) - base) + offset;
  }
  uint8_t* get() { return at_; }

 private:
  std::vector<uint8_t> block_;
  uint8_t* at_;
};

// Runs body(index) with each implementation this processor has, then puts
// the choice back; returns how many ran.
template <typename Body>
int EachImplementation(Body body) {
  const int32_t saved = vek::GetSpectralCapabilityIndex();
  int implementations = 0;
  for (int32_t index : {vek::kCapabilityPlain, vek::kCapabilityAvx}) {
    if (vek::SetSpectralCapabilityIndex(index) != index) continue;  // not on this processor
    ++implementations;
    body(index);
  }
  vek::SetSpectralCapabilityIndex(saved);
  return implementations;
}

TEST(Fft32, EveryImplementationMatchesTheTextbookTransformAtEveryPlacement) {
  std::mt19937 random(4096);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  const int implementations = EachImplementation([&](int32_t index) {
    for (int32_t order = 0; order <= 16; ++order) {
      const size_t n = size_t{1} << order;
      std::vector<Complex> input(n);
      for (Complex& c : input) c = Complex{value(random), value(random)};
      const std::vector<Exact> expected = TextbookForward(input);
      vek::FftPlan* plan = nullptr;
      ASSERT_EQ(vek::CreateFftPlan(&plan, order, vek::ScaleInverse, 0), vek::StatusSuccess);
      int32_t workBytes = 0;
      ASSERT_EQ(vek::GetFftWorkSize(plan, &workBytes), vek::StatusSuccess);
      std::vector<Complex> aligned;
      for (size_t offset : {0, 8, 24, 40}) {
        PlacedBuffer data(n * sizeof(Complex), offset);
        PlacedBuffer work(static_cast<size_t>(workBytes), (offset + 16) % 64);
        Complex* x = reinterpret_cast<Complex*>(data.get());
        std::memcpy(x, input.data(), n * sizeof(Complex));
        ASSERT_EQ(vek::ForwardFftInPlace(x, plan, workBytes > 0 ? work.get() : nullptr), vek::StatusSuccess);
        EXPECT_LT(RelativeRmsError(x, expected), 1e-12)
            << "implementation " << index << ", N = " << n << ", data " << offset << " bytes past 64";
        // Where the data lies changes no bit of the result.
        if (offset == 0) aligned.assign(x, x + n);
        EXPECT_EQ(std::memcmp(x, aligned.data(), n * sizeof(Complex)), 0)
            << "implementation " << index << ", N = " << n << ", data " << offset << " bytes past 64";
      }
      EXPECT_EQ(vek::DestroyFftPlan(plan), vek::StatusSuccess);
    }
  });
  EXPECT_GE(implementations, 1);
  std::printf("%d implementation(s) tested\n", implementations);
}

// Real samples through the real-input transform and, as real parts, the
// complex one: bins 0..N/2 within 1e-12 of the peak for every size the
// system uses, for every implementation, with the samples and the bins
// only 8 bytes past a boundary, out of place and in place.
TEST(Fft32, RealInputMatchesTheComplexTransformAtEveryPlacement) {
  std::mt19937 random(8192);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  const int implementations = EachImplementation([&](int32_t index) {
    for (int32_t order = 1; order <= 15; ++order) {
      const size_t n = size_t{1} << order;
      std::vector<double> samples(n);
      for (double& v : samples) v = value(random);
      std::vector<Complex> expected(n);
      for (size_t i = 0; i < n; ++i) expected[i] = Complex{samples[i], 0.0};
      vek::FftPlan* complexPlan = nullptr;
      ASSERT_EQ(vek::CreateFftPlan(&complexPlan, order, vek::ScaleInverse, 0), vek::StatusSuccess);
      ASSERT_EQ(vek::ForwardFftInPlace(expected.data(), complexPlan, nullptr), vek::StatusSuccess);
      vek::DestroyFftPlan(complexPlan);
      double peak = 0;
      for (size_t k = 0; k <= n / 2; ++k) peak = std::max(peak, std::hypot(expected[k].re, expected[k].im));

      vek::RealFftPlan* plan = nullptr;
      ASSERT_EQ(vek::CreateRealFftPlan(&plan, order), vek::StatusSuccess);
      for (size_t offset : {0, 8, 24, 40}) {
        for (bool inPlace : {false, true}) {
          PlacedBuffer in((n + 2) * sizeof(double), offset);
          PlacedBuffer out((n / 2 + 1) * sizeof(Complex), (offset + 8) % 64);
          double* x = reinterpret_cast<double*>(in.get());
          std::memcpy(x, samples.data(), n * sizeof(double));
          Complex* bins = inPlace ? reinterpret_cast<Complex*>(x) : reinterpret_cast<Complex*>(out.get());
          ASSERT_EQ(vek::RealForwardFft(x, bins, plan, nullptr), vek::StatusSuccess);
          double worst = 0;
          for (size_t k = 0; k <= n / 2; ++k)
            worst = std::max(worst, std::hypot(bins[k].re - expected[k].re, bins[k].im - expected[k].im));
          EXPECT_LE(worst, 1e-12 * peak) << "implementation " << index << ", N = " << n << ", " << offset
                                         << " bytes past 64, in place " << inPlace;
        }
      }
      EXPECT_EQ(vek::DestroyRealFftPlan(plan), vek::StatusSuccess);
    }
  });
  EXPECT_GE(implementations, 1);
}

}  // namespace
