// The peak cache pass over 1 GiB RIFF WAVE files, 16-bit stereo and 24-bit
// stereo (whose samples the pass widens to 32 bits for its kernels), each
// against a plain sequential read of the same file in the same run: 1 MiB
// freads into a page-aligned buffer, summing one byte of each so that the
// reads are not optimised away.
//
// Each file is made once (kept beside the cache only while the run lasts),
// read once to sit in the page cache, then each round times, for every
// width in turn, a plain read and a pass back to back. The ratio printed
// against the target is that of the worst round; the best round's is
// printed beside it, and every round's figures above them, to show the
// spread; the last line is the worst of all widths. The pass reports its
// progress to a receiver that wants the positions the load dialog shows,
// as the DLL's loader does.
//
// Then one pass over a real 3 GiB file as streaming writers leave it (RIFF
// and data sizes 0xFFFFFFFF, the data running to the end of the file), past
// what 32-bit offsets hold, against one plain read of it: the same ratio,
// and a check that the pass covered every frame.
// Wall time is the figure; processor time (user + system, of this process)
// is printed beside it, since on a busy machine the wall time also counts
// the moments this process was not running.
//
//   vek_peak_bench [--keep] [--no-large] [file]
//   vek_peak_bench --plain-read file    (only the best of 3 plain reads of
//                                        an existing file, in seconds)
//       file: default /tmp/vek_peak_bench.wav (16-bit); the 24-bit one is
//       the same name with "_24" before the extension, the large one with
//       "_3g"; --keep leaves them for the next run; --no-large skips the
//       3 GiB pass.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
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

constexpr uint32_t kDataBytes = 1u << 30;  // cut to whole frames
constexpr uint64_t kLargeDataBytes = uint64_t{3} << 30;
constexpr int kRounds = 5;
constexpr double kTargetRatio = 1.3;

void PutLe(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The sample widths measured against a plain read, all stereo PCM.
struct Width {
  int bits;
  const char* suffix;  // before the file's extension
};
constexpr Width kWidths[] = {{16, ""}, {24, "_24"}};

std::string WithSuffix(const std::string& path, const char* suffix) {
  const int dot = vek::FindExtensionDot(path.c_str());
  return dot > 0 ? path.substr(0, static_cast<size_t>(dot)) + suffix + path.substr(static_cast<size_t>(dot))
                 : path + suffix;
}

// The data bytes of a file of that width: kDataBytes in whole frames.
uint64_t DataBytesOf(const Width& width) {
  const uint32_t frame = 2 * width.bits / 8;
  return kDataBytes - kDataBytes % frame;
}

// dataBytes of stereo PCM noise of `bits` bits per sample; sizes in the
// header as a writer that knew them leaves them, or (placeholder) the
// 0xFFFFFFFF of one that did not.
bool MakeWave(const std::string& path, uint64_t dataBytes, bool placeholder, int bits = 16) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const uint32_t sampleBytes = static_cast<uint32_t>(bits / 8);
  const uint32_t dataSize = placeholder ? 0xFFFFFFFFu : static_cast<uint32_t>(dataBytes);
  uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  PutLe(header + 4, placeholder ? 0xFFFFFFFFu : dataSize + 36, 4);
  PutLe(header + 16, 16, 4);
  PutLe(header + 20, 1, 2);           // PCM
  PutLe(header + 22, 2, 2);           // stereo
  PutLe(header + 24, 44100, 4);
  PutLe(header + 28, 44100 * 2 * sampleBytes, 4);
  PutLe(header + 32, 2 * sampleBytes, 2);
  PutLe(header + 34, static_cast<uint32_t>(bits), 2);
  std::memcpy(header + 36, "data", 4);
  PutLe(header + 40, dataSize, 4);
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;

  // A noisy signal so that every block has its own extremes: the top bits
  // of a generator's state for each sample.
  std::vector<uint8_t> chunk((size_t{1} << 22) / (2 * sampleBytes) * (2 * sampleBytes));
  uint32_t lcg = 12345;
  for (uint64_t written = 0; ok && written < dataBytes; written += chunk.size()) {
    for (size_t i = 0; i < chunk.size(); i += sampleBytes) {
      lcg = lcg * 1664525u + 1013904223u;
      PutLe(chunk.data() + i, lcg >> (32 - 8 * sampleBytes), static_cast<int>(sampleBytes));
    }
    const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), dataBytes - written));
    ok = std::fwrite(chunk.data(), 1, n, f) == n;
  }
  return std::fclose(f) == 0 && ok;
}

