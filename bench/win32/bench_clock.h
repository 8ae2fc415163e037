// The clock and the summary the Windows benchmarks share: the performance
// counter in seconds, and the median of a set of timings.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

namespace vek_bench {

inline double Now() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / f.QuadPart;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace vek_bench
