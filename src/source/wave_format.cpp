#include "source/wave_format.h"

#include <algorithm>
#include <cstring>

#include "source/sample_codec.h"

namespace vek {
namespace {

uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t ReadLe64(const uint8_t* p) { return ReadLe32(p) | static_cast<uint64_t>(ReadLe32(p + 4)) << 32; }

bool HasId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// The most of a "fmt " chunk that is looked at: the 16 common fields, the
// extension size, valid bits, channel mask and the sub-format GUID.
constexpr uint32_t kExtensibleFormatSize = 40;
constexpr uint16_t kExtensibleExtensionSize = 22;
// Bytes 2 ... 15 of every standard format GUID; bytes 0 and 1 hold the
// format code.
constexpr uint8_t kFormatGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// "ds64": 64-bit RIFF size, data size and sample count, then a table.
constexpr uint32_t kDs64FieldsSize = 24;

// Whether n more bytes of chunk body lie inside the file: a walk past its
// end would only go on through bytes that are not there.
bool FitsInFile(const StreamReader& in, uint64_t n) {
  const uint64_t size = in.stream().Size();
  return in.Tell() <= size && n <= size - in.Tell();
}

// Four printable characters, the first not a space: what every chunk
// identifier writers use looks like.
bool PlausibleIdAt(const ByteStream& stream, uint64_t at) {
  uint8_t id[4];
  if (stream.ReadAt(at, id, sizeof id) != sizeof id) return false;
  if (id[0] == ' ') return false;
  return std::all_of(id, id + 4, [](uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

// After the body of a chunk of `size` bytes: RIFF pads an odd size with
// one byte. A few old writers left the pad out; their next chunk then
// starts one byte earlier, which shows as an identifier there and none
// after the pad.
void SkipPadByte(StreamReader& in, uint64_t size) {
  if (size % 2 == 0) return;
  const uint64_t unpadded = in.Tell();
  if (!PlausibleIdAt(in.stream(), unpadded + 1) && PlausibleIdAt(in.stream(), unpadded)) return;
  in.Skip(1);  // past the end only ends the walk at the next header
}

// The samples' format code of a "fmt " chunk whose first `size` bytes
// (at most kExtensibleFormatSize) are in `body`.
uint16_t SampleFormatOf(const uint8_t* body, uint32_t size) {
  const uint16_t tag = ReadLe16(body);
  if (tag != kWaveFormatExtensible) return tag;
  if (size < kExtensibleFormatSize || ReadLe16(body + 16) < kExtensibleExtensionSize) return 0;
  const uint8_t* guid = body + 24;
  if (std::memcmp(guid + 2, kFormatGuidTail, sizeof kFormatGuidTail) != 0) return 0;
  return ReadLe16(guid);
}

WaveFormat FormatFromChunk(const uint8_t* body, uint32_t size) {
  WaveFormat f;
  f.formatTag = ReadLe16(body + 0);
  f.channels = ReadLe16(body + 2);
  f.sampleRate = ReadLe32(body + 4);
  f.bytesPerSecond = ReadLe32(body + 8);
  f.blockAlign = ReadLe16(body + 12);
  f.bitsPerSample = ReadLe16(body + 14);
  f.sampleFormat = SampleFormatOf(body, size);
  return f;
}

// The walk's findings; `fault` stays kNone on success.
struct Walk {
  WaveHeaderFault fault = WaveHeaderFault::kNone;
  WaveFormat format;
};

Walk Fail(WaveHeaderFault fault) {
  Walk w;
  w.fault = fault;
  return w;
}

// Walks the chunks after "WAVE" up to "data". Every turn moves at least 8
// bytes on and nothing is skipped past the end, so the walk ends within
// the file.
Walk WalkChunks(StreamReader& in, bool sixtyFour) {
  bool haveFormat = false, haveDs64 = false;
  WaveFormat format;
  uint64_t ds64DataSize = 0;
  for (;;) {
    uint8_t header[8];
    const uint64_t start = in.Tell();
    // A byte or none left is the end of the chunks (a last pad byte); more
    // is a chunk header the file cuts short.
    if (!in.ReadExact(header, sizeof header))
      return Fail(in.Tell() - start <= 1 ? WaveHeaderFault::kNoDataChunk : WaveHeaderFault::kCutShort);
    const uint32_t size = ReadLe32(header + 4);
    if (HasId(header, "data")) {
      if (!haveFormat) return Fail(WaveHeaderFault::kNoFormatChunk);
      format.dataOffset = in.Tell();
      format.dataSize = sixtyFour && haveDs64 && size == kUnknownChunkSize ? ds64DataSize : size;
      Walk w;
      w.format = format;
      return w;
    }
    // Checked before any of the body is read, so that a chunk that does not
    // fit is told apart from one that is cut short.
    if (!FitsInFile(in, size)) return Fail(WaveHeaderFault::kChunkPastEnd);
    uint32_t read = 0;
    if (HasId(header, "fmt ") && !haveFormat) {
      if (size < kWaveFormatFieldsSize) return Fail(WaveHeaderFault::kSmallFormat);
      uint8_t body[kExtensibleFormatSize];
      read = std::min(size, kExtensibleFormatSize);
      if (!in.ReadExact(body, read)) return Fail(WaveHeaderFault::kCutShort);
      format = FormatFromChunk(body, read);
      haveFormat = true;
    } else if (HasId(header, "ds64") && sixtyFour && !haveDs64 && size >= kDs64FieldsSize) {
      uint8_t body[kDs64FieldsSize];
      read = kDs64FieldsSize;
      if (!in.ReadExact(body, read)) return Fail(WaveHeaderFault::kCutShort);
      ds64DataSize = ReadLe64(body + 8);
      haveDs64 = true;
    }
    in.Skip(size - read);  // inside the file: checked above
    SkipPadByte(in, size);
  }
}

}  // namespace

SourceCheck ParseWaveHeader(StreamReader& in, WaveFormat* format, WaveHeaderFault* fault) {
  uint8_t riff[12];
  Walk walk;
  if (!in.ReadExact(riff, sizeof riff) || !HasId(riff + 8, "WAVE")) {
    walk = Fail(WaveHeaderFault::kNotRiff);
  } else if (HasId(riff, "RIFF")) {
    // The RIFF size is not looked at: streaming writers leave 0xFFFFFFFF there.
    walk = WalkChunks(in, false);
  } else if (HasId(riff, "RF64") || HasId(riff, "BW64")) {
    walk = WalkChunks(in, true);
  } else {
    walk = Fail(WaveHeaderFault::kNotRiff);
  }
  if (fault) *fault = walk.fault;
  if (walk.fault != WaveHeaderFault::kNone) return kSourceNotRiffWave;
  *format = walk.format;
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
  if (format.channels == 0) return kSourceBadFormatBlock;
  // Compressed formats carry widths of their own (IMA ADPCM 4 bits, MPEG 0):
  // what they are matters more to the user than those fields.
  const bool pcmOrFloat = format.sampleFormat == kWaveFormatPcm || format.sampleFormat == kWaveFormatFloat;
  if (!pcmOrFloat) return kSourceUnsupportedSamples;
  if (format.blockAlign == 0 || format.bitsPerSample < 8) return kSourceBadFormatBlock;
  if (WaveEncoding(format) == SampleEncoding::kNone) return kSourceUnsupportedSamples;
  return kSourceOk;
}

SourceCheck CheckWave(const ByteStream& stream, WaveFormat* format, WaveHeaderFault* fault) {
  StreamReader in(stream);
  WaveFormat parsed;
  const SourceCheck parse = ParseWaveHeader(in, &parsed, fault);
  if (parse != kSourceOk) return parse;
  *format = parsed;
  return CheckWaveFormat(parsed, stream.Size());
}

}  // namespace vek
