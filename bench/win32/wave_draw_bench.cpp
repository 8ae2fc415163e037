// The redraw of a waveform view 800 pixels wide, the real MoveX into its
// memory image, all measured in the same run:
//   - a full-view redraw (peak mode) of a 60-minute and of a 1-minute
//     stereo file and their ratio, with the coarse peak levels and with
//     the single level, and of a 3-hour 8-channel file;
//   - a full redraw of a view of 5000 frames (raw mode);
//   - incremental pans of 1, 10 and 100 pixels of that view and of a view of
//     10 minutes in the 60-minute file (peak mode), each as a fraction of a
//     full redraw of the same view (a spliced pan moves the image of the
//     curve drawn before, redraws only the columns that differ and draws
//     the labels and buttons again), and how much of a 1-px pan its debug
//     lines take (measured alone in the same run).
// The audio files are sparse (only their first minute holds samples) and
// the caches synthetic, written to a temporary folder that is removed.
//
//   wine build/win32/bin/vb_wave_draw.exe [repetitions, default 40]
//
// Every debug line is a round trip to the wineserver: on a busy machine
// its wake-up across processors can make a line cost several times more.
// The figures hold steady with a fresh server and the benchmark on one
// processor (both started under taskset -c 3, say).
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "source/byte_stream.h"
#include "source/peak_levels.h"
#include "source/source_file.h"
#include "toolkit/trace.h"
#include "wave/wave_nav.h"

namespace {

constexpr int kRate = 44100;
constexpr int kPlotWidth = 800;

double Now() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / f.QuadPart;
}

int16_t Left(int64_t i) { return static_cast<int16_t>(20000.0 * std::sin(i * 0.0627)); }
int16_t Right(int64_t i) {
  uint32_t s = static_cast<uint32_t>(i) * 2654435761u;
  s ^= s >> 15;
  return static_cast<int16_t>(static_cast<int>(s % 30001) - 15000);
}

bool WriteAll(HANDLE file, const std::vector<int16_t>& values) {
  DWORD written = 0;
  const DWORD bytes = static_cast<DWORD>(values.size() * sizeof(int16_t));
  return WriteFile(file, values.data(), bytes, &written, nullptr) && written == bytes;
}

// A 16-bit raw file of `frames` frames: for a stereo file the first minute
// holds samples, the rest is left sparse (zeros).
bool WriteAudio(const std::string& path, int64_t frames, int channels) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const int64_t written = channels == 2 ? std::min<int64_t>(frames, int64_t{60} * kRate) : 0;
  std::vector<int16_t> block;
  bool ok = true;
  for (int64_t i = 0; i < written && ok; ++i) {
    block.push_back(Left(i));
    block.push_back(Right(i));
    if (block.size() >= 1 << 16 || i + 1 == written) {
      ok = WriteAll(file, block);
      block.clear();
    }
  }
  LARGE_INTEGER size;
  size.QuadPart = frames * 2 * channels;
  ok = ok && SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  CloseHandle(file);
  return ok;
}

// A synthetic cache: per entry and channel (maximum, minimum), a swell of
// three periods over the whole file and a noise in turn, so that a full view
// of any length shows the same shape.
bool WriteCache(const std::string& path, int64_t frames, int channels) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const int64_t entries = (frames + 127) / 128;
  std::vector<int16_t> block;
  bool ok = true;
  for (int64_t e = 0; e < entries && ok; ++e) {
    const double phase = 3.0 * 3.14159265358979 * static_cast<double>(e) / entries;
    const int16_t swell = static_cast<int16_t>(4000 + 16000 * std::fabs(std::sin(phase)));
    const int16_t noise = static_cast<int16_t>(8000 + (e * 7919) % 6000);
    for (int c = 0; c < channels; ++c) {
      const int16_t v = c % 2 ? noise : swell;
      block.insert(block.end(), {v, static_cast<int16_t>(-v)});
    }
    if (block.size() >= 1 << 16 || e + 1 == entries) {
      ok = WriteAll(file, block);
      block.clear();
    }
  }
  CloseHandle(file);
  return ok;
}

struct TestFile {
  std::string audio;
  std::string peaks;
  vek::SourceFile record;
};

// The entries of a cache file in memory with their levels, as a load
// leaves them.
std::shared_ptr<const vek::PeakLevels> LevelsOf(const vek::ByteStream& cache, int channels) {
  std::vector<uint8_t> entries(static_cast<size_t>(cache.Size()));
  if (cache.ReadAt(0, entries.data(), entries.size()) != entries.size()) return nullptr;
  return std::make_shared<const vek::PeakLevels>(std::move(entries),
                                                 vek::SampleEncoding::kSigned16, channels);
}

