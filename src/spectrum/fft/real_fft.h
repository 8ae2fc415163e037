// Forward transform of real input with a prepared plan: N = 2^order real
// values in, bins 0..N/2 out,
//
//   X[k] = Σ_{n=0}^{N-1} x[n]·exp(-2πi·kn/N),   k = 0..N/2, unscaled,
//
// the bins ForwardFftInPlace gives for the same values as real parts (the
// others are their mirror images, X[N-k] = conj X[k]), at about half its
// cost: one complex transform of the N/2 values x[2n] + i·x[2n+1], then a
// split step that untangles the spectra of the even and the odd samples.
//
//   RealFftPlan* plan = nullptr;
//   CreateRealFftPlan(&plan, 12);                      // N = 4096
//   int32_t bytes = 0;
//   GetRealFftWorkSize(plan, &bytes);
//   std::vector<uint8_t> work(bytes);                  // may be 0 bytes
//   RealForwardFft(samples, bins, plan, work.empty() ? nullptr : work.data());
//   DestroyRealFftPlan(plan);
//
// samples holds N doubles, bins N/2 + 1 complex values; bins is either a
// buffer of its own or the samples' own buffer (in place: N + 2 doubles of
// room), never a partly overlapping one. Both need no more than the
// alignment of a double; at a 64-byte boundary they are transformed
// fastest. The split step's twiddles are built once per size and shared
// read-only, like the complex transform's tables; a plan is one small
// block from the heap, so one plan for a run of blocks is the way. A plan
// belongs to one caller at a time; separate plans may be used on separate
// threads at once. The plan pointer is dead after DestroyRealFftPlan.
#pragma once

#include <cstdint>
#include <memory>

#include "spectrum/fft/fft.h"
#include "spectrum/fft/spectral.h"

namespace vek {

// Real transforms of 2 up to 2^26 values.
constexpr int32_t kRealFftMinOrder = 1;
constexpr int32_t kRealFftMaxOrder = kFftMaxOrder;

namespace fft_detail {
struct RealSplitTable;
}

struct alignas(64) RealFftPlan {
  int32_t tag;    // kFftPlanAliveTag while alive, 0 once destroyed
  int32_t order;  // N = 2^order real values
  FftPlan half;   // the complex transform of the N/2 pairs (owns no block)
  const fft_detail::RealSplitTable* split;  // shared, read-only
};

// -8 null out pointer; -15 order outside 1..26; -9 out of memory.
int32_t CreateRealFftPlan(RealFftPlan** plan, int32_t order);

// Bytes of work buffer RealForwardFft wants (as GetFftWorkSize for the
// complex transform of N/2 values: 0 up to N = 2048). -8 when either
// pointer is null, -17 when the plan is not alive.
int32_t GetRealFftWorkSize(const RealFftPlan* plan, int32_t* bytes);

// bins[0..N/2] = the transform of samples[0..N-1]. work may be null: the
// transform then allocates what it needs itself (-9 if that fails).
// Checks in order: null plan -8, plan not alive -17, null samples or bins -8.
int32_t RealForwardFft(const double* samples, Complex* bins, const RealFftPlan* plan, uint8_t* work);

// -8 null, -17 not alive. Sets the tag to 0 and frees the plan.
int32_t DestroyRealFftPlan(RealFftPlan* plan);

// Destroys a real-input plan (DestroyRealFftPlan).
struct RealFftPlanDeleter {
  void operator()(RealFftPlan* plan) const { DestroyRealFftPlan(plan); }
};
using RealFftPlanHandle = std::unique_ptr<RealFftPlan, RealFftPlanDeleter>;

}  // namespace vek
