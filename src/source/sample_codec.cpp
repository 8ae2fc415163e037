/*
 * Turns a type code or a WAVE format block into a sample encoding, and converts single samples
 * between little-endian bytes and numbers. The encoding is chosen first and then steers everything
 * else: ReadFrameSample uses its size to find and bounds-check a sample, then hands the bytes to
 * DecodeSample, which leaves the integer encodings to DecodeIntegerSample. EncodeSample is the way
 * back. No state is kept between calls, and the pointer-only functions rely on the caller for
 * enough bytes at p.
 */
#include "source/sample_codec.h"

#include <cstring>

#include "source/int24.h"
#include "source/source_file.h"

namespace vek {
namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Each byte is widened before its shift: as a promoted int, a top byte of 0x80 or more shifted by
// 24 would not fit.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t Le64(const uint8_t* p) { return Le32(p) | static_cast<uint64_t>(Le32(p + 4)) << 32; }

// Lowest byte first; the cast drops the higher bits. With 3 bytes, -2 held as 0xFFFFFFFE is stored
// as FE FF FF.
void PutLe(uint64_t v, int bytes, uint8_t* p) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Copying the bits keeps the pattern and stays within the aliasing rules, which a pointer cast
// would not.
float FloatFromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

double DoubleFromBits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

}  // namespace

// Tests sampleFormat, not formatTag, so an extensible block with a PCM sub-format takes the same
// path as a plain PCM one.
SampleEncoding WaveEncoding(const WaveFormat& format) {
  if (format.sampleFormat == kWaveFormatPcm) {
    switch (format.bitsPerSample) {
      case 8: return SampleEncoding::kUnsigned8;
      case 16: return SampleEncoding::kSigned16;
      case 24: return SampleEncoding::kSigned24;
      case 32: return SampleEncoding::kSigned32;
      default: return SampleEncoding::kNone;
    }
  }
  if (format.sampleFormat == kWaveFormatFloat) {
    switch (format.bitsPerSample) {
      case 32: return SampleEncoding::kFloat32;
      case 64: return SampleEncoding::kFloat64;
      default: return SampleEncoding::kNone;
    }
  }
  return SampleEncoding::kNone;
}

SampleEncoding EncodingOf(int type, const WaveFormat* format) {
  switch (type) {
    case kTypeWave:
      return format ? WaveEncoding(*format) : SampleEncoding::kNone;
    case kTypeI16: return SampleEncoding::kSigned16;
    case kTypeF64: return SampleEncoding::kFloat64;
    case kTypeI08: return SampleEncoding::kUnsigned8;
    case kTypeI32: return SampleEncoding::kSigned32;
    case kTypeF32: return SampleEncoding::kFloat32;
    default: return SampleEncoding::kNone;
  }
}

int EncodingSize(SampleEncoding encoding) {
  switch (encoding) {
    case SampleEncoding::kUnsigned8: return 1;
    case SampleEncoding::kSigned16: return 2;
    case SampleEncoding::kSigned24: return 3;
    case SampleEncoding::kSigned32: return 4;
    case SampleEncoding::kFloat32: return 4;
    case SampleEncoding::kFloat64: return 8;
    case SampleEncoding::kNone: break;
  }
  return 0;
}

bool IsFloatEncoding(SampleEncoding encoding) {
  return encoding == SampleEncoding::kFloat32 || encoding == SampleEncoding::kFloat64;
}

double FullScale(SampleEncoding encoding) {
  switch (encoding) {
    case SampleEncoding::kUnsigned8: return 128.0;
    case SampleEncoding::kSigned16: return 32768.0;
    case SampleEncoding::kSigned24: return 8388608.0;
    case SampleEncoding::kSigned32: return 2147483648.0;
    case SampleEncoding::kFloat32:
    case SampleEncoding::kFloat64:
    case SampleEncoding::kNone: break;
  }
  return 1.0;
}

int32_t DecodeIntegerSample(const uint8_t* p, SampleEncoding encoding) {
  switch (encoding) {
    case SampleEncoding::kUnsigned8: return p[0];
    // The cast brings in the sign: bytes 00 80 read as 0x8000 and become -32768.
    case SampleEncoding::kSigned16: return static_cast<int16_t>(Le16(p));
    case SampleEncoding::kSigned24: {
      Int24 v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    case SampleEncoding::kSigned32: return static_cast<int32_t>(Le32(p));
    default: return 0;
  }
}

double DecodeSample(const uint8_t* p, SampleEncoding encoding) {
  switch (encoding) {
    case SampleEncoding::kFloat32: return FloatFromBits(Le32(p));
    case SampleEncoding::kFloat64: return DoubleFromBits(Le64(p));
    // A double holds every int32_t exactly, so the integer encodings lose nothing here.
    default: return DecodeIntegerSample(p, encoding);
  }
}

bool ReadFrameSample(const uint8_t* buffer, size_t size, SampleEncoding encoding,
                     int channelCount, int64_t frame, int channel, double* value) {
  const int sampleSize = EncodingSize(encoding);
  if (!buffer || sampleSize == 0 || channelCount <= 0 || frame < 0 || channel < 0 ||
      channel >= channelCount)
    return false;
  const uint64_t frameSize = static_cast<uint64_t>(channelCount) * sampleSize;
  // Frames past what a size_t can address cannot be inside the buffer.
  if (static_cast<uint64_t>(frame) > (SIZE_MAX - frameSize) / frameSize) return false;
  // The test above leaves room for one more whole frame, so this sum does not wrap. In 16-bit
  // stereo, frame 10, channel 1 starts at 10 * 4 + 2 = 42 and needs a buffer of at least 44 bytes.
  const uint64_t offset = static_cast<uint64_t>(frame) * frameSize +
                          static_cast<uint64_t>(channel) * sampleSize;
  if (offset + sampleSize > size) return false;
  *value = DecodeSample(buffer + offset, encoding);
  return true;
}

// Integers go through int32_t first, because converting a negative double straight to an unsigned
// type is undefined. For 16 bits, -2.0 becomes -2, then 0xFFFE, stored as FE FF.
void EncodeSample(double v, SampleEncoding encoding, uint8_t* p) {
  switch (encoding) {
    case SampleEncoding::kUnsigned8: p[0] = static_cast<uint8_t>(static_cast<int32_t>(v)); break;
    case SampleEncoding::kSigned16:
      PutLe(static_cast<uint16_t>(static_cast<int32_t>(v)), 2, p);
      break;
    case SampleEncoding::kSigned24:
      PutLe(static_cast<uint32_t>(static_cast<int32_t>(v)), 3, p);
      break;
    case SampleEncoding::kSigned32:
      PutLe(static_cast<uint32_t>(static_cast<int32_t>(v)), 4, p);
      break;
    case SampleEncoding::kFloat32: {
      const float f = static_cast<float>(v);
      uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      PutLe(bits, 4, p);
      break;
    }
    case SampleEncoding::kFloat64: {
      uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      PutLe(bits, 8, p);
      break;
    }
    // Nothing is written, so the bytes at p keep their old contents.
    case SampleEncoding::kNone: break;
  }
}

}  // namespace vek
