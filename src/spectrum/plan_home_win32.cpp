#include <windows.h>
#include <winternl.h>

#include <cstddef>

#include "spectrum/plan_home.h"

namespace vek::fft_detail {
namespace {

// The thread's pointer lives in a TLS slot; a fiber-local slot with a
// callback holds it too, only so that the thread's end is told (TLS has no
// callback). Both stay "out of indexes" until the constructor below has
// run, so nothing reads a slot that is not ours.
DWORD tlsIndex = TLS_OUT_OF_INDEXES;
DWORD flsIndex = FLS_OUT_OF_INDEXES;
void (*giveBackAtEnd)(FftPlan*) = nullptr;

// TlsGetValue reads the first 64 slots from the thread's block; the slot is
// read there directly, since the call costs about as much as the atomic
// claim the home block saves.
constexpr DWORD kDirectSlots = 64;

unsigned long OffsetOfSlot(DWORD index) {
  return static_cast<unsigned long>(offsetof(TEB, TlsSlots) + index * sizeof(PVOID));
}

void WINAPI OnThreadEnd(void* block) {
  if (block != nullptr && giveBackAtEnd != nullptr) giveBackAtEnd(static_cast<FftPlan*>(block));
}

struct Indexes {
  Indexes() {
    tlsIndex = TlsAlloc();
    flsIndex = FlsAlloc(OnThreadEnd);
    if (tlsIndex < kDirectSlots && flsIndex != FLS_OUT_OF_INDEXES) planHomeSlotOffset = OffsetOfSlot(tlsIndex);
  }
  // When the module goes (a host unloading the DLL), the callback must not
  // outlive it: FlsFree calls it for the threads still holding a block.
  ~Indexes() {
    planHomeSlotOffset = 0;
    if (flsIndex != FLS_OUT_OF_INDEXES) FlsFree(flsIndex);
    flsIndex = FLS_OUT_OF_INDEXES;
    if (tlsIndex != TLS_OUT_OF_INDEXES) TlsFree(tlsIndex);
    tlsIndex = TLS_OUT_OF_INDEXES;
  }
  Indexes(const Indexes&) = delete;
  Indexes& operator=(const Indexes&) = delete;
};
Indexes indexes;

}  // namespace

unsigned long planHomeSlotOffset = 0;

bool AdoptHomeBlock(FftPlan* block, void (*giveBack)(FftPlan*)) {
  if (planHomeSlotOffset == 0) return false;
  giveBackAtEnd = giveBack;
  if (!FlsSetValue(flsIndex, block)) return false;
  if (!TlsSetValue(tlsIndex, block)) {
    FlsSetValue(flsIndex, nullptr);
    return false;
  }
  return true;
}

}  // namespace vek::fft_detail
