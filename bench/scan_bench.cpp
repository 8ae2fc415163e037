// A whole FFT scan of a 60-minute stereo 16-bit RIFF WAVE file (N = 4096,
// 50 % overlap, Hann) against the same averaged magnitude spectra computed
// with numpy (vectorised over blocks, scan_bench.py) in the same run, on the
// same file, with the page cache warm for both. Prints both times, the ratio
// (target <= 0.5) and how far the two results are apart.
//
//   vek_scan_bench [minutes]      (default 60; the file goes to the system's
//                                  temporary folder and is removed after)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "source/byte_stream.h"
#include "source/source_file.h"
#include "source/wave_format.h"
#include "spectrum/scan_core.h"
#include "spectrum/window.h"

#ifndef VEK_SCAN_BENCH_SCRIPT
#error "VEK_SCAN_BENCH_SCRIPT names the numpy reference script"
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr int kFftSize = 4096;
constexpr double kOverlap = 0.5;
constexpr int kRounds = 2;
constexpr double kTargetRatio = 0.5;

void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Two tones and some noise per channel, written a second at a time.
bool WriteTestFile(const std::string& path, int64_t frames) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const uint32_t dataBytes = static_cast<uint32_t>(frames * kChannels * 2);
  std::vector<uint8_t> header;
  for (char c : std::string("RIFF")) header.push_back(static_cast<uint8_t>(c));
  PutLe(header, 36 + dataBytes, 4);
  for (char c : std::string("WAVEfmt ")) header.push_back(static_cast<uint8_t>(c));
  PutLe(header, 16, 4);
  PutLe(header, 1, 2);
  PutLe(header, kChannels, 2);
  PutLe(header, kSampleRate, 4);
  PutLe(header, kSampleRate * kChannels * 2, 4);
  PutLe(header, kChannels * 2, 2);
  PutLe(header, 16, 2);
  for (char c : std::string("data")) header.push_back(static_cast<uint8_t>(c));
  PutLe(header, dataBytes, 4);
  bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();

  std::vector<int16_t> second(static_cast<size_t>(kSampleRate) * kChannels);
  uint32_t noise = 12345;
  for (int64_t done = 0; ok && done < frames; done += kSampleRate) {
    const int64_t count = std::min<int64_t>(kSampleRate, frames - done);
    for (int64_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(done + i) / kSampleRate;
      noise = noise * 1664525u + 1013904223u;
      const double n = static_cast<double>(noise >> 16) / 65536.0 - 0.5;
      second[2 * i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * t) + 300 * n);
      second[2 * i + 1] = static_cast<int16_t>(5000 * std::sin(2 * M_PI * 1234.5 * t) + 2000 * n);
    }
    ok = std::fwrite(second.data(), sizeof(int16_t) * kChannels, static_cast<size_t>(count), f) ==
         static_cast<size_t>(count);
  }
  return std::fclose(f) == 0 && ok;
}

void ReadWholeFile(const vek::ByteStream& stream) {
  std::vector<uint8_t> buffer(1 << 22);
  uint64_t sum = 0;
  for (uint64_t at = 0; at < stream.Size(); at += buffer.size()) {
    const size_t got = stream.ReadAt(at, buffer.data(), buffer.size());
    sum += got ? buffer[got - 1] : 0;
  }
  if (sum == 1) std::printf(" ");
}

class QuietProgress : public vek::ScanProgress {
 public:
  void InitProgress(int32_t) override {}
  void UpdateProgress(int32_t) override { ++updates; }
  bool StopSignalled() override { return false; }
  int updates = 0;
};

