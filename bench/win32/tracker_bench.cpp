// The overview bar on a 60-minute stereo file at 44.1 kHz:
//   - Build after an add: both thumbnails drawn from the peak entries in
//     memory and their levels (one entry per 128 frames, 9.9 MB), against
//     the reference of reading the cache file once per channel sequentially;
//   - Build of the 60-minute file against Build of a 1-minute one, and of
//     the 60-minute file from the single level;
//   - what an open costs more now that it draws its thumbnails with Build:
//     against SetData with two images of a waveform view's size, which an
//     open installed before;
//   - every play-cursor tick of the streaming timer: SetCursorPosition,
//     which composes the image and paints it, as a share of the 125 ms
//     tick (at most 5 % is the aim).
// Every round measures the reference and Build in turn; typical (median)
// and worst figures follow.
//
//   wine build/win32/bin/vb_tracker.exe [rounds, default 5] [ticks, default 400]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "source/byte_stream.h"
#include "source/peak_levels.h"
#include "source/source_file.h"
#include "tracker/tracker_nav.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 60 * 60 * kRate;  // 158,760,000
constexpr int kChannels = 2;
constexpr int kEntries = (kFrames + 127) / 128;
constexpr double kTickSeconds = 0.125;

using vek_bench::Now;

using vek_bench::Median;

// A cache of slowly swelling and fading 16-bit peaks, raw order (maximum
// first), both channels in every entry.
bool WriteCache(const std::string& path) {
  std::vector<int16_t> entries(static_cast<size_t>(kEntries) * kChannels * 2);
  for (int e = 0; e < kEntries; ++e)
    for (int c = 0; c < kChannels; ++c) {
      const int swell = (e / 97 + c * 13) % 200;
      const int16_t peak = static_cast<int16_t>(100 + swell * 150 + (e % 2000) * 7 % 2000);
      entries[(static_cast<size_t>(e) * kChannels + c) * 2] = peak;
      entries[(static_cast<size_t>(e) * kChannels + c) * 2 + 1] = static_cast<int16_t>(-peak);
    }
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const DWORD bytes = static_cast<DWORD>(entries.size() * sizeof(int16_t));
  const BOOL ok = WriteFile(file, entries.data(), bytes, &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes;
}

// The reference: the cache read from start to end once per channel.
double SequentialReads(const std::string& path) {
  std::vector<char> chunk(1 << 20);
  const double start = Now();
  for (int c = 0; c < kChannels; ++c) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0.0;
    DWORD got = 0;
    while (ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) && got) {
    }
    CloseHandle(file);
  }
  return Now() - start;
}

// The first `entries` entries of the cache in memory, with their levels.
std::shared_ptr<const vek::PeakLevels> LevelsOf(const vek::ByteStream& cache, int entries) {
  std::vector<uint8_t> bytes(static_cast<size_t>(entries) * kChannels * 4);
  if (cache.ReadAt(0, bytes.data(), bytes.size()) != bytes.size()) return nullptr;
  return std::make_shared<const vek::PeakLevels>(std::move(bytes), vek::SampleEncoding::kSigned16,
                                                 kChannels);
}

std::vector<vek::SourceFile> StereoRecords(const std::shared_ptr<const vek::ByteStream>& cache,
                                           int frames = kFrames) {
  vek::SourceFile r;
  r.type = vek::kTypeI16;
  // The thumbnails of a file this long never read the audio data: a stand-in
  // stream keeps the bench from writing 635 MB.
  r.audioStream = vek::MakeMemoryStream(std::vector<uint8_t>(16, 0));
  r.peakStream = cache;
  r.peakLevels = LevelsOf(*cache, (frames + 127) / 128);
  r.channelCount = kChannels;
  r.sampleRate = kRate;
  r.dataStart = 0;
  r.dataEnd = static_cast<int64_t>(frames) * kChannels * 2 - 1;
  r.totalLength = frames - 1;
  r.viewStart = 0;
  r.viewEnd = 10 * kRate;
  r.cursor = 0;
  r.selectionEnd = 0;
  r.amplitudeTop = 32767.0;
  r.amplitudeBottom = -32768.0;
  std::vector<vek::SourceFile> records(kChannels, r);
  records[1].channelIndex = 1;
  return records;
}

