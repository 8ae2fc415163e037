// What the FFT benchmarks of both trees share: the input, the places in
// memory a size is timed at, and the timing loops. A placement puts the
// data, the work buffer and the stack at given offsets within a 4 KiB page;
// the benchmarks report the worst placement of each size, since where a
// user's buffers land is not up to them.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "spectrum/fft/fft.h"
#include "spectrum/fft/spectral.h"

namespace vek_bench {

using Clock = std::chrono::steady_clock;

constexpr int kMinOrder = 6;
constexpr int kMaxOrder = 15;
constexpr size_t kPage = 4096;

// Offsets within a page for data, work buffer and stack, chosen so that the
// three meet at the same offset, a cache line apart and half a page apart;
// the last two put the data off its cache lines, only 8-byte aligned as a
// 32-bit heap may hand it out.
struct Placement {
  size_t data, work, stack;
};
constexpr Placement kPlacements[] = {
    {0, 0, 0},       {0, 64, 2048},     {64, 0, 64},       {512, 512, 1024},  {1024, 3072, 0},
    {2048, 0, 2048}, {2048, 2112, 128}, {3008, 960, 3008}, {3584, 3584, 512}, {4032, 4032, 4032},
    {8, 0, 8},       {2056, 1032, 1040},
};
constexpr size_t kPlacementCount = sizeof kPlacements / sizeof kPlacements[0];

// A block of at least `bytes` starting on a page boundary, with a page to
// spare so that an offset within the first page still leaves `bytes`.
class PageArena {
 public:
  explicit PageArena(size_t bytes) : raw_(std::malloc(bytes + 2 * kPage)) {}
  uint8_t* At(size_t offset) const {
    const uintptr_t base = (reinterpret_cast<uintptr_t>(raw_.get()) + kPage - 1) & ~uintptr_t{kPage - 1};
    return reinterpret_cast<uint8_t*>(base) + offset;
  }
  bool Valid() const { return raw_ != nullptr; }

 private:
  struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
  };
  std::unique_ptr<void, FreeDeleter> raw_;
};

// Finite, real, the same on every call.
inline void FillSignal(vek::Complex* x, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    x[i].re = std::sin(0.37 * static_cast<double>(i)) + 0.25 * std::cos(1.9 * static_cast<double>(i));
    x[i].im = 0.0;
  }
}

// The memory of the real-input transform of one size: a placement puts the
// N samples at its data offset, the N/2 + 1 bins half a page further on
// (in a block of their own) and the work buffer at its work offset. The
// input is the real parts of FillSignal's, copied in before every call.
class RealArenas {
 public:
  explicit RealArenas(size_t n)
      : n_(n), in_(n * sizeof(double)), out_((n / 2 + 1) * sizeof(vek::Complex) + kPage),
        work_(n * sizeof(vek::Complex) + kPage), input_(n) {
    std::vector<vek::Complex> signal(n);
    FillSignal(signal.data(), n);
    for (size_t i = 0; i < n; ++i) input_[i] = signal[i].re;
  }
  double* In(size_t offset) const { return reinterpret_cast<double*>(in_.At(offset)); }
  vek::Complex* Out(size_t offset) const {
    return reinterpret_cast<vek::Complex*>(out_.At((offset + kPage / 2) % kPage));
  }
  uint8_t* Work(size_t offset) const { return work_.At(offset); }
  void CopyInputTo(double* in) const { std::memcpy(in, input_.data(), n_ * sizeof(double)); }

 private:
  size_t n_;
  PageArena in_, out_, work_;
  std::vector<double> input_;
};

// Repetitions so that one round takes about 2 ms at 0.5 ns per n·log2 n.
inline long RepsFor(int order) {
  const double perCall = 0.5 * static_cast<double>(size_t{1} << order) * order;
  return std::max(20L, static_cast<long>(2e6 / perCall));
}

template <typename Body>
double NanosecondsPerCall(long reps, Body body) {
  const auto start = Clock::now();
  for (long r = 0; r < reps; ++r) body();
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(reps);
}

template <typename Body>
double BestNanosecondsPerCall(int rounds, long reps, Body body) {
  double best = 1e300;
  for (int round = 0; round < rounds; ++round) best = std::min(best, NanosecondsPerCall(reps, body));
  return best;
}

// Runs body with the stack pointer moved down by shift bytes, so that what
// the callee keeps on its stack lands at another page offset.
template <typename Body>
__attribute__((noinline)) void WithStackShift(size_t shift, Body body) {
  volatile uint8_t* pad = static_cast<volatile uint8_t*>(__builtin_alloca(shift + 16));
  pad[0] = 0;
  body();
  pad[0] = 1;
}

// Half a second of transforms first, so that the processor has reached its
// working clock before anything is timed.
inline void WarmUp() {
  std::vector<vek::Complex> x(4096);
  FillSignal(x.data(), x.size());
  vek::FftPlan* plan = nullptr;
  vek::CreateFftPlan(&plan, 12, vek::ScaleInverse, 0);
  int32_t workBytes = 0;
  vek::GetFftWorkSize(plan, &workBytes);
  std::vector<uint8_t> work(static_cast<size_t>(workBytes));
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::milliseconds(500)) vek::ForwardFftInPlace(x.data(), plan, work.data());
  vek::DestroyFftPlan(plan);
}

// The command line of both FFT benchmarks: [runs] [--each].
struct RunOptions {
  int runs = 3;
  bool showEach = false;
};

inline RunOptions ParseRunOptions(int argc, char** argv) {
  RunOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--each") == 0)
      options.showEach = true;
    else
      options.runs = std::max(1, std::atoi(argv[i]));
  }
  return options;
}

}  // namespace vek_bench
