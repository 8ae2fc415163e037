// ForwardFftInPlace against FFTW 3 on the same data, complex in place, for
// N = 64 … 32768; and, for the record, the cost of CreateFftPlan +
// DestroyFftPlan relative to one transform of the same size. Then
// RealForwardFft against FFTW's real-input transform (r2c), both out of
// place from the same finite real samples, for the same sizes.
//
// Every call, ours and FFTW's alike, is preceded by copying the same finite
// input into the array, as the scan does with each block: transforms run
// over and over on their own output grow to infinity and NaN, which changes
// FFTW's speed. The reference is FFTW planned with FFTW_MEASURE (what a user
// who cares about speed plans with); FFTW_ESTIMATE is a second column.
//
// A size is timed with its data, its work buffer and the stack at several
// places in memory (each offset within a 4 KiB page and against the other
// two, and data only 8-byte aligned), in several runs; a placement's time
// is the best of a few rounds, and the table shows the WORST placement of
// each size, since which place a user's buffers land in is not up to them.
// FFTW's worst is taken over the placements aligned as fftw_malloc aligns.
// Ours is checked against FFTW's result in the same run.
//
//   vek_fft_bench [runs] [--each]   (default 3 runs; --each prints every
//                                    placement's times as well)
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fft_placements.h"
#include "spectrum/fft/fft.h"
#include "spectrum/fft/real_fft.h"

namespace {

using vek::Complex;
using namespace vek_bench;

constexpr int kRounds = 7;
constexpr long kPlanReps = 200000;
constexpr double kLargestDifference = 1e-12;

struct SizeFigures {
  double oursBest = 1e300, oursWorst = 0, measureWorst = 0, estimateWorst = 0, plan = 1e300;
  double largestDifference = 0;  // relative to FFTW's largest magnitude
};

double LargestDifference(const Complex* ours, const fftw_complex* ref, size_t n) {
  double scale = 0, diff = 0;
  for (size_t i = 0; i < n; ++i) {
    scale = std::max(scale, std::hypot(ref[i][0], ref[i][1]));
    diff = std::max(diff, std::hypot(ours[i].re - ref[i][0], ours[i].im - ref[i][1]));
  }
  return diff / scale;
}

class SizeBench {
 public:
  explicit SizeBench(int order)
      : order_(order),
        n_(size_t{1} << order),
        bytes_(n_ * sizeof(Complex)),
        input_(n_),
        dataArena_(bytes_),
        workArena_(2 * bytes_ + kPage),
        reference_(static_cast<fftw_complex*>(fftw_malloc(bytes_))) {
    FillSignal(input_.data(), n_);
    // FFTW_MEASURE overwrites the array it plans on; the input is copied in
    // before every call anyway.
    Complex* planned = DataAt(0);
    measure_ = fftw_plan_dft_1d(static_cast<int>(n_), Fftw(planned), Fftw(planned), FFTW_FORWARD, FFTW_MEASURE);
    estimate_ = fftw_plan_dft_1d(static_cast<int>(n_), Fftw(planned), Fftw(planned), FFTW_FORWARD, FFTW_ESTIMATE);
    std::memcpy(reference_, input_.data(), bytes_);
    fftw_execute_dft(measure_, reference_, reference_);
  }
  SizeBench(const SizeBench&) = delete;
  SizeBench& operator=(const SizeBench&) = delete;
  ~SizeBench() {
    fftw_destroy_plan(measure_);
    fftw_destroy_plan(estimate_);
    fftw_free(reference_);
  }

