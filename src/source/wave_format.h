// The RIFF WAVE format block and the header reader.
//
//   StreamReader in(*stream);                // position 0
//   WaveFormat format;
//   if (ParseWaveHeader(in, &format) == 1)   // in.Tell() == format.dataOffset
//     ...;
//   int r = ReadWaveHeader(path, &format);   // 1 ok, -1 not RIFF WAVE, 0 cannot open
//
// Only the first chunk (taken to be the format chunk, whatever its name) and
// the chunk headers up to "data" are read. A walk that reaches the end of the
// file, or a chunk size that points past it, means "not RIFF WAVE".
#pragma once

#include <cstdint>

#include "source/byte_stream.h"

namespace vek {

struct WaveFormat {
  uint16_t formatTag = 0;       // as in the file; never examined
  uint16_t channels = 0;
  uint32_t sampleRate = 0;      // frames per second
  uint32_t bytesPerSecond = 0;  // as in the file; not used
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;   // 8, 16 and 32 are played and drawn
  uint64_t dataOffset = 0;      // first sample byte: just after the "data" chunk header
  uint32_t dataSize = 0;        // size field of the "data" chunk
};

// Size of the format fields read from the first chunk.
constexpr uint32_t kWaveFormatFieldsSize = 16;

// Parses the header from the reader's position (the start of the file).
// 1: format filled, reader at the first sample. 0: not a RIFF WAVE file
// (format untouched): no "RIFF"/"WAVE", a header cut short, a format chunk
// smaller than its 16 fields, or no "data" chunk before the end of the file.
int ParseWaveHeader(StreamReader& in, WaveFormat* format);

// Opens the file, parses its header, closes it again.
// 1 on success, -1 when the file is not RIFF WAVE, 0 (format untouched) when
// it cannot be opened.
int ReadWaveHeader(const char* path, WaveFormat* format);

}  // namespace vek
