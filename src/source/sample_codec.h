// Sample encodings of the file types and the decoding of samples to
// numbers. Values keep their numbers: nothing is scaled or centred (the
// 8-bit sample 0x80 is 128, a 16-bit sample of 1000 is 1000).
//
//   SampleEncoding e = EncodingOf(record.type, record.format);   // the record's own block
//   double v;
//   if (ReadFrameSample(buffer, bytesRead, e, record.channelCount, i, c, &v)) ...
//
// The peak cache stores values in the same encodings (EncodeSample).
#pragma once

#include <cstddef>
#include <cstdint>

#include "source/wave_format.h"

namespace vek {

enum class SampleEncoding {
  kNone,       // a size that is not played, drawn or cached (e.g. 24-bit WAV)
  kUnsigned8,  // 0 ... 255
  kSigned16,
  kSigned24,   // three bytes, little-endian
  kSigned32,
  kFloat32,
  kFloat64,
};

// The encoding of a file type; RIFF WAVE by its sample format (the format
// tag, or an extensible block's sub-format) and its bits per sample (the
// container width): PCM 8 (unsigned), 16, 24 and 32 bits, IEEE float 32 and
// 64 bits. Anything else is kNone and is not played, drawn or cached.
// This is the one rule for sample widths: BytesPerSample, frame sizes and
// every reader follow it. No block (null) gives kNone for RIFF WAVE.
SampleEncoding EncodingOf(int type, const WaveFormat* format);
inline SampleEncoding EncodingOf(int type, const WaveFormat& format) { return EncodingOf(type, &format); }
// The same rule for a RIFF WAVE format block.
SampleEncoding WaveEncoding(const WaveFormat& format);

// Bytes per sample of the encoding; 0 for kNone.
int EncodingSize(SampleEncoding encoding);

bool IsFloatEncoding(SampleEncoding encoding);

// The magnitude of full scale in the encoding's numbers, the 0 dB of every
// level: 2^15, 2^23 and 2^31 for the signed integers, 1.0 for floats, and
// 128 for 8 bits, whose samples 0..255 keep their numbers (not centred: a
// silent 8-bit channel is a DC of full scale). 1.0 for kNone, which
// decodes nothing but zeros.
double FullScale(SampleEncoding encoding);

// The number stored at p (little-endian, EncodingSize bytes); 0 for kNone.
double DecodeSample(const uint8_t* p, SampleEncoding encoding);

// The integer stored at p for the integer encodings (8-bit zero-extended,
// 16- and 24-bit sign-extended); 0 for the float encodings and kNone.
int32_t DecodeIntegerSample(const uint8_t* p, SampleEncoding encoding);

// Decodes sample `channel` of frame `frame` of an interleaved buffer of
// `size` bytes. False, *value untouched, when that sample does not lie
// wholly inside the buffer or the arguments make no frame.
bool ReadFrameSample(const uint8_t* buffer, size_t size, SampleEncoding encoding,
                     int channelCount, int64_t frame, int channel, double* value);

// Stores v at p in the encoding; v must already be a value of it (a decoded
// sample, or an extreme of decoded samples), so the conversion is exact.
void EncodeSample(double v, SampleEncoding encoding, uint8_t* p);

}  // namespace vek
