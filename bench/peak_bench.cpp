// The peak cache pass over a 1 GiB 16-bit stereo RIFF WAVE file against a
// plain sequential read of the same file in the same run: 1 MiB freads,
// summing one byte of each so that the reads are not optimised away.
//
// The file is made once (kept beside the cache only while the run lasts),
// read once to sit in the page cache, then both loops run several rounds;
// each time printed is the best round. Target: pass <= 1.3 x plain read.
// Wall time is the figure; processor time (user + system, of this process)
// is printed beside it, since on a busy machine the wall time also counts
// the moments this process was not running.
//
//   vek_peak_bench [--keep] [file]     (default /tmp/vek_peak_bench.wav;
//                                      --keep leaves it for the next run)
#include <algorithm>
#include <chrono>
#include <ctime>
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

struct Timing {
  double wall = 1e300;
  double cpu = 1e300;
  void KeepBest(const Timing& t) {
    wall = std::min(wall, t.wall);
    cpu = std::min(cpu, t.cpu);
  }
};

class Stopwatch {
 public:
  Timing Elapsed() const {
    return {std::chrono::duration<double>(Clock::now() - wall_).count(),
            static_cast<double>(std::clock() - cpu_) / CLOCKS_PER_SEC};
  }

 private:
  Clock::time_point wall_ = Clock::now();
  std::clock_t cpu_ = std::clock();
};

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
Timing PlainReadTime(const std::string& path, unsigned* sum) {
  std::vector<uint8_t> buffer(1 << 20);
  const Stopwatch watch;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) *sum += buffer[n / 2];
  std::fclose(f);
  return watch.Elapsed();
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
  Timing time;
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

  const Stopwatch watch;
  run.result = vek::BuildPeakCache(job, &progress);
  run.time = watch.Elapsed();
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
  PlainReadTime(path, &sum);  // into the page cache

  Timing plain, pass;
  PassRun run;
  for (int round = 0; round < kRounds; ++round) {
    plain.KeepBest(PlainReadTime(path, &sum));
    run = PassSeconds(path);
    if (run.result != 1) {
      std::fprintf(stderr, "pass failed\n");
      return 1;
    }
    pass.KeepBest(run.time);
  }
  const double ratio = pass.wall / plain.wall;
  std::printf("file: %s, %u data bytes, 16-bit stereo; best of %d rounds\n", path.c_str(), kDataBytes,
              kRounds);
  std::printf("plain read (1 MiB freads): %8.1f ms  %6.2f GB/s   processor %6.1f ms   (checksum %u)\n",
              plain.wall * 1e3, kDataBytes / plain.wall / 1e9, plain.cpu * 1e3, sum & 0xFF);
  std::printf("peak cache pass:           %8.1f ms  %6.2f GB/s   processor %6.1f ms   (%ld progress calls, extremes %g %g)\n",
              pass.wall * 1e3, kDataBytes / pass.wall / 1e9, pass.cpu * 1e3, run.progressCalls,
              run.dataMinimum, run.dataMaximum);
  std::printf("ratio pass / plain read:   %8.2f   (target <= %.2f): %s;  processor time ratio %.2f\n",
              ratio, kTargetRatio, ratio <= kTargetRatio ? "met" : "NOT met", pass.cpu / plain.cpu);

  std::remove(peakPath);
  if (!keep) std::remove(path.c_str());
  return 0;
}
