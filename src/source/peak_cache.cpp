#include "source/peak_cache.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "source/int24.h"
#include "source/peak_cache_kernels.h"
#include "source/sample_codec.h"
#include "toolkit/trace.h"

// Samples are read straight into typed buffers: the file's byte order must
// be the machine's.
#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the peak cache pass reads little-endian samples in place"
#endif

namespace vek {
namespace {

// Sample data is fetched in reads of about this size, always a whole number
// of 128-frame blocks, and then taken apart block by block exactly as if
// each block had been read on its own. Small enough to stay in the L2
// cache while the block kernels walk it.
constexpr size_t kReadTargetBytes = 256 * 1024;

// Reads per piece, the unit the pass's threads hand over: few enough
// handovers that their cost stays out of the figures (under Wine a wake-up
// of a waiting thread is dear: with 1 MiB pieces the helpers spent about a
// tenth of the pass waking the pass's thread).
constexpr size_t kReadsPerPiece = 16;

// Entries gathered before each write of the cache file.
constexpr size_t kCacheBufferBytes = 1024 * 1024;

static_assert(kPeakBlockFrames == kFramesPerPeakEntry, "the kernels walk the cache's blocks");

using peak_detail::BlockOutput;
using peak_detail::BlocksFn;

// Which kernels the pass picks; tests force the SSE2 ones to compare them.
std::atomic<PeakKernels> kernelChoice{PeakKernels::kBest};

bool UseAvx2() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  static const bool available = __builtin_cpu_supports("avx2");
  return available && kernelChoice.load() == PeakKernels::kBest;
#else
  return false;
#endif
}

// How the samples of a type reach the block kernels. Most types are taken
// apart where they were read; 24-bit samples are widened to int32_t first
// (the kernels' lanes are 1, 2, 4 or 8 bytes wide) and the entries narrowed
// back to three bytes as the pass keeps them. Value is the type of the
// kernels, of the running extremes and of the entries of a piece.
template <typename S>
struct Widening {
  using Value = S;
  static constexpr bool kWidens = false;
  static const Value* Widen(const S* read, size_t, Value*) { return read; }
  static void Narrow(const Value* values, size_t count, uint8_t* out) {
    std::memcpy(out, values, count * sizeof(S));
  }
};

void WidenInt24(const uint8_t* in, size_t count, int32_t* out) {
  if (UseAvx2())
    peak_detail::Avx2WidenInt24(in, count, out);
  else
    WidenInt24Scalar(in, 0, count, out);
}

template <>
struct Widening<Int24> {
  using Value = int32_t;
  static constexpr bool kWidens = true;
  static const Value* Widen(const Int24* read, size_t count, Value* wide) {
    WidenInt24(reinterpret_cast<const uint8_t*>(read), count, wide);
    return wide;
  }
  // Every value is a sample's, so its low three bytes are the sample. Four
  // bytes are stored for each but the last (the next value overwrites the
  // fourth): one store per value.
  static void Narrow(const Value* values, size_t count, uint8_t* out) {
    if (count == 0) return;
    for (size_t i = 0; i + 1 < count; ++i) std::memcpy(out + 3 * i, &values[i], sizeof(Value));
    const Int24 last(values[count - 1]);
    std::memcpy(out + 3 * (count - 1), last.bytes, sizeof last.bytes);
  }
};

template <typename T>
inline void StoreEntry(const BlockOutput<T>& out, size_t c, T lo, T hi, T* entry) {
  entry[2 * c] = out.minimumFirst ? lo : hi;
  entry[2 * c + 1] = out.minimumFirst ? hi : lo;
  out.trueLow[c] = Lower(lo, out.trueLow[c]);
  out.trueHigh[c] = Higher(hi, out.trueHigh[c]);
}

// Whole blocks for any other channel count: L frames of K channels fill
// exactly K vectors, and lane i of vector v holds channel (v * L + i) % K
// in every such group, so the groups accumulate lane-wise and the lanes are
// folded per block. KC > 0 fixes K at compile time.
template <typename T, int KC>
void GroupedBlocks(const T* s, size_t blocks, size_t channels, const BlockOutput<T>& out,
                   T* entries) {
  using V = typename Vector<T>::type;
  constexpr size_t L = kLanes<T>;
  constexpr size_t kGroups = kPeakBlockFrames / L;
  const size_t K = KC > 0 ? static_cast<size_t>(KC) : channels;
  V fixedLo[KC > 0 ? KC : 1], fixedHi[KC > 0 ? KC : 1];
  std::vector<V> anyLo(KC > 0 ? 0 : K), anyHi(KC > 0 ? 0 : K);
  V* lo = KC > 0 ? fixedLo : anyLo.data();
  V* hi = KC > 0 ? fixedHi : anyHi.data();
  std::vector<T> lanesLo(K * L), lanesHi(K * L);

  for (size_t b = 0; b < blocks; ++b, s += kPeakBlockFrames * K, entries += 2 * K) {
    for (size_t v = 0; v < K; ++v) lo[v] = hi[v] = LoadAs<V>(s + v * L);
    for (size_t g = 1; g < kGroups; ++g) {
      const T* group = s + g * K * L;
      for (size_t v = 0; v < K; ++v) {
        const V x = LoadAs<V>(group + v * L);
        lo[v] = Lower(x, lo[v]);
        hi[v] = Higher(x, hi[v]);
      }
    }
    std::memcpy(lanesLo.data(), lo, K * sizeof(V));
    std::memcpy(lanesHi.data(), hi, K * sizeof(V));
    for (size_t c = 0; c < K; ++c) {
      T l = lanesLo[c], h = lanesHi[c];
      for (size_t i = K + c; i < K * L; i += K) {
        l = Lower(lanesLo[i], l);
        h = Higher(lanesHi[i], h);
      }
      StoreEntry(out, c, l, h, entries);
    }
  }
}

// The last block when it holds fewer than 128 frames (frames >= 1).
template <typename T>
void ShortBlock(const T* s, size_t frames, size_t K, const BlockOutput<T>& out, T* entry) {
  for (size_t c = 0; c < K; ++c) {
    T lo = s[c], hi = s[c];
    for (size_t f = 1; f < frames; ++f) {
      lo = Lower(s[f * K + c], lo);
      hi = Higher(s[f * K + c], hi);
    }
    StoreEntry(out, c, lo, hi, entry);
  }
}

template <typename T, int KC>
BlocksFn<T> GroupedKernel() {
  return &GroupedBlocks<T, KC>;
}

template <typename T>
BlocksFn<T> KernelFor(size_t channels) {
  if (DividesLanes<T>(channels)) {
    if (UseAvx2())
      if (BlocksFn<T> wide = peak_detail::Avx2Blocks<T>(channels)) return wide;
    return DividingKernel<T, SseWidth<T>>(channels);
  }
  switch (channels) {
    case 3: return GroupedKernel<T, 3>();
    case 4: return GroupedKernel<T, 4>();
    case 5: return GroupedKernel<T, 5>();
    case 6: return GroupedKernel<T, 6>();
    case 7: return GroupedKernel<T, 7>();
    case 8: return GroupedKernel<T, 8>();
    default: return GroupedKernel<T, 0>();
  }
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using OutputFile = std::unique_ptr<std::FILE, FileCloser>;

class NoProgress final : public PeakProgress {
 public:
  void OnInit(int64_t, int64_t) override {}
  void OnUpdate(int64_t) override {}
};

// Where the pass reads and what it reports, fixed before it starts.
struct PassPlan {
  const ByteStream* audio = nullptr;
  uint64_t readStart = 0;  // first sample byte
  uint64_t dataBytes = 0;  // bytes of sample data from readStart
  int64_t dataStart = 0;   // progress range as the record gives it
  int64_t dataEnd = 0;
  size_t channels = 0;
  bool minimumFirst = false;
};

struct PassOutput {
  std::shared_ptr<const PeakLevels> levels;
  double dataMaximum = 0.0;
  double dataMinimum = 0.0;
  std::vector<double> channelMaxima, channelMinima;
};

// The cache's entries, all kept in memory for the open file's views; they
// go to the cache file (when there is one) in one write whenever at least
// kCacheBufferBytes of them are new.
class EntryWriter {
 public:
  EntryWriter(std::FILE* file, size_t entryBytes, uint64_t expectedEntries)
      : file_(file), entryBytes_(entryBytes) {
    kept_.reserve(static_cast<size_t>(expectedEntries) * entryBytes_);
  }

  // Room for `count` more entries; Commit then keeps them.
  uint8_t* Reserve(size_t count) {
    kept_.resize((count_ + count) * entryBytes_);
    return kept_.data() + count_ * entryBytes_;
  }
  void Commit(size_t count) {
    count_ += count;
    if ((count_ - written_) * entryBytes_ >= kCacheBufferBytes) Flush();
  }

  // False once any write has failed or without a file.
  bool Flush() {
    if (!file_) return false;
    if (count_ > written_) {
      const size_t bytes = (count_ - written_) * entryBytes_;
      ok_ = std::fwrite(kept_.data() + written_ * entryBytes_, 1, bytes, file_) == bytes && ok_;
      written_ = count_;
    }
    return ok_;
  }

  const uint8_t* data() const { return kept_.data(); }
  size_t count() const { return count_; }

  std::vector<uint8_t> TakeEntries() {
    kept_.resize(count_ * entryBytes_);
    return std::move(kept_);
  }

 private:
  std::FILE* file_;
  const size_t entryBytes_;
  std::vector<uint8_t> kept_;
  size_t count_ = 0;    // entries kept
  size_t written_ = 0;  // entries gone to the file
  bool ok_ = true;
};

// A buffer that starts on a page boundary. The system copies file data out
// of the page cache several times slower into a destination that is not
// 32-byte aligned (seen: 5x, with the 16-byte and 8-byte alignment of the
// allocators), so the pass does not leave that to chance.
template <typename T>
class PageAlignedBuffer {
 public:
  explicit PageAlignedBuffer(size_t count) : storage_(count * sizeof(T) + kPageBytes) {
    void* start = storage_.data();
    size_t space = storage_.size();
    data_ = static_cast<T*>(std::align(kPageBytes, count * sizeof(T), start, space));
  }
  T* data() { return data_; }

 private:
  static constexpr size_t kPageBytes = 4096;
  std::vector<unsigned char> storage_;
  T* data_ = nullptr;
};

// One read of the sample data taken apart: the entries of its blocks and
// the extremes of its frames, seeded with the file's first frame (all in
// the kernels' type).
template <typename T>
struct TakenPiece {
  std::vector<T> entries;
  std::vector<T> low, high;  // per channel
  size_t bytes = 0;          // read
  bool fileEnded = false;    // the stream gave less than asked
  size_t entryCount = 0;
};

// Widened samples go to the kernels in runs of whole blocks of about this
// many bytes, so that the kernels find them still in the first-level cache
// (in 32-bit code the widening and the kernels then took a tenth less time
// than over whole reads).
constexpr size_t kWidenedRunBytes = 16 * 1024;

// Where one thread reads the samples of type S (readBytes of them), and
// where it widens a run of them when they are widened (page-aligned, as
// the reading buffer: the kernels walk it).
template <typename S>
struct ReadBuffers {
  using Value = typename Widening<S>::Value;
  ReadBuffers(size_t readBytes, size_t runSamples)
      : read(readBytes / sizeof(S)), wide(Widening<S>::kWidens ? runSamples : 0) {}
  PageAlignedBuffer<S> read;
  PageAlignedBuffer<Value> wide;
};

// Reads and takes apart the pieces of the data: piece i holds the bytes
// from i x pieceBytes on, read in reads of readBytes, all whole blocks.
// Reading one after another stops at the first short read or at the end of
// the data, so every piece that is used starts where that reading would
// have put it, and its blocks are those of reading it in one go. Several
// threads may make pieces at once, each reading into its own buffers.
// S is the file's sample type; the kernels take Value.
template <typename S>
class PieceMaker {
 public:
  using Value = typename Widening<S>::Value;

  PieceMaker(const PassPlan& plan, size_t blockBytes, BlocksFn<Value> wholeBlocks)
      : plan_(plan),
        frameBytes_(plan.channels * sizeof(S)),
        blockBytes_(blockBytes),
        readBytes_(std::max<size_t>(1, kReadTargetBytes / blockBytes) * blockBytes),
        pieceBytes_(kReadsPerPiece * readBytes_),
        runBlocks_(Widening<S>::kWidens
                       ? std::max<size_t>(1, kWidenedRunBytes / (kPeakBlockFrames * plan.channels * sizeof(Value)))
                       : SIZE_MAX),
        wholeBlocks_(wholeBlocks) {
    // The extremes start from the file's first frame, which every piece
    // needs before the first one is read.
    std::vector<S> first(plan.channels, S());
    if (plan.dataBytes >= frameBytes_ &&
        plan.audio->ReadAt(plan.readStart, first.data(), frameBytes_) == frameBytes_) {
      for (size_t c = 0; c < plan.channels; ++c) seed_[c] = static_cast<Value>(first[c]);
    }
  }

  size_t readBytes() const { return readBytes_; }
  // Samples of the longest run the kernels take at once when widened.
  size_t RunSamples() const {
    return Widening<S>::kWidens ? runBlocks_ * kPeakBlockFrames * plan_.channels : 0;
  }
  size_t EntriesPerPiece() const { return pieceBytes_ / blockBytes_ + 1; }
  size_t PieceCount() const {
    return plan_.dataBytes == 0 ? 1 : static_cast<size_t>((plan_.dataBytes + pieceBytes_ - 1) / pieceBytes_);
  }
  const std::vector<Value>& seed() const { return seed_; }

  // buffers: of the calling thread's own, for readBytes.
  void Make(size_t index, ReadBuffers<S>& buffers, TakenPiece<Value>& piece) const {
    const size_t K = plan_.channels;
    piece.entries.resize(EntriesPerPiece() * 2 * K);
    piece.low = seed_;
    piece.high = seed_;
    piece.bytes = 0;
    piece.fileEnded = false;
    piece.entryCount = 0;
    const BlockOutput<Value> out{plan_.minimumFirst, piece.low.data(), piece.high.data()};
    const uint64_t start = static_cast<uint64_t>(index) * pieceBytes_;
    const uint64_t end = std::min<uint64_t>(start + pieceBytes_, plan_.dataBytes);
    for (uint64_t offset = start; offset < end;) {
      const size_t ask = static_cast<size_t>(std::min<uint64_t>(readBytes_, end - offset));
      const size_t got = plan_.audio->ReadAt(plan_.readStart + offset, buffers.read.data(), ask);
      Value* entries = piece.entries.data() + piece.entryCount * 2 * K;
      piece.entryCount += TakeApart(buffers.read.data(), got, buffers.wide.data(), out, entries);
      piece.bytes += got;
      offset += got;
      if (got < ask) {
        piece.fileEnded = true;
        return;
      }
    }
  }

 private:
  // The entries of one read of `bytes` bytes: its whole blocks (widened a
  // run at a time into `wide` when they are widened), then a short block
  // (of zeros when it holds only part of a frame). Returns their number.
  size_t TakeApart(const S* read, size_t bytes, Value* wide, const BlockOutput<Value>& out,
                   Value* entries) const {
    const size_t K = plan_.channels;
    const size_t blockSamples = kPeakBlockFrames * K;
    const size_t whole = bytes / blockBytes_;
    const size_t rest = bytes % blockBytes_;
    const size_t restFrames = rest / frameBytes_;
    for (size_t b = 0, n = 0; b < whole; b += n) {
      n = std::min(runBlocks_, whole - b);
      const Value* samples = Widening<S>::Widen(read + b * blockSamples, n * blockSamples, wide);
      wholeBlocks_(samples, n, K, out, entries + b * 2 * K);
    }
    if (rest == 0) return whole;
    Value* entry = entries + whole * 2 * K;
    std::fill(entry, entry + 2 * K, Value());
    if (restFrames > 0) {
      const Value* samples = Widening<S>::Widen(read + whole * blockSamples, restFrames * K, wide);
      ShortBlock(samples, restFrames, K, out, entry);
    }
    return whole + 1;
  }

  const PassPlan& plan_;
  const size_t frameBytes_;
  const size_t blockBytes_;
  const size_t readBytes_;
  const size_t pieceBytes_;
  const size_t runBlocks_;  // whole blocks per call of the kernels
  const BlocksFn<Value> wholeBlocks_;
  std::vector<Value> seed_ = std::vector<Value>(plan_.channels);  // zeros without a whole frame
};

// The pieces in order for the pass. Two threads of the pass's own make
// them ahead, each reading every other piece into a buffer of its own and
// taking it apart at once, while it is still in that processor's cache:
// the system's copy out of the page cache, most of the pass's time, then
// runs on two processors. (A single reading thread handing its buffers to
// the pass was slower than no thread at all: the buffers' cache lines
// travelled between processors.) Small data and a failure to start the
// threads make the pieces on the pass's own thread.
template <typename S>
class PieceSource {
 public:
  using Value = typename Widening<S>::Value;

  explicit PieceSource(const PieceMaker<S>& maker) : maker_(maker), pieceCount_(maker.PieceCount()) {
    if (pieceCount_ > kHelpers) StartHelpers();
    if (helpers_.empty()) own_ = std::make_unique<ReadBuffers<S>>(maker_.readBytes(), maker_.RunSamples());
  }

  ~PieceSource() { StopHelpers(); }
  PieceSource(const PieceSource&) = delete;
  PieceSource& operator=(const PieceSource&) = delete;

  // The next piece; the one returned before is given back. Call at most
  // PieceCount() times.
  const TakenPiece<Value>& Next() {
    if (helpers_.empty()) {
      maker_.Make(handed_++, *own_, slots_[0]);
      return slots_[0];
    }
    std::unique_lock<std::mutex> lock(mutex_);
    released_ = handed_;
    changed_.notify_all();
    const size_t index = handed_++;
    changed_.wait(lock, [this, index] { return made_[index % kSlots] == index + 1; });
    return slots_[index % kSlots];
  }

 private:
  void StartHelpers() {
    try {
      for (size_t h = 0; h < kHelpers; ++h) helpers_.emplace_back(&PieceSource::MakePieces, this, h);
    } catch (...) {
      StopHelpers();  // all of them or none
    }
  }

  void StopHelpers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
    helpers_.clear();
  }

  // Helper h: pieces h, h + kHelpers, ... each into the slot it had
  // kSlots pieces before, once the pass has given that one back.
  void MakePieces(size_t h) {
    ReadBuffers<S> buffers(maker_.readBytes(), maker_.RunSamples());
    for (size_t index = h; index < pieceCount_; index += kHelpers) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this, index] { return stop_ || index < released_ + kSlots; });
        if (stop_) return;
      }
      maker_.Make(index, buffers, slots_[index % kSlots]);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        made_[index % kSlots] = index + 1;
      }
      changed_.notify_all();
    }
  }

  static constexpr size_t kHelpers = 2;
  // Pieces the helpers may make ahead of the pass (each slot holds only a
  // piece's entries, 1/64 of its bytes). The pass's thread waits for the
  // load dialog at every shown percentage; with only a few slots the
  // helpers waited too, and the reading stalled whenever the dialog's
  // thread was slow to take a step.
  static constexpr size_t kSlots = 64;
  const PieceMaker<S>& maker_;
  const size_t pieceCount_;
  std::unique_ptr<ReadBuffers<S>> own_;
  std::vector<TakenPiece<Value>> slots_ = std::vector<TakenPiece<Value>>(kSlots);
  std::vector<size_t> made_ = std::vector<size_t>(kSlots);  // index + 1 of the piece each slot holds
  size_t handed_ = 0;    // pieces handed to the pass
  size_t released_ = 0;  // pieces the pass has given back
  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> helpers_;
};

