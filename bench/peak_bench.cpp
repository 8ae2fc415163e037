// The peak cache pass over a 1 GiB 16-bit stereo RIFF WAVE file against a
// plain sequential read of the same file in the same run: 1 MiB freads,
// summing one byte of each so that the reads are not optimised away.
//
// The file is made once (kept beside the cache only while the run lasts),
// read once to sit in the page cache, then both loops run several rounds;
// each time printed is the best round. Target: pass <= 1.3 x plain read.
//
//   vek_peak_bench [--keep] [file]     (default /tmp/vek_peak_bench.wav;
//                                      --keep leaves it for the next run)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "source/byte_stream.h"
#include "source/peak_cache.h"
#include "source/source_file.h"
#include "source/wave_format.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kDataBytes = 1u << 30;
constexpr int kRounds = 5;
constexpr double kTargetRatio = 1.3;

void PutLe(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool MakeWave(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  PutLe(header + 4, kDataBytes + 36, 4);
  PutLe(header + 16, 16, 4);
  PutLe(header + 20, 1, 2);           // PCM
  PutLe(header + 22, 2, 2);           // stereo
  PutLe(header + 24, 44100, 4);
  PutLe(header + 28, 44100 * 4, 4);
  PutLe(header + 32, 4, 2);
  PutLe(header + 34, 16, 2);
  std::memcpy(header + 36, "data", 4);
  PutLe(header + 40, kDataBytes, 4);
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;

  // A noisy signal so that every block has its own extremes.
  std::vector<int16_t> chunk(1 << 21);
  uint32_t lcg = 12345;
  for (uint32_t written = 0; ok && written < kDataBytes; written += chunk.size() * 2) {
    for (size_t i = 0; i < chunk.size(); ++i) {
      lcg = lcg * 1664525u + 1013904223u;
      chunk[i] = static_cast<int16_t>(lcg >> 16);
    }
    ok = std::fwrite(chunk.data(), 2, chunk.size(), f) == chunk.size();
  }
  return std::fclose(f) == 0 && ok;
}

// The reference: what reading the file costs without doing anything with it.
double PlainReadSeconds(const std::string& path, unsigned* sum) {
  std::vector<uint8_t> buffer(1 << 20);
  const auto start = Clock::now();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) *sum += buffer[n / 2];
  std::fclose(f);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class CountingProgress final : public vek::PeakProgress {
 public:
  void OnInit(int64_t, int64_t) override { ++calls; }
  void OnUpdate(int64_t position) override {
    ++calls;
    last = position;
  }
  long calls = 0;
  int64_t last = 0;
};

struct PassRun {
  double seconds = -1;
  int result = 0;
  double dataMaximum = 0, dataMinimum = 0;
  long progressCalls = 0;
};

// The pass as the loader runs it: record filled from the header, outputs
// owned here.
PassRun PassSeconds(const std::string& path) {
  PassRun run;
  vek::SourceFile record;
  vek::WaveFormat format;
  record.type = vek::kTypeWave;
  record.audioStream = vek::OpenFileStream(path.c_str());
  if (!record.audioStream || !vek::SetPathField(record.audioPath, path.c_str()) ||
      !vek::MakePeakPath(record.audioPath, record.peakPath))
    return run;
  vek::StreamReader in(*record.audioStream);
  if (vek::ParseWaveHeader(in, &format) != 1 || !vek::SetWaveLayout(record, &format)) return run;

  std::shared_ptr<const vek::ByteStream> peakStream;
  std::vector<double> channelMaxima, channelMinima;
  vek::PeakCacheJob job;
  job.record = &record;
  job.peakStream = &peakStream;
  job.dataMaximum = &run.dataMaximum;
  job.dataMinimum = &run.dataMinimum;
  job.channelMaxima = &channelMaxima;
  job.channelMinima = &channelMinima;
  CountingProgress progress;

  const auto start = Clock::now();
  run.result = vek::BuildPeakCache(job, &progress);
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.progressCalls = progress.calls;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  bool keep = false;
  std::string path = "/tmp/vek_peak_bench.wav";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keep") == 0)
      keep = true;
    else
      path = argv[i];
  }
  char peakPath[vek::kPathFieldSize];
  if (!vek::MakePeakPath(path.c_str(), peakPath)) {
    std::fprintf(stderr, "bad path %s\n", path.c_str());
    return 2;
  }
  if (vek::GetFileLength(path.c_str()) != kDataBytes + 44u && !MakeWave(path)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 2;
  }
  unsigned sum = 0;
  PlainReadSeconds(path, &sum);  // into the page cache

  double plain = 1e300, pass = 1e300;
  PassRun run;
  for (int round = 0; round < kRounds; ++round) {
    plain = std::min(plain, PlainReadSeconds(path, &sum));
    run = PassSeconds(path);
    if (run.result != 1) {
      std::fprintf(stderr, "pass failed\n");
      return 1;
    }
    pass = std::min(pass, run.seconds);
  }
  const double ratio = pass / plain;
  std::printf("file: %s, %u data bytes, 16-bit stereo; best of %d rounds\n", path.c_str(), kDataBytes,
              kRounds);
  std::printf("plain read (1 MiB freads): %8.1f ms  %6.2f GB/s   (checksum %u)\n", plain * 1e3,
              kDataBytes / plain / 1e9, sum & 0xFF);
  std::printf("peak cache pass:           %8.1f ms  %6.2f GB/s   (%ld progress calls, extremes %g %g)\n",
              pass * 1e3, kDataBytes / pass / 1e9, run.progressCalls, run.dataMinimum, run.dataMaximum);
  std::printf("ratio pass / plain read:   %8.2f   (target <= %.2f): %s\n", ratio, kTargetRatio,
              ratio <= kTargetRatio ? "met" : "NOT met");

  std::remove(peakPath);
  if (!keep) std::remove(path.c_str());
  return 0;
}
