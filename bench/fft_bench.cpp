// ForwardFftInPlace against FFTW 3 on the same data, complex in place, for
// N = 64 … 32768; and the cost of CreateFftPlan + DestroyFftPlan relative to
// one transform of the same size.
//
// FFTW: plan made with FFTW_ESTIMATE, only fftw_execute is timed. Each time
// is the best of several rounds of many repetitions (steady_clock).
#include <fftw3.h>
#include <xmmintrin.h>
#include <pmmintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "spectrum/fft.h"

namespace {

using Clock = std::chrono::steady_clock;
using vek::Complex;

constexpr int kRounds = 7;
constexpr long kPlanReps = 1000000;

template <typename Body>
double BestNanosecondsPerCall(long reps, Body body) {
  double best = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = Clock::now();
    for (long r = 0; r < reps; ++r) body();
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    best = std::min(best, ns / static_cast<double>(reps));
  }
  return best;
}

void FillSignal(Complex* x, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    x[i].re = std::sin(0.37 * static_cast<double>(i)) + 0.25 * std::cos(1.9 * static_cast<double>(i));
    x[i].im = 0.0;
  }
}

// Repetitions so that one round takes about 20 ms at 0.5 ns per n·log2 n.
long RepsFor(int order) {
  const double perCall = 0.5 * static_cast<double>(size_t{1} << order) * order;
  return std::max(50L, static_cast<long>(20e6 / perCall));
}

// Half a second of transforms first, so that the processor has reached its
// working clock before anything is timed.
void WarmUp() {
  std::vector<Complex> x(4096);
  FillSignal(x.data(), x.size());
  vek::FftPlan* plan = nullptr;
  vek::CreateFftPlan(&plan, 12, vek::ScaleInverse, 0);
  std::vector<uint8_t> work(1 << 17);
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::milliseconds(500)) vek::ForwardFftInPlace(x.data(), plan, work.data());
  vek::DestroyFftPlan(plan);
}

// One table: every size for the implementation in use. Returns whether
// every row met its targets.
bool RunTable() {
  std::printf("%7s %12s %12s %8s %18s %10s\n", "N", "ours [us]", "fftw [us]", "ratio",
              "create+destroy[ns]", "c+d/fft");
  bool allWithin = true;
  for (int order = 6; order <= 15; ++order) {
    const size_t n = size_t{1} << order;
    const long reps = RepsFor(order);

    // Both transforms run unscaled on their own output over and over; the
    // values grow (to infinity in the end, which costs SSE nothing) and
    // never turn subnormal. Flush-to-zero is on for both all the same.
    fftw_complex* fx = static_cast<fftw_complex*>(fftw_malloc(n * sizeof(fftw_complex)));
    fftw_plan fp = fftw_plan_dft_1d(static_cast<int>(n), fx, fx, FFTW_FORWARD, FFTW_ESTIMATE);
    FillSignal(reinterpret_cast<Complex*>(fx), n);
    std::vector<Complex> ours(n);
    FillSignal(ours.data(), n);

    vek::FftPlan* plan = nullptr;
    vek::CreateFftPlan(&plan, order, vek::ScaleInverse, 0);
    int32_t workBytes = 0;
    vek::GetFftWorkSize(plan, &workBytes);
    std::vector<uint8_t> work(static_cast<size_t>(workBytes));
    uint8_t* workPtr = work.empty() ? nullptr : work.data();

    // Warm both up (tables, caches) before timing.
    for (int i = 0; i < 10; ++i) {
      vek::ForwardFftInPlace(ours.data(), plan, workPtr);
      fftw_execute(fp);
    }
    auto fftwBody = [&] { fftw_execute(fp); };
    auto oursBody = [&] { vek::ForwardFftInPlace(ours.data(), plan, workPtr); };
    // Create + destroy as the scan does it: one plan at a time per thread,
    // so the transform's own plan is released around it.
    auto planBody = [&] {
      vek::FftPlan* p = nullptr;
      vek::CreateFftPlan(&p, order, vek::ScaleInverse, 0);
      vek::DestroyFftPlan(p);
    };
    // Take turns so that all three see the same machine states.
    double tOurs = 1e300, tFftw = 1e300, tPlan = 1e300;
    for (int turn = 0; turn < 3; ++turn) {
      tOurs = std::min(tOurs, BestNanosecondsPerCall(reps, oursBody));
      tFftw = std::min(tFftw, BestNanosecondsPerCall(reps, fftwBody));
      vek::DestroyFftPlan(plan);
      tPlan = std::min(tPlan, BestNanosecondsPerCall(kPlanReps, planBody));
      vek::CreateFftPlan(&plan, order, vek::ScaleInverse, 0);
    }

    const double ratio = tOurs / tFftw;
    const double target = order == 12 ? 1.25 : 1.5;
    const bool within = ratio <= target && tPlan / tOurs <= 0.05;
    allWithin = allWithin && within;
    std::printf("%7zu %12.3f %12.3f %8.3f %18.1f %9.2f%% %s\n", n, tOurs / 1000, tFftw / 1000, ratio, tPlan,
                100.0 * tPlan / tOurs, within ? "" : "  <- over target");
    vek::DestroyFftPlan(plan);
    fftw_destroy_plan(fp);
    fftw_free(fx);
  }
  return allWithin;
}

}  // namespace

int main() {
  _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
  _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
  const int32_t best = vek::GetSpectralCapabilityIndex();
  std::printf("ForwardFftInPlace (implementation %d, %s) against FFTW %s, FFTW_ESTIMATE\n", best,
              best == vek::kCapabilityAvx ? "AVX" : "SSE2", fftw_version);
  WarmUp();
  const bool met = RunTable();
  std::printf("targets (ratio <= 1.5, <= 1.25 at N = 4096, create+destroy <= 5%%): %s\n", met ? "met" : "NOT met");
  if (best != vek::kCapabilityPlain) {
    // For the record: the plain code, what processors without AVX run.
    vek::SetSpectralCapabilityIndex(vek::kCapabilityPlain);
    std::printf("\nthe plain SSE2 implementation (0), for comparison\n");
    RunTable();
    vek::SetSpectralCapabilityIndex(best);
  }
  return 0;
}
