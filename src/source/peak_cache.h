// The peak cache pass: reads the sample data of one open file once, writes
// its ".vpk" file (the minimum and maximum of every channel over every 128
// frames) and measures the sample extremes, reporting progress as it goes.
//
//   PeakCacheJob job;
//   job.record = &record;                 // type, channels, data range, format,
//                                         // audio stream, peakPath
//   job.peakStream = &managerPeakStream;  // outputs, owned by the caller
//   job.dataMaximum = &dataMaximum;  job.dataMinimum = &dataMinimum;
//   job.channelMaxima = &channelMaxima;  job.channelMinima = &channelMinima;
//   job.cacheWritten = &written;         // optional
//   int ok = BuildPeakCache(job, &progress);  // 1: entries in record.peakLevels
//
// The pass reads the audio stream on two threads of its own besides the
// caller's (ByteStream reads are safe from several threads); progress
// arrives on the caller's thread only.
//
// Cache layout: no header; entry e covers frames 128e ... 128e + 127 and
// holds, for every channel in order, two values in the file's own sample
// encoding (24-bit samples: three bytes each, so an entry of 2 x 3 x
// channels bytes): RIFF WAVE (minimum, maximum), raw files (maximum,
// minimum). A last block that holds only part of one frame gives an entry
// of zeros.
//
// Extremes: dataMaximum/dataMinimum are those of every sample; channel 0's
// extremes are its own, while the extremes of the other channels start
// from 0 and so always include it (stored caches and amplitude ranges rely
// on this rule).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "source/byte_stream.h"
#include "source/source_file.h"

namespace vek {

constexpr int kFramesPerPeakEntry = 128;

// Receives the progress of the pass on the thread that runs it.
class PeakProgress {
 public:
  virtual ~PeakProgress() = default;
  // Once, before the first block: dataStart and dataEnd of the record.
  virtual void OnInit(int64_t dataStart, int64_t dataEnd) = 0;
  // After each block of 128 frames: dataStart + bytes consumed so far,
  // only while that is below dataEnd, and only from NextWanted() on.
  virtual void OnUpdate(int64_t position) = 0;
  // Asked after OnInit and after every OnUpdate: the pass skips the blocks
  // whose position is below the value returned. A receiver that shows far
  // fewer steps than there are blocks saves the pass a call per block
  // (millions for a long file). By default it sees every block.
  virtual int64_t NextWanted() const { return INT64_MIN; }
};

// The percentage the load dialog shows for a position in its range (all
// three as the dialog's 32-bit message parameters carry them).
int LoadPercent(int position, int start, int end);

// What the pass reads and writes; everything is owned by the caller (the
// NavManager) and must outlive the pass.
struct PeakCacheJob {
  // In: type, channelCount, dataStart, dataEnd, format, audioStream and
  // peakPath. Out: peakLevels, and peakStream, the cache reopened for reading.
  SourceFile* record = nullptr;
  // Out: the caller's own handle on the reopened cache (may stay null).
  std::shared_ptr<const ByteStream>* peakStream = nullptr;
  // Out, optional: whether the cache file was written and reopened.
  bool* cacheWritten = nullptr;
  double* dataMaximum = nullptr;
  double* dataMinimum = nullptr;
  // Out: one entry per channel when the pass ran; emptied when it is
  // refused or fails, so "produced" means "not empty".
  std::vector<double>* channelMaxima = nullptr;
  std::vector<double>* channelMinima = nullptr;

  bool IsComplete() const {
    return record && dataMaximum && dataMinimum && channelMaxima && channelMinima;
  }
};

// The pass. 1 when it ran: the record's peakLevels hold the entries, and
// its peakStream the reopened cache when the file could be created and
// written whole (otherwise null, and a debug line says that the cache was
// not written). 0 when the job is incomplete, the file has no stream or no
// channels, or its samples are not decoded (EncodingOf gives kNone, e.g.
// A-law RIFF WAVE: the cache is then left empty). Progress may be null.
int BuildPeakCache(const PeakCacheJob& job, PeakProgress* progress);

// The vector kernels of the pass: the widest the processor has (AVX2 or
// SSE2), or SSE2 everywhere (24-bit samples are then widened one at a
// time, not by AVX2). Both give the same bytes; tests compare them.
enum class PeakKernels { kBest, kSse2 };
void SetPeakKernels(PeakKernels kernels);

// Bytes of one cache entry: 2 x bytes per sample x channels; 0 when the
// record's samples are not cached.
int64_t PeakEntrySize(const SourceFile& record);

// The cache path of an audio file: the path up to its last '.' followed by
// ".vpk". False, field untouched, without an extension dot or when the
// result would not fit the record's path field.
bool MakePeakPath(const char* audioPath, char (&field)[kPathFieldSize]);

// Progress values travel in 32-bit message parameters. Byte offsets past
// INT32_MAX are shifted right by one fixed amount for the whole pass, so
// that they stay in order and the percentages stay right.
struct ProgressScale {
  int shift = 0;
  static ProgressScale For(int64_t dataEnd);
  int32_t Apply(int64_t value) const;
};

// Which positions of a pass the load dialog shows: those at or outside the
// ends of its range, and inside it those whose percentage differs from the
// last one shown. Positions are the pass's own (dataStart ... dataEnd);
// Take them in the order the pass reports them.
class ShownSteps {
 public:
  void Start(int64_t dataStart, int64_t dataEnd);
  // Whether the dialog shows this position; counts it as shown when so.
  bool Take(int64_t position);
  // The smallest position from the last one taken (dataStart after Start)
  // on that Take would show: the blocks before it need not be reported.
  int64_t NextShown() const;
  const ProgressScale& scale() const { return scale_; }

 private:
  bool Shows(int64_t position) const;

  ProgressScale scale_;
  int64_t dataEnd_ = 0;
  int start_ = 0, end_ = 0;  // scaled
  int lastPercent_ = 0;      // as the dialog starts
  int64_t last_ = 0;         // position taken last
};

}  // namespace vek
