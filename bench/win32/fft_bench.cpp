// ForwardFftInPlace as the DLL runs it: 32-bit code, the implementation
// chosen at run time (and the plain one beside it), for N = 64 … 32768 with
// the same finite input copied in before every call and the same placements
// as the native benchmark, the worst placement reported per size. There is
// no 32-bit FFTW here; bench/bench32.sh prints these figures beside the
// native ones and FFTW's. The last column is CreateFftPlan + DestroyFftPlan
// as a share of one transform.
//
//   wine build/win32/bin/vb_fft.exe [runs] [--each]   (default 3 runs;
//       --each prints every placement's time as well)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../fft_placements.h"
#include "spectrum/fft/fft.h"

namespace {

using vek::Complex;
using namespace vek_bench;

constexpr int kRounds = 7;

struct Figures {
  double best = 1e300, worst = 0;
  double plan = 0;  // CreateFftPlan + DestroyFftPlan [ns]
};

// The worst and best placement of one size for the implementation in use.
Figures TimeSize(int order, int runs, bool showEach) {
  const size_t n = size_t{1} << order;
  const size_t bytes = n * sizeof(Complex);
  std::vector<Complex> input(n);
  FillSignal(input.data(), n);
  PageArena dataArena(bytes), workArena(2 * bytes + kPage);
  vek::FftPlan* plan = nullptr;
  vek::CreateFftPlan(&plan, order, vek::ScaleInverse, 0);
  int32_t workBytes = 0;
  vek::GetFftWorkSize(plan, &workBytes);
  const long reps = RepsFor(order);
  Figures f;
  for (int run = 0; run < runs; ++run) {
    for (const Placement& at : kPlacements) {
      Complex* data = reinterpret_cast<Complex*>(dataArena.At(at.data));
      uint8_t* work = workBytes > 0 ? workArena.At(at.work) : nullptr;
      double t = 0;
      WithStackShift(at.stack, [&] {
        t = BestNanosecondsPerCall(kRounds, reps, [&] {
          std::memcpy(data, input.data(), bytes);
          vek::ForwardFftInPlace(data, plan, work);
        });
      });
      if (showEach)
        std::printf("  N = %zu, data/work/stack at page offsets %zu/%zu/%zu: %.3f us\n", n, at.data, at.work,
                    at.stack, t / 1000);
      f.best = std::min(f.best, t);
      f.worst = std::max(f.worst, t);
    }
  }
  vek::DestroyFftPlan(plan);
  f.plan = BestNanosecondsPerCall(kRounds, 20000, [order] {
    vek::FftPlan* p = nullptr;
    vek::CreateFftPlan(&p, order, vek::ScaleInverse, 0);
    vek::DestroyFftPlan(p);
  });
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const RunOptions options = ParseRunOptions(argc, argv);
  const int runs = options.runs;
  const bool showEach = options.showEach;
  const int32_t chosen = vek::GetSpectralCapabilityIndex();
  std::printf("ForwardFftInPlace, 32-bit (implementation %d, %s; the plain SSE2 one beside)\n", chosen,
              chosen == vek::kCapabilityAvx ? "AVX" : "SSE2");
  std::printf("input copied in before every call; worst of %d runs x %zu placements per size\n", runs,
              kPlacementCount);
  WarmUp();
  std::printf("%7s %12s %12s %12s %12s %9s\n", "N", "best [us]", "worst [us]", "plain best", "plain worst",
              "c+d/fft");
  for (int order = kMinOrder; order <= kMaxOrder; ++order) {
    vek::SetSpectralCapabilityIndex(chosen);
    const Figures ours = TimeSize(order, runs, showEach);
    vek::SetSpectralCapabilityIndex(vek::kCapabilityPlain);
    const Figures plain = TimeSize(order, runs, showEach);
    vek::SetSpectralCapabilityIndex(chosen);
    std::printf("%7zu %12.3f %12.3f %12.3f %12.3f %8.2f%%\n", size_t{1} << order, ours.best / 1000,
                ours.worst / 1000, plain.best / 1000, plain.worst / 1000, 100 * ours.plan / ours.best);
  }
  return 0;
}