// The reference: what reading the file costs without doing anything with it.
// The buffer is page-aligned: the system copies several times slower into
// a destination that is not 32-byte aligned, and the reference must be the
// fast read, not whatever alignment the allocator happens to give.
Timing PlainReadTime(const std::string& path, unsigned* sum) {
  constexpr size_t kBlock = 1 << 20, kPage = 4096;
  std::vector<uint8_t> storage(kBlock + kPage);
  void* start = storage.data();
  size_t space = storage.size();
  uint8_t* const buffer = static_cast<uint8_t*>(std::align(kPage, kBlock, start, space));
  const Stopwatch watch;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  size_t n;
  while ((n = std::fread(buffer, 1, kBlock, f)) > 0) *sum += buffer[n / 2];
  std::fclose(f);
  return watch.Elapsed();
}

// The progress as the load dialog wants it: the positions it shows.
class ShownProgress final : public vek::PeakProgress {
 public:
  void OnInit(int64_t dataStart, int64_t dataEnd) override {
    ++calls;
    steps_.Start(dataStart, dataEnd);
  }
  void OnUpdate(int64_t position) override {
    ++calls;
    if (steps_.Take(position)) ++shown;
  }
  int64_t NextWanted() const override { return steps_.NextShown(); }
  long calls = 0;
  long shown = 0;

 private:
  vek::ShownSteps steps_;
};

struct PassRun {
  Timing time;
  int result = 0;
  double dataMaximum = 0, dataMinimum = 0;
  long progressCalls = 0;
  int64_t lastFrame = -1;        // of the record
  uint64_t cacheBytes = 0;       // of the cache written
  double stepGap = 0;            // loader: median time between the dialog's steps [s]
};

// The record and outputs of one load, as the manager fills them from the
// header; the outputs are owned here.
struct BenchLoad {
  vek::SourceFile record;
  vek::WaveFormat format;
  std::shared_ptr<const vek::ByteStream> peakStream;
  double dataMaximum = 0, dataMinimum = 0;
  std::vector<double> channelMaxima, channelMinima;

  bool Open(const std::string& path) {
    record.type = vek::kTypeWave;
    record.audioStream = vek::OpenFileStream(path.c_str());
    return record.audioStream && vek::SetPathField(record.audioPath, path.c_str()) &&
           vek::MakePeakPath(record.audioPath, record.peakPath) &&
           vek::CheckWave(*record.audioStream, &format) == vek::kSourceOk &&
           vek::SetWaveLayout(record, &format);
  }

  vek::PeakCacheJob Job() {
    vek::PeakCacheJob job;
    job.record = &record;
    job.peakStream = &peakStream;
    job.dataMaximum = &dataMaximum;
    job.dataMinimum = &dataMinimum;
    job.channelMaxima = &channelMaxima;
    job.channelMinima = &channelMinima;
    return job;
  }
};

// The pass as the loader runs it, on this thread.
PassRun PassSeconds(const std::string& path) {
  PassRun run;
  BenchLoad load;
  if (!load.Open(path)) return run;
  run.lastFrame = vek::LastFrame(load.record);
  const vek::PeakCacheJob job = load.Job();
  ShownProgress progress;

  const Stopwatch watch;
  run.result = vek::BuildPeakCache(job, &progress);
  run.time = watch.Elapsed();
  run.progressCalls = progress.calls;
  run.dataMaximum = load.dataMaximum;
  run.dataMinimum = load.dataMinimum;
  run.cacheBytes = load.peakStream ? load.peakStream->Size() : 0;
  return run;
}

#ifdef VEK_PEAK_BENCH_LOADER
// The loader dialog's whole job (bench/win32/peak_bench.cpp).
PassRun LoaderSeconds(const std::string& path);
#endif

