// The RIFF WAVE format block and the header reader.
//
//   StreamReader in(*stream);                // position 0
//   WaveFormat format;
//   WaveHeaderFault fault;
//   if (ParseWaveHeader(in, &format, &fault) == kSourceOk)   // in.Tell() == format.dataOffset
//     ...;
//   int r = ReadWaveHeader(path, &format);   // kSourceOk, kSourceNotRiffWave, kSourceCannotOpen
//
// The chunks after "WAVE" are walked as RIFF lays them out: in any order,
// each followed by a pad byte when its size is odd, up to "data"; the
// format chunk is the "fmt " one before it. RF64 and BW64 files take their
// 64-bit sizes from "ds64". A walk that reaches the end of the file, or a
// chunk size that points past it, means "not RIFF WAVE".
#pragma once

#include <cstdint>

#include "source/byte_stream.h"

namespace vek {

// What reading a header, or checking a file for opening, found. The first
// three keep the numbers the header readers have always returned (1, 0,
// -1); the others are the further reasons a file is not opened.
enum SourceCheck : int {
  kSourceOk = 1,
  kSourceCannotOpen = 0,       // no such file, a folder, a path too long
  kSourceNotRiffWave = -1,     // no "RIFF"/"WAVE", a header cut short, no "data" chunk
  kSourceUnknownType = -2,     // no extension, or none of the six
  kSourceNoSampleData = -3,    // an empty data chunk or raw file, nothing behind the header
  kSourceBadFormatBlock = -4,  // no channels, block align 0 or fewer than 8 bits per sample
  kSourceUnsupportedSamples = -5,  // a sample format or width that is not decoded
};

// Which part of a header that is not read as RIFF WAVE went wrong.
enum class WaveHeaderFault {
  kNone,
  kNotRiff,          // no "RIFF", "RF64" or "BW64" form of type "WAVE"
  kCutShort,         // the file ends inside a chunk header or the format fields
  kNoFormatChunk,    // "data" comes before any "fmt " chunk
  kSmallFormat,      // a "fmt " chunk of fewer than 16 bytes
  kNoDataChunk,      // no "data" chunk before the end of the file
  kChunkPastEnd,     // a chunk before "data" runs past the end of the file
};

// The format codes of the format tag and of an extensible block's sub-format.
constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatFloat = 3;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

// The size field of a RIFF data chunk whose writer never came back to fill
// it in, and of RF64's placeholders.
constexpr uint32_t kUnknownChunkSize = 0xFFFFFFFFu;

struct WaveFormat {
  uint16_t formatTag = 0;       // as in the file (0xFFFE: extensible)
  uint16_t channels = 0;
  uint32_t sampleRate = 0;      // frames per second
  uint32_t bytesPerSecond = 0;  // as in the file; not used
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;   // the container width of one sample
  // The samples' format code: the tag, or for an extensible block the code
  // its sub-format GUID carries (0 when that is not a standard format GUID
  // or the block is too short to hold one).
  uint16_t sampleFormat = 0;
  uint64_t dataOffset = 0;      // first sample byte: just after the "data" chunk header
  // Bytes of the data chunk: its size field, the 64-bit size of "ds64" for
  // RF64/BW64, or 0xFFFFFFFF from writers that never came back to fill it
  // in (the data then runs to the end of the file).
  uint64_t dataSize = 0;
};

inline bool operator==(const WaveFormat& a, const WaveFormat& b) {
  return a.formatTag == b.formatTag && a.channels == b.channels && a.sampleRate == b.sampleRate &&
         a.bytesPerSecond == b.bytesPerSecond && a.blockAlign == b.blockAlign &&
         a.bitsPerSample == b.bitsPerSample && a.sampleFormat == b.sampleFormat &&
         a.dataOffset == b.dataOffset && a.dataSize == b.dataSize;
}
inline bool operator!=(const WaveFormat& a, const WaveFormat& b) { return !(a == b); }

// Size of the common format fields every "fmt " chunk starts with.
constexpr uint32_t kWaveFormatFieldsSize = 16;

// Parses the header from the reader's position (the start of the file).
// kSourceOk: format filled, reader at the first sample. kSourceNotRiffWave
// (format untouched, *fault says why when given): see WaveHeaderFault.
SourceCheck ParseWaveHeader(StreamReader& in, WaveFormat* format, WaveHeaderFault* fault = nullptr);

// Opens the file, parses its header, closes it again: kSourceOk,
// kSourceNotRiffWave, or kSourceCannotOpen (format untouched).
SourceCheck ReadWaveHeader(const char* path, WaveFormat* format);

// The one rule for a parsed RIFF WAVE header of a file of fileLength bytes:
// kSourceNoSampleData without sample bytes behind the header or with a data
// size of 0; kSourceBadFormatBlock for no channels; kSourceUnsupportedSamples
// for a format other than PCM and float; kSourceBadFormatBlock for a block
// align of 0 or fewer than 8 bits per sample; kSourceUnsupportedSamples for
// a width that is not decoded (see EncodingOf); kSourceOk otherwise. A data size beyond
// the end of the file is fine: the data then runs to the end of the file.
SourceCheck CheckWaveFormat(const WaveFormat& format, uint64_t fileLength);

// ParseWaveHeader from the start of the stream, then CheckWaveFormat. The
// format is filled whenever the header parses, also when the check fails.
SourceCheck CheckWave(const ByteStream& stream, WaveFormat* format, WaveHeaderFault* fault = nullptr);

}  // namespace vek
