#include "spectrum/scan_core.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

#include "source/int24.h"
#include "source/sample_codec.h"
#include "spectrum/window.h"
#include "toolkit/trace.h"

namespace vek {
namespace {

// Reads go in pieces of at most this size, so that a record with an absurd
// frame size (a corrupt header) cannot ask for gigabytes.
constexpr int64_t kReadChunkBytes = int64_t{1} << 20;
// A helper's read window holds at least this much of the file, so that one
// read serves a run of blocks and each byte is read once, overlap or not.
constexpr int64_t kReadWindowBytes = int64_t{256} << 10;
// Leaves per channel at most: enough for helpers to share a channel
// evenly, few enough that their partial sums stay small.
constexpr int64_t kLeavesPerChannel = 128;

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

// out[k] = sample k × weights[k], the window applied on the way.
template <typename Sample>
void DecodeStrided(const uint8_t* bytes, int64_t frames, int64_t stride, const double* weights, double* out) {
  for (int64_t k = 0; k < frames; ++k) {
    Sample v;
    std::memcpy(&v, bytes + k * stride, sizeof v);  // little-endian, as stored
    out[k] = static_cast<double>(v) * weights[k];
  }
}

// out[0..frames) from the channel's samples in `bytes`, which start at the
// first of those frames, windowed by weights[0..frames).
void DecodeFrames(const uint8_t* bytes, int64_t frames, const ChannelLayout& l, const double* weights, double* out) {
  const int64_t stride = l.frameBytes;
  const uint8_t* first = bytes + l.channelIndex * l.sampleBytes;
  switch (l.encoding) {
    case SampleEncoding::kUnsigned8: DecodeStrided<uint8_t>(first, frames, stride, weights, out); break;
    case SampleEncoding::kSigned16: DecodeStrided<int16_t>(first, frames, stride, weights, out); break;
    case SampleEncoding::kSigned24: DecodeStrided<Int24>(first, frames, stride, weights, out); break;
    case SampleEncoding::kSigned32: DecodeStrided<int32_t>(first, frames, stride, weights, out); break;
    case SampleEncoding::kFloat32: DecodeStrided<float>(first, frames, stride, weights, out); break;
    case SampleEncoding::kFloat64: DecodeStrided<double>(first, frames, stride, weights, out); break;
    case SampleEncoding::kNone: break;
  }
}

// How a channel's blocks are read.
enum class ReadMode {
  kWindow,    // a window of frames sliding along the blocks: each byte read once
  kPieces,    // each block's frames in pieces (its N frames pass kReadChunkBytes)
  kOneByOne,  // sample by sample: an undecoded depth, a frame larger than a
              // piece, or a record whose channel does not fit its frame size
};

// One channel's share of the scan, fixed before the first block.
struct ChannelWork {
  ChannelStretch stretch;
  ChannelLayout layout;
  ReadMode mode = ReadMode::kOneByOne;
  int64_t windowFrames = 0;  // kWindow: frames the window holds
  int64_t runBlocks = 0;     // blocks read: up to the first that reaches the end of the file
  int64_t leafBlocks = 1;    // blocks per leaf (the last one may have fewer)
  int64_t leaves = 0;        // 0: the channel is skipped
  int64_t firstUnit = 0;     // leaf 0's place in the scan's sequence of leaves
  double weight = 0.0;       // 1 / the planned block count