// Reports the positions first + k * step, k = 1 ... count, that are below
// end and at or past *wanted, asking for the next wanted one after each;
// the blocks in between cost nothing.
void ReportBlocks(int64_t first, int64_t step, size_t count, int64_t end, PeakProgress& progress,
                  int64_t* wanted) {
  for (size_t k = 1; k <= count;) {
    const int64_t position = first + static_cast<int64_t>(k) * step;
    if (position >= end) return;
    if (position < *wanted) {
      // The first block at or past it (wanted > position >= first >= 0).
      const uint64_t ahead = static_cast<uint64_t>(*wanted - first);
      const uint64_t next = (ahead + static_cast<uint64_t>(step) - 1) / static_cast<uint64_t>(step);
      if (next > count) return;
      k = static_cast<size_t>(next);
      continue;
    }
    progress.OnUpdate(position);
    *wanted = progress.NextWanted();
    ++k;
  }
}

// The pass for one sample type. False when writing the cache failed.
//
// Each piece is taken apart into the blocks that reading 128 frames at a
// time would have given: whole blocks, then a short one at the end of the
// data or of the file, or a block of 0 bytes when the file ended on a block
// boundary before the data did. Each block sends its progress (when the
// receiver wants it) and gives one entry (of zeros when it holds only part
// of a frame). S is the file's sample type, in which the entries are kept.
template <typename S>
bool RunPass(const PassPlan& plan, SampleEncoding encoding, std::FILE* cache, PeakProgress& progress,
             PassOutput& result) {
  using Value = typename Widening<S>::Value;
  const size_t K = plan.channels;
  const size_t frameBytes = K * sizeof(S);
  const size_t blockBytes = kFramesPerPeakEntry * frameBytes;
  // The dialog shows the start of the pass before the first read.
  progress.OnInit(plan.dataStart, plan.dataEnd);
  int64_t wanted = progress.NextWanted();
  const PieceMaker<S> maker(plan, blockBytes, KernelFor<Value>(K));
  const uint64_t expectedEntries = plan.dataBytes / blockBytes + 1;
  EntryWriter writer(cache, 2 * frameBytes, expectedEntries);
  PeakLevelsBuilder levels(encoding, static_cast<int>(K), static_cast<int64_t>(expectedEntries));
  std::vector<Value> trueLow = maker.seed(), trueHigh = maker.seed();
  bool anyFrame = false;
  PieceSource<S> pieces(maker);
  uint64_t consumed = 0;
  bool last = false;
  while (!last) {
    const TakenPiece<Value>& piece = pieces.Next();
    const size_t whole = piece.bytes / blockBytes;
    const size_t rest = piece.bytes % blockBytes;
    // Only the first piece can decide it: a piece without a whole frame
    // is the last one.
    if (piece.bytes >= frameBytes) anyFrame = true;
    // In file order, so that equal values keep the one that came first.
    for (size_t c = 0; c < K; ++c) {
      trueLow[c] = Lower(piece.low[c], trueLow[c]);
      trueHigh[c] = Higher(piece.high[c], trueHigh[c]);
    }
    Widening<S>::Narrow(piece.entries.data(), piece.entryCount * 2 * K, writer.Reserve(piece.entryCount));
    writer.Commit(piece.entryCount);
    // While the helpers read on: the levels are then ready with the pass.
    levels.Extend(writer.data(), static_cast<int64_t>(writer.count()));

    // Progress, block by block as reads of single blocks would report it.
    ReportBlocks(plan.dataStart + static_cast<int64_t>(consumed), static_cast<int64_t>(blockBytes), whole,
                 plan.dataEnd, progress, &wanted);
    consumed += whole * blockBytes;
    last = whole > 0 && consumed >= plan.dataBytes;
    if (!last && (rest > 0 || piece.fileEnded || consumed >= plan.dataBytes)) {
      // The short block, the empty read after the end of the file, or the
      // only block of an empty data range.
      consumed += rest;
      last = true;
      const int64_t position = plan.dataStart + static_cast<int64_t>(consumed);
      if (position < plan.dataEnd && position >= wanted) progress.OnUpdate(position);
    }
  }
  const bool written = writer.Flush();
  result.levels = levels.Finish(writer.TakeEntries());

  // Channel 0 and the overall extremes are those of the samples; every other
  // channel's extremes started from 0.
  result.channelMaxima.assign(K, 0.0);
  result.channelMinima.assign(K, 0.0);
  if (anyFrame) {
    result.dataMaximum = static_cast<double>(trueHigh[0]);
    result.dataMinimum = static_cast<double>(trueLow[0]);
    for (size_t c = 0; c < K; ++c) {
      const double hi = static_cast<double>(trueHigh[c]);
      const double lo = static_cast<double>(trueLow[c]);
      result.dataMaximum = Higher(hi, result.dataMaximum);
      result.dataMinimum = Lower(lo, result.dataMinimum);
      result.channelMaxima[c] = c == 0 ? hi : Higher(hi, 0.0);
      result.channelMinima[c] = c == 0 ? lo : Lower(lo, 0.0);
    }
  }
  return written;
}

