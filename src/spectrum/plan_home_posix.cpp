#include "spectrum/plan_home.h"

namespace vek::fft_detail {

// The pointer read on every plan is kept apart from the object with the
// destructor: reading a thread_local that has one goes through its
// initialisation check.
__thread FftPlan* threadHomeBlock = nullptr;

namespace {

struct HomeKeeper {
  void (*giveBack)(FftPlan*) = nullptr;
  ~HomeKeeper() {
    if (giveBack != nullptr && threadHomeBlock != nullptr) giveBack(threadHomeBlock);
    threadHomeBlock = nullptr;
  }
};
thread_local HomeKeeper keeper;

}  // namespace

bool AdoptHomeBlock(FftPlan* block, void (*giveBack)(FftPlan*)) {
  keeper.giveBack = giveBack;
  threadHomeBlock = block;
  return true;
}

}  // namespace vek::fft_detail
