#include "spectrum/fft/fft.h"

#include <atomic>
#include <cstdlib>
#include <memory>

#include "spectrum/fft/fft_tables.h"
#include "spectrum/fft/spectral_kernels.h"

namespace vek {
namespace {

using fft_detail::PassKind;
using fft_detail::PassPlan;

constexpr size_t kAlignment = 64;
constexpr int32_t kWorkSlack = 64;

// Each pass loads from one of data and scratch and stores into the other. A
// load whose address agrees with a just-stored one in the low 12 bits waits
// for that store as if they overlapped (4 KiB aliasing); with scratch a
// cache line or two below the data modulo 4 KiB that doubles the time of
// some sizes. The scratch is therefore placed at this distance after the
// data modulo 4 KiB, wherever the caller's buffers are.
constexpr uintptr_t kAliasPage = fft_detail::kScratchPlacementRoom;
constexpr uintptr_t kScratchDistance = 1024;

bool IsScalingFlag(int32_t flag) {
  return flag == ScaleForward || flag == ScaleInverse || flag == ScaleSqrt || flag == ScaleNone;
}

// 1, 2, 4, 8 -> 0, 1, 2, 3
int32_t FlagIndex(int32_t flag) { return __builtin_ctz(static_cast<unsigned>(flag)); }

template <typename T>
T* AlignUp(void* p) {
  const uintptr_t a = (reinterpret_cast<uintptr_t>(p) + (kAlignment - 1)) & ~uintptr_t{kAlignment - 1};
  return reinterpret_cast<T*>(a);
}

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// Where a plan's block came from (FftPlan::ownsBlock; 0 is a copy that owns none).
constexpr int32_t kBlockFromHeap = 1;
constexpr int32_t kBlockFromSlot = 2;

// Callers hold a few plans at a time. Those live in a fixed set of blocks
// in static storage, claimed with one atomic exchange and given back with a
// store: making and dropping a plan then costs no heap call and holds no
// lock that a thread stopped the hard way could leave taken. A destroyed
// plan's block stays readable, so a second destroy sees the cleared tag.
// Plans beyond the set come from the heap.
constexpr int kPlanSlotCount = 32;
FftPlan planSlots[kPlanSlotCount];
std::atomic<uint8_t> planSlotTaken[kPlanSlotCount];

FftPlan* ClaimPlanSlot() {
  for (int i = 0; i < kPlanSlotCount; ++i) {
    if (planSlotTaken[i].load(std::memory_order_relaxed) != 0) continue;
    if (planSlotTaken[i].exchange(1, std::memory_order_acquire) == 0) return &planSlots[i];
  }
  return nullptr;
}

// Only a block of the set is given back: a copy of a plan made by the
// caller may still say it came from there.
void ReleasePlanSlot(const FftPlan* plan) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(plan) - reinterpret_cast<uintptr_t>(planSlots);
  if (at < sizeof planSlots && at % sizeof(FftPlan) == 0)
    planSlotTaken[at / sizeof(FftPlan)].store(0, std::memory_order_release);
}

// Room for one plan at a 64-byte boundary; freed by DestroyFftPlan.
void* AllocatePlanBlock() { return std::malloc(sizeof(FftPlan) + kAlignment - 1); }

const fft_detail::FftKernels& ActiveKernels() {
  return GetSpectralCapabilityIndex() == kCapabilityAvx ? *fft_detail::AvxKernels() : fft_detail::kSse2Kernels;
}

void RunRadix4Computed(const fft_detail::FftKernels& kernels, const Complex* x, Complex* y,
                       const PassPlan& pass) {
  // Rows are made a block at a time from w^p = coarse[p >> 8] · fine[p & 255];
  // the powers 2p and 3p follow by multiplication.
  alignas(64) fft_detail::Radix4Row rows[fft_detail::kFineCount];
  const size_t rowCount = pass.n / 4;
  for (size_t begin = 0; begin < rowCount; begin += fft_detail::kFineCount) {
    const Complex c = pass.coarse[begin >> fft_detail::kFineLog2];
    for (size_t k = 0; k < fft_detail::kFineCount; ++k) {
      const Complex f = pass.fine[k];
      const Complex w1{c.re * f.re - c.im * f.im, c.re * f.im + c.im * f.re};
      const Complex w2{w1.re * w1.re - w1.im * w1.im, 2.0 * w1.re * w1.im};
      const Complex w3{w2.re * w1.re - w2.im * w1.im, w2.re * w1.im + w2.im * w1.re};
      fft_detail::MakeRadix4Row(w1, w2, w3, &rows[k]);
    }
    kernels.radix4(x, y, pass.n, pass.s, rows, begin, begin + fft_detail::kFineCount);
  }
}

void RunPass(const fft_detail::FftKernels& k, const PassPlan& pass, const Complex* x, Complex* y) {
  switch (pass.kind) {
    case PassKind::Radix4Table: k.radix4(x, y, pass.n, pass.s, pass.rows, 0, pass.n / 4); break;
    case PassKind::Radix4Computed: RunRadix4Computed(k, x, y, pass); break;
    case PassKind::Last2: fft_detail::kSse2Kernels.last2(x, y, pass.s); break;
    case PassKind::Last4: k.last4(x, y, pass.s); break;
    case PassKind::Last8: k.last8(x, y, pass.s); break;
  }
}

// The scratch inside room: 64-byte aligned, less than 4 KiB past room's
// first aligned address, and kScratchDistance (less up to 63) bytes past
// the data modulo 4 KiB. Room must span N values plus 4 KiB and the slack.
Complex* PlaceScratch(const Complex* data, void* room) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(AlignUp<uint8_t>(room));
  const uintptr_t want = (reinterpret_cast<uintptr_t>(data) + kScratchDistance) & (kAliasPage - 1);
  const uintptr_t ahead = ((want - start) & (kAliasPage - 1)) & ~uintptr_t{kAlignment - 1};
  return reinterpret_cast<Complex*>(start + ahead);
}

