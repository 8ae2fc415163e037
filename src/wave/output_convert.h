// Conversion of file samples into the host's output buffers. Samples keep
// their numbers, nothing is scaled: a 16-bit sample of 1000 becomes 1000.0
// in a float buffer, the 8-bit sample 0x80 becomes 128.
//
//   OutputType t = OutputTypeOf(buffer.flags);      // kNone: write nothing
//   ConvertFrames(readBuffer, readBytes, encoding, channelCount, channelIndex,
//                 frames, t, buffer.data);
//
// A buffer may carry several type bits. The conversions are defined to run
// in the order 0x02, 0x10, 0x08, 0x04, 0x20, 0x40 over the same buffer, so
// the last one wins; OutputTypeOf names that winner and only it is written:
// the earlier ones would be overwritten anyway, and a wider one would write
// past the end of a buffer sized for the winner.
#pragma once

#include <cstddef>
#include <cstdint>

#include "source/sample_codec.h"

namespace vek {

// Sample-type flag bits of a host buffer.
constexpr uint32_t kOutputFloat64 = 0x02;
constexpr uint32_t kOutputInt32 = 0x04;
constexpr uint32_t kOutputInt16 = 0x08;
constexpr uint32_t kOutputInt8 = 0x10;
constexpr uint32_t kOutputFloat32 = 0x20;
constexpr uint32_t kOutputFloat64Alt = 0x40;

enum class OutputType { kNone, kFloat64, kFloat32, kInt32, kInt16, kInt8 };

// The sample type a buffer with these flags ends up holding; kNone when no
// known bit is set.
OutputType OutputTypeOf(uint32_t flags);

// Bytes of one output sample; 0 for kNone.
int OutputTypeSize(OutputType type);

// Writes one sample, decoded from `sample` in the file's encoding, as
// element `index` of the output buffer:
//   float outputs: the value (64-bit floats narrowed for a 32-bit output);
//   integer outputs from integer samples: the integer (8-bit zero-extended,
//     16- and 24-bit sign-extended), cut to the output's low bits (a 24-bit
//     sample keeps its low 16 bits in a 16-bit output, its low 8 in an
//     8-bit one);
//   integer outputs from float samples: the value truncated toward zero,
//     cut to the output's low bits (-1.7 gives -1, as 8 bits 0xFF).
// Nothing is written for kNone or an encoding that is not decoded.
void ConvertSample(const uint8_t* sample, SampleEncoding encoding, OutputType type, void* out,
                   size_t index);

// Converts `frames` frames of channel `channelIndex` from an interleaved
// buffer of `size` bytes: element i of the output is the sample at index
// i x channelCount + channelIndex. Frames whose sample does not lie wholly
// inside the buffer are written as zeros. Returns the frames written
// (0 when the type or encoding writes nothing).
int ConvertFrames(const uint8_t* buffer, size_t size, SampleEncoding encoding, int channelCount,
                  int channelIndex, int frames, OutputType type, void* out);

// Writes `count` zero samples of the type from element `first` on.
void WriteSilence(OutputType type, void* out, size_t first, size_t count);

// The integer that a float sample stands for in an integer output: the
// value truncated toward zero (NaN gives 0, values beyond the 64-bit range
// the nearest end of it); the output keeps the low bits.
int64_t TruncateSample(double v);

}  // namespace vek