  void RunPlacement(const Placement& at, bool showEach, SizeFigures* f) {
    Complex* data = DataAt(at.data);
    uint8_t* work = workArena_.At(at.work);
    const long reps = RepsFor(order_);
    vek::FftPlan* plan = nullptr;
    vek::CreateFftPlan(&plan, order_, vek::ScaleInverse, 0);
    int32_t workBytes = 0;
    vek::GetFftWorkSize(plan, &workBytes);
    uint8_t* workPtr = workBytes > 0 ? work : nullptr;

    const auto ours = [&] {
      std::memcpy(data, input_.data(), bytes_);
      vek::ForwardFftInPlace(data, plan, workPtr);
    };
    const auto fftw = [&](fftw_plan p) {
      return [this, data, p] {
        std::memcpy(data, input_.data(), bytes_);
        fftw_execute_dft(p, Fftw(data), Fftw(data));
      };
    };
    // The three take turns round by round, so that a moment when the
    // machine is busy elsewhere costs one round of one of them rather than
    // a whole placement; each keeps its best round. FFTW runs a plan only on
    // arrays aligned as the one it was planned on (as fftw_malloc gives
    // them), so data off that alignment times ours alone.
    const bool fftwToo = fftw_alignment_of(reinterpret_cast<double*>(data)) ==
                         fftw_alignment_of(reinterpret_cast<double*>(DataAt(0)));
    double tOurs = 1e300, tMeasure = 0, tEstimate = 0;
    WithStackShift(at.stack, [&] {
      if (fftwToo) tMeasure = tEstimate = 1e300;
      for (int round = 0; round < kRounds; ++round) {
        tOurs = std::min(tOurs, NanosecondsPerCall(reps, ours));
        if (!fftwToo) continue;
        tMeasure = std::min(tMeasure, NanosecondsPerCall(reps, fftw(measure_)));
        tEstimate = std::min(tEstimate, NanosecondsPerCall(reps, fftw(estimate_)));
      }
    });
    ours();
    f->largestDifference = std::max(f->largestDifference, LargestDifference(data, reference_, n_));
    vek::DestroyFftPlan(plan);

    if (showEach && fftwToo)
      std::printf("  N = %zu, data/work/stack at page offsets %zu/%zu/%zu: ours %.3f, MEASURE %.3f, ESTIMATE %.3f us\n",
                  n_, at.data, at.work, at.stack, tOurs / 1000, tMeasure / 1000, tEstimate / 1000);
    else if (showEach)
      std::printf("  N = %zu, data/work/stack at page offsets %zu/%zu/%zu: ours %.3f us\n", n_, at.data, at.work,
                  at.stack, tOurs / 1000);
    f->oursBest = std::min(f->oursBest, tOurs);
    f->oursWorst = std::max(f->oursWorst, tOurs);
    f->measureWorst = std::max(f->measureWorst, tMeasure);
    f->estimateWorst = std::max(f->estimateWorst, tEstimate);
  }

  // Create + destroy as the callers do it, one plan at a time.
  double PlanNanoseconds() {
    const int order = order_;
    return BestNanosecondsPerCall(kRounds, kPlanReps, [order] {
      vek::FftPlan* p = nullptr;
      vek::CreateFftPlan(&p, order, vek::ScaleInverse, 0);
      vek::DestroyFftPlan(p);
    });
  }

  size_t Size() const { return n_; }

 private:
  static fftw_complex* Fftw(Complex* p) { return reinterpret_cast<fftw_complex*>(p); }
  Complex* DataAt(size_t offset) { return reinterpret_cast<Complex*>(dataArena_.At(offset)); }

  int order_;
  size_t n_, bytes_;
  std::vector<Complex> input_;
  PageArena dataArena_, workArena_;
  fftw_complex* reference_;
  fftw_plan measure_ = nullptr, estimate_ = nullptr;
};

// The real-input transform of one size against FFTW's r2c on the same
// memory (RealArenas).
class RealSizeBench {
 public:
  explicit RealSizeBench(int order)
      : order_(order),
        n_(size_t{1} << order),
        arenas_(n_),
        reference_(static_cast<fftw_complex*>(fftw_malloc((n_ / 2 + 1) * sizeof(fftw_complex)))) {
    // FFTW_MEASURE overwrites the arrays it plans on.
    measure_ = fftw_plan_dft_r2c_1d(static_cast<int>(n_), arenas_.In(0), Fftw(arenas_.Out(0)), FFTW_MEASURE);
    arenas_.CopyInputTo(arenas_.In(0));
    fftw_execute_dft_r2c(measure_, arenas_.In(0), reference_);
  }
  RealSizeBench(const RealSizeBench&) = delete;
  RealSizeBench& operator=(const RealSizeBench&) = delete;
  ~RealSizeBench() {
    fftw_destroy_plan(measure_);
    fftw_free(reference_);
  }