bool MakeFile(const std::string& folder, const char* name, int64_t frames, int channels,
              TestFile* out) {
  out->audio = folder + "\\" + name + ".i16";
  out->peaks = folder + "\\" + name + ".vpk";
  if (!WriteAudio(out->audio, frames, channels) || !WriteCache(out->peaks, frames, channels))
    return false;
  vek::SourceFile& r = out->record;
  r.type = vek::kTypeI16;
  r.audioStream = vek::OpenFileStream(out->audio.c_str());
  r.peakStream = vek::OpenFileStream(out->peaks.c_str());
  if (!r.audioStream || !r.peakStream) return false;
  r.peakLevels = LevelsOf(*r.peakStream, channels);
  if (!r.peakLevels) return false;
  if (!vek::SetRawLayout(r, vek::GetFileLength(out->audio.c_str()), channels, kRate))
    return false;
  r.channelIndex = 0;
  r.totalLength = static_cast<int>(frames - 1);
  r.viewEnd = r.totalLength;
  r.viewEndExact = r.totalLength;
  r.amplitudeTop = 32768.0;
  r.amplitudeBottom = -32768.0;
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Median microseconds of a forced full redraw of the view as it stands.
double FullRedraw(WaveNav& view, int repetitions) {
  std::vector<double> times;
  for (int i = 0; i < repetitions; ++i) {
    const double t = Now();
    view.MoveX(0, true, false);
    times.push_back((Now() - t) * 1e6);
  }
  return Median(times);
}

// Median microseconds of a pan by `pixels`, back and forth so that the view
// stays where it is; also whether every pan was spliced and moved the
// image drawn before.
double Pans(WaveNav& view, int pixels, int repetitions, bool* allSpliced, bool* allMoved) {
  std::vector<double> times;
  *allSpliced = true;
  *allMoved = true;
  for (int i = 0; i < repetitions; ++i) {
    const double t = Now();
    view.Pan(i % 2 ? pixels : -pixels, 0.0);
    times.push_back((Now() - t) * 1e6);
    if (!view.Stats().spliced) *allSpliced = false;
    if (!view.Stats().shiftedImage) *allMoved = false;
  }
  return Median(times);
}

std::unique_ptr<WaveNav> MakeView(HWND parent, const vek::SourceFile& record) {
  auto view = std::make_unique<WaveNav>(
      WaveNavPlacement{parent, {0, 0, 35 + kPlotWidth + 16, 200}, {35, 11, 35 + kPlotWidth, 159}});
  if (!view->AttachSource(&record)) return nullptr;
  return view;
}

// The debug lines of one pan: where its time goes.
void PrintPhases(const char* what, WaveNav& view, int pixels) {
  vek::TraceCapture capture;
  view.Pan(-pixels, 0.0);
  view.Pan(pixels, 0.0);
  std::printf("%s, one pan of %d px:\n", what, pixels);
  size_t shown = 0;
  for (const std::string& line : capture.lines()) {
    if (shown++ == capture.lines().size() / 2) break;
    std::printf("    %s", line.c_str());
  }
}

// Median microseconds of one debug line of a pan, written to the
// debugger output as MoveX writes it.
double DebugLine(int repetitions) {
  std::vector<double> times;
  for (int i = 0; i < repetitions; ++i) {
    const double t = Now();
    vek::Trace("\t\tWave [%d] CreatePolygon: %g\n", 0, t);
    times.push_back((Now() - t) * 1e6);
  }
  return Median(times);
}

// How many debug lines one pan by `pixels` writes.
int DebugLinesOfAPan(WaveNav& view, int pixels) {
  vek::TraceCapture capture;
  view.Pan(-pixels, 0.0);
  const int lines = static_cast<int>(capture.lines().size());
  view.Pan(pixels, 0.0);
  return lines;
}

void PrintPans(const char* what, WaveNav& view, double full, int repetitions) {
  double onePixel = 0.0;
  for (int pixels : {1, 10, 100}) {
    bool spliced = false;
    bool moved = false;
    const double pan = Pans(view, pixels, repetitions, &spliced, &moved);
    std::printf("%-34s pan %3d px: %9.1f us = %.3f of a full redraw%s%s\n", what, pixels, pan,
                pan / full, spliced ? "" : " (not all spliced)",
                moved ? "" : " (not all moved the image)");
    if (pixels == 1) onePixel = pan;
  }
  // The debug lines are part of every pan and of every full redraw alike;
  // each one goes through OutputDebugStringA, which raises an exception.
  const int lines = DebugLinesOfAPan(view, 1);
  const double line = DebugLine(repetitions);
  const double pan = onePixel;
  std::printf("%-34s pan   1 px: %d debug lines x %.1f us = %.1f us; the rest %.1f us = %.3f of "
              "a full redraw\n",
              what, lines, line, lines * line, pan - lines * line, (pan - lines * line) / full);
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(3, std::atoi(argv[1])) : 40;
  char base[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, base);
  const std::string folder =
      std::string(base) + "vek_draw_bench_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  HWND parent = CreateWindowExA(0, "STATIC", "bench", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                900, 300, nullptr, nullptr, nullptr, nullptr);
  int status = 0;
  {
    TestFile hour, minute, long8;
    if (!MakeFile(folder, "hour", int64_t{60} * 60 * kRate, 2, &hour) ||
        !MakeFile(folder, "minute", int64_t{60} * kRate, 2, &minute) ||
        !MakeFile(folder, "long8", int64_t{3} * 60 * 60 * kRate, 8, &long8)) {
      std::printf("cannot write the files in %s\n", folder.c_str());
      status = 1;
    } else {
      auto hourView = MakeView(parent, hour.record);
      auto minuteView = MakeView(parent, minute.record);
      auto long8View = MakeView(parent, long8.record);
      if (!hourView || !minuteView || !long8View) return 1;
      hourView->ZoomFullX(false);
      minuteView->ZoomFullX(false);
      long8View->ZoomFullX(false);
      if (std::getenv("VEK_BENCH_PHASES")) {
        vek::TraceCapture capture;
        hourView->MoveX(0, true, false);
        std::printf("full view of the hour, phases:\n");
        for (const std::string& line : capture.lines()) std::printf("    %s", line.c_str());
      }
      vek::SetPeakLevelsInUse(false);
      const double singleHour = FullRedraw(*hourView, repetitions);
      const double singleMinute = FullRedraw(*minuteView, repetitions);
      vek::SetPeakLevelsInUse(true);
      const double fullHour = FullRedraw(*hourView, repetitions);
      const double fullMinute = FullRedraw(*minuteView, repetitions);
      const double fullLong8 = FullRedraw(*long8View, repetitions);
      std::printf("full view, 60-minute stereo (peak): %9.1f us\n", fullHour);
      std::printf("full view, 1-minute stereo (peak):  %9.1f us\n", fullMinute);
      std::printf("ratio 60-minute / 1-minute:         %9.2f (target <= 2)\n",
                  fullHour / fullMinute);
      std::printf("full view, 3-hour 8-channel (peak): %9.1f us = %.2f x the 1-minute file\n",
                  fullLong8, fullLong8 / fullMinute);
      std::printf("single level: 60-minute %.1f us, 1-minute %.1f us, ratio %.2f\n", singleHour,
                  singleMinute, singleHour / singleMinute);

      // 5000 frames in raw mode, inside the minute of samples.
      minuteView->SetView(100000, 105000, -32768, 32768, false);
      const double fullRaw = FullRedraw(*minuteView, repetitions);
      std::printf("5000-frame view (raw):              %9.1f us\n", fullRaw);
      PrintPans("5000-frame view (raw)", *minuteView, fullRaw, repetitions);
      if (std::getenv("VEK_BENCH_PHASES")) PrintPhases("5000-frame view (raw)", *minuteView, 1);

      // Ten minutes of the hour, from the cache.
      hourView->SetView(20 * 60 * kRate, 30 * 60 * kRate, -32768, 32768, false);
      const double fullTen = FullRedraw(*hourView, repetitions);
      std::printf("10-minute view of the hour (peak):  %9.1f us\n", fullTen);
      PrintPans("10-minute view of the hour (peak)", *hourView, fullTen, repetitions);
      if (std::getenv("VEK_BENCH_PHASES"))
        PrintPhases("10-minute view of the hour (peak)", *hourView, 1);
    }
    // The streams close with the records, before the files go.
  }
  DestroyWindow(parent);
  for (const char* name :
       {"hour.i16", "hour.vpk", "minute.i16", "minute.vpk", "long8.i16", "long8.vpk"})
    DeleteFileA((folder + "\\" + name).c_str());
  RemoveDirectoryA(folder.c_str());
  return status;
}