bool MakePlan(const SourceFile& r, PassPlan* plan) {
  if (!r.audioStream || r.channelCount <= 0) return false;
  plan->audio = r.audioStream.get();
  plan->channels = static_cast<size_t>(r.channelCount);
  plan->dataStart = r.dataStart;
  plan->dataEnd = r.dataEnd;
  plan->minimumFirst = r.type == kTypeWave;
  // The record's data range bounds the pass: for RIFF WAVE it ends with the
  // data chunk (chunks after it are not samples), or at the end of a file
  // that stops earlier than its header says.
  if (r.dataStart < 0) return false;
  plan->readStart = static_cast<uint64_t>(r.dataStart);
  plan->dataBytes = r.dataEnd >= r.dataStart ? static_cast<uint64_t>(r.dataEnd - r.dataStart + 1) : 0;
  return true;
}

bool RunPassFor(SampleEncoding encoding, const PassPlan& plan, std::FILE* cache,
                PeakProgress& progress, PassOutput& out) {
  switch (encoding) {
    case SampleEncoding::kUnsigned8: return RunPass<uint8_t>(plan, encoding, cache, progress, out);
    case SampleEncoding::kSigned16: return RunPass<int16_t>(plan, encoding, cache, progress, out);
    case SampleEncoding::kSigned24: return RunPass<Int24>(plan, encoding, cache, progress, out);
    case SampleEncoding::kSigned32: return RunPass<int32_t>(plan, encoding, cache, progress, out);
    case SampleEncoding::kFloat32: return RunPass<float>(plan, encoding, cache, progress, out);
    case SampleEncoding::kFloat64: return RunPass<double>(plan, encoding, cache, progress, out);
    case SampleEncoding::kNone: break;
  }
  return false;
}

}  // namespace

