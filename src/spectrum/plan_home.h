// A thread's own plan block. A thread that makes and drops one plan per
// block keeps one block of the plan set as its home, so that making and
// dropping that plan needs no atomic claim; the block goes back to the set
// when the thread ends. Each platform says how a thread keeps a pointer of
// its own and learns that it ends (plan_home_posix.cpp, plan_home_win32.cpp).
#pragma once

namespace vek {

struct FftPlan;

namespace fft_detail {

// This thread's home block, or nullptr while it has none. Read on every
// plan made, so where the platform has cheap thread-local storage the read
// is inline.
#if defined(_WIN32) && defined(__i386__)
// Where this module's slot lies in the thread's own block (the one FS
// points at), 0 while there is none.
extern unsigned long planHomeSlotOffset;
inline FftPlan* ThisThreadsHomeBlock() {
  if (planHomeSlotOffset == 0) return nullptr;
  FftPlan* home;
  asm volatile("movl %%fs:(%1), %0" : "=r"(home) : "r"(planHomeSlotOffset));
  return home;
}
#elif defined(_WIN32)
FftPlan* ThisThreadsHomeBlock();
#else
extern __thread FftPlan* threadHomeBlock;
inline FftPlan* ThisThreadsHomeBlock() { return threadHomeBlock; }
#endif

// Makes `block` this thread's home; `giveBack` is called with it on this
// thread as the thread ends. False (and nothing kept) when the platform
// cannot keep it.
bool AdoptHomeBlock(FftPlan* block, void (*giveBack)(FftPlan*));

}  // namespace fft_detail
}  // namespace vek