// Runs the reference script; returns its best time in seconds (< 0 on
// failure).
double RunNumpy(const std::string& file, uint64_t dataOffset, int64_t end, const std::string& out) {
  // OpenBLAS's processor override only slows a current numpy down.
  const std::string command = "env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 " +
                              std::string(VEK_SCAN_BENCH_SCRIPT) + " " + file + " " + std::to_string(dataOffset) +
                              " " + std::to_string(kChannels) + " " + std::to_string(kFftSize) + " " +
                              std::to_string(kOverlap) + " 0 " + std::to_string(end) + " " + out;
  double best = -1;
  for (int round = 0; round < kRounds; ++round) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char line[256];
    double seconds = -1;
    while (std::fgets(line, sizeof line, pipe))
      if (std::sscanf(line, "numpy seconds: %lf", &seconds) != 1) std::fputs(line, stdout);
    if (pclose(pipe) != 0 || seconds < 0) return -1;
    best = best < 0 ? seconds : std::min(best, seconds);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = argc > 1 ? std::atof(argv[1]) : 60.0;
  const int64_t frames = static_cast<int64_t>(minutes * 60 * kSampleRate);
  const std::string stem = (std::filesystem::temp_directory_path() /
                            ("vek_scan_bench_" + std::to_string(getpid()))).string();
  const std::string wavPath = stem + ".wav";
  const std::string numpyOut = stem + ".f64";
  std::printf("scan of %.0f min stereo 16-bit at %d Hz (%lld frames), N = %d, overlap %.0f %%, Hann\n", minutes,
              kSampleRate, static_cast<long long>(frames), kFftSize, kOverlap * 100);
  if (!WriteTestFile(wavPath, frames)) {
    std::printf("cannot write %s\n", wavPath.c_str());
    return 1;
  }

  std::shared_ptr<vek::ByteStream> stream = vek::OpenFileStream(wavPath.c_str());
  vek::WaveFormat format;
  vek::StreamReader reader(*stream);
  vek::SourceFile record;
  if (!stream || vek::ParseWaveHeader(reader, &format) != 1 || !vek::SetWaveLayout(record, &format)) {
    std::printf("cannot read back %s\n", wavPath.c_str());
    return 1;
  }
  record.type = vek::kTypeWave;
  record.audioStream = stream;
  std::vector<vek::SourceFile> records(kChannels, record);
  for (int c = 0; c < kChannels; ++c) records[static_cast<size_t>(c)].channelIndex = c;
  ReadWholeFile(*stream);

  // The selection is the whole file.
  const int64_t end = vek::LastFrame(record);
  vek::ScanInputs in;
  in.startFrame = 0;
  in.endFrame = static_cast<int32_t>(end);
  in.records = records.data();
  in.channelCount = kChannels;
  in.fftSize = kFftSize;
  in.windowType = vek::WindowHann;
  in.overlap = kOverlap;

  double ours = 1e300;
  vek::ScanState state;
  for (int round = 0; round < kRounds; ++round) {
    QuietProgress progress;
    const auto start = Clock::now();
    vek::RunFftScan(in, progress, state);
    ours = std::min(ours, std::chrono::duration<double>(Clock::now() - start).count());
  }

  const double numpy = RunNumpy(wavPath, format.dataOffset, end, numpyOut);
  std::vector<double> reference(static_cast<size_t>(kChannels) * (kFftSize / 2 + 1));
  bool haveReference = false;
  if (FILE* f = std::fopen(numpyOut.c_str(), "rb")) {
    haveReference = std::fread(reference.data(), sizeof(double), reference.size(), f) == reference.size();
    std::fclose(f);
  }
  std::remove(wavPath.c_str());
  std::remove(numpyOut.c_str());
  if (numpy < 0 || !haveReference) {
    std::printf("the numpy reference did not run\n");
    return 1;
  }

  double worst = 0;
  for (int c = 0; c < kChannels; ++c) {
    const std::vector<double>& ours_c = state.result[static_cast<size_t>(c)];
    double scale = 0, diff = 0;
    for (size_t j = 0; j < ours_c.size(); ++j) {
      const double ref = reference[static_cast<size_t>(c) * ours_c.size() + j];
      scale = std::max(scale, std::fabs(ref));
      diff = std::max(diff, std::fabs(ours_c[j] - ref));
    }
    worst = std::max(worst, diff / scale);
  }
  const double ratio = ours / numpy;
  std::printf("ours %.3f s, numpy %.3f s, ratio %.3f (target <= %.2f: %s); largest difference %.2e of the peak\n",
              ours, numpy, ratio, kTargetRatio, ratio <= kTargetRatio ? "met" : "NOT met", worst);
  return 0;
}