  int64_t ReadBufferBytes(int32_t n) const {
    switch (mode) {
      case ReadMode::kWindow: return windowFrames * layout.frameBytes;
      case ReadMode::kPieces: return std::min<int64_t>(n, kReadChunkBytes / layout.frameBytes) * layout.frameBytes;
      case ReadMode::kOneByOne: break;
    }
    return 0;
  }
};

// The sum of the leaves [index·2^level, (index + 1)·2^level) of a channel:
// a node of the fixed binary tree over its leaves.
struct SumNode {
  int32_t level;
  int64_t index;
  double* sum;
};

// Pushes the node of the next leaves onto a stack of the nodes of the
// leaves before, merging it with its left sibling (left + right) while that
// is on top: the stack then holds the tree's nodes of the leaves pushed, a
// stack made of any run of whole nodes in order ends the same, and so do
// the sums. merge(left, right) adds right's sum to left's.
template <typename Merge>
void PushMerging(std::vector<SumNode>& stack, SumNode node, Merge merge) {
  while (!stack.empty()) {
    SumNode& left = stack.back();
    if (left.level != node.level || left.index % 2 != 0 || left.index + 1 != node.index) break;
    merge(left, node);
    node = SumNode{left.level + 1, left.index / 2, left.sum};
    stack.pop_back();
  }
  stack.push_back(node);
}

// The nodes of one channel's leaves that one helper summed, when they are
// not all of them.
struct Partial {
  int32_t channel = -1;
  std::vector<SumNode> nodes;
};

// One helper's stretch of leaves and its bookkeeping, sized before the
// first block so that no block allocates.
struct HelperRun {
  int64_t firstUnit = 0;
  int64_t endUnit = 0;
  std::vector<double*> freeSums;  // of its ScanHelper's arrays
  std::vector<SumNode> stack;     // the nodes of the channel at hand
  Partial partials[2];            // its first and last channel, when partial
  int32_t partialCount = 0;
};

// The sliding window of a helper's reads over one channel: frames
// [first, first + count) of the file at the start of its buffer.
class FrameWindow {
 public:
  explicit FrameWindow(uint8_t* buffer) : buffer_(buffer) {}

  // A new channel, whose blocks reach no frame at `limit` or beyond.
  void Reset(const ChannelLayout* layout, int64_t capacity, int64_t limit) {
    l_ = layout;
    capacity_ = capacity;
    limit_ = limit;
    first_ = count_ = 0;
    endOfFile_ = false;
  }

  // Holds frames [p, p + n) as far as the file goes (and `limit`, past
  // which no block reaches); returns how many, from Frames() on.
  int64_t Cover(int64_t p, int64_t n) {
    const int64_t fb = l_->frameBytes;
    if (p >= first_ && p <= first_ + count_) {
      const int64_t drop = p - first_;
      if (drop > 0 && count_ > drop) std::memmove(buffer_, buffer_ + drop * fb, static_cast<size_t>((count_ - drop) * fb));
      count_ -= drop;
      first_ = p;
    } else {
      first_ = p;
      count_ = 0;
      endOfFile_ = false;
    }
    if (count_ < n && !endOfFile_) Fill();
    return std::min(n, count_);
  }
  const uint8_t* Frames() const { return buffer_; }

 private:
  void Fill() {
    const int64_t fb = l_->frameBytes;
    const int64_t want = std::min(capacity_, limit_ - first_) - count_;
    const int64_t offset = l_->dataStart + (first_ + count_) * fb;
    if (want <= 0 || offset < 0) return;
    const size_t got = l_->stream->ReadAt(static_cast<uint64_t>(offset), buffer_ + count_ * fb,
                                         static_cast<size_t>(want * fb));
    count_ += static_cast<int64_t>(got) / fb;
    if (static_cast<int64_t>(got) < want * fb) endOfFile_ = true;
  }

