// Pass schedules and twiddle tables of the transform, one per order, built
// on first use and then shared read-only by every plan of that order, and
// the transform's entry for the other parts of the library (the real-input
// transform). Internal to the FFT library.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "spectrum/fft/fft.h"
#include "spectrum/fft/spectral_kernels.h"
#include "spectrum/fft/spectral.h"

namespace vek {
namespace fft_detail {

enum class PassKind : int32_t {
  Radix4Table,     // radix-4 pass, twiddle rows from a table
  Radix4Computed,  // radix-4 pass, rows computed from two short tables
  Last2,
  Last4,
  Last8,
};

struct PassPlan {
  PassKind kind;
  size_t n;                  // length of the sub-sequences
  size_t s;                  // stride (number of interleaved sub-sequences)
  const Radix4Row* rows;     // Radix4Table: n/4 rows
  const Complex* coarse;     // Radix4Computed: w^(p & ~mask) for each block
  const Complex* fine;       // Radix4Computed: w^(p & mask)
};

// Longest pass that keeps a full row table (n/4 rows of 96 bytes); longer
// ones, which only orders above 15 have, compute their rows on the way.
constexpr int32_t kMaxTableLog2 = 15;
constexpr int32_t kFineLog2 = 8;
constexpr size_t kFineCount = size_t{1} << kFineLog2;

// Orders up to this one transform with scratch on the stack (16 KiB and
// the room to place it) and need no work buffer; above it the work buffer
// holds N values and that room.
constexpr int32_t kStackScratchMaxOrder = 10;
constexpr size_t kScratchPlacementRoom = 4096;
constexpr size_t kStackScratchBytes = (size_t{1} << kStackScratchMaxOrder) * sizeof(Complex) + kScratchPlacementRoom;

}  // namespace fft_detail

struct FftTables {
  // A live plan of this order for each scaling flag (index log2 of the
  // flag) with hint 0, not owning any block: create copies one.
  FftPlan planImages[4];
  int32_t order;
  int32_t passCount;
  fft_detail::PassPlan passes[16];
};

namespace fft_detail {

// Tables of each order once built; read with acquire, written once.
extern std::atomic<const FftTables*> publishedTables[kFftMaxOrder + 1];

// Builds the tables of an order (under a lock, at most once) and publishes
// them; null when memory for them ran out.
const FftTables* BuildFftTables(int32_t order);

// The shared tables of an order 0..26, built on first use (thread-safe).
inline const FftTables* GetFftTables(int32_t order) {
  const FftTables* ready = publishedTables[order].load(std::memory_order_acquire);
  return ready != nullptr ? ready : BuildFftTables(order);
}

// The transform of a live plan from `in` into `out`, scaled as the plan
// says: out = in transforms in place, otherwise the passes read in and
// never write it. work as for ForwardFftInPlace (null: stack or a
// temporary buffer); -9 when that buffer could not be had.
int32_t TransformInto(const Complex* in, Complex* out, const FftPlan& plan, uint8_t* work);

}  // namespace fft_detail
}  // namespace vek
