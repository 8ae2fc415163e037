// ForwardFftInPlace as the DLL runs it: 32-bit code, the implementation
// chosen at run time (and the plain one beside it), for N = 64 … 32768 with
// the same finite input copied in before every call and the same placements
// as the native benchmark, the worst placement reported per size. There is
// no 32-bit FFTW here; bench/bench32.sh prints these figures beside the
// native ones and FFTW's. The last column is CreateFftPlan + DestroyFftPlan
// as a share of one transform. Then the same for RealForwardFft, out of
// place from real samples.
//
//   wine build/win32/bin/vb_fft.exe [runs] [--each]   (default 3 runs;
//       --each prints every placement's time as well)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../fft_placements.h"
#include "spectrum/fft/fft.h"
#include "spectrum/fft/real_fft.h"

namespace {

using vek::Complex;
using namespace vek_bench;

constexpr int kRounds = 7;

struct Figures {
  double best = 1e300, worst = 0;
  double plan = 0;  // CreateFftPlan + DestroyFftPlan [ns]
};

// The worst and best placement of one size: callAt(at) gives the call
// (copy in, transform) that is timed at a placement.
template <typename CallAt>
Figures TimePlacements(int order, int runs, bool showEach, CallAt callAt) {
  const long reps = RepsFor(order);
  Figures f;
  for (int run = 0; run < runs; ++run) {
    for (const Placement& at : kPlacements) {
      const auto call = callAt(at);
      double t = 0;
      WithStackShift(at.stack, [&] { t = BestNanosecondsPerCall(kRounds, reps, call); });
      if (showEach)
        std::printf("  N = %zu, data/work/stack at page offsets %zu/%zu/%zu: %.3f us\n", size_t{1} << order, at.data,
                    at.work, at.stack, t / 1000);
      f.best = std::min(f.best, t);
      f.worst = std::max(f.worst, t);
    }
  }
  return f;
}

// The complex transform of one size for the implementation in use.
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
  Figures f = TimePlacements(order, runs, showEach, [&](const Placement& at) {
    Complex* data = reinterpret_cast<Complex*>(dataArena.At(at.data));
    uint8_t* work = workBytes > 0 ? workArena.At(at.work) : nullptr;
    return [&input, data, work, plan, bytes] {
      std::memcpy(data, input.data(), bytes);
      vek::ForwardFftInPlace(data, plan, work);
    };
  });
  vek::DestroyFftPlan(plan);
  f.plan = BestNanosecondsPerCall(kRounds, 20000, [order] {
    vek::FftPlan* p = nullptr;
    vek::CreateFftPlan(&p, order, vek::ScaleInverse, 0);
    vek::DestroyFftPlan(p);
  });
  return f;
}

// The real-input transform of one size, out of place (RealArenas).
Figures TimeRealSize(int order, int runs, bool showEach) {
  const RealArenas arenas(size_t{1} << order);
  vek::RealFftPlan* plan = nullptr;
  vek::CreateRealFftPlan(&plan, order);
  int32_t workBytes = 0;
  vek::GetRealFftWorkSize(plan, &workBytes);
  const Figures f = TimePlacements(order, runs, showEach, [&](const Placement& at) {
    double* in = arenas.In(at.data);
    Complex* out = arenas.Out(at.data);
    uint8_t* work = workBytes > 0 ? arenas.Work(at.work) : nullptr;
    return [&arenas, in, out, work, plan] {
      arenas.CopyInputTo(in);
      vek::RealForwardFft(in, out, plan, work);
    };
  });
  vek::DestroyRealFftPlan(plan);
  return f;
}

// Every size for the chosen implementation and the plain one, with the
// plan's share of a transform when asked for.
void PrintTable(int32_t chosen, int runs, bool showEach, Figures (*timeSize)(int, int, bool), bool withPlan) {
  std::printf("%7s %12s %12s %12s %12s %9s\n", "N", "best [us]", "worst [us]", "plain best", "plain worst",
              withPlan ? "c+d/fft" : "");
  for (int order = kMinOrder; order <= kMaxOrder; ++order) {
    vek::SetSpectralCapabilityIndex(chosen);
    const Figures ours = timeSize(order, runs, showEach);
    vek::SetSpectralCapabilityIndex(vek::kCapabilityPlain);
    const Figures plain = timeSize(order, runs, showEach);
    vek::SetSpectralCapabilityIndex(chosen);
    std::printf("%7zu %12.3f %12.3f %12.3f %12.3f", size_t{1} << order, ours.best / 1000, ours.worst / 1000,
                plain.best / 1000, plain.worst / 1000);
    if (withPlan) std::printf(" %8.2f%%", 100 * ours.plan / ours.best);
    std::printf("\n");
  }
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
  PrintTable(chosen, runs, showEach, TimeSize, true);
  std::printf("\nRealForwardFft, 32-bit (implementation %d; the plain one beside), out of place\n", chosen);
  PrintTable(chosen, runs, showEach, TimeRealSize, false);
  return 0;
}
