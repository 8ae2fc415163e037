// Arbitrary bytes through the peak cache pass. The first byte picks the
// file type (RIFF WAVE or one of the raw types) and, for raw files, the
// channel count and the kernels (the widest or SSE2); the rest is the file, read from memory. The cache is
// written to a scratch file of this process.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "source/peak_cache.h"
#include "source/source_file.h"
#include "source/wave_format.h"

namespace {

const int kTypes[] = {vek::kTypeWave, vek::kTypeI16, vek::kTypeF64, vek::kTypeI08, vek::kTypeI32, vek::kTypeF32};

bool SetLayout(vek::SourceFile& record, int channels) {
  if (record.type != vek::kTypeWave)
    return vek::SetRawLayout(record, record.audioStream->Size(), channels, 44100);
  vek::WaveFormat format;
  if (vek::CheckWave(*record.audioStream, &format) != vek::kSourceOk) return false;
  return vek::SetWaveLayout(record, &format);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string peakPath = "/dev/shm/vek_fuzz_peak_" + std::to_string(getpid()) + ".vpk";
  vek::SourceFile record;
  record.type = kTypes[data[0] % 6];
  const int channels = 1 + (data[0] / 6) % 8;
  vek::SetPeakKernels(data[0] / 48 % 2 ? vek::PeakKernels::kSse2 : vek::PeakKernels::kBest);
  record.audioStream = vek::MakeMemoryStream(std::vector<uint8_t>(data + 1, data + size));
  if (!SetLayout(record, channels) || vek::LastFrame(record) < 0) return 0;
  std::snprintf(record.peakPath, sizeof record.peakPath, "%s", peakPath.c_str());

  std::shared_ptr<const vek::ByteStream> peakStream;
  double maximum = 0, minimum = 0;
  std::vector<double> channelMaxima, channelMinima;
  vek::PeakCacheJob job;
  job.record = &record;
  job.peakStream = &peakStream;
  job.dataMaximum = &maximum;
  job.dataMinimum = &minimum;
  job.channelMaxima = &channelMaxima;
  job.channelMinima = &channelMinima;
  if (vek::BuildPeakCache(job, nullptr) == 1) {
    // Every frame group of 128 has one entry of the cache.
    const int64_t frames = vek::LastFrame(record) + 1;
    const int64_t entries = (frames + vek::kFramesPerPeakEntry - 1) / vek::kFramesPerPeakEntry;
    if (!peakStream || static_cast<int64_t>(peakStream->Size()) < entries * vek::PeakEntrySize(record))
      std::abort();
  }
  return 0;
}
