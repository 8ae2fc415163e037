// The real-time spectrum during playback: one Redraw of FFTNav for 8
// channels at N = 32768, which is the whole cost of one 125 ms tick
// (SetPosition moves the cursor and redraws). Printed: the typical
// (median) and the worst time of a redraw, its share of the tick (target:
// at most 4 %), and the ratio against the bare transforms of the same
// blocks measured in the same run (read, window, real-input FFT,
// magnitudes, no drawing), and against the complex transform of the same
// blocks that the view ran before. Two layouts: one 8-channel file (one
// read serves all channels) and 8 mono files (8 reads).
//
//   wine build/win32/bin/vb_spectrum.exe [redraws, default 40]
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "source/byte_stream.h"
#include "source/source_file.h"
#include "spectrum/fft/block_spectrum.h"
#include "spectrum/fft/fft.h"
#include "spectrum/fft_nav.h"
#include "spectrum/window.h"

namespace {

constexpr int kN = 32768;
constexpr int kRate = 44100;
constexpr int kChannels = 8;
constexpr int kSeconds = 20;
constexpr double kTickMs = 125.0;
constexpr double kTargetShare = 4.0;  // % of the tick

double NowMs() { return 1000.0 * vek_bench::Now(); }

std::string WriteFile16(const std::string& path, int channels) {
  const int frames = kSeconds * kRate;
  std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
  // A tone per channel over white noise: a spectrum with a peak and a
  // noise floor that varies from bin to bin, as recordings have.
  uint32_t noise = 12345;
  for (int k = 0; k < frames; ++k)
    for (int c = 0; c < channels; ++c) {
      noise = noise * 1664525u + 1013904223u;
      const double white = static_cast<double>(noise >> 16) / 65535.0 - 0.5;
      samples[static_cast<size_t>(k) * channels + c] =
          static_cast<int16_t>(12000.0 * std::sin(0.01 * (c + 1) * k) + 2000.0 * white);
    }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return "";
  std::fwrite(samples.data(), 2, samples.size(), f);
  std::fclose(f);
  return path;
}

vek::SourceFile Record(const std::string& path, int channels, int index) {
  vek::SourceFile r;
  r.type = vek::kTypeI16;
  r.audioStream = vek::OpenFileStream(path.c_str());
  r.channelCount = channels;
  r.channelIndex = index;
  r.sampleRate = kRate;
  r.dataStart = 0;
  r.dataEnd = static_cast<int64_t>(kSeconds) * kRate * channels * 2 - 1;
  return r;
}

struct Figures {
  double median = 0.0;
  double worst = 0.0;
};

Figures Summarise(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return Figures{times[times.size() / 2], times.back()};
}

// The N frames of every channel at the cursor of redraw i, as 16-bit
// samples, into `samples`.
void ReadBlock(const vek::SourceFile& r, int i, std::vector<uint8_t>& read, double* samples) {
  const int frameBytes = r.channelCount * 2;
  read.assign(static_cast<size_t>(kN) * frameBytes, 0);
  r.audioStream->ReadAt(static_cast<uint64_t>(i) * 4410 * frameBytes, read.data(), read.size());
  for (int k = 0; k < kN; ++k) {
    int16_t v;
    std::memcpy(&v, &read[static_cast<size_t>(k) * frameBytes + r.channelIndex * 2], 2);
    samples[k] = v;
  }
}

// The time of `redraws` rounds of block(record, i) over every record.
template <typename Block>
Figures TimeBlocks(const std::vector<vek::SourceFile>& records, int redraws, Block block) {
  std::vector<double> times;
  for (int i = 0; i < redraws; ++i) {
    const double t0 = NowMs();
    for (const vek::SourceFile& r : records) block(r, i);
    times.push_back(NowMs() - t0);
  }
  return Summarise(times);
}

// What a redraw must do at the least: read N frames of every channel at
// the cursor, window, real-input transform, magnitudes.
Figures BareTransforms(const std::vector<vek::SourceFile>& records, int redraws) {
  vek::BlockSpectrum block;
  block.Prepare(kN, vek::WindowHann);
  std::vector<double> magnitude(kN / 2 + 1);
  std::vector<uint8_t> read;
  return TimeBlocks(records, redraws, [&](const vek::SourceFile& r, int i) {
    ReadBlock(r, i, read, block.Samples());
    block.ApplyWindow();
    block.Magnitudes(magnitude.data());
  });
}

// The same with the complex transform, as the view did it before.
Figures BareComplexTransforms(const std::vector<vek::SourceFile>& records, int redraws) {
  vek::FftPlan* plan = nullptr;
  vek::CreateFftPlan(&plan, 15, vek::ScaleInverse, 0);
  int32_t bytes = 0;
  vek::GetFftWorkSize(plan, &bytes);
  std::vector<uint8_t> work(static_cast<size_t>(bytes));
  vek::ComplexBuffer block(kN);
  std::vector<double> samples(kN), magnitude(kN / 2 + 1);
  std::vector<uint8_t> read;
  const Figures f = TimeBlocks(records, redraws, [&](const vek::SourceFile& r, int i) {
    ReadBlock(r, i, read, samples.data());
    for (int k = 0; k < kN; ++k) block[k] = vek::Complex{samples[k], 0.0};
    vek::ApplyHannWindow(block.data(), kN);
    vek::ForwardFftInPlace(block.data(), plan, work.empty() ? nullptr : work.data());
    vek::ComplexMagnitude(block.data(), magnitude.data(), kN / 2 + 1);
  });
  vek::DestroyFftPlan(plan);
  return f;
}

Figures Redraws(HWND parent, const std::vector<vek::SourceFile>& records, int redraws) {
  FFTNav view(FFTNavPlacement{parent, {0, 0, 1200, 300}});
  view.Attach(records.data(), static_cast<int>(records.size()), vek::ScanSettingsFromLists(kN, 2, 0.5));
  view.SetRealTime(1);
  view.SetPlaying(1);
  view.SetLivePaint(1);
  std::vector<double> times;
  for (int i = 1; i <= redraws; ++i) {
    const double t0 = NowMs();
    view.SetPosition(i * 4410, false);  // one tick of playback: 100 ms later
    times.push_back(NowMs() - t0);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  return Summarise(times);
}

void Print(const char* layout, const Figures& redraw, const Figures& bare, const Figures& complexBare) {
  const double share = 100.0 * redraw.median / kTickMs;
  std::printf("%-22s redraw %7.2f ms (worst %7.2f)  = %5.2f %% of the 125 ms tick (target <= %.0f %%: %s)\n",
              layout, redraw.median, redraw.worst, share, kTargetShare, share <= kTargetShare ? "met" : "NOT met");
  std::printf("%-22s bare transforms %7.2f ms (complex ones %7.2f ms)   redraw / bare = %.2f\n", "", bare.median,
              complexBare.median, redraw.median / bare.median);
}

}  // namespace

int main(int argc, char** argv) {
  const int redraws = argc > 1 ? std::max(3, std::atoi(argv[1])) : 40;
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  HWND parent = CreateWindowExA(0, "STATIC", "bench", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1300,
                                400, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(parent, SW_SHOWNOACTIVATE);

  const std::string interleaved = WriteFile16(std::string(temp) + "vek_spectrum_bench_8ch.i16", kChannels);
  std::vector<vek::SourceFile> one;
  for (int c = 0; c < kChannels; ++c) one.push_back(Record(interleaved, kChannels, c));

  std::vector<std::string> monoPaths;
  std::vector<vek::SourceFile> eight;
  for (int c = 0; c < kChannels; ++c) {
    monoPaths.push_back(WriteFile16(std::string(temp) + "vek_spectrum_bench_" + std::to_string(c) + ".i16", 1));
    eight.push_back(Record(monoPaths.back(), 1, 0));
  }
  if (interleaved.empty() || !one[0].audioStream || !eight[0].audioStream) {
    std::fprintf(stderr, "cannot write the bench files in %s\n", temp);
    return 1;
  }
  std::printf("Redraw of the real-time spectrum, %d channels, N = %d, Hann, 1200 x 300 px, %d redraws\n",
              kChannels, kN, redraws);
  Print("one 8-channel file:", Redraws(parent, one, redraws), BareTransforms(one, redraws),
        BareComplexTransforms(one, redraws));
  Print("eight mono files:", Redraws(parent, eight, redraws), BareTransforms(eight, redraws),
        BareComplexTransforms(eight, redraws));

  one.clear();
  eight.clear();
  DestroyWindow(parent);
  DeleteFileA(interleaved.c_str());
  for (const std::string& p : monoPaths) DeleteFileA(p.c_str());
  return 0;
}
