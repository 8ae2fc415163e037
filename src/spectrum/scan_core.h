// The FFT scan: the average magnitude spectrum of a stretch of frames for
// every channel. This is the arithmetic of the scan worker; the progress
// dialog (DlgScan) owns the state, runs RunFftScan on its worker thread and
// turns the progress calls into its window messages.
//
//   ScanInputs in;                        // what StartScan copies in
//   in.startFrame = 1000; in.endFrame = 50000;
//   in.records = records; in.channelCount = 2;
//   in.settings = ScanSettingsFromLists(4096, WindowHann, 0.5);
//   ScanState state;                      // owned by the dialog
//   RunFftScan(in, progress, state);      // on the worker thread
//   if (!state.stopFlag) ...              // finished: state.result[c][j]
//   state.ReleaseBuffers();
//
// The stretch of every channel is cut into blocks of N frames (N: the
// settings' FFT size) that start every N·(1 - overlap) frames; each
// block is read from the file, windowed and transformed, and the magnitudes
// of bins 0..N/2 are averaged over the blocks: result[c][j] is the sum of
// |X_b[j]| over the B planned blocks b, divided by B (linear, not dB; in dB
// of full scale: MagnitudeToDb(result[c][j], N, ChannelFullScale(records[c]))).
//
// The blocks run on helper threads, as many as the processor has (at most
// 16) unless the settings say otherwise; the scan's own thread is the first
// of them. The blocks of every channel are grouped into at most 128 runs
// of consecutive blocks (the leaves), fixed by the channel alone; each
// helper takes one contiguous stretch of the channels' leaves, with its
// own transform, buffers and positional reads. A leaf's magnitudes are
// summed in block order, and the leaves' sums are added along one fixed
// binary tree over the leaves of the channel, so the result has the same
// bits for every number of helpers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "source/source_file.h"
#include "spectrum/fft/block_spectrum.h"
#include "spectrum/fft/spectral.h"
#include "spectrum/scan_settings.h"

namespace vek {

// The most helper threads a scan runs.
constexpr int32_t kMaxScanThreads = 16;

struct ScanInputs {
  int32_t startFrame = 0;  // first frame of the stretch
  int32_t endFrame = 0;    // blocks start at frames below it
  const SourceFile* records = nullptr;  // one per channel, read only
  int32_t channelCount = 0;
  ScanSettings settings;   // N, window, overlap and helper threads
};

// What the scan tells its dialog (the dialog's scan messages) and asks it.
// The calls never overlap, but UpdateProgress and StopSignalled come from
// whichever helper thread is at that point, InitProgress from the scan's
// own thread.
class ScanProgress {
 public:
  virtual ~ScanProgress() = default;
  // Once, before the first block, with the frames of all channels in total
  // (DS_INITPRG, sent: returns when the dialog has set its range).
  virtual void InitProgress(int32_t total) = 0;
  // About every 1 % of the total, with the frames done so far, rising
  // (DS_UPDATEPRG, posted).
  virtual void UpdateProgress(int32_t framesDone) = 0;
  // The stop event, tested without waiting at every block (a helper that
  // finds another one asking skips its turn).
  virtual bool StopSignalled() = 0;
};

// Where the scan's helpers run: threads of their own, all joined before
// RunFftScan returns. The portable one uses std::thread; the dialog keeps
// the handles of its own, to end them the hard way if it must.
class ScanThreads {
 public:
  using Task = void (*)(void* context, int32_t helper);
  virtual ~ScanThreads() = default;
  // Runs task(context, helper) on a new thread; false when none was made.
  virtual bool Start(Task task, void* context, int32_t helper) = 0;
  // Waits until every thread started has ended.
  virtual void JoinAll() = 0;
};

// The helpers of a scan: `asked` when it is above 0, else one per
// processor; 1 to kMaxScanThreads.
int32_t ScanThreadCount(int32_t asked);

// One helper's working state, made before the first block: its transform
// (plan, work buffer, window weights, block), its read buffer and the
// arrays of its partial sums. A block allocates nothing, so a helper
// stopped the hard way between two blocks holds no lock of the heap.
struct ScanHelper {
  BlockSpectrum block;
  std::vector<uint8_t> readBuffer;
  std::vector<std::vector<double>> sums;
};

struct ScanRun;  // the shared plan of one scan (scan_core.cpp)

// The scan's working state, owned by the dialog. The result goes to the
// spectrum view when the scan finished; its buffers are the dialog's to
// release. Everything the helpers read or write lives here, not on the
// stack of the scan's thread, so it outlasts that thread.
struct ScanState {
  ScanState();
  ~ScanState();
  ScanState(const ScanState&) = delete;
  ScanState& operator=(const ScanState&) = delete;

  // Set by the scan when it noticed the stop event; every helper leaves at
  // its next block then. Atomic because the dialog's Stop path clears it
  // while helpers may be reading it.
  std::atomic<bool> stopFlag{false};
  double weight = 0.0;    // 1 / number of blocks of the last channel scanned
  // channelCount arrays of N/2 + 1 magnitudes, zero at the start; left
  // empty when there was nothing to scan (no records, N < 1).
  std::vector<std::vector<double>> result;
  std::vector<ScanHelper> helpers;
  std::unique_ptr<ScanRun> run;

  void ReleaseBuffers();
};

// Frame bytes of a record as the scan reads it: FrameSize (channelCount ×
// the sample width every reader uses); 0 when the record has no usable
// layout (no format block, a sample size that is not played, an unknown
// type).
int64_t ScanFrameBytes(const SourceFile& record);

// The full scale of a record's samples, FullScale of its encoding: the
// magnitudes of a scan keep the samples' numbers, and their dB
// (MagnitudeToDb) takes this channel's reference, so channels of files in
// different formats are drawn and written on one scale.
double ChannelFullScale(const SourceFile& record);

// Runs the whole scan (the worker's part), its helpers on `threads`
// (std::thread when null), and returns once they have all ended. Returns
// at once, with no calls and an empty result, when there are no records or
// N is not a power of two from 2 up (the system's are 64..32768). Should
// the calling thread be ended the hard way, its helpers go on using
// inputs, progress and state until they too are ended: those live where
// that thread's stack does not (the dialog keeps them).
void RunFftScan(const ScanInputs& inputs, ScanProgress& progress, ScanState& state,
                ScanThreads* threads = nullptr);

// The dialog's side of the progress messages, on its bar control.
class ProgressBarControl {
 public:
  virtual ~ProgressBarControl() = default;
  virtual void SetRange(int32_t lower, int32_t upper) = 0;
  virtual void GetRange(int32_t* lower, int32_t* upper) const = 0;
  virtual int32_t Position() const = 0;
  virtual void SetPosition(int32_t position) = 0;
};

// DS_INITPRG: range 0..total, the position, and the debug line with the
// bounds read back from the control.
void HandleInitProgress(ProgressBarControl& bar, int32_t total, int32_t position);

// DS_UPDATEPRG after the queue was coalesced to its newest value: the bar
// never moves back and never beyond its upper bound; each outcome has its
// debug line.
void HandleUpdateProgress(ProgressBarControl& bar, int32_t value);

// The debug line for one queued DS_UPDATEPRG dropped while coalescing.
void TraceDroppedUpdate(int32_t value);

}  // namespace vek
