// Power-of-two complex FFT with a prepared plan.
//
//   FftPlan* plan = nullptr;
//   CreateFftPlan(&plan, 12, ScaleInverse, 0);        // N = 4096
//   int32_t bytes = 0;
//   GetFftWorkSize(plan, &bytes);
//   std::vector<uint8_t> work(bytes);                  // may be 0 bytes
//   ForwardFftInPlace(block, plan, work.empty() ? nullptr : work.data());
//   DestroyFftPlan(plan);
//
// ForwardFftInPlace replaces x[0..N-1] by X[k] = s·Σ x[n]·exp(-2πi·kn/N) in
// natural order, s = 1 for ScaleInverse and ScaleNone, 1/N for ScaleForward,
// 1/sqrt(N) for ScaleSqrt. A plan belongs to one caller at a time; separate
// plans may be used on separate threads at once. The twiddle tables are
// built once per size and shared; a plan itself is one small block, taken
// from a fixed set of 32 without a lock (from the heap when all are in use),
// so making one is cheap, though one plan for a run of transforms is still
// the way. The plan pointer is dead after Destroy. A second destroy of a
// plan from the set, or of a copy that does not own its block (ownsBlock
// 0), reports -17 while the block has not been handed out again; a heap
// plan's block is freed at once.
#pragma once

#include <cstdint>

#include "spectrum/fft/spectral.h"

namespace vek {

constexpr int32_t ScaleForward = 1;  // forward × 1/N, inverse unscaled
constexpr int32_t ScaleInverse = 2;  // forward unscaled, inverse × 1/N
constexpr int32_t ScaleSqrt = 4;     // both × 1/sqrt(N)
constexpr int32_t ScaleNone = 8;     // both unscaled

constexpr int32_t kFftMaxOrder = 26;
constexpr int32_t kFftPlanAliveTag = 7;

struct FftTables;

// One block, 64-byte aligned, taken by CreateFftPlan and given back by
// DestroyFftPlan.
struct alignas(64) FftPlan {
  int32_t tag;                 // kFftPlanAliveTag while alive, 0 once destroyed
  int32_t order;               // N = 2^order
  int32_t scaleForwardOn;      // forward transform multiplies by scale
  int32_t scaleInverseOn;      // inverse transform multiplies by scale
  double scale;                // 1/sqrt(N) for ScaleSqrt, else 1/N
  int32_t hint;                // the creator's hint, kept, never interpreted
  int32_t workBytes;           // scratch the transform needs (0 up to order 10)
  const FftTables* tables;     // shared, read-only twiddle tables for the order
  int32_t ownsBlock;           // 0 a copy, 1 a heap block, 2 one of the fixed set
  void* block;                 // the allocation this plan lives in
};

// -8 null out pointer; -15 order outside 0..26 (orders above 30 are turned
// away before the flag is looked at, 27..30 after it); -16 flag not 1, 2, 4
// or 8; -9 out of memory. The hint is stored and has no effect.
int32_t CreateFftPlan(FftPlan** plan, int32_t order, int32_t flag, int32_t hint);

// Bytes of work buffer ForwardFftInPlace wants: 0 when the transform needs
// none (orders up to 10), else the need plus 64 bytes of alignment slack.
// -8 when either pointer is null, -17 when the plan is not alive.
int32_t GetFftWorkSize(const FftPlan* plan, int32_t* bytes);

// In-place forward transform of data[0..N-1]. data needs no more than the
// alignment of a Complex, and where it lies changes no bit of the result;
// at a 64-byte boundary (ComplexBuffer) it is transformed fastest. work may
// be null: the transform then allocates what it needs itself (-9 if that
// fails).
// Checks in order: null plan -8, plan not alive -17, null data -8.
int32_t ForwardFftInPlace(Complex* data, const FftPlan* plan, uint8_t* work);

// -8 null, -17 not alive (e.g. destroyed already). Sets the tag to 0 and
// releases the block.
int32_t DestroyFftPlan(FftPlan* plan);

}  // namespace vek