  uint8_t* const buffer_;
  const ChannelLayout* l_ = nullptr;
  int64_t capacity_ = 0;
  int64_t limit_ = 0;
  int64_t first_ = 0;
  int64_t count_ = 0;
  bool endOfFile_ = false;
};

// Each block's frames read in pieces, each piece decoded; returns the
// frames decoded.
int64_t ReadFramesInPieces(const ChannelLayout& l, uint64_t offset, int64_t n, std::vector<uint8_t>& buffer,
                           const double* weights, double* out) {
  const int64_t framesPerPiece = static_cast<int64_t>(buffer.size()) / l.frameBytes;
  int64_t filled = 0;
  for (int64_t k0 = 0; k0 < n; k0 += framesPerPiece) {
    const int64_t want = std::min(framesPerPiece, n - k0) * l.frameBytes;
    const size_t got = l.stream->ReadAt(offset + static_cast<uint64_t>(k0 * l.frameBytes), buffer.data(),
                                        static_cast<size_t>(want));
    const int64_t frames = static_cast<int64_t>(got) / l.frameBytes;
    DecodeFrames(buffer.data(), frames, l, weights + k0, out + k0);
    filled = k0 + frames;
    if (static_cast<int64_t>(got) < want) break;
  }
  return filled;
}

// Only the samples that lie inside the bytes of the block are read, one by
// one (an undecoded depth has none: its samples are 0).
int64_t ReadSamplesOneByOne(const ChannelLayout& l, uint64_t offset, int64_t n, const double* weights, double* out) {
  const uint64_t size = l.stream->Size();
  const int64_t want = n * l.frameBytes;
  const int64_t there = offset < size ? static_cast<int64_t>(std::min<uint64_t>(size - offset, static_cast<uint64_t>(want))) : 0;
  if (l.sampleBytes == 0) return 0;
  const int64_t frames = there / l.frameBytes;
  std::fill(out, out + frames, 0.0);
  for (int64_t k = 0; k < frames; ++k) {
    const int64_t at = (k * l.channelCount + l.channelIndex) * l.sampleBytes;
    if (at < 0 || at + l.sampleBytes > there) continue;
    uint8_t sample[8];
    if (l.stream->ReadAt(offset + static_cast<uint64_t>(at), sample, static_cast<size_t>(l.sampleBytes)) !=
        static_cast<size_t>(l.sampleBytes))
      break;
    out[k] = DecodeSample(sample, l.encoding) * weights[k];
  }
  return frames;
}

// The portable helper threads.
class StdScanThreads final : public ScanThreads {
 public:
  StdScanThreads() { threads_.reserve(kMaxScanThreads); }
  ~StdScanThreads() override { JoinAll(); }
  bool Start(Task task, void* context, int32_t helper) override {
    try {
      threads_.emplace_back(task, context, helper);
      return true;
    } catch (...) {
      return false;
    }
  }
  void JoinAll() override {
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace

// The shared plan of one scan and what its helpers share while it runs.
struct ScanRun {
  const ScanInputs* in = nullptr;
  ScanProgress* progress = nullptr;
  ScanState* state = nullptr;
  int32_t n = 0;
  size_t bins = 0;
  int64_t hop = 1;
  std::vector<ChannelWork> channels;
  std::vector<HelperRun> helpers;
  int64_t total = 0;  // frames of all channels
  int64_t step = 1;   // frames between two progress updates
  std::atomic<int64_t> framesDone{0};
  std::atomic<int64_t> lastPosted{0};
  // Taken (without waiting) around every call into the progress object.
  std::atomic_flag calling = ATOMIC_FLAG_INIT;

  int32_t ChannelOfUnit(int64_t unit) const {
    for (size_t c = 0; c < channels.size(); ++c)
      if (unit >= channels[c].firstUnit && unit < channels[c].firstUnit + channels[c].leaves) return static_cast<int32_t>(c);
    return -1;
  }

  // A poll of the stop event at a block. The flag is looked at again under
  // the turn: a stop seen by one helper is never asked for once more.
  bool StopNow() {
    if (state->stopFlag.load(std::memory_order_relaxed)) return true;
    if (calling.test_and_set(std::memory_order_acquire)) return false;
    const bool stop = state->stopFlag.load(std::memory_order_relaxed) || progress->StopSignalled();
    if (stop) state->stopFlag.store(true, std::memory_order_relaxed);
    calling.clear(std::memory_order_release);
    return stop;
  }

  // Block b of a channel is done: it moves the frames done on by a hop
  // (its last one by the rest of the stretch); an update goes out each
  // time they pass the last one by the step, never with the total.
  void BlockDone(const ChannelWork& w, int64_t b) {
    const int64_t share = b + 1 == w.runBlocks ? (w.stretch.end - w.stretch.start) - b * hop : hop;
    const int64_t done = framesDone.fetch_add(share, std::memory_order_relaxed) + share;
    if (done - lastPosted.load(std::memory_order_relaxed) < step || done >= total) return;
    if (calling.test_and_set(std::memory_order_acquire)) return;
    const int64_t now = framesDone.load(std::memory_order_relaxed);
    if (now - lastPosted.load(std::memory_order_relaxed) >= step && now < total) {
      progress->UpdateProgress(ClampToInt32(now));
      lastPosted.store(now, std::memory_order_relaxed);
    }
    calling.clear(std::memory_order_release);
  }
};

namespace {

void AddInto(double* left, const double* right, size_t count) {
  for (size_t j = 0; j < count; ++j) left[j] += right[j];
}

// result = (nodes[0] + nodes[1] + ...) × weight, from the left.
void FoldInto(std::vector<double>& result, const std::vector<SumNode>& nodes, size_t bins, double weight) {
  if (nodes.empty()) return;
  double* out = result.data();
  std::copy(nodes[0].sum, nodes[0].sum + bins, out);
  for (size_t i = 1; i < nodes.size(); ++i) AddInto(out, nodes[i].sum, bins);
  for (size_t j = 0; j < bins; ++j) out[j] *= weight;
}

// The frames of block b, windowed, into the helper's samples; returns how
// many frames came (the caller zeroes the rest).
int64_t ReadBlock(const ScanRun& run, const ChannelWork& w, int64_t b, FrameWindow& window, ScanHelper& own) {
  const ChannelLayout& l = w.layout;
  const int64_t p = w.stretch.start + b * run.hop;
  const int64_t offset = l.dataStart + p * l.frameBytes;
  if (l.stream == nullptr || offset < 0) return 0;
  double* x = own.block.Samples();
  const double* weights = own.block.Weights();
  switch (w.mode) {
    case ReadMode::kWindow: {
      const int64_t frames = window.Cover(p, run.n);
      DecodeFrames(window.Frames(), frames, l, weights, x);
      return frames;
    }
    case ReadMode::kPieces:
      return ReadFramesInPieces(l, static_cast<uint64_t>(offset), run.n, own.readBuffer, weights, x);
    case ReadMode::kOneByOne: break;
  }
  return ReadSamplesOneByOne(l, static_cast<uint64_t>(offset), run.n, weights, x);
}

// One block: read, window, transform, its magnitudes added to the leaf's
// sum. A block with no frames adds nothing.
void ScanBlock(const ScanRun& run, const ChannelWork& w, int64_t b, FrameWindow& window, ScanHelper& own,
               double* sum) {
  const int64_t frames = ReadBlock(run, w, b, window, own);
  if (frames <= 0) return;
  double* x = own.block.Samples();
  std::fill(x + frames, x + run.n, 0.0);
  own.block.AddMagnitudes(sum);
}

// The helper's nodes of a channel, once it has no more leaves of it: all
// of its leaves give its result at once; part of them wait for the others.
void CloseSegment(ScanRun& run, HelperRun& h, int32_t channel, bool allLeaves) {
  if (allLeaves) {
    FoldInto(run.state->result[static_cast<size_t>(channel)], h.stack, run.bins, run.channels[channel].weight);
    for (const SumNode& node : h.stack) h.freeSums.push_back(node.sum);
  } else {
    Partial& partial = h.partials[h.partialCount++];
    partial.channel = channel;
    partial.nodes.assign(h.stack.begin(), h.stack.end());
  }
  h.stack.clear();
}

// A helper: its stretch of leaves, block after block; on a stop it leaves
// at once, its sums unfinished (the result is not used then).
void RunHelper(ScanRun& run, int32_t index) {
  ScanHelper& own = run.state->helpers[static_cast<size_t>(index)];
  HelperRun& h = run.helpers[static_cast<size_t>(index)];
  int32_t channel = -1;
  int64_t segmentFirstLeaf = 0;
  int64_t lastLeaf = -1;
  const auto merge = [&](SumNode& left, const SumNode& right) {
    AddInto(left.sum, right.sum, run.bins);
    h.freeSums.push_back(right.sum);
  };
  FrameWindow window(own.readBuffer.data());
  for (int64_t u = h.firstUnit; u < h.endUnit; ++u) {
    const int32_t c = run.ChannelOfUnit(u);
    const ChannelWork& w = run.channels[static_cast<size_t>(c)];
    const int64_t leaf = u - w.firstUnit;
    if (c != channel) {
      if (channel >= 0)
        CloseSegment(run, h, channel, segmentFirstLeaf == 0 && lastLeaf == run.channels[channel].leaves - 1);
      channel = c;
      segmentFirstLeaf = leaf;
      const int64_t lastUnitHere = std::min(h.endUnit, w.firstUnit + w.leaves) - 1;
      const int64_t lastBlock = std::min(w.runBlocks, (lastUnitHere - w.firstUnit + 1) * w.leafBlocks) - 1;
      window.Reset(&w.layout, w.windowFrames, w.stretch.start + lastBlock * run.hop + run.n);
    }
    double* sum = h.freeSums.back();
    h.freeSums.pop_back();
    std::fill(sum, sum + run.bins, 0.0);
    const int64_t endBlock = std::min(w.runBlocks, (leaf + 1) * w.leafBlocks);
    for (int64_t b = leaf * w.leafBlocks; b < endBlock; ++b) {
      if (run.StopNow()) return;
      ScanBlock(run, w, b, window, own, sum);
      run.BlockDone(w, b);
    }
    PushMerging(h.stack, SumNode{0, leaf, sum}, merge);
    lastLeaf = leaf;
  }
  if (channel >= 0) CloseSegment(run, h, channel, segmentFirstLeaf == 0 && lastLeaf == run.channels[channel].leaves - 1);
}

void HelperMain(void* run, int32_t index) { RunHelper(*static_cast<ScanRun*>(run), index); }

int64_t PlannedBlocks(int64_t frames, double overlap, int32_t n, int64_t hop) {
  const double exactHop = (1.0 - overlap) * n;
  const double blocks = std::ceil(static_cast<double>(frames) / (exactHop >= 1.0 ? exactHop : static_cast<double>(hop)));
  return static_cast<int64_t>(blocks);
}

// Blocks the scan reads: every block start below e, up to and including
// the first block whose N frames reach past the physical end of the file
// (only that end shortens a read, not the end of the sample data).
int64_t RunBlocks(const ChannelWork& w, int32_t n, int64_t hop) {
  const int64_t frames = w.stretch.end - w.stretch.start;
  const int64_t loopBlocks = (frames + hop - 1) / hop;
  const ChannelLayout& l = w.layout;
  if (l.stream == nullptr || l.dataStart < 0) return 1;
  const uint64_t size = l.stream->Size();
  if (size < static_cast<uint64_t>(l.dataStart)) return 1;
  const int64_t framesInFile = static_cast<int64_t>((size - static_cast<uint64_t>(l.dataStart)) /
                                                    static_cast<uint64_t>(l.frameBytes));
  // Block b is whole while s + b·hop + N <= the frames in the file.
  const int64_t room = framesInFile - n - w.stretch.start;
  const int64_t wholeBlocks = room < 0 ? 0 : room / hop + 1;
  return std::min(loopBlocks, wholeBlocks + 1);
}

ReadMode ReadModeOf(const ChannelLayout& l, int32_t n) {
  if (!l.SamplesInsideFrames() || l.frameBytes > kReadChunkBytes) return ReadMode::kOneByOne;
  return n * l.frameBytes <= kReadChunkBytes ? ReadMode::kWindow : ReadMode::kPieces;
}

// Every channel's blocks, leaves and place in the sequence of leaves; the
// progress total.
void PlanChannels(const ScanInputs& in, ScanRun& run) {
  run.channels.assign(static_cast<size_t>(in.channelCount), ChannelWork{});
  int64_t units = 0;
  for (int32_t c = 0; c < in.channelCount; ++c) {
    const SourceFile& record = in.records[c];
    ChannelWork& w = run.channels[static_cast<size_t>(c)];
    w.stretch = StretchOf(record, in);
    w.firstUnit = units;
    if (w.stretch.Empty() || record.channelCount <= 0) continue;
    run.total += w.stretch.end - w.stretch.start;
    w.layout = LayoutOf(record, w.stretch.frameBytes);
    w.mode = ReadModeOf(w.layout, run.n);
    w.windowFrames = std::max<int64_t>(run.n, kReadWindowBytes / w.layout.frameBytes);
    w.runBlocks = RunBlocks(w, run.n, run.hop);
    w.leafBlocks = (w.runBlocks + kLeavesPerChannel - 1) / kLeavesPerChannel;
    w.leaves = (w.runBlocks + w.leafBlocks - 1) / w.leafBlocks;
    w.weight = 1.0 / static_cast<double>(PlannedBlocks(w.stretch.end - w.stretch.start, in.settings.overlap, run.n, run.hop));
    units += w.leaves;
  }
}

// Contiguous stretches of the sequence of leaves, one per helper, of about
// the same number of blocks.
void SplitLeaves(ScanRun& run, int32_t helpers) {
  std::vector<int64_t> cost;
  for (const ChannelWork& w : run.channels)
    for (int64_t leaf = 0; leaf < w.leaves; ++leaf)
      cost.push_back(std::min(w.runBlocks, (leaf + 1) * w.leafBlocks) - leaf * w.leafBlocks);
  int64_t all = 0;
  for (int64_t c : cost) all += c;
  run.helpers.assign(static_cast<size_t>(helpers), HelperRun{});
  int64_t unit = 0, before = 0;
  for (int32_t t = 0; t < helpers; ++t) {
    HelperRun& h = run.helpers[static_cast<size_t>(t)];
    h.firstUnit = unit;
    const int64_t upTo = all * (t + 1) / helpers;
    while (unit < static_cast<int64_t>(cost.size()) && (t + 1 == helpers || before + cost[unit] / 2 < upTo))
      before += cost[unit++];
    h.endUnit = unit;
  }
}

// The most sum arrays a helper holds at once over its stretch: the nodes
// it keeps of a partial first channel, the stack of the channel at hand
// and the leaf being summed.
size_t PeakSums(const ScanRun& run, const HelperRun& h) {
  std::vector<SumNode> stack;
  size_t kept = 0, peak = 0;
  int32_t channel = -1;
  int64_t firstLeaf = 0, lastLeaf = -1;
  const auto close = [&] {
    if (channel >= 0 && !(firstLeaf == 0 && lastLeaf == run.channels[channel].leaves - 1)) kept += stack.size();
    stack.clear();
  };
  for (int64_t u = h.firstUnit; u < h.endUnit; ++u) {
    const int32_t c = run.ChannelOfUnit(u);
    const int64_t leaf = u - run.channels[static_cast<size_t>(c)].firstUnit;
    if (c != channel) {
      close();
      channel = c;
      firstLeaf = leaf;
    }
    peak = std::max(peak, kept + stack.size() + 1);
    PushMerging(stack, SumNode{0, leaf, nullptr}, [](SumNode&, const SumNode&) {});
    lastLeaf = leaf;
  }
  return peak;
}

// Everything the helpers need, before the first block. False when memory
// ran out (nothing is then held) or N is no size of the transform.
bool AllocateHelpers(const ScanInputs& in, ScanRun& run, ScanState& state) {
  try {
    state.result.assign(static_cast<size_t>(in.channelCount), std::vector<double>(run.bins, 0.0));
    state.helpers.clear();
    state.helpers.resize(run.helpers.size());
    for (size_t t = 0; t < run.helpers.size(); ++t) {
      HelperRun& h = run.helpers[t];
      ScanHelper& own = state.helpers[t];
      if (!own.block.Prepare(run.n, in.settings.window)) throw std::bad_alloc();
      int64_t readBytes = 0;
      for (int64_t u = h.firstUnit; u < h.endUnit; ++u)
        readBytes = std::max(readBytes, run.channels[static_cast<size_t>(run.ChannelOfUnit(u))].ReadBufferBytes(run.n));
      own.readBuffer.assign(static_cast<size_t>(readBytes), 0);
      const size_t peak = PeakSums(run, h);
      own.sums.assign(peak, std::vector<double>(run.bins, 0.0));
      for (std::vector<double>& sum : own.sums) h.freeSums.push_back(sum.data());
      h.stack.reserve(peak);
      for (Partial& partial : h.partials) partial.nodes.reserve(peak);
    }
    return true;
  } catch (const std::bad_alloc&) {
    state.result.clear();
    state.ReleaseBuffers();
    return false;
  }
}

// After the helpers: each channel shared by several of them gets its
// result from their nodes, in the order of their stretches.
void CombinePartials(ScanRun& run) {
  std::vector<SumNode> stack;
  const auto merge = [&run](SumNode& left, const SumNode& right) { AddInto(left.sum, right.sum, run.bins); };
  for (size_t c = 0; c < run.channels.size(); ++c) {
    stack.clear();
    for (HelperRun& h : run.helpers)
      for (int32_t i = 0; i < h.partialCount; ++i)
        if (h.partials[i].channel == static_cast<int32_t>(c))
          for (const SumNode& node : h.partials[i].nodes) PushMerging(stack, node, merge);
    FoldInto(run.state->result[c], stack, run.bins, run.channels[c].weight);
  }
}

}  // namespace

ScanState::ScanState() = default;
ScanState::~ScanState() = default;

void ScanState::ReleaseBuffers() {
  std::vector<ScanHelper>().swap(helpers);
  run.reset();
}

int32_t ScanThreadCount(int32_t asked) {
  const int32_t wanted = asked > 0 ? asked : static_cast<int32_t>(std::thread::hardware_concurrency());
  return std::min(kMaxScanThreads, std::max(1, wanted));
}

int64_t ScanFrameBytes(const SourceFile& record) {
  return std::max<int64_t>(FrameSize(record), 0);
}

double ChannelFullScale(const SourceFile& record) { return FullScale(EncodingOf(record.type, record.format)); }

void RunFftScan(const ScanInputs& in, ScanProgress& progress, ScanState& state, ScanThreads* threads) {
  state.stopFlag = false;
  state.weight = 0.0;
  state.result.clear();
  state.ReleaseBuffers();
  if (in.records == nullptr || in.channelCount < 1) return;
  const int32_t n = in.settings.fftSize;
  if (n < 1) return;

  try {
    state.run.reset(new ScanRun);
  } catch (const std::bad_alloc&) {
    return;
  }
  ScanRun& run = *state.run;
  run.in = &in;
  run.progress = &progress;
  run.state = &state;
  run.n = n;
  run.bins = static_cast<size_t>(n / 2 + 1);
  // N·(1 - overlap) frames, and at least one so that the blocks move on.
  run.hop = std::max<int64_t>(1, static_cast<int64_t>(n * (1.0 - in.settings.overlap)));
  PlanChannels(in, run);
  const int64_t units = run.channels.back().firstUnit + run.channels.back().leaves;
  SplitLeaves(run, static_cast<int32_t>(std::min<int64_t>(ScanThreadCount(in.settings.threadCount), std::max<int64_t>(units, 1))));
  if (!AllocateHelpers(in, run, state)) return;
  for (const ChannelWork& w : run.channels)
    if (w.leaves > 0) state.weight = w.weight;

  progress.InitProgress(ClampToInt32(run.total));
  run.step = std::max<int64_t>(1, run.total / 100);

  StdScanThreads portable;
  ScanThreads& pool = threads != nullptr ? *threads : portable;
  std::vector<int32_t> unstarted;
  for (int32_t t = 1; t < static_cast<int32_t>(run.helpers.size()); ++t)
    if (!pool.Start(&HelperMain, &run, t)) unstarted.push_back(t);
  // This thread is the first helper, and any that had no thread of its own.
  RunHelper(run, 0);
  for (int32_t t : unstarted) RunHelper(run, t);
  pool.JoinAll();
  if (!state.stopFlag) CombinePartials(run);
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