  void RunPlacement(const Placement& at, bool showEach, SizeFigures* f) {
    double* in = arenas_.In(at.data);
    Complex* out = arenas_.Out(at.data);
    uint8_t* work = arenas_.Work(at.work);
    const long reps = RepsFor(order_);
    vek::RealFftPlan* plan = nullptr;
    vek::CreateRealFftPlan(&plan, order_);
    int32_t workBytes = 0;
    vek::GetRealFftWorkSize(plan, &workBytes);
    uint8_t* workPtr = workBytes > 0 ? work : nullptr;
    const auto ours = [&] {
      arenas_.CopyInputTo(in);
      vek::RealForwardFft(in, out, plan, workPtr);
    };
    const auto fftw = [&] {
      arenas_.CopyInputTo(in);
      fftw_execute_dft_r2c(measure_, in, Fftw(out));
    };
    const bool fftwToo = fftw_alignment_of(in) == fftw_alignment_of(arenas_.In(0)) &&
                         fftw_alignment_of(&out->re) == fftw_alignment_of(&arenas_.Out(0)->re);
    double tOurs = 1e300, tMeasure = 0;
    WithStackShift(at.stack, [&] {
      if (fftwToo) tMeasure = 1e300;
      for (int round = 0; round < kRounds; ++round) {
        tOurs = std::min(tOurs, NanosecondsPerCall(reps, ours));
        if (fftwToo) tMeasure = std::min(tMeasure, NanosecondsPerCall(reps, fftw));
      }
    });
    ours();
    f->largestDifference = std::max(f->largestDifference, LargestDifference(out, reference_, n_ / 2 + 1));
    vek::DestroyRealFftPlan(plan);
    if (showEach)
      std::printf("  N = %zu, data/work/stack at page offsets %zu/%zu/%zu: ours %.3f, r2c MEASURE %.3f us\n", n_,
                  at.data, at.work, at.stack, tOurs / 1000, tMeasure / 1000);
    f->oursBest = std::min(f->oursBest, tOurs);
    f->oursWorst = std::max(f->oursWorst, tOurs);
    f->measureWorst = std::max(f->measureWorst, tMeasure);
  }

  size_t Size() const { return n_; }

 private:
  static fftw_complex* Fftw(Complex* p) { return reinterpret_cast<fftw_complex*>(p); }