int BuildPeakCache(const PeakCacheJob& job, PeakProgress* progress) {
  if (!job.IsComplete()) return 0;
  SourceFile& record = *job.record;
  // Extremes from an earlier load must not pass for this one's.
  job.channelMaxima->clear();
  job.channelMinima->clear();

  // Always written anew: an older cache of the same name is truncated,
  // even when this file's samples turn out not to be cached.
  // The pass gathers its entries itself and writes them in large pieces:
  // the stream's own buffer would only copy them once more. A cache that
  // cannot be created leaves the entries in memory only.
  OutputFile cache(std::fopen(record.peakPath, "wb"));
  if (cache) std::setvbuf(cache.get(), nullptr, _IONBF, 0);
  const SampleEncoding encoding = EncodingOf(record.type, record.format);
  PassPlan plan;
  if (encoding == SampleEncoding::kNone || !MakePlan(record, &plan)) return 0;

  NoProgress silent;
  PassOutput out;
  const bool written = RunPassFor(encoding, plan, cache.get(), progress ? *progress : silent, out);
  const bool closed = cache && std::fclose(cache.release()) == 0;
  // A cache that did not reach the disk whole is no cache: nothing reads
  // it, the views draw from the entries in memory.
  std::shared_ptr<const ByteStream> reopened;
  if (written && closed) reopened = OpenFileStream(record.peakPath);
  if (!reopened) Trace("Peak cache not written: %s\n", record.peakPath);

  record.peakStream = reopened;
  record.peakLevels = std::move(out.levels);
  if (job.peakStream) *job.peakStream = reopened;
  if (job.cacheWritten) *job.cacheWritten = reopened != nullptr;
  *job.dataMaximum = out.dataMaximum;
  *job.dataMinimum = out.dataMinimum;
  *job.channelMaxima = std::move(out.channelMaxima);
  *job.channelMinima = std::move(out.channelMinima);
  return 1;
}

