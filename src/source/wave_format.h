// The RIFF WAVE format block and the header reader.
//
//   StreamReader in(*stream);                // position 0
//   WaveFormat format;
//   if (ParseWaveHeader(in, &format) == kSourceOk)   // in.Tell() == format.dataOffset
//     ...;
//   int r = ReadWaveHeader(path, &format);   // kSourceOk, kSourceNotRiffWave, kSourceCannotOpen
//
// Only the first chunk (taken to be the format chunk, whatever its name) and
// the chunk headers up to "data" are read. A walk that reaches the end of the
// file, or a chunk size that points past it, means "not RIFF WAVE".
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
};

struct WaveFormat {
  uint16_t formatTag = 0;       // as in the file; never examined
  uint16_t channels = 0;
  uint32_t sampleRate = 0;      // frames per second
  uint32_t bytesPerSecond = 0;  // as in the file; not used
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;   // 8, 16 and 32 are played and drawn
  uint64_t dataOffset = 0;      // first sample byte: just after the "data" chunk header
  uint32_t dataSize = 0;        // size field of the "data" chunk; 0xFFFFFFFF from
                                // writers that never came back to fill it in
};

inline bool operator==(const WaveFormat& a, const WaveFormat& b) {
  return a.formatTag == b.formatTag && a.channels == b.channels && a.sampleRate == b.sampleRate &&
         a.bytesPerSecond == b.bytesPerSecond && a.blockAlign == b.blockAlign &&
         a.bitsPerSample == b.bitsPerSample && a.dataOffset == b.dataOffset && a.dataSize == b.dataSize;
}
inline bool operator!=(const WaveFormat& a, const WaveFormat& b) { return !(a == b); }

// Size of the format fields read from the first chunk.
constexpr uint32_t kWaveFormatFieldsSize = 16;

// Parses the header from the reader's position (the start of the file).
// kSourceOk: format filled, reader at the first sample. kSourceNotRiffWave
// (format untouched): no "RIFF"/"WAVE", a header cut short, a format chunk
// smaller than its 16 fields, or no "data" chunk before the end of the file.
SourceCheck ParseWaveHeader(StreamReader& in, WaveFormat* format);

// Opens the file, parses its header, closes it again: kSourceOk,
// kSourceNotRiffWave, or kSourceCannotOpen (format untouched).
SourceCheck ReadWaveHeader(const char* path, WaveFormat* format);

// The one rule for a parsed RIFF WAVE header of a file of fileLength bytes:
// kSourceNoSampleData without sample bytes behind the header or with a data
// size of 0; kSourceBadFormatBlock for no channels, a block align of 0 or
// fewer than 8 bits per sample; kSourceOk otherwise. A data size beyond the
// end of the file is fine: the data then runs to the end of the file.
SourceCheck CheckWaveFormat(const WaveFormat& format, uint64_t fileLength);

// ParseWaveHeader from the start of the stream, then CheckWaveFormat. The
// format is filled whenever the header parses, also when the check fails.
SourceCheck CheckWave(const ByteStream& stream, WaveFormat* format);

}  // namespace vek