// One pass over a file past 2 GiB and 4 GiB of offsets: sizes are
// placeholders, so the record's range comes from the file's length.
int LargePass(const std::string& path, bool keep) {
  const uint64_t fileBytes = kLargeDataBytes + 44;
  if (vek::GetFileLength(path.c_str()) != fileBytes && !MakeWave(path, kLargeDataBytes, true)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 2;
  }
  unsigned sum = 0;
  PlainReadTime(path, &sum);  // into the page cache, as far as it holds it
  const Timing plain = PlainReadTime(path, &sum);
  const PassRun run = PassSeconds(path);
  char peakPath[vek::kPathFieldSize];
  if (vek::MakePeakPath(path.c_str(), peakPath)) std::remove(peakPath);
  if (!keep) std::remove(path.c_str());
  const int64_t frames = static_cast<int64_t>(kLargeDataBytes / 4);
  const uint64_t wantCache = static_cast<uint64_t>((frames + 127) / 128) * 8;
  if (run.result != 1 || run.lastFrame != frames - 1 || run.cacheBytes != wantCache) {
    std::fprintf(stderr, "large pass failed: result %d, last frame %lld (want %lld), cache %llu bytes (want %llu)\n",
                 run.result, static_cast<long long>(run.lastFrame), static_cast<long long>(frames - 1),
                 static_cast<unsigned long long>(run.cacheBytes), static_cast<unsigned long long>(wantCache));
    return 1;
  }
  const double ratio = run.time.wall / plain.wall;
  std::printf("file: %s, %llu data bytes behind 0xFFFFFFFF sizes, 16-bit stereo; one round\n", path.c_str(),
              static_cast<unsigned long long>(kLargeDataBytes));
  std::printf("plain read (1 MiB freads): %8.1f ms  %6.2f GB/s   processor %6.1f ms   (checksum %u)\n",
              plain.wall * 1e3, kLargeDataBytes / plain.wall / 1e9, plain.cpu * 1e3, sum & 0xFF);
  std::printf("peak cache pass:           %8.1f ms  %6.2f GB/s   processor %6.1f ms   (%lld frames, cache %llu bytes)\n",
              run.time.wall * 1e3, kLargeDataBytes / run.time.wall / 1e9, run.time.cpu * 1e3,
              static_cast<long long>(frames), static_cast<unsigned long long>(run.cacheBytes));
  std::printf("ratio pass / plain read:   %8.2f   (target <= %.2f): %s;  processor time ratio %.2f\n",
              ratio, kTargetRatio, ratio <= kTargetRatio ? "met" : "NOT met", run.time.cpu / plain.cpu);
  return 0;
}

// The rounds of one width: best times, the worst and best ratios, and the
// figures of every round.
struct WidthRounds {
  Width width{};
  std::string path;
  uint64_t dataBytes = 0;
  char peakPath[vek::kPathFieldSize] = {};
  Timing plain, pass;
  double worstRatio = 0.0, bestRatio = 1e300;
  PassRun run;
  std::vector<std::string> rows;
#ifdef VEK_PEAK_BENCH_LOADER
  Timing loader;
  double loaderWorst = 0.0, loaderBest = 1e300;
  long loaderMessages = 0;
#endif
};

// A plain read and a pass back to back (and the loader's whole job).
bool RunRound(WidthRounds& w, int round, unsigned* sum) {
  const Timing plainRound = PlainReadTime(w.path, sum);
  w.run = PassSeconds(w.path);
  if (w.run.result != 1) {
    std::fprintf(stderr, "pass failed: %s\n", w.path.c_str());
    return false;
  }
  const double ratio = w.run.time.wall / plainRound.wall;
  w.plain.KeepBest(plainRound);
  w.pass.KeepBest(w.run.time);
  w.worstRatio = std::max(w.worstRatio, ratio);
  w.bestRatio = std::min(w.bestRatio, ratio);
  char row[240];
  std::snprintf(row, sizeof row, "  round %d: plain read %7.1f ms, pass %7.1f ms (%.2f)", round + 1,
                plainRound.wall * 1e3, w.run.time.wall * 1e3, ratio);
  w.rows.push_back(row);
#ifdef VEK_PEAK_BENCH_LOADER
  const PassRun loaderRun = LoaderSeconds(w.path);
  if (loaderRun.result != 1) {
    std::fprintf(stderr, "loader failed: %s\n", w.path.c_str());
    return false;
  }
  w.loader.KeepBest(loaderRun.time);
  w.loaderWorst = std::max(w.loaderWorst, loaderRun.time.wall / plainRound.wall);
  w.loaderBest = std::min(w.loaderBest, loaderRun.time.wall / plainRound.wall);
  w.loaderMessages = loaderRun.progressCalls;
  // The pass alone reads a percent in a hundredth of its time.
  std::snprintf(row, sizeof row, ", loader %7.1f ms (%.2f); the dialog's steps every %.2f ms, a percent read every %.2f",
                loaderRun.time.wall * 1e3, loaderRun.time.wall / plainRound.wall, loaderRun.stepGap * 1e3,
                w.run.time.wall * 10);
  w.rows.back() += row;
#endif
  return true;
}

