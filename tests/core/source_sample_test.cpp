// Sample encodings of the file types and decoding to numbers: no scaling,
// no centring, little-endian, and no read outside the buffer.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/source_test_support.h"
#include "source/int24.h"
#include "source/sample_codec.h"
#include "source/source_file.h"

namespace {

using vek::SampleEncoding;
using vek_test::Bytes;

Bytes FloatBytes(float f) {
  Bytes b(4);
  std::memcpy(b.data(), &f, 4);  // the build machines are little-endian
  return b;
}

Bytes DoubleBytes(double d) {
  Bytes b(8);
  std::memcpy(b.data(), &d, 8);
  return b;
}

TEST(SourceSample, EncodingOfEachType) {
  struct Case {
    int type;
    uint16_t sampleFormat;  // for RIFF WAVE: the tag, or an extensible block's sub-format
    int bits;
    SampleEncoding encoding;
    int size;
  };
  constexpr uint16_t kPcm = vek::kWaveFormatPcm, kFloat = vek::kWaveFormatFloat;
  const Case cases[] = {
      // type          format  bits encoding                     size
      {vek::kTypeWave, kPcm, 8, SampleEncoding::kUnsigned8, 1},
      {vek::kTypeWave, kPcm, 16, SampleEncoding::kSigned16, 2},
      {vek::kTypeWave, kPcm, 24, SampleEncoding::kSigned24, 3},
      {vek::kTypeWave, kPcm, 32, SampleEncoding::kSigned32, 4},  // integers, not floats
      {vek::kTypeWave, kFloat, 32, SampleEncoding::kFloat32, 4},
      {vek::kTypeWave, kFloat, 64, SampleEncoding::kFloat64, 8},
      {vek::kTypeWave, kPcm, 12, SampleEncoding::kNone, 0},
      {vek::kTypeWave, kPcm, 0, SampleEncoding::kNone, 0},
      {vek::kTypeWave, kPcm, 64, SampleEncoding::kNone, 0},
      {vek::kTypeWave, kFloat, 16, SampleEncoding::kNone, 0},
      {vek::kTypeWave, kFloat, 24, SampleEncoding::kNone, 0},
      {vek::kTypeWave, 6, 8, SampleEncoding::kNone, 0},      // A-law
      {vek::kTypeWave, 7, 8, SampleEncoding::kNone, 0},      // mu-law: never bytes
      {vek::kTypeWave, 0x11, 4, SampleEncoding::kNone, 0},   // IMA ADPCM
      {vek::kTypeWave, 0x55, 0, SampleEncoding::kNone, 0},   // MPEG layer 3
      {vek::kTypeWave, 0, 16, SampleEncoding::kNone, 0},     // an extensible block of no known sub-format
      {vek::kTypeI16, 0, 0, SampleEncoding::kSigned16, 2},
      {vek::kTypeF64, 0, 0, SampleEncoding::kFloat64, 8},
      {vek::kTypeI08, 0, 0, SampleEncoding::kUnsigned8, 1},
      {vek::kTypeI32, 0, 0, SampleEncoding::kSigned32, 4},
      {vek::kTypeF32, 0, 0, SampleEncoding::kFloat32, 4},
      {0, kPcm, 16, SampleEncoding::kNone, 0},
      {7, kPcm, 16, SampleEncoding::kNone, 0},
  };
  for (const Case& c : cases) {
    vek::WaveFormat format;
    format.bitsPerSample = static_cast<uint16_t>(c.bits);
    format.sampleFormat = c.sampleFormat;
    // The tag itself is not what decides: an extensible block goes by its sub-format.
    format.formatTag = vek::kWaveFormatExtensible;
    const SampleEncoding e = vek::EncodingOf(c.type, &format);
    EXPECT_EQ(e, c.encoding) << "type " << c.type << " format " << c.sampleFormat << " bits " << c.bits;
    EXPECT_EQ(vek::EncodingSize(e), c.size) << "type " << c.type << " bits " << c.bits;
    // One rule: a sample size that is not decoded has no width either.
    EXPECT_EQ(vek::BytesPerSample(c.type, &format), c.size) << "type " << c.type << " bits " << c.bits;
  }
  EXPECT_EQ(vek::EncodingOf(vek::kTypeWave, nullptr), SampleEncoding::kNone);
}

struct DecodeCase {
  SampleEncoding encoding;
  Bytes bytes;
  double value;
};

TEST(SourceSample, DecodeSampleKeepsTheNumbers) {
  const DecodeCase cases[] = {
      // encoding                 bytes (little-endian)          value
      {SampleEncoding::kUnsigned8, {0x00}, 0},
      {SampleEncoding::kUnsigned8, {0x80}, 128},  // not centred
      {SampleEncoding::kUnsigned8, {0xFF}, 255},
      {SampleEncoding::kSigned16, {0x00, 0x80}, -32768},
      {SampleEncoding::kSigned16, {0xFF, 0xFF}, -1},
      {SampleEncoding::kSigned16, {0xE8, 0x03}, 1000},  // not scaled
      {SampleEncoding::kSigned16, {0xFF, 0x7F}, 32767},
      {SampleEncoding::kSigned24, {0x00, 0x00, 0x80}, -8388608},
      {SampleEncoding::kSigned24, {0xFF, 0xFF, 0x7F}, 8388607},
      {SampleEncoding::kSigned24, {0xFF, 0xFF, 0xFF}, -1},
      {SampleEncoding::kSigned24, {0x56, 0x34, 0x12}, 0x123456},
      {SampleEncoding::kSigned24, {0x00, 0x01, 0x80}, -8388608 + 256},
      {SampleEncoding::kSigned32, {0x00, 0x00, 0x00, 0x80}, -2147483648.0},
      {SampleEncoding::kSigned32, {0xFF, 0xFF, 0xFF, 0x7F}, 2147483647.0},
      {SampleEncoding::kSigned32, {0xFE, 0xFF, 0xFF, 0xFF}, -2},
      {SampleEncoding::kFloat32, FloatBytes(-1.7f), static_cast<double>(-1.7f)},
      {SampleEncoding::kFloat32, FloatBytes(40000.5f), 40000.5},
      {SampleEncoding::kFloat64, DoubleBytes(-1.7), -1.7},
      {SampleEncoding::kFloat64, DoubleBytes(1e300), 1e300},
      {SampleEncoding::kNone, {0x12, 0x34, 0x56}, 0},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(vek::DecodeSample(c.bytes.data(), c.encoding), c.value)
        << "encoding " << static_cast<int>(c.encoding) << " value " << c.value;
  }
}

// The packed type the typed readers use agrees with the decoder on every
// byte that decides the sign.
TEST(SourceSample, Int24MatchesTheDecoder) {
  for (int hi = 0; hi < 256; ++hi) {
    const uint8_t bytes[3] = {0x5A, static_cast<uint8_t>(255 - hi), static_cast<uint8_t>(hi)};
    vek::Int24 packed;
    std::memcpy(&packed, bytes, 3);
    const int32_t expected = static_cast<int32_t>(static_cast<uint32_t>(hi) << 24 |
                                                  static_cast<uint32_t>(255 - hi) << 16 | 0x5A00u) >> 8;
    EXPECT_EQ(static_cast<int32_t>(packed), expected) << "high byte " << hi;
    EXPECT_EQ(vek::DecodeIntegerSample(bytes, SampleEncoding::kSigned24), expected) << "high byte " << hi;
    EXPECT_EQ(static_cast<int32_t>(vek::Int24(expected)), expected) << "high byte " << hi;
  }
}

TEST(SourceSample, IntegerDecodingExtends) {
  const uint8_t u8[] = {0xC8};
  EXPECT_EQ(vek::DecodeIntegerSample(u8, SampleEncoding::kUnsigned8), 200);  // zero-extended
  const uint8_t s16[] = {0x38, 0xFF};
  EXPECT_EQ(vek::DecodeIntegerSample(s16, SampleEncoding::kSigned16), -200);  // sign-extended
  const uint8_t s32[] = {0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(vek::DecodeIntegerSample(s32, SampleEncoding::kSigned32), 0x12345678);
  EXPECT_EQ(vek::DecodeIntegerSample(s32, SampleEncoding::kFloat32), 0);
}

// The 8-bit sample 0x80 is 128 in ".i08" files and in 8-bit RIFF WAVE files.
TEST(SourceSample, EightBit0x80IsTheNumber128) {
  vek::WaveFormat format;
  format.bitsPerSample = 8;
  format.formatTag = format.sampleFormat = vek::kWaveFormatPcm;
  const uint8_t sample = 0x80;
  EXPECT_EQ(vek::DecodeSample(&sample, vek::EncodingOf(vek::kTypeI08, nullptr)), 128.0);
  EXPECT_EQ(vek::DecodeSample(&sample, vek::EncodingOf(vek::kTypeWave, &format)), 128.0);
}

TEST(SourceSample, ReadFrameSampleStaysInsideTheBuffer) {
  // Stereo 16-bit, 3 whole frames and one byte of a fourth.
  const Bytes buffer = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7};
  struct Case {
    int channels;
    int64_t frame;
    int channel;
    bool read;
    double value;
  };
  const Case cases[] = {
      // channels frame channel read value
      {2, 0, 0, true, 1},
      {2, 0, 1, true, 2},
      {2, 2, 1, true, 6},
      {2, 3, 0, false, 0},  // only one byte of it is there
      {2, 4, 0, false, 0},
      {2, -1, 0, false, 0},
      {2, 0, 2, false, 0},  // no channel 2
      {2, 0, -1, false, 0},
      {0, 0, 0, false, 0},
      {-2, 0, 0, false, 0},
      {2, INT64_MAX, 0, false, 0},  // must not wrap into the buffer
      {2, INT64_MAX / 4 + 1, 0, false, 0},
      {1, 5, 0, true, 6},
      {1, 6, 0, false, 0},
  };
  for (const Case& c : cases) {
    double v = -99;
    const bool read = vek::ReadFrameSample(buffer.data(), buffer.size(), SampleEncoding::kSigned16, c.channels,
                                           c.frame, c.channel, &v);
    EXPECT_EQ(read, c.read) << "channels " << c.channels << " frame " << c.frame << " channel " << c.channel;
    EXPECT_EQ(v, c.read ? c.value : -99) << "frame " << c.frame << " channel " << c.channel;
  }
  double v = 0;
  EXPECT_FALSE(vek::ReadFrameSample(nullptr, 10, SampleEncoding::kSigned16, 1, 0, 0, &v));
  EXPECT_FALSE(vek::ReadFrameSample(buffer.data(), buffer.size(), SampleEncoding::kNone, 1, 0, 0, &v));
}

// Decoded values written back give the bytes they came from (the peak
// cache stores extremes this way).
TEST(SourceSample, EncodeRestoresTheBytes) {
  const DecodeCase cases[] = {
      {SampleEncoding::kUnsigned8, {0x00}, 0},
      {SampleEncoding::kUnsigned8, {0xFF}, 0},
      {SampleEncoding::kSigned16, {0x00, 0x80}, 0},
      {SampleEncoding::kSigned16, {0xFF, 0x7F}, 0},
      {SampleEncoding::kSigned24, {0x00, 0x00, 0x80}, 0},
      {SampleEncoding::kSigned24, {0xFF, 0xFF, 0x7F}, 0},
      {SampleEncoding::kSigned24, {0x9A, 0xBC, 0xDE}, 0},
      {SampleEncoding::kSigned32, {0x00, 0x00, 0x00, 0x80}, 0},
      {SampleEncoding::kSigned32, {0x01, 0x02, 0x03, 0x04}, 0},
      {SampleEncoding::kFloat32, FloatBytes(-1.7f), 0},
      {SampleEncoding::kFloat64, DoubleBytes(-1.7), 0},
      {SampleEncoding::kFloat64, DoubleBytes(-0.0), 0},
  };
  for (const DecodeCase& c : cases) {
    const double v = vek::DecodeSample(c.bytes.data(), c.encoding);
    Bytes out(c.bytes.size(), 0xAA);
    vek::EncodeSample(v, c.encoding, out.data());
    EXPECT_EQ(out, c.bytes) << "encoding " << static_cast<int>(c.encoding) << " value " << v;
  }
}

}  // namespace