void SetPeakKernels(PeakKernels kernels) { kernelChoice.store(kernels); }

int64_t PeakEntrySize(const SourceFile& record) {
  const int bytes = EncodingSize(EncodingOf(record.type, record.format));
  if (bytes == 0 || record.channelCount <= 0) return 0;
  return int64_t{2} * bytes * record.channelCount;
}

bool MakePeakPath(const char* audioPath, char (&field)[kPathFieldSize]) {
  if (!audioPath) return false;
  const int dot = FindExtensionDot(audioPath);
  if (dot < 0) return false;
  static constexpr char kSuffix[] = ".vpk";
  const size_t length = static_cast<size_t>(dot) + sizeof kSuffix - 1;
  if (length > kMaxPathLength) return false;
  char path[kPathFieldSize] = {};
  std::memcpy(path, audioPath, static_cast<size_t>(dot));
  std::memcpy(path + dot, kSuffix, sizeof kSuffix - 1);
  return SetPathField(field, path);
}

ProgressScale ProgressScale::For(int64_t dataEnd) {
  ProgressScale scale;
  while ((dataEnd >> scale.shift) > INT32_MAX) ++scale.shift;
  return scale;
}

int32_t ProgressScale::Apply(int64_t value) const {
  return static_cast<int32_t>(value >> shift);
}

