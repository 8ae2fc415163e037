// What the plan tests of both trees share: how many plans can be alive at
// once before one comes from the heap, i.e. the free blocks of the fixed
// set plus the calling thread's own block if it is free.
#pragma once

#include <vector>

#include "spectrum/fft.h"

namespace plan_blocks {

constexpr int32_t kFromHeap = 1;
constexpr int32_t kFromTheSet = 2;
constexpr int32_t kThreadsOwn = 3;

inline int PlansBeforeTheHeap() {
  std::vector<vek::FftPlan*> plans;
  int outsideTheHeap = 0;
  for (int i = 0; i < 100; ++i) {
    vek::FftPlan* plan = nullptr;
    if (vek::CreateFftPlan(&plan, 4, vek::ScaleInverse, 0) != vek::StatusSuccess) break;
    plans.push_back(plan);
    if (plan->ownsBlock == kFromHeap) break;
    ++outsideTheHeap;
  }
  for (vek::FftPlan* plan : plans) vek::DestroyFftPlan(plan);
  return outsideTheHeap;
}

}  // namespace plan_blocks
