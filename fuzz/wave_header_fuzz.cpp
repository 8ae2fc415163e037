// Arbitrary bytes as a ".wav" file: the header walk, the acceptance rule
// and the layout of an accepted file must neither crash nor read outside
// the bytes, and an accepted layout must lie inside the file.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "source/source_file.h"
#include "source/wave_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::shared_ptr<vek::ByteStream> stream = vek::MakeMemoryStream(std::vector<uint8_t>(data, data + size));

  vek::StreamReader in(*stream);
  vek::WaveFormat parsed;
  if (vek::ParseWaveHeader(in, &parsed) == vek::kSourceOk && in.Tell() != parsed.dataOffset) std::abort();

  vek::WaveFormat format;
  if (vek::CheckWave(*stream, &format) != vek::kSourceOk) return 0;
  vek::SourceFile record;
  record.type = vek::kTypeWave;
  record.audioStream = stream;
  if (!vek::SetWaveLayout(record, &format)) return 0;
  const int64_t last = vek::LastFrame(record);
  if (last < 0) return 0;  // a sample size that is not played
  // The last sample of the last channel ends inside the file.
  const int64_t end = vek::SampleOffset(record, last, record.channelCount - 1) +
                      vek::BytesPerSample(record.type, &record.format);
  if (end > static_cast<int64_t>(size) || record.dataStart < 0) std::abort();
  return 0;
}
