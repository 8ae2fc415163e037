// Conversion of file samples into the host's buffer types: one row per host
// type and file type, the order of several type bits, and the frames that
// an interleaved buffer does not hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "source/sample_codec.h"
#include "wave/output_convert.h"

namespace {

using vek::OutputType;
using vek::SampleEncoding;
using Bytes = std::vector<uint8_t>;

const char* Name(SampleEncoding e) {
  switch (e) {
    case SampleEncoding::kUnsigned8: return "u8";
    case SampleEncoding::kSigned16: return "s16";
    case SampleEncoding::kSigned24: return "s24";
    case SampleEncoding::kSigned32: return "s32";
    case SampleEncoding::kFloat32: return "f32";
    case SampleEncoding::kFloat64: return "f64";
    default: return "none";
  }
}

// The bytes of one sample in the file's encoding.
Bytes Encoded(SampleEncoding e, double v) {
  Bytes b(static_cast<size_t>(vek::EncodingSize(e)));
  if (e == SampleEncoding::kFloat32) {
    const float f = static_cast<float>(v);  // -1.7 is not a float: round it first
    std::memcpy(b.data(), &f, 4);
  } else {
    vek::EncodeSample(v, e, b.data());
  }
  return b;
}

// The bytes one output sample of the type should hold.
Bytes Expected(OutputType t, double floatValue, int64_t intValue) {
  Bytes b(static_cast<size_t>(vek::OutputTypeSize(t)));
  switch (t) {
    case OutputType::kFloat64: std::memcpy(b.data(), &floatValue, 8); break;
    case OutputType::kFloat32: {
      const float f = static_cast<float>(floatValue);
      std::memcpy(b.data(), &f, 4);
      break;
    }
    default:
      for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(intValue >> (8 * i));
  }
  return b;
}

struct Row {
  uint32_t flags;
  SampleEncoding encoding;
  double sample;
  double floatOut;  // for float outputs
  int64_t intOut;   // for integer outputs: the low bits are compared
};

constexpr SampleEncoding U8 = SampleEncoding::kUnsigned8;
constexpr SampleEncoding S16 = SampleEncoding::kSigned16;
constexpr SampleEncoding S24 = SampleEncoding::kSigned24;
constexpr SampleEncoding S32 = SampleEncoding::kSigned32;
constexpr SampleEncoding F32 = SampleEncoding::kFloat32;
constexpr SampleEncoding F64 = SampleEncoding::kFloat64;

// flags   file  sample              float out           integer out
const Row kRows[] = {
    // 64-bit float (0x02 and 0x40): the value, unscaled
    {0x02, U8, 0x80, 128.0, 0},
    {0x02, S16, -32768, -32768.0, 0},
    {0x02, S16, 1000, 1000.0, 0},
    {0x02, S24, -8388608, -8388608.0, 0},
    {0x02, S24, 8388607, 8388607.0, 0},
    {0x02, S32, 2147483647, 2147483647.0, 0},
    {0x02, F32, -1.5, -1.5, 0},
    {0x02, F64, 1e10, 1e10, 0},
    {0x40, U8, 255, 255.0, 0},
    {0x40, S16, 32767, 32767.0, 0},
    {0x40, S24, -1, -1.0, 0},
    {0x40, S32, -5, -5.0, 0},
    {0x40, F64, -0.25, -0.25, 0},
    // 32-bit float: 64-bit floats narrowed
    {0x20, U8, 0x80, 128.0, 0},
    {0x20, S16, -1000, -1000.0, 0},
    {0x20, S24, -8388608, -8388608.0, 0},
    {0x20, S24, 8388607, 8388607.0, 0},  // 24 bits fit a float exactly
    {0x20, S32, 16777217, 16777216.0, 0},
    {0x20, F32, 0.5, 0.5, 0},
    {0x20, F64, 0.1, 0.1, 0},
    // 32-bit integer: 8-bit zero-extended, 16- and 24-bit sign-extended, floats truncated
    {0x04, U8, 200, 0, 200},
    {0x04, S16, -2, 0, -2},
    {0x04, S24, -2, 0, -2},
    {0x04, S24, -8388608, 0, -8388608},
    {0x04, S24, 0x7FFFFF, 0, 0x7FFFFF},
    {0x04, S32, -123456789, 0, -123456789},
    {0x04, F32, -1.7, 0, -1},
    {0x04, F64, 2.9, 0, 2},
    {0x04, F64, -2147483648.0, 0, -2147483648LL},
    // 16-bit integer: low 16 bits
    {0x08, U8, 255, 0, 255},
    {0x08, S16, -32768, 0, -32768},
    {0x08, S24, 0x123456, 0, 0x3456},
    {0x08, S24, -8388608, 0, 0},       // 0x800000: low 16 bits 0
    {0x08, S24, -40000, 0, 25536},     // 0xFF63C0: low 16 bits 0x63C0
    {0x08, S24, -2, 0, -2},
    {0x08, S32, 0x12345678, 0, 0x5678},
    {0x08, S32, -65535, 0, 1},
    {0x08, F32, -1.7, 0, -1},
    {0x08, F64, 70000.9, 0, 70000},
    // 8-bit integer: low 8 bits
    {0x10, U8, 0x80, 0, 0x80},
    {0x10, S16, 0x1234, 0, 0x34},
    {0x10, S24, 0x123456, 0, 0x56},
    {0x10, S24, -8388608, 0, 0},
    {0x10, S24, -129, 0, 0x7F},
    {0x10, S32, -1, 0, 0xFF},
    {0x10, F32, -1.7, 0, 0xFF},
    {0x10, F64, 300.5, 0, 300},
    // Several bits: the conversions run as 0x02, 0x10, 0x08, 0x04, 0x20, 0x40
    {0x02 | 0x10, S16, 0x0102, 0, 0x02},
    {0x10 | 0x08, S16, 0x0102, 0, 0x0102},
    {0x08 | 0x04, S16, -3, 0, -3},
    {0x04 | 0x20, S16, -3, -3.0, 0},
    {0x02 | 0x20, F64, 0.1, 0.1, 0},
    {0x20 | 0x40, F64, 0.1, 0.1, 0},
    {0x40 | 0x10, S16, 7, 7.0, 0},
    {0x7E, F32, -1.7, static_cast<float>(-1.7), 0},
};

TEST(OutputConvert, EveryHostTypeFromEveryFileType) {
  for (const Row& row : kRows) {
    const OutputType type = vek::OutputTypeOf(row.flags);
    const int width = vek::OutputTypeSize(type);
    ASSERT_GT(width, 0);
    const Bytes sample = Encoded(row.encoding, row.sample);
    // Two elements of the widest type: the second one must stay untouched.
    Bytes out(16, 0xAB);
    vek::ConvertSample(sample.data(), row.encoding, type, out.data(), 0);
    const Bytes want = Expected(type, row.floatOut, row.intOut);
    const Bytes got(out.begin(), out.begin() + width);
    EXPECT_EQ(got, want) << "flags 0x" << std::hex << row.flags << std::dec << " from "
                         << Name(row.encoding) << " " << row.sample;
    for (size_t i = static_cast<size_t>(width); i < out.size(); ++i)
      ASSERT_EQ(out[i], 0xAB) << "byte " << i << " written past the element, flags 0x" << std::hex
                              << row.flags;
  }
}

TEST(OutputConvert, TypeOfFlagsFollowsTheConversionOrder) {
  struct {
    uint32_t flags;
    OutputType type;
  } const rows[] = {
      {0x00, OutputType::kNone},    {0x01, OutputType::kNone},    {0x80, OutputType::kNone},
      {0x02, OutputType::kFloat64}, {0x40, OutputType::kFloat64}, {0x20, OutputType::kFloat32},
      {0x04, OutputType::kInt32},   {0x08, OutputType::kInt16},   {0x10, OutputType::kInt8},
      {0x12, OutputType::kInt8},    {0x18, OutputType::kInt16},   {0x1C, OutputType::kInt32},
      {0x3E, OutputType::kFloat32}, {0x7E, OutputType::kFloat64}, {0x42, OutputType::kFloat64},
  };
  for (const auto& row : rows)
    EXPECT_EQ(vek::OutputTypeOf(row.flags), row.type) << "flags 0x" << std::hex << row.flags;
}

TEST(OutputConvert, NoKnownFlagOrUndecodedSampleWritesNothing) {
  const Bytes sample = Encoded(S16, 1234);
  Bytes out(8, 0xAB);
  vek::ConvertSample(sample.data(), S16, vek::OutputTypeOf(0x81), out.data(), 0);
  EXPECT_EQ(out, Bytes(8, 0xAB));
  vek::ConvertSample(sample.data(), SampleEncoding::kNone, OutputType::kFloat64, out.data(), 0);
  EXPECT_EQ(out, Bytes(8, 0xAB));
  EXPECT_EQ(vek::ConvertFrames(sample.data(), sample.size(), SampleEncoding::kNone, 1, 0, 1,
                               OutputType::kInt16, out.data()),
            0);
  EXPECT_EQ(out, Bytes(8, 0xAB));
}

TEST(OutputConvert, FloatTruncationStaysDefinedOutsideTheIntegerRange) {
  EXPECT_EQ(vek::TruncateSample(-1.7), -1);
  EXPECT_EQ(vek::TruncateSample(1.7), 1);
  EXPECT_EQ(vek::TruncateSample(-0.9), 0);
  EXPECT_EQ(vek::TruncateSample(std::nan("")), 0);
  EXPECT_EQ(vek::TruncateSample(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(vek::TruncateSample(-1e300), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(vek::TruncateSample(std::numeric_limits<double>::infinity()),
            std::numeric_limits<int64_t>::max());
}

TEST(OutputConvert, FramesTakeTheirChannelAndSilenceBeyondTheBuffer) {
  // Stereo 16-bit: left 1, 2, 3; right -1, -2, -3; then half a frame.
  const int16_t samples[] = {1, -1, 2, -2, 3, -3, 4};
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(samples);
  int16_t right[5];
  std::fill(std::begin(right), std::end(right), int16_t{0x5555});
  EXPECT_EQ(vek::ConvertFrames(bytes, sizeof samples, S16, 2, 1, 5, OutputType::kInt16, right), 5);
  const int16_t wantRight[] = {-1, -2, -3, 0, 0};  // frame 3 has no right sample
  EXPECT_TRUE(std::equal(std::begin(right), std::end(right), wantRight));

  double left[5];
  std::fill(std::begin(left), std::end(left), 99.0);
  vek::ConvertFrames(bytes, sizeof samples, S16, 2, 0, 5, OutputType::kFloat64, left);
  const double wantLeft[] = {1.0, 2.0, 3.0, 4.0, 0.0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(left[i], wantLeft[i]) << "frame " << i;
}

TEST(OutputConvert, TwentyFourBitFramesStepByThreeBytes) {
  // Stereo 24-bit: left 0x7FFFFF, -1, 0x123456; right -0x800000, 2, -0x123456;
  // then a left sample with only two bytes of its right one.
  const int32_t samples[] = {0x7FFFFF, -0x800000, -1, 2, 0x123456, -0x123456, 77};
  Bytes bytes;
  for (int32_t v : samples) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    bytes.push_back(static_cast<uint8_t>(v >> 16));
  }
  bytes.push_back(0x01);
  bytes.push_back(0x02);  // a right sample cut short
  int32_t right[5];
  std::fill(std::begin(right), std::end(right), 0x55555555);
  EXPECT_EQ(vek::ConvertFrames(bytes.data(), bytes.size(), S24, 2, 1, 5, OutputType::kInt32, right), 5);
  const int32_t wantRight[] = {-0x800000, 2, -0x123456, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(right[i], wantRight[i]) << "frame " << i;

  int16_t left[5];
  std::fill(std::begin(left), std::end(left), int16_t{0x5555});
  vek::ConvertFrames(bytes.data(), bytes.size(), S24, 2, 0, 5, OutputType::kInt16, left);
  // Low 16 bits of 0x7FFFFF, -1, 0x123456, 77; no fifth frame.
  const int16_t wantLeft[] = {-1, -1, 0x3456, 77, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(left[i], wantLeft[i]) << "frame " << i;
}

TEST(OutputConvert, SilenceIsZeroInEveryType) {
  for (uint32_t flags : {0x02u, 0x04u, 0x08u, 0x10u, 0x20u}) {
    const OutputType type = vek::OutputTypeOf(flags);
    Bytes out(40, 0xCD);
    vek::WriteSilence(type, out.data(), 1, 3);
    const size_t w = static_cast<size_t>(vek::OutputTypeSize(type));
    for (size_t i = 0; i < out.size(); ++i) {
      const bool inside = i >= w && i < 4 * w;
      EXPECT_EQ(out[i], inside ? 0 : 0xCD) << "flags 0x" << std::hex << flags << " byte " << i;
    }
  }
}

}  // namespace
