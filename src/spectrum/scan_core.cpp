#include "spectrum/scan_core.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "source/int24.h"
#include "source/sample_codec.h"
#include "spectrum/fft/fft.h"
#include "spectrum/window.h"
#include "toolkit/trace.h"

namespace vek {
namespace {

// Reads of one block go in pieces of at most this size, so that a record
// with an absurd frame size (a corrupt header) cannot ask for gigabytes.
constexpr int64_t kReadChunkBytes = int64_t{1} << 20;

int32_t ClampToInt32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// The stretch of one channel clamped to its data: blocks start at s, s + hop,
// ... below e.
struct ChannelStretch {
  int64_t frameBytes = 0;
  int64_t start = 0;  // s
  int64_t end = 0;    // e
  bool Empty() const { return frameBytes <= 0 || start >= end; }
};

ChannelStretch StretchOf(const SourceFile& record, const ScanInputs& in) {
  ChannelStretch c;
  c.frameBytes = ScanFrameBytes(record);
  if (c.frameBytes <= 0) return c;
  const int64_t lastFrame = LastFrame(record);
  c.start = std::max<int64_t>(in.startFrame, 0);
  c.end = std::min<int64_t>(in.endFrame, lastFrame);
  return c;
}

// How the samples of one channel lie in the file.
struct ChannelLayout {
  const ByteStream* stream = nullptr;
  SampleEncoding encoding = SampleEncoding::kNone;
  int64_t frameBytes = 0;
  int64_t sampleBytes = 0;  // of the encoding; 0 for an undecoded depth
  int32_t channelCount = 0;
  int32_t channelIndex = 0;
  int64_t dataStart = 0;