  int order_;
  size_t n_;
  RealArenas arenas_;
  fftw_complex* reference_;
  fftw_plan measure_ = nullptr;
};

// One size at every placement, `runs` times.
template <typename Bench>
SizeFigures EveryPlacement(Bench& bench, int runs, bool showEach) {
  SizeFigures f;
  for (int run = 0; run < runs; ++run)
    for (const Placement& at : kPlacements) bench.RunPlacement(at, showEach, &f);
  return f;
}

// The real-input table: every size for the implementation in use. Returns
// whether every row met its target.
bool RunRealTable(int runs, bool showEach) {
  std::printf("%7s %11s %11s %13s %9s %9s\n", "N", "ours best", "ours worst", "r2c MEASURE", "ratio", "max diff");
  std::printf("%7s %11s %11s %13s %9s\n", "", "[us]", "[us]", "worst [us]", "(worst)");
  bool allWithin = true;
  for (int order = kMinOrder; order <= kMaxOrder; ++order) {
    RealSizeBench bench(order);
    const SizeFigures f = EveryPlacement(bench, runs, showEach);
    const double ratio = f.oursWorst / f.measureWorst;
    const bool within = ratio <= 1.5 && f.largestDifference <= kLargestDifference;
    allWithin = allWithin && within;
    std::printf("%7zu %11.3f %11.3f %13.3f %9.3f %9.1e%s\n", bench.Size(), f.oursBest / 1000, f.oursWorst / 1000,
                f.measureWorst / 1000, ratio, f.largestDifference, within ? "" : "  <- over target");
  }
  return allWithin;
}

// One table: every size for the implementation in use. Returns whether
// every row met its targets.
bool RunTable(int runs, bool showEach) {
  std::printf("%7s %11s %11s %13s %14s %9s %9s %9s %9s\n", "N", "ours best", "ours worst", "MEASURE worst",
              "ESTIMATE worst", "ratio", "vs EST.", "c+d/fft", "max diff");
  std::printf("%7s %11s %11s %13s %14s %9s %9s\n", "", "[us]", "[us]", "[us]", "[us]", "(worst)", "(worst)");
  bool allWithin = true;
  for (int order = kMinOrder; order <= kMaxOrder; ++order) {
    SizeBench bench(order);
    SizeFigures f = EveryPlacement(bench, runs, showEach);
    f.plan = bench.PlanNanoseconds();

    const double ratio = f.oursWorst / f.measureWorst;
    const double target = order == 12 ? 1.25 : 1.5;
    const bool within = ratio <= target && f.largestDifference <= kLargestDifference;
    allWithin = allWithin && within;
    std::printf("%7zu %11.3f %11.3f %13.3f %14.3f %9.3f %9.3f %8.2f%% %9.1e%s\n", bench.Size(), f.oursBest / 1000,
                f.oursWorst / 1000, f.measureWorst / 1000, f.estimateWorst / 1000, ratio,
                f.oursWorst / f.estimateWorst, 100.0 * f.plan / f.oursBest, f.largestDifference,
                within ? "" : "  <- over target");
  }
  return allWithin;
}

}  // namespace

int main(int argc, char** argv) {
  const RunOptions options = ParseRunOptions(argc, argv);
  const int runs = options.runs;
  const bool showEach = options.showEach;
  const int32_t best = vek::GetSpectralCapabilityIndex();
  std::printf("ForwardFftInPlace (implementation %d, %s) against FFTW %s (FFTW_MEASURE; FFTW_ESTIMATE beside)\n",
              best, best == vek::kCapabilityAvx ? "AVX" : "SSE2", fftw_version);
  std::printf("input copied in before every call; worst of %d runs x %zu placements per size\n", runs,
              kPlacementCount);
  WarmUp();
  const bool met = RunTable(runs, showEach);
  std::printf("targets (worst ratio <= 1.5, <= 1.25 at N = 4096, difference <= %.0e): %s\n",
              kLargestDifference, met ? "met" : "NOT met");
  std::printf("\nRealForwardFft (implementation %d) against FFTW's r2c (FFTW_MEASURE), out of place\n", best);
  const bool realMet = RunRealTable(runs, showEach);
  std::printf("targets (worst ratio <= 1.5, difference <= %.0e): %s\n", kLargestDifference,
              realMet ? "met" : "NOT met");
  if (best != vek::kCapabilityPlain) {
    // For the record: the plain code, what processors without AVX run.
    vek::SetSpectralCapabilityIndex(vek::kCapabilityPlain);
    std::printf("\nthe plain SSE2 implementation (0), for comparison\n");
    RunTable(runs, showEach);
    std::printf("\nRealForwardFft, the plain SSE2 implementation (0)\n");
    RunRealTable(runs, showEach);
    vek::SetSpectralCapabilityIndex(best);
  }
  return met && realMet ? 0 : 1;
}