// The first pass reads `in`; then ping-pong between data and scratch; the
// last pass, which may run in place, always writes into data. in is data
// itself or a buffer the passes never write.
void RunPasses(const FftTables& tables, const Complex* in, Complex* data, Complex* scratch) {
  const fft_detail::FftKernels& kernels = ActiveKernels();
  const Complex* from = in;
  Complex* to = scratch;
  for (int32_t i = 0; i + 1 < tables.passCount; ++i) {
    RunPass(kernels, tables.passes[i], from, to);
    from = to;
    to = to == scratch ? data : scratch;
  }
  if (tables.passCount > 0) RunPass(kernels, tables.passes[tables.passCount - 1], from, data);
  else if (in != data) data[0] = in[0];  // order 0: the value itself
}

// A copy of the prepared plan with the caller's hint, living in `block`.
void FillPlan(FftPlan* p, const FftTables* tables, int32_t flag, int32_t hint, int32_t owner, void* block) {
  *p = tables->planImages[FlagIndex(flag)];
  p->hint = hint;
  p->ownsBlock = owner;
  p->block = block;
}

}  // namespace

int32_t CreateFftPlan(FftPlan** plan, int32_t order, int32_t flag, int32_t hint) {
  if (plan == nullptr) return StatusNullPointer;
  // The order range is checked in two steps around the flag: far outside
  // first, then the orders 27..30 that only fail after a good flag.
  if (order < 0 || order > 30) return StatusOrderRange;
  if (!IsScalingFlag(flag)) return StatusBadFlag;
  if (order > kFftMaxOrder) return StatusOrderRange;

  const FftTables* tables = fft_detail::GetFftTables(order);
  if (tables == nullptr) return StatusNoMemory;
  if (FftPlan* slot = ClaimPlanSlot()) {
    FillPlan(slot, tables, flag, hint, kBlockFromSlot, nullptr);
    *plan = slot;
    return StatusSuccess;
  }
  void* block = AllocatePlanBlock();
  if (block == nullptr) return StatusNoMemory;
  FftPlan* p = AlignUp<FftPlan>(block);
  FillPlan(p, tables, flag, hint, kBlockFromHeap, block);
  *plan = p;
  return StatusSuccess;
}

int32_t GetFftWorkSize(const FftPlan* plan, int32_t* bytes) {
  if (plan == nullptr || bytes == nullptr) return StatusNullPointer;
  if (plan->tag != kFftPlanAliveTag) return StatusContextMismatch;
  *bytes = plan->workBytes > 0 ? plan->workBytes + kWorkSlack : 0;
  return StatusSuccess;
}

int32_t ForwardFftInPlace(Complex* data, const FftPlan* plan, uint8_t* work) {
  if (plan == nullptr) return StatusNullPointer;
  if (plan->tag != kFftPlanAliveTag) return StatusContextMismatch;
  if (data == nullptr) return StatusNullPointer;
  return fft_detail::TransformInto(data, data, *plan, work);
}

namespace fft_detail {

int32_t TransformInto(const Complex* in, Complex* out, const FftPlan& plan, uint8_t* work) {
  if (plan.workBytes == 0) {
    alignas(64) uint8_t room[kStackScratchBytes];
    RunPasses(*plan.tables, in, out, PlaceScratch(out, room));
  } else {
    std::unique_ptr<void, FreeDeleter> own;
    if (work == nullptr) {
      own.reset(std::malloc(static_cast<size_t>(plan.workBytes) + kWorkSlack));
      if (!own) return StatusNoMemory;
      work = static_cast<uint8_t*>(own.get());
    }
    RunPasses(*plan.tables, in, out, PlaceScratch(out, work));
  }
  if (plan.scaleForwardOn) ScaleValues(out, size_t{1} << plan.order, plan.scale);
  return StatusSuccess;
}

}  // namespace fft_detail

int32_t DestroyFftPlan(FftPlan* plan) {
  if (plan == nullptr) return StatusNullPointer;
  if (plan->tag != kFftPlanAliveTag) return StatusContextMismatch;
  plan->tag = 0;
  if (plan->ownsBlock == kBlockFromSlot) ReleasePlanSlot(plan);
  else if (plan->ownsBlock == kBlockFromHeap) std::free(plan->block);
  return StatusSuccess;
}

}  // namespace vek
