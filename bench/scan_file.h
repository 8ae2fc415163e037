// What the scan benchmarks of both trees share: the 60-minute test file
// (two tones and some noise per channel, 16-bit stereo RIFF WAVE), the scan
// of the whole file with the plug-in's own code on all helpers or on one,
// and the comparison of a result with the numpy reference written by
// scan_bench.py.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "source/byte_stream.h"
#include "source/source_file.h"
#include "source/wave_format.h"
#include "spectrum/scan_core.h"
#include "spectrum/window.h"

namespace vek_bench {

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr int kFftSize = 4096;
constexpr double kOverlap = 0.5;
constexpr double kPi = 3.14159265358979323846;

inline void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Two tones and some noise per channel, written a second at a time.
inline bool WriteTestFile(const std::string& path, int64_t frames) {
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
      second[2 * i] = static_cast<int16_t>(8000 * std::sin(2 * kPi * 440 * t) + 300 * n);
      second[2 * i + 1] = static_cast<int16_t>(5000 * std::sin(2 * kPi * 1234.5 * t) + 2000 * n);
    }
    ok = std::fwrite(second.data(), sizeof(int16_t) * kChannels, static_cast<size_t>(count), f) ==
         static_cast<size_t>(count);
  }
  return std::fclose(f) == 0 && ok;
}

class QuietProgress : public vek::ScanProgress {
 public:
  void InitProgress(int32_t) override {}
  void UpdateProgress(int32_t) override { ++updates; }
  bool StopSignalled() override { return false; }
  int updates = 0;
};

// The whole file as the scan dialog sees it: one record per channel, the
// selection from the first frame to the last.
class WholeFileScan {
 public:
  // False when the file cannot be opened or read as RIFF WAVE.
  bool Open(const std::string& path) {
    stream_ = vek::OpenFileStream(path.c_str());
    if (!stream_) return false;
    vek::StreamReader reader(*stream_);
    vek::SourceFile record;
    if (vek::ParseWaveHeader(reader, &format_) != 1 || !vek::SetWaveLayout(record, &format_)) return false;
    record.type = vek::kTypeWave;
    record.audioStream = stream_;
    records_.assign(kChannels, record);
    for (int c = 0; c < kChannels; ++c) records_[static_cast<size_t>(c)].channelIndex = c;
    lastFrame_ = vek::LastFrame(record);
    inputs_.startFrame = 0;
    inputs_.endFrame = static_cast<int32_t>(lastFrame_);
    inputs_.records = records_.data();
    inputs_.channelCount = kChannels;
    inputs_.settings = vek::ScanSettingsFromLists(kFftSize, vek::WindowHann, kOverlap);
    return true;
  }

  // Reads every byte once, so that the page cache is warm for every reader.
  void ReadWholeFile() const {
    std::vector<uint8_t> buffer(1 << 22);
    uint64_t sum = 0;
    for (uint64_t at = 0; at < stream_->Size(); at += buffer.size()) {
      const size_t got = stream_->ReadAt(at, buffer.data(), buffer.size());
      sum += got ? buffer[got - 1] : 0;
    }
    if (sum == 1) std::printf(" ");
  }

  // The best of `rounds` whole scans on `threads` helpers (0: one per
  // processor), in seconds.
  double BestScanSeconds(int rounds, int threads = 0) {
    inputs_.settings.threadCount = threads;
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
      QuietProgress progress;
      const auto start = std::chrono::steady_clock::now();
      vek::RunFftScan(inputs_, progress, state_);
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
  }

  // The largest difference from the reference spectra (channel after
  // channel), relative to each channel's peak.
  double LargestDifference(const std::vector<double>& reference) const {
    double worst = 0;
    for (int c = 0; c < kChannels; ++c) {
      const std::vector<double>& ours = state_.result[static_cast<size_t>(c)];
      double scale = 0, diff = 0;
      for (size_t j = 0; j < ours.size(); ++j) {
        const double ref = reference[static_cast<size_t>(c) * ours.size() + j];
        scale = std::max(scale, std::fabs(ref));
        diff = std::max(diff, std::fabs(ours[j] - ref));
      }
      worst = std::max(worst, diff / scale);
    }
    return worst;
  }

  uint64_t DataOffset() const { return format_.dataOffset; }
  int64_t LastFrame() const { return lastFrame_; }

 private:
  std::shared_ptr<vek::ByteStream> stream_;
  vek::WaveFormat format_;
  std::vector<vek::SourceFile> records_;
  int64_t lastFrame_ = 0;
  vek::ScanInputs inputs_;
  vek::ScanState state_;
};

// The numpy spectra written by scan_bench.py: kChannels × (N/2 + 1) doubles.
inline bool ReadReference(const std::string& path, std::vector<double>* reference) {
  reference->assign(static_cast<size_t>(kChannels) * (kFftSize / 2 + 1), 0.0);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  const bool ok = std::fread(reference->data(), sizeof(double), reference->size(), f) == reference->size();
  std::fclose(f);
  return ok;
}

}  // namespace vek_bench