// Two working images of waveform views in a stereo stack of the editor,
// with their plot rectangles.
struct ViewImages {
  tk::MemoryImage images[kChannels];
  std::vector<HDC> dcs;
  std::vector<RECT> plots;
  ViewImages() {
    HDC screen = GetDC(nullptr);
    for (tk::MemoryImage& image : images) {
      image.Create(screen, 776, 166);
      dcs.push_back(image.dc());
      plots.push_back(RECT{35, 3, 760, 146});
    }
    ReleaseDC(nullptr, screen);
  }
};

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int ticks = argc > 2 ? std::max(1, std::atoi(argv[2])) : 400;

  char folder[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, folder);
  const std::string path = std::string(folder) + "vb_tracker_take.vpk";
  if (!WriteCache(path)) {
    std::printf("could not write %s\n", path.c_str());
    return 1;
  }
  const std::shared_ptr<const vek::ByteStream> cache = vek::OpenFileStream(path.c_str());
  if (!cache) {
    std::printf("could not open %s\n", path.c_str());
    return 1;
  }
  HWND parent = CreateWindowExA(0, "STATIC", "bench", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0,
                                0, 900, 700, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(parent, SW_SHOWNOACTIVATE);
  const RECT where = {580, 15, 750, 155};
  const RECT bounds = {10, 10, 800, 600};
  const std::vector<vek::SourceFile> records = StereoRecords(cache);
  const COLORREF colours[kChannels] = {RGB(255, 80, 80), RGB(80, 255, 80)};

  std::printf("overview bar: %d frames (60 min at %d Hz), %d channels, cache %d entries\n",
              kFrames, kRate, kChannels, kEntries);
  SequentialReads(path);  // warm the file cache for both
  std::vector<double> buildRatios, buildTimes, tickShares, tickWorsts;
  {
    TrackerNav bar(parent, where, bounds);
    for (int round = 0; round < rounds; ++round) {
      const double reference = SequentialReads(path);
      const double start = Now();
      bar.Build(colours, records.data(), kChannels, -32768.0, 32767.0, 128);
      const double build = Now() - start;
      Pump();

      // One tick: the play position moves by 125 ms of frames.
      double total = 0.0, worst = 0.0;
      for (int t = 1; t <= ticks; ++t) {
        const double before = Now();
        bar.SetCursorPosition(t * (kRate / 8), 0);
        const double spent = Now() - before;
        total += spent;
        worst = std::max(worst, spent);
      }
      Pump();
      const double share = total / ticks / kTickSeconds * 100.0;
      std::printf("round %d\n", round + 1);
      std::printf("  Build                %8.3f ms\n", build * 1e3);
      std::printf("  sequential reads     %8.3f ms\n", reference * 1e3);
      std::printf("  ratio Build / sequential reads: %.2f\n", build / reference);
      std::printf("  tick (compose + paint) %6.3f ms mean, %.3f ms worst = %.2f %% of the tick\n",
                  total / ticks * 1e3, worst * 1e3, share);
      buildRatios.push_back(build / reference);
      buildTimes.push_back(build);
      tickShares.push_back(share);
      tickWorsts.push_back(worst / kTickSeconds * 100.0);
    }

    // Build against the length of the file, and from the single level.
    const std::vector<vek::SourceFile> minute = StereoRecords(cache, 60 * kRate);
    auto medianTime = [&](auto&& install) {
      std::vector<double> times;
      for (int round = 0; round < std::max(rounds, 5); ++round) {
        const double start = Now();
        install();
        times.push_back(Now() - start);
        Pump();
      }
      return Median(times);
    };
    auto buildTime = [&](const std::vector<vek::SourceFile>& of) {
      return medianTime([&] { bar.Build(colours, of.data(), kChannels, -32768.0, 32767.0, 128); });
    };
    const double hour = buildTime(records), oneMinute = buildTime(minute);
    vek::SetPeakLevelsInUse(false);
    const double single = buildTime(records);
    vek::SetPeakLevelsInUse(true);
    std::printf("Build 60-minute %.3f ms, 1-minute %.3f ms: ratio %.2f (target <= 2); "
                "60-minute from the single level %.3f ms\n",
                hour * 1e3, oneMinute * 1e3, hour / oneMinute, single * 1e3);

    // The images an open used to install: a stereo stack's two views.
    ViewImages views;
    const double fromViews = medianTime([&] {
      bar.SetData(views.dcs.data(), views.plots.data(), colours, kChannels, &records[0], 0.0, 0.0);
    });
    std::printf("open: Build 60-minute %.3f ms, 1-minute %.3f ms; before, SetData from the "
                "views' images %.3f ms: extra cost %.3f ms (60-minute), %.3f ms (1-minute)\n",
                hour * 1e3, oneMinute * 1e3, fromViews * 1e3, (hour - fromViews) * 1e3,
                (oneMinute - fromViews) * 1e3);
  }
  DestroyWindow(parent);
  DeleteFileA(path.c_str());
  std::printf("Build: typical %.3f ms, worst %.3f ms\n", Median(buildTimes) * 1e3,
              *std::max_element(buildTimes.begin(), buildTimes.end()) * 1e3);
  std::printf("ratio Build / sequential reads: typical %.2f, worst %.2f\n", Median(buildRatios),
              *std::max_element(buildRatios.begin(), buildRatios.end()));
  const double typicalShare = Median(tickShares);
  const double worstShare = *std::max_element(tickWorsts.begin(), tickWorsts.end());
  std::printf("tick share: typical %.2f %% (mean of a round), worst single tick %.2f %%: %s\n",
              typicalShare, worstShare, typicalShare <= 5.0 ? "within 5 %" : "OVER 5 %");
  return 0;
}
