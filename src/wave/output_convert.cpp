/*
 * Turns encoded sample bytes into typed output elements, with the encoding and output type
 * resolved once per call instead of once per sample. Both are run-time values that RunFor maps to
 * one instantiation of ConvertRun, whose loop decodes through Decode and writes through Store.
 * ConvertFrames works out how many frames the input really covers, runs that loop over them and
 * lets WriteSilence fill the rest, so a short read still yields a full output block. No state is
 * kept between calls; the caller supplies an output buffer large enough for the chosen type.
 */
#include "wave/output_convert.h"

#include <cmath>
#include <cstring>

namespace vek {
namespace {

template <typename T>
void Store(void* out, size_t index, T value) {
  // Copying bytes puts no alignment demand on the host's buffer, which arrives as a bare void
  // pointer. The index counts elements of T, not bytes.
  std::memcpy(static_cast<uint8_t*>(out) + index * sizeof(T), &value, sizeof(T));
}

uint32_t Le32(const uint8_t* p) {
  // Shifting bytes together gives the same number on a host of either byte order. Each byte is
  // widened to unsigned first, since a byte of 0x80 or more shifted by 24 would not fit a signed
  // int.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t Le64(const uint8_t* p) { return Le32(p) | static_cast<uint64_t>(Le32(p + 4)) << 32; }

// One file encoding, decoded without a switch per sample: the integer
// encodings give their integer (8-bit zero-extended, 16- and 24-bit
// sign-extended), the float ones their value.
template <SampleEncoding E> struct Decode;
// Each specialization offers either Integer or Value, and kFloat tells which one exists. Callers
// must therefore test it with if constexpr, so that the missing function is never instantiated.
template <> struct Decode<SampleEncoding::kUnsigned8> {
  static constexpr bool kFloat = false;
  static int32_t Integer(const uint8_t* p) { return p[0]; }
};
template <> struct Decode<SampleEncoding::kSigned16> {
  static constexpr bool kFloat = false;
  static int32_t Integer(const uint8_t* p) {
    // The trip through 16 unsigned bits makes the top bit a sign: bytes FF FF give 65535, then -1.
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
  }
};
template <> struct Decode<SampleEncoding::kSigned24> {
  static constexpr bool kFloat = false;
  static int32_t Integer(const uint8_t* p) {
    // Bit 23 is the sign: shifted into bit 31 and back.
    const uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                       static_cast<uint32_t>(p[2]) << 16;
    // Flipping bit 23 and subtracting its weight extends the sign: 0xFFFFFF becomes 0x7FFFFF, and
    // minus 0x800000 that is -1; 0x000001 becomes 0x800001 and ends as 1.
    return static_cast<int32_t>(u ^ 0x800000u) - 0x800000;
  }
};
template <> struct Decode<SampleEncoding::kSigned32> {
  static constexpr bool kFloat = false;
  static int32_t Integer(const uint8_t* p) { return static_cast<int32_t>(Le32(p)); }
};
template <> struct Decode<SampleEncoding::kFloat32> {
  static constexpr bool kFloat = true;
  static double Value(const uint8_t* p) {
    const uint32_t bits = Le32(p);
    float v;
    // The bit pattern is copied rather than read through a cast pointer, which would break the
    // aliasing rules.
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
};
template <> struct Decode<SampleEncoding::kFloat64> {
  static constexpr bool kFloat = true;
  static double Value(const uint8_t* p) {
    const uint64_t bits = Le64(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
};

template <SampleEncoding E>
double ValueOf(const uint8_t* p) {
  // A double holds every 32-bit integer exactly, so an integer sample is rounded only if
  // ConvertRun later narrows it to float: 16777217 becomes 16777216 there.
  if constexpr (Decode<E>::kFloat)
    return Decode<E>::Value(p);
  else
    return Decode<E>::Integer(p);
}

// What an integer output takes: the integer of an integer sample, a float
// sample truncated toward zero.
template <SampleEncoding E>
int64_t IntegerOf(const uint8_t* p) {
  // The result has 64 bits because a truncated float may exceed 32; ConvertRun does the cutting. A
  // float sample of 70000.0 gives 70000, of which a 16-bit output keeps 4464.
  if constexpr (Decode<E>::kFloat)
    return TruncateSample(Decode<E>::Value(p));
  else
    return Decode<E>::Integer(p);
}

// `count` samples `stride` bytes apart into consecutive output elements.
// Integer outputs keep the low bits of the sample's integer.
template <SampleEncoding E, OutputType T>
void ConvertRun(const uint8_t* in, size_t stride, size_t count, void* out) {
  // The stride is in bytes of input and may span several channels, while the output index advances
  // by one element, so one channel is picked out of interleaved data.
  for (size_t i = 0; i < count; ++i, in += stride) {
    if constexpr (T == OutputType::kFloat64)
      Store(out, i, ValueOf<E>(in));
    else if constexpr (T == OutputType::kFloat32)
      Store(out, i, static_cast<float>(ValueOf<E>(in)));
    else if constexpr (T == OutputType::kInt32)
      Store(out, i, static_cast<int32_t>(static_cast<uint32_t>(IntegerOf<E>(in))));
    else if constexpr (T == OutputType::kInt16)
      Store(out, i, static_cast<int16_t>(static_cast<uint16_t>(IntegerOf<E>(in))));
    else
      Store(out, i, static_cast<int8_t>(static_cast<uint8_t>(IntegerOf<E>(in))));
  }
}

using RunFn = void (*)(const uint8_t* in, size_t stride, size_t count, void* out);

// Taking the address of each instantiation is what generates the loops, so a new output type needs
// a case here as well as a branch in ConvertRun.
template <SampleEncoding E>
RunFn RunFor(OutputType type) {
  switch (type) {
    case OutputType::kFloat64: return &ConvertRun<E, OutputType::kFloat64>;
    case OutputType::kFloat32: return &ConvertRun<E, OutputType::kFloat32>;
    case OutputType::kInt32: return &ConvertRun<E, OutputType::kInt32>;
    case OutputType::kInt16: return &ConvertRun<E, OutputType::kInt16>;
    case OutputType::kInt8: return &ConvertRun<E, OutputType::kInt8>;
    case OutputType::kNone: break;
  }
  return nullptr;
}

// The conversion loop of an encoding and an output type, chosen once per
// block; null when either writes nothing.
RunFn RunFor(SampleEncoding encoding, OutputType type) {
  switch (encoding) {
    case SampleEncoding::kUnsigned8: return RunFor<SampleEncoding::kUnsigned8>(type);
    case SampleEncoding::kSigned16: return RunFor<SampleEncoding::kSigned16>(type);
    case SampleEncoding::kSigned24: return RunFor<SampleEncoding::kSigned24>(type);
    case SampleEncoding::kSigned32: return RunFor<SampleEncoding::kSigned32>(type);
    case SampleEncoding::kFloat32: return RunFor<SampleEncoding::kFloat32>(type);
    case SampleEncoding::kFloat64: return RunFor<SampleEncoding::kFloat64>(type);
    case SampleEncoding::kNone: break;
  }
  return nullptr;
}

}  // namespace

OutputType OutputTypeOf(uint32_t flags) {
  // The order in which the conversions run; the last bit present wins.
  static constexpr struct {
    uint32_t flag;
    OutputType type;
  } kOrder[] = {
      {kOutputFloat64, OutputType::kFloat64}, {kOutputInt8, OutputType::kInt8},
      {kOutputInt16, OutputType::kInt16},     {kOutputInt32, OutputType::kInt32},
      {kOutputFloat32, OutputType::kFloat32}, {kOutputFloat64Alt, OutputType::kFloat64},
  };
  OutputType winner = OutputType::kNone;
  // There is no early exit, because a later match must replace an earlier one: flags 0x18 select
  // kInt8 first and end as kInt16.
  for (const auto& step : kOrder)
    if (flags & step.flag) winner = step.type;
  return winner;
}

int OutputTypeSize(OutputType type) {
  switch (type) {
    case OutputType::kFloat64: return 8;
    case OutputType::kFloat32: return 4;
    case OutputType::kInt32: return 4;
    case OutputType::kInt16: return 2;
    case OutputType::kInt8: return 1;
    case OutputType::kNone: break;
  }
  return 0;
}

int64_t TruncateSample(double v) {
  // NaN fails both range tests below and would reach the cast, which is undefined for it and for
  // values that do not fit.
  if (std::isnan(v)) return 0;
  // 2^63 is exact in a double; anything at or beyond it does not fit.
  constexpr double kLimit = 9223372036854775808.0;
  if (v >= kLimit) return INT64_MAX;
  if (v <= -kLimit) return INT64_MIN;
  return static_cast<int64_t>(v);  // truncates toward zero
}

void ConvertSample(const uint8_t* sample, SampleEncoding encoding, OutputType type, void* out,
                   size_t index) {
  // A single sample is a run of length one, so the stride is irrelevant and 0 will do. The output
  // pointer is advanced here since ConvertRun starts at element 0.
  if (const RunFn run = RunFor(encoding, type))
    run(sample, 0, 1, static_cast<uint8_t*>(out) + index * OutputTypeSize(type));
}

void WriteSilence(OutputType type, void* out, size_t first, size_t count) {
  const size_t width = static_cast<size_t>(OutputTypeSize(type));
  if (width == 0 || count == 0) return;
  // Zero bytes are 0 and 0.0 in every output type.
  std::memset(static_cast<uint8_t*>(out) + first * width, 0, count * width);
}

int ConvertFrames(const uint8_t* buffer, size_t size, SampleEncoding encoding, int channelCount,
                  int channelIndex, int frames, OutputType type, void* out) {
  const int sampleSize = EncodingSize(encoding);
  if (sampleSize == 0 || type == OutputType::kNone || frames <= 0) return 0;
  // A channel the file does not have still fills the block, with zeros, and counts as written.
  if (channelCount <= 0 || channelIndex < 0 || channelIndex >= channelCount) {
    WriteSilence(type, out, 0, static_cast<size_t>(frames));
    return frames;
  }
  const size_t stride = static_cast<size_t>(channelCount) * sampleSize;
  const size_t offset = static_cast<size_t>(channelIndex) * sampleSize;
  // Frames whose sample lies wholly inside the buffer.
  size_t inside = size >= offset + sampleSize ? (size - offset - sampleSize) / stride + 1 : 0;
  // A buffer longer than the request must not push the run past the output's end. For 16-bit
  // stereo, channel 1 and 10 bytes, the line above gives (10 - 2 - 2) / 4 + 1 = 2: the third
  // sample would start at byte 10.
  if (inside > static_cast<size_t>(frames)) inside = static_cast<size_t>(frames);
  if (const RunFn run = RunFor(encoding, type)) run(buffer + offset, stride, inside, out);
  WriteSilence(type, out, inside, static_cast<size_t>(frames) - inside);
  return frames;
}

}  // namespace vek
