/*
 * Computes twiddle factors and lays out the passes of a transform of 2^order values when that
 * order is first requested. BuildFftTables takes the mutex, has BuildSchedule fill the pass list
 * and FillPlanImages derive four plans ready to copy, and publishes the result last. Twiddle
 * tables are keyed by pass length, not order, so order 12 reuses lengths 1024, 256, 64 and 16 if
 * order 10 was built before. Results live in static arrays, so pointers to them stay valid until
 * static destruction.
 */
#include "spectrum/fft/fft_tables.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "spectrum/fft/fft.h"

namespace vek {
namespace fft_detail {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// exp(-2πi·k/n), n a power of two.
Complex UnitRoot(size_t k, size_t n) {
  // Each angle comes straight from k, not from the previous root, so rounding errors do not build
  // up along a table.
  const double angle = kTwoPi * static_cast<double>(k) / static_cast<double>(n);
  return Complex{std::cos(angle), -std::sin(angle)};
}

template <typename T>
T* AllocateArray(size_t count, std::unique_ptr<void, FreeDeleter>* holder) {
  // Rows are read with aligned loads; 64 keeps a row off two cache lines.
  const size_t bytes = count * sizeof(T) + 64;
  void* raw = std::malloc(bytes);
  if (raw == nullptr) return nullptr;
  holder->reset(raw);
  // Rounding up skips at most 63 bytes, which the extra 64 cover: 0x1010 becomes 0x1040. The
  // holder keeps raw because free needs the address malloc returned.
  const uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + 63) & ~uintptr_t{63};
  return reinterpret_cast<T*>(aligned);
}

// Tables that depend only on the pass length n = 2^log2n, shared by every
// order that has a pass of that length.
struct LengthTables {
  std::unique_ptr<void, FreeDeleter> memory;
  const Radix4Row* rows = nullptr;
  const Complex* coarse = nullptr;
  const Complex* fine = nullptr;
};

bool BuildRowTable(int32_t log2n, LengthTables* t) {
  const size_t n = size_t{1} << log2n;
  const size_t count = n / 4;
  Radix4Row* rows = AllocateArray<Radix4Row>(count, &t->memory);
  if (rows == nullptr) return false;
  for (size_t p = 0; p < count; ++p)
    MakeRadix4Row(UnitRoot(p, n), UnitRoot(2 * p, n), UnitRoot(3 * p, n), &rows[p]);
  t->rows = rows;
  return true;
}

// Splits w^p into coarse[p >> 8] · fine[p & 255]: p = 1000 takes coarse[3] and fine[232]. For
// log2n = 16 that is 64 + 256 entries instead of 16384 rows.
bool BuildFactorTables(int32_t log2n, LengthTables* t) {
  const size_t n = size_t{1} << log2n;
  const size_t coarseCount = (n / 4) >> kFineLog2;
  Complex* both = AllocateArray<Complex>(coarseCount + kFineCount, &t->memory);
  if (both == nullptr) return false;
  for (size_t j = 0; j < coarseCount; ++j) both[j] = UnitRoot(j << kFineLog2, n);
  for (size_t k = 0; k < kFineCount; ++k) both[coarseCount + k] = UnitRoot(k, n);
  t->coarse = both;
  t->fine = both + coarseCount;
  return true;
}

// Everything below is written once under the mutex and published through
// the atomic pointers; readers that see a pointer see its contents.
std::mutex buildMutex;
LengthTables lengthTables[kFftMaxOrder + 1];
bool lengthBuilt[kFftMaxOrder + 1];
FftTables orderTables[kFftMaxOrder + 1];

const LengthTables* LengthTablesLocked(int32_t log2n) {
  if (!lengthBuilt[log2n]) {
    const bool ok = log2n <= kMaxTableLog2 ? BuildRowTable(log2n, &lengthTables[log2n])
                                           : BuildFactorTables(log2n, &lengthTables[log2n]);
    if (!ok) return nullptr;
    // Set only after success, so a length that ran out of memory is tried again on the next
    // request.
    lengthBuilt[log2n] = true;
  }
  return &lengthTables[log2n];
}

// Radix-4 passes from the full length down, then one twiddle-free pass of
// radix 4 (even order) or 8 (odd order); order 1 is a single radix-2 step.
bool BuildSchedule(int32_t order, FftTables* t) {
  t->order = order;
  // A retry after a failed build starts over here and overwrites the partial list.
  t->passCount = 0;
  if (order == 0) return true;
  const size_t total = size_t{1} << order;
  if (order == 1) {
    t->passes[t->passCount++] = PassPlan{PassKind::Last2, 2, 1, nullptr, nullptr, nullptr};
    return true;
  }
  const int32_t lastLog2 = (order % 2 == 0) ? 2 : 3;
  // n · s stays equal to total: order 11 gives n = 2048, 512, 128, 32 with s = 1, 4, 16, 64, then
  // the radix-8 pass with s = 256.
  for (int32_t log2n = order; log2n > lastLog2; log2n -= 2) {
    const LengthTables* lt = LengthTablesLocked(log2n);
    if (lt == nullptr) return false;
    const size_t n = size_t{1} << log2n;
    const PassKind kind = log2n <= kMaxTableLog2 ? PassKind::Radix4Table : PassKind::Radix4Computed;
    t->passes[t->passCount++] = PassPlan{kind, n, total / n, lt->rows, lt->coarse, lt->fine};
  }
  const size_t lastN = size_t{1} << lastLog2;
  const PassKind last = lastLog2 == 2 ? PassKind::Last4 : PassKind::Last8;
  t->passes[t->passCount++] = PassPlan{last, lastN, total / lastN, nullptr, nullptr, nullptr};
  return true;
}

void FillPlanImages(FftTables* t) {
  const int32_t order = t->order;
  const double n = static_cast<double>(size_t{1} << order);
  // The slot order matters: CreateRealFftPlan copies slot 1 because its forward scaling is off.
  const int32_t flags[4] = {ScaleForward, ScaleInverse, ScaleSqrt, ScaleNone};
  for (int32_t i = 0; i < 4; ++i) {
    FftPlan& p = t->planImages[i];
    const int32_t flag = flags[i];
    p.tag = kFftPlanAliveTag;
    p.order = order;
    p.scaleForwardOn = (flag == ScaleForward || flag == ScaleSqrt) ? 1 : 0;
    p.scaleInverseOn = (flag == ScaleInverse || flag == ScaleSqrt) ? 1 : 0;
    p.scale = flag == ScaleSqrt ? 1.0 / std::sqrt(n) : 1.0 / n;
    p.hint = 0;
    // Order 11 needs 2048 · 16 + 4096 = 36864 bytes. Order 26 still fits an int32_t; order 27
    // would not.
    p.workBytes = order <= kStackScratchMaxOrder
                      ? 0
                      : static_cast<int32_t>((size_t{1} << order) * sizeof(Complex) + kScratchPlacementRoom);
    p.tables = t;
    p.ownsBlock = 0;
    p.block = nullptr;
  }
}

}  // namespace

std::atomic<const FftTables*> publishedTables[kFftMaxOrder + 1];

const FftTables* BuildFftTables(int32_t order) {
  if (order < 0 || order > kFftMaxOrder) return nullptr;
  std::lock_guard<std::mutex> lock(buildMutex);
  // Another thread may have finished this order while we waited; the mutex already orders its
  // writes, so a relaxed load is enough.
  const FftTables* ready = publishedTables[order].load(std::memory_order_relaxed);
  if (ready != nullptr) return ready;
  if (!BuildSchedule(order, &orderTables[order])) return nullptr;
  FillPlanImages(&orderTables[order]);
  publishedTables[order].store(&orderTables[order], std::memory_order_release);
  return &orderTables[order];
}

}  // namespace fft_detail
}  // namespace vek