int LoadPercent(int position, int start, int end) {
  // In doubles: the width of a range up to INT32_MAX overflows an int.
  const double width = static_cast<double>(end) - start + 1.0;
  return static_cast<int>(position * 100.0 / width);
}

void ShownSteps::Start(int64_t dataStart, int64_t dataEnd) {
  scale_ = ProgressScale::For(dataEnd);
  start_ = scale_.Apply(dataStart);
  end_ = scale_.Apply(dataEnd);
  dataEnd_ = dataEnd;
  lastPercent_ = 0;
  last_ = dataStart;
}

bool ShownSteps::Shows(int64_t position) const {
  const int x = scale_.Apply(position);
  if (x <= start_ || x >= end_) return true;
  return LoadPercent(x, start_, end_) != lastPercent_;
}

bool ShownSteps::Take(int64_t position) {
  last_ = position;
  if (!Shows(position)) return false;
  const int x = scale_.Apply(position);
  if (start_ < x && x < end_) lastPercent_ = LoadPercent(x, start_, end_);
  return true;
}

int64_t ShownSteps::NextShown() const {
  if (last_ >= dataEnd_ || Shows(last_)) return last_;
  // Past a position inside the range that is not shown, the scaled value
  // only grows: positions stay unshown up to the first one whose
  // percentage moves on (or that reaches the end), and are shown from it.
  int64_t hidden = last_, shown = dataEnd_;
  while (shown - hidden > 1) {
    const int64_t mid = hidden + (shown - hidden) / 2;
    (Shows(mid) ? shown : hidden) = mid;
  }
  return shown;
}

}  // namespace vek