  // Sample k of the block at byte (k·channelCount + channelIndex) × sample
  // size: inside frame k whenever the record agrees with its frame size.
  bool SamplesInsideFrames() const {
    return sampleBytes > 0 && channelIndex >= 0 && channelIndex < channelCount &&
           channelCount * sampleBytes == frameBytes;
  }
};

ChannelLayout LayoutOf(const SourceFile& record, int64_t frameBytes) {
  ChannelLayout l;
  l.stream = record.audioStream.get();
  l.encoding = EncodingOf(record.type, record.format);
  l.frameBytes = frameBytes;
  l.sampleBytes = EncodingSize(l.encoding);
  l.channelCount = record.channelCount;
  l.channelIndex = record.channelIndex;
  l.dataStart = record.dataStart;
  return l;
}

template <typename Sample>
void DecodeStrided(const uint8_t* bytes, int64_t frames, int64_t stride, Complex* out) {
  for (int64_t k = 0; k < frames; ++k) {
    Sample v;
    std::memcpy(&v, bytes + k * stride, sizeof v);  // little-endian, as stored
    // (value, 0) in one store.
    _mm_storeu_pd(&out[k].re, _mm_set_sd(static_cast<double>(v)));
  }
}

// out[0..frames) = (sample, 0) from the channel's samples in `bytes`, which
// start at the first of those frames.
void DecodeFrames(const uint8_t* bytes, int64_t frames, const ChannelLayout& l, Complex* out) {
  const int64_t stride = l.frameBytes;
  const uint8_t* first = bytes + l.channelIndex * l.sampleBytes;
  switch (l.encoding) {
    case SampleEncoding::kUnsigned8: DecodeStrided<uint8_t>(first, frames, stride, out); break;
    case SampleEncoding::kSigned16: DecodeStrided<int16_t>(first, frames, stride, out); break;
    case SampleEncoding::kSigned24: DecodeStrided<Int24>(first, frames, stride, out); break;
    case SampleEncoding::kSigned32: DecodeStrided<int32_t>(first, frames, stride, out); break;
    case SampleEncoding::kFloat32: DecodeStrided<float>(first, frames, stride, out); break;
    case SampleEncoding::kFloat64: DecodeStrided<double>(first, frames, stride, out); break;
    case SampleEncoding::kNone: break;
  }
}

struct BlockRead {
  int64_t bytes = 0;       // bytes of the N frames that came
  bool endOfFile = false;  // fewer than N frames' worth came
  int64_t filled = 0;      // out[0..filled) written; the rest is the caller's to zero
};

// The common case: whole frames read in pieces, each piece decoded.
BlockRead ReadFramesInPieces(const ChannelLayout& l, uint64_t offset, int64_t n, std::vector<uint8_t>& buffer,
                             Complex* out) {
  BlockRead r;
  const int64_t framesPerPiece = std::max<int64_t>(1, std::min<int64_t>(n, kReadChunkBytes / l.frameBytes));
  buffer.resize(static_cast<size_t>(framesPerPiece * l.frameBytes));
  for (int64_t k0 = 0; k0 < n; k0 += framesPerPiece) {
    const int64_t want = std::min(framesPerPiece, n - k0) * l.frameBytes;
    const size_t got = l.stream->ReadAt(offset + static_cast<uint64_t>(k0 * l.frameBytes), buffer.data(),
                                        static_cast<size_t>(want));
    r.bytes += static_cast<int64_t>(got);
    const int64_t frames = static_cast<int64_t>(got) / l.frameBytes;
    DecodeFrames(buffer.data(), frames, l, out + k0);
    r.filled = k0 + frames;
    if (static_cast<int64_t>(got) < want) {
      r.endOfFile = true;
      break;
    }
  }
  return r;
}

// Everything else: a depth the scan does not decode (its samples are 0, so
// only the amount that would come counts), a frame larger than a piece, or
// a record whose channel does not fit its frame size. Only the samples that
// lie inside the bytes of the block are read, one by one.
BlockRead ReadSamplesOneByOne(const ChannelLayout& l, uint64_t offset, int64_t n, Complex* out) {
  BlockRead r;
  const uint64_t size = l.stream->Size();
  const int64_t want = n * l.frameBytes;
  const int64_t there = offset < size ? static_cast<int64_t>(std::min<uint64_t>(size - offset, static_cast<uint64_t>(want))) : 0;
  r.bytes = there;
  r.endOfFile = there < want;
  if (l.sampleBytes == 0) return r;
  const int64_t frames = there / l.frameBytes;
  std::memset(static_cast<void*>(out), 0, sizeof(Complex) * static_cast<size_t>(frames));
  r.filled = frames;
  for (int64_t k = 0; k < frames; ++k) {
    const int64_t at = (k * l.channelCount + l.channelIndex) * l.sampleBytes;
    if (at < 0 || at + l.sampleBytes > there) continue;
    uint8_t sample[8];
    if (l.stream->ReadAt(offset + static_cast<uint64_t>(at), sample, static_cast<size_t>(l.sampleBytes)) !=
        static_cast<size_t>(l.sampleBytes)) {
      r.endOfFile = true;
      break;
    }
    out[k].re = DecodeSample(sample, l.encoding);
  }
  return r;
}

// Reads the N frames of the block starting at frame p into the real parts
// of out[0..filled); the caller zeroes the rest. Only the physical end of the file
// shortens the read, not the end of the sample data.
BlockRead ReadBlock(const ChannelLayout& l, int64_t p, int64_t n, std::vector<uint8_t>& buffer, Complex* out) {
  const int64_t offset = l.dataStart + p * l.frameBytes;
  if (l.stream == nullptr || offset < 0) return BlockRead{0, true, 0};
  if (l.SamplesInsideFrames() && l.frameBytes <= kReadChunkBytes)
    return ReadFramesInPieces(l, static_cast<uint64_t>(offset), n, buffer, out);
  return ReadSamplesOneByOne(l, static_cast<uint64_t>(offset), n, out);
}

// log2 of N, rounded down (N a power of two in this system).
int32_t FloorLog2(int64_t n) {
  int32_t m = 0;
  while ((int64_t{2} << m) <= n) ++m;
  return m;
}

// Window, transform and magnitudes of bins 0..N/2 of one block, with the
// primitives in the order every spectrum of the system uses them; the plan
// and its work buffer are the scan's, made once.
void TransformBlock(int32_t windowType, int32_t n, ScanState& state, double* magnitude) {
  Complex* block = state.complexBuffer.data();
  if (windowType >= WindowHamming && windowType <= WindowBlackman) ApplyWindowOfType(windowType, block, n);
  ForwardFftInPlace(block, state.plan.get(), state.workBuffer.empty() ? nullptr : state.workBuffer.data());
  ComplexMagnitude(block, magnitude, n / 2 + 1);
}

// sum[j] += magnitude[j] × weight, two at a time.
void AddWeighted(const double* magnitude, double weight, size_t count, double* sum) {
  const __m128d w = _mm_set1_pd(weight);
  size_t j = 0;
  for (; j + 2 <= count; j += 2)
    _mm_storeu_pd(sum + j, _mm_add_pd(_mm_loadu_pd(sum + j), _mm_mul_pd(_mm_loadu_pd(magnitude + j), w)));
  for (; j < count; ++j) sum[j] += magnitude[j] * weight;
}

int64_t PlannedBlocks(int64_t frames, double overlap, int32_t n, int64_t hop) {
  const double exactHop = (1.0 - overlap) * n;
  const double blocks = std::ceil(static_cast<double>(frames) / (exactHop >= 1.0 ? exactHop : static_cast<double>(hop)));
  return static_cast<int64_t>(blocks);
}

// The plan of order log2 N (flag 2, hint 0) and the work buffer it asks for.
bool MakePlan(int32_t n, ScanState& state) {
  FftPlan* plan = nullptr;
  if (CreateFftPlan(&plan, FloorLog2(n), ScaleInverse, 0) != StatusSuccess) return false;
  state.plan.reset(plan);
  int32_t workBytes = 0;
  GetFftWorkSize(plan, &workBytes);
  state.workBuffer.assign(static_cast<size_t>(workBytes > 0 ? workBytes : 0), 0);
  return true;
}

bool AllocateBuffers(int32_t channels, int32_t n, ScanState& state) {
  try {
    const size_t bins = static_cast<size_t>(n / 2 + 1);
    state.result.assign(static_cast<size_t>(channels), std::vector<double>(bins, 0.0));
    state.magnitudeBuffer.assign(bins, 0.0);
    state.complexBuffer.assign(static_cast<size_t>(n), Complex{0.0, 0.0});
    if (MakePlan(n, state)) return true;
    state.result.clear();
    state.ReleaseBuffers();
    return false;
  } catch (const std::bad_alloc&) {
    state.result.clear();
    state.ReleaseBuffers();
    return false;
  }
}

}  // namespace

void FftPlanDeleter::operator()(FftPlan* plan) const { DestroyFftPlan(plan); }

void ScanState::ReleaseBuffers() {
  std::vector<uint8_t>().swap(readBuffer);
  ComplexBuffer().swap(complexBuffer);
  std::vector<double>().swap(magnitudeBuffer);
  plan.reset();
  std::vector<uint8_t>().swap(workBuffer);
}

int64_t ScanFrameBytes(const SourceFile& record) {
  return std::max<int64_t>(FrameSize(record), 0);
}

double ChannelFullScale(const SourceFile& record) { return FullScale(EncodingOf(record.type, record.format)); }

void RunFftScan(const ScanInputs& in, ScanProgress& progress, ScanState& state) {
  state.stopFlag = false;
  state.weight = 0.0;
  state.result.clear();
  if (in.records == nullptr || in.channelCount < 1) return;
  const int32_t n = in.fftSize;
  if (n < 1) return;
  if (!AllocateBuffers(in.channelCount, n, state)) return;

  int64_t total = 0;
  for (int32_t c = 0; c < in.channelCount; ++c) {
    const ChannelStretch stretch = StretchOf(in.records[c], in);
    if (!stretch.Empty() && in.records[c].channelCount > 0) total += stretch.end - stretch.start;
  }
  progress.InitProgress(ClampToInt32(total));
  const int64_t progressStep = std::max<int64_t>(1, total / 100);
  int64_t progressCounter = 0;
  int64_t framesDone = 0;

  // N·(1 - overlap) frames, and at least one so that the blocks move on.
  const int64_t hop = std::max<int64_t>(1, static_cast<int64_t>(n * (1.0 - in.overlap)));
  const size_t bins = static_cast<size_t>(n / 2 + 1);

  for (int32_t c = 0; c < in.channelCount && !state.stopFlag; ++c) {
    const SourceFile& record = in.records[c];
    const ChannelStretch stretch = StretchOf(record, in);
    if (stretch.Empty() || record.channelCount <= 0) continue;
    const ChannelLayout layout = LayoutOf(record, stretch.frameBytes);
    state.readBuffer.clear();
    state.weight = 1.0 / static_cast<double>(PlannedBlocks(stretch.end - stretch.start, in.overlap, n, hop));
    std::vector<double>& sum = state.result[static_cast<size_t>(c)];

    for (int64_t p = stretch.start;;) {
      if (progress.StopSignalled()) {
        state.stopFlag = true;
        break;
      }
      Complex* block = state.complexBuffer.data();
      const BlockRead read = ReadBlock(layout, p, n, state.readBuffer, block);
      if (read.bytes > 0) {
        std::memset(static_cast<void*>(block + read.filled), 0, sizeof(Complex) * static_cast<size_t>(n - read.filled));
        TransformBlock(in.windowType, n, state, state.magnitudeBuffer.data());
        AddWeighted(state.magnitudeBuffer.data(), state.weight, bins, sum.data());
      }
      p += hop;
      if (p >= stretch.end) break;
      if (progressCounter < progressStep) {
        progressCounter += hop;
      } else {
        progress.UpdateProgress(ClampToInt32(p - stretch.start + framesDone));
        progressCounter = 0;
      }
      if (read.endOfFile) break;
    }
    framesDone += stretch.end - stretch.start;
  }
}

// ----------------------------------------------------------------- Dialog

namespace {
// Updates of the bar over the life of the module, as the debug line counts
// them.
std::atomic<int32_t> progressUpdateCount{0};
}  // namespace

void HandleInitProgress(ProgressBarControl& bar, int32_t total, int32_t position) {
  bar.SetRange(0, total);
  bar.SetPosition(position);
  int32_t lower = 0, upper = 0;
  bar.GetRange(&lower, &upper);
  Trace("Init Progress Bar Max=%d - Min=%d\n", upper, lower);
}

void HandleUpdateProgress(ProgressBarControl& bar, int32_t value) {
  int32_t lower = 0, upper = 0;
  bar.GetRange(&lower, &upper);
  if (value > upper) {
    bar.SetPosition(upper);
    Trace("Update Progress Bar [Max] %d\n", upper);
    return;
  }
  const int32_t previous = bar.Position();
  if (previous >= value) {
    Trace("No Update Progress Bar.\n");
    return;
  }
  bar.SetPosition(value);
  const int32_t now = bar.Position();
  if (now != value) Trace("No Correct Update Progress Bar New=%d - Cur:%d - Prev=%d\n", value, now, previous);
  Trace("Update [%d] Progress Bar Cur=%d - Prev=%d\n", progressUpdateCount.fetch_add(1), value, previous);
}

void TraceDroppedUpdate(int32_t value) { Trace("Spillaggio di un altro DS_UPDATEPRG %d\n", value); }

}  // namespace vek
