// Arbitrary bytes through the peak cache pass. The first byte picks the
// file type (RIFF WAVE or one of the raw types) and, for raw files, the
// channel count and the kernels (the widest or SSE2); the rest is the file, read from memory. A RIFF
// WAVE file's header gives its channels and sample width (8, 16, 24 and
// 32-bit PCM, 32 and 64-bit float). The cache is written to a scratch file
// of this process.
//
// Besides running clean, the pass must give one entry per 128 frames, the
// same bytes in memory as in the file, and for integer samples the minimum
// and maximum of every block as the codec decodes the samples one by one
// (float blocks with a NaN have no one answer, so they are left out).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "source/peak_cache.h"
#include "source/peak_levels.h"
#include "source/sample_codec.h"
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

// Every whole block's entry against the samples decoded one at a time.
void CheckIntegerEntries(const vek::SourceFile& record, const std::vector<uint8_t>& file,
                         const std::vector<uint8_t>& cache) {
  const vek::SampleEncoding encoding = vek::EncodingOf(record.type, record.format);
  if (vek::IsFloatEncoding(encoding)) return;
  const int size = vek::EncodingSize(encoding);
  const int channels = record.channelCount;
  const int64_t frameBytes = int64_t{size} * channels;
  const int64_t frames = vek::LastFrame(record) + 1;
  const bool minimumFirst = record.type == vek::kTypeWave;
  const uint8_t* data = file.data() + record.dataStart;
  for (int64_t first = 0; first < frames; first += vek::kFramesPerPeakEntry) {
    const int64_t end = std::min<int64_t>(first + vek::kFramesPerPeakEntry, frames);
    const uint8_t* entry = cache.data() + first / vek::kFramesPerPeakEntry * 2 * frameBytes;
    for (int c = 0; c < channels; ++c) {
      double low = vek::DecodeSample(data + first * frameBytes + c * size, encoding), high = low;
      for (int64_t f = first + 1; f < end; ++f) {
        const double v = vek::DecodeSample(data + f * frameBytes + c * size, encoding);
        low = std::min(low, v);
        high = std::max(high, v);
      }
      const double a = vek::DecodeSample(entry + 2 * c * size, encoding);
      const double b = vek::DecodeSample(entry + (2 * c + 1) * size, encoding);
      if (a != (minimumFirst ? low : high) || b != (minimumFirst ? high : low)) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string peakPath = "/dev/shm/vek_fuzz_peak_" + std::to_string(getpid()) + ".vpk";
  vek::SourceFile record;
  record.type = kTypes[data[0] % 6];
  const int channels = 1 + (data[0] / 6) % 8;
  vek::SetPeakKernels(data[0] / 48 % 2 ? vek::PeakKernels::kSse2 : vek::PeakKernels::kBest);
  const std::vector<uint8_t> file(data + 1, data + size);
  record.audioStream = vek::MakeMemoryStream(file);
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
    const int64_t entrySize = vek::PeakEntrySize(record);
    if (!peakStream || static_cast<int64_t>(peakStream->Size()) < entries * entrySize) std::abort();
    std::vector<uint8_t> cache(static_cast<size_t>(peakStream->Size()));
    if (peakStream->ReadAt(0, cache.data(), cache.size()) != cache.size()) std::abort();
    // The entries kept in memory are the file's.
    const vek::PeakLevels* levels = record.peakLevels.get();
    if (!levels || levels->EntrySize() != entrySize || levels->EntryBytes() != cache.size() ||
        (levels->EntryCount() > 0 && !std::equal(cache.begin(), cache.end(), levels->EntryAt(0, 0))))
      std::abort();
    CheckIntegerEntries(record, file, cache);
  }
  return 0;
}
