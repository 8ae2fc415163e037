#include "source/wave_format.h"

#include <cstring>

namespace vek {
namespace {

uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool HasId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// Moves past n bytes of chunk body; false when that leaves the file, which
// would only send the walk on through bytes that are not there.
bool SkipChunkBody(StreamReader& in, uint64_t n) {
  const uint64_t size = in.stream().Size();
  if (in.Tell() > size || n > size - in.Tell()) return false;
  return in.Skip(n);
}

// Walks chunk headers up to "data"; on success the reader stands just after
// that header and *dataSize holds its size field.
bool FindDataChunk(StreamReader& in, uint32_t* dataSize) {
  uint8_t header[8];
  // Every turn moves at least 8 bytes on and nothing is skipped past the
  // end, so the walk ends within the file.
  while (in.ReadExact(header, sizeof header)) {
    const uint32_t size = ReadLe32(header + 4);
    if (HasId(header, "data")) {
      *dataSize = size;
      return true;
    }
    // No pad byte after odd sizes: a chunk is skipped by exactly its size.
    if (!SkipChunkBody(in, size)) return false;
  }
  return false;
}

}  // namespace

SourceCheck ParseWaveHeader(StreamReader& in, WaveFormat* format) {
  uint8_t riff[20];
  if (!in.ReadExact(riff, sizeof riff)) return kSourceNotRiffWave;
  // The RIFF size is not looked at: streaming writers leave 0xFFFFFFFF there.
  if (!HasId(riff, "RIFF") || !HasId(riff + 8, "WAVE")) return kSourceNotRiffWave;
  // The first chunk is taken as the format chunk whatever its identifier.
  const uint32_t formatChunkSize = ReadLe32(riff + 16);

  uint8_t fields[kWaveFormatFieldsSize];
  if (!in.ReadExact(fields, sizeof fields)) return kSourceNotRiffWave;
  // A smaller chunk would leave its 16 fields overlapping the next chunk and
  // make its remaining size negative.
  if (formatChunkSize < kWaveFormatFieldsSize) return kSourceNotRiffWave;
  if (!SkipChunkBody(in, formatChunkSize - kWaveFormatFieldsSize)) return kSourceNotRiffWave;

  WaveFormat parsed;
  if (!FindDataChunk(in, &parsed.dataSize)) return kSourceNotRiffWave;
  parsed.formatTag = ReadLe16(fields + 0);
  parsed.channels = ReadLe16(fields + 2);
  parsed.sampleRate = ReadLe32(fields + 4);
  parsed.bytesPerSecond = ReadLe32(fields + 8);
  parsed.blockAlign = ReadLe16(fields + 12);
  parsed.bitsPerSample = ReadLe16(fields + 14);
  parsed.dataOffset = in.Tell();
  *format = parsed;
  return kSourceOk;
}

SourceCheck ReadWaveHeader(const char* path, WaveFormat* format) {
  const std::shared_ptr<ByteStream> stream = OpenFileStream(path);
  if (!stream) return kSourceCannotOpen;
  StreamReader in(*stream);
  return ParseWaveHeader(in, format);
}

SourceCheck CheckWaveFormat(const WaveFormat& format, uint64_t fileLength) {
  if (format.dataSize == 0 || format.dataOffset + 1 >= fileLength) return kSourceNoSampleData;
  if (format.channels == 0 || format.blockAlign == 0 || format.bitsPerSample < 8)
    return kSourceBadFormatBlock;
  return kSourceOk;
}

SourceCheck CheckWave(const ByteStream& stream, WaveFormat* format) {
  StreamReader in(stream);
  WaveFormat parsed;
  const SourceCheck parse = ParseWaveHeader(in, &parsed);
  if (parse != kSourceOk) return parse;
  *format = parsed;
  return CheckWaveFormat(parsed, stream.Size());
}

}  // namespace vek
