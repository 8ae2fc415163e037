// Arbitrary bytes as a ".wav" file: the header walk, the acceptance rule,
// the refusal's reason and the layout of an accepted file must neither
// crash nor read outside the bytes; a refusal always has a reason, an
// accepted file always decodes, and an accepted layout lies inside the file.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "source/refusal.h"
#include "source/sample_codec.h"
#include "source/source_file.h"
#include "source/wave_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::shared_ptr<vek::ByteStream> stream = vek::MakeMemoryStream(std::vector<uint8_t>(data, data + size));

  vek::StreamReader in(*stream);
  vek::WaveFormat parsed;
  if (vek::ParseWaveHeader(in, &parsed) == vek::kSourceOk && in.Tell() != parsed.dataOffset) std::abort();

  vek::SourceVerdict verdict;
  verdict.type = vek::kTypeWave;
  verdict.check = vek::CheckWave(*stream, &verdict.format, &verdict.fault);
  if (vek::RefusalReason(verdict).empty() != (verdict.check == vek::kSourceOk)) std::abort();
  if (verdict.check != vek::kSourceOk) return 0;
  const vek::WaveFormat& format = verdict.format;
  if (vek::EncodingOf(vek::kTypeWave, format) == vek::SampleEncoding::kNone) std::abort();
  vek::SourceFile record;
  record.type = vek::kTypeWave;
  record.audioStream = stream;
  if (!vek::SetWaveLayout(record, &format)) return 0;
  const int64_t last = vek::LastFrame(record);
  if (last < 0) return 0;  // less than one whole frame
  // The last sample of the last channel ends inside the file.
  const int64_t end = vek::SampleOffset(record, last, record.channelCount - 1) +
                      vek::BytesPerSample(record.type, &record.format);
  if (end > static_cast<int64_t>(size) || record.dataStart < 0) std::abort();
  return 0;
}
