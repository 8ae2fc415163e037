#include "wave/output_convert.h"

#include <cmath>
#include <cstring>

namespace vek {
namespace {

template <typename T>
void Store(void* out, size_t index, T value) {
  std::memcpy(static_cast<uint8_t*>(out) + index * sizeof(T), &value, sizeof(T));
}

// Integer outputs keep the low bits of the sample's integer.
void StoreInteger(int64_t v, OutputType type, void* out, size_t index) {
  switch (type) {
    case OutputType::kInt32: Store(out, index, static_cast<int32_t>(static_cast<uint32_t>(v))); break;
    case OutputType::kInt16: Store(out, index, static_cast<int16_t>(static_cast<uint16_t>(v))); break;
    case OutputType::kInt8: Store(out, index, static_cast<int8_t>(static_cast<uint8_t>(v))); break;
    default: break;
  }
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
  if (std::isnan(v)) return 0;
  // 2^63 is exact in a double; anything at or beyond it does not fit.
  constexpr double kLimit = 9223372036854775808.0;
  if (v >= kLimit) return INT64_MAX;
  if (v <= -kLimit) return INT64_MIN;
  return static_cast<int64_t>(v);  // truncates toward zero
}

void ConvertSample(const uint8_t* sample, SampleEncoding encoding, OutputType type, void* out,
                   size_t index) {
  if (encoding == SampleEncoding::kNone || type == OutputType::kNone) return;
  const double v = DecodeSample(sample, encoding);
  switch (type) {
    case OutputType::kFloat64: Store(out, index, v); return;
    case OutputType::kFloat32: Store(out, index, static_cast<float>(v)); return;
    default: break;
  }
  const int64_t integer =
      IsFloatEncoding(encoding) ? TruncateSample(v) : DecodeIntegerSample(sample, encoding);
  StoreInteger(integer, type, out, index);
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
  if (channelCount <= 0 || channelIndex < 0 || channelIndex >= channelCount) {
    WriteSilence(type, out, 0, static_cast<size_t>(frames));
    return frames;
  }
  const size_t stride = static_cast<size_t>(channelCount) * sampleSize;
  const size_t offset = static_cast<size_t>(channelIndex) * sampleSize;
  // Frames whose sample lies wholly inside the buffer.
  size_t inside = size >= offset + sampleSize ? (size - offset - sampleSize) / stride + 1 : 0;
  if (inside > static_cast<size_t>(frames)) inside = static_cast<size_t>(frames);
  for (size_t i = 0; i < inside; ++i) ConvertSample(buffer + i * stride + offset, encoding, type, out, i);
  WriteSilence(type, out, inside, static_cast<size_t>(frames) - inside);
  return frames;
}

}  // namespace vek