void PrintRounds(const WidthRounds& w, unsigned sum) {
  const double bytes = static_cast<double>(w.dataBytes);
  std::printf("file: %s, %llu data bytes, %d-bit stereo; %d rounds, best times\n", w.path.c_str(),
              static_cast<unsigned long long>(w.dataBytes), w.width.bits, kRounds);
  std::printf("plain read (1 MiB freads): %8.1f ms  %6.2f GB/s   processor %6.1f ms   (checksum %u)\n",
              w.plain.wall * 1e3, bytes / w.plain.wall / 1e9, w.plain.cpu * 1e3, sum & 0xFF);
  std::printf("peak cache pass:           %8.1f ms  %6.2f GB/s   processor %6.1f ms   (%ld progress calls, extremes %g %g)\n",
              w.pass.wall * 1e3, bytes / w.pass.wall / 1e9, w.pass.cpu * 1e3, w.run.progressCalls,
              w.run.dataMinimum, w.run.dataMaximum);
  for (const std::string& row : w.rows) std::printf("%s\n", row.c_str());
  std::printf("ratio pass / plain read:   %8.2f worst round, %.2f best   (target <= %.2f): %s\n", w.worstRatio,
              w.bestRatio, kTargetRatio, w.worstRatio <= kTargetRatio ? "met" : "NOT met");
#ifdef VEK_PEAK_BENCH_LOADER
  std::printf("loader dialog's pass:      %8.1f ms  %6.2f GB/s   (DL_INITPRG to DL_ENDLOAD, %ld progress lines)\n",
              w.loader.wall * 1e3, bytes / w.loader.wall / 1e9, w.loaderMessages);
  std::printf("ratio loader / plain read: %8.2f worst round, %.2f best   (target <= %.2f): %s\n", w.loaderWorst,
              w.loaderBest, kTargetRatio, w.loaderWorst <= kTargetRatio ? "met" : "NOT met");
#endif
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  bool keep = false;
  bool large = true;
  std::string path = "/tmp/vek_peak_bench.wav";
  if (argc == 3 && std::strcmp(argv[1], "--plain-read") == 0) {
    unsigned sum = 0;
    Timing best;
    for (int round = 0; round < 3; ++round) best.KeepBest(PlainReadTime(argv[2], &sum));
    std::printf("plain read %.3f s (checksum %u)\n", best.wall, sum);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keep") == 0)
      keep = true;
    else if (std::strcmp(argv[i], "--no-large") == 0)
      large = false;
    else
      path = argv[i];
  }
  std::vector<WidthRounds> widths;
  for (const Width& width : kWidths) {
    widths.emplace_back();
    WidthRounds& w = widths.back();
    w.width = width;
    w.path = WithSuffix(path, width.suffix);
    w.dataBytes = DataBytesOf(width);
    if (!vek::MakePeakPath(w.path.c_str(), w.peakPath)) {
      std::fprintf(stderr, "bad path %s\n", w.path.c_str());
      return 2;
    }
    if (vek::GetFileLength(w.path.c_str()) != w.dataBytes + 44u &&
        !MakeWave(w.path, w.dataBytes, false, width.bits)) {
      std::fprintf(stderr, "cannot write %s\n", w.path.c_str());
      return 2;
    }
  }
  unsigned sum = 0;
  for (const WidthRounds& w : widths) PlainReadTime(w.path, &sum);  // into the page cache

  for (int round = 0; round < kRounds; ++round)
    for (WidthRounds& w : widths)
      if (!RunRound(w, round, &sum)) return 1;

  const WidthRounds* worst = &widths.front();
  for (const WidthRounds& w : widths) {
    PrintRounds(w, sum);
    if (w.worstRatio > worst->worstRatio) worst = &w;
  }
  std::printf("pass, worst round of all:  %8.2f (%d-bit)   (target <= %.2f): %s\n", worst->worstRatio,
              worst->width.bits, kTargetRatio, worst->worstRatio <= kTargetRatio ? "met" : "NOT met");
#ifdef VEK_PEAK_BENCH_LOADER
  const WidthRounds* worstLoader = &widths.front();
  for (const WidthRounds& w : widths)
    if (w.loaderWorst > worstLoader->loaderWorst) worstLoader = &w;
  std::printf("loader, worst round of all:%8.2f (%d-bit)   (target <= %.2f): %s\n", worstLoader->loaderWorst,
              worstLoader->width.bits, kTargetRatio, worstLoader->loaderWorst <= kTargetRatio ? "met" : "NOT met");
#endif

  for (const WidthRounds& w : widths) {
    std::remove(w.peakPath);
    if (!keep) std::remove(w.path.c_str());
  }
  if (!large) return 0;
  std::printf("\n");
  return LargePass(WithSuffix(path, "_3g"), keep);
}
