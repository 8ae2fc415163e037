// The scan dialog under Wine: the real dialog (resource 16001) runs the real
// scan on its worker thread over RIFF WAVE files, in memory or on disk, some
// read through streams that slow the worker down or hold it. Checked: the
// result against the portable scan run directly, the progress bar (never
// back, never past the total) with the coalescing of queued updates, Stop
// with and without the worker noticing it in time, and the spectrum view's
// StartScan keeping only the result of a finished scan. Every modal loop is
// driven from thread timers, never by a person.
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "resources/messages.h"
#include "resources/resource.h"
#include "source/byte_stream.h"
#include "source/source_file.h"
#include "source/wave_format.h"
#include "spectrum/dlg_scan.h"
#include "spectrum/fft/spectral.h"
#include "spectrum/fft_nav.h"
#include "spectrum/scan_core.h"
#include "toolkit/trace.h"
#include "wine/image_readback.h"
#include "wine/plugin_fixture.h"
#include "wine/resource_counts.h"
#include "wine/wine_support.h"

namespace {

using Result = std::vector<std::vector<double>>;
using vek::DlgScan;

constexpr char kCaption[] = "Scanning ...";
constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// Files and records

// A 16-bit RIFF WAVE file: a tone per channel (bins 5, 11, …) and a ramp.
wine_test::Bytes ToneWave(int channels, int frames) {
  return wine_test::Wave16(channels, 44100, wine_test::Frames16(channels, frames, [](int f, int c) {
                             return 12000 * std::sin(2 * kPi * (5 + 6 * c) * f / 256.0) + (f % 97) * 20;
                           }));
}

// A stream that can slow its readers down (a pause in every read of sample
// data, in proportion to the bytes asked for, as a slow disk) or hold them
// (a gate that the test opens), so that a scan is known to be running while
// the test acts.
class ControlledStream final : public vek::ByteStream {
 public:
  explicit ControlledStream(std::shared_ptr<const vek::ByteStream> inner, double msPerMiB = 0)
      : inner_(std::move(inner)), msPerMiB_(msPerMiB), gate_(CreateEventA(nullptr, TRUE, TRUE, nullptr)),
        held_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~ControlledStream() override {
    CloseHandle(gate_);
    CloseHandle(held_);
  }

  size_t ReadAt(uint64_t offset, void* dst, size_t n) const override {
    if (offset >= 44) {  // past the header, which is read before any scan
      if (WaitForSingleObject(gate_, 0) != WAIT_OBJECT_0) {
        SetEvent(held_);
        WaitForSingleObject(gate_, 30000);
      }
      if (msPerMiB_ > 0) {
        ++reading_;
        Sleep(static_cast<DWORD>(msPerMiB_ * static_cast<double>(n) / (1 << 20)));
        --reading_;
      }
    }
    return inner_->ReadAt(offset, dst, n);
  }
  uint64_t Size() const override { return inner_->Size(); }

  void Close() const { ResetEvent(gate_); }
  void Open() const { SetEvent(gate_); }
  bool Holding() const { return WaitForSingleObject(held_, 0) == WAIT_OBJECT_0; }
  // A reader is in its pause.
  bool Reading() const { return reading_ > 0; }

 private:
  std::shared_ptr<const vek::ByteStream> inner_;
  double msPerMiB_;
  HANDLE gate_;
  HANDLE held_;
  mutable std::atomic<int> reading_{0};
};

// A 16-bit RIFF WAVE file of any length, made up as it is read: a ramp and
// a tone per channel, nothing held in memory but the header.
class SyntheticWave final : public vek::ByteStream {
 public:
  SyntheticWave(int channels, uint32_t frames)
      : channels_(channels), header_(wine_test::Wave16(channels, 44100, {})),
        size_(header_.size() + uint64_t{2} * channels * frames) {
    const uint32_t data = static_cast<uint32_t>(size_ - header_.size());
    const uint32_t riff = data + 36;
    std::memcpy(&header_[4], &riff, 4);
    std::memcpy(&header_[40], &data, 4);
  }
  size_t ReadAt(uint64_t offset, void* dst, size_t n) const override {
    if (offset >= size_) return 0;
    const size_t count = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    uint8_t* out = static_cast<uint8_t*>(dst);
    for (size_t i = 0; i < count; ++i) out[i] = ByteAt(offset + i);
    return count;
  }
  uint64_t Size() const override { return size_; }

 private:
  uint8_t ByteAt(uint64_t at) const {
    if (at < header_.size()) return header_[static_cast<size_t>(at)];
    const uint64_t sample = (at - header_.size()) / 2;
    const int64_t frame = static_cast<int64_t>(sample / channels_);
    const int channel = static_cast<int>(sample % channels_);
    const int16_t v = static_cast<int16_t>((frame * (7 + channel) % 4001) * 4 - 8000 + (frame % 50) * 100);
    return static_cast<uint8_t>(static_cast<uint16_t>(v) >> (8 * ((at - header_.size()) % 2)));
  }

  int channels_;
  wine_test::Bytes header_;
  uint64_t size_;
};

// The threads of this process: the test's, Wine's own and the scan's.
int ThreadsOfThisProcess() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
  CloseHandle(snapshot);
  return count;
}

// The kernel handles of the process, after the first debug line has made
// the debugger output's own mutex.
std::vector<wine_test::HandleEntry> HandlesNow() {
  OutputDebugStringA("");
  return wine_test::ListHandles();
}

// The number of threads once it has come down to `expected` (an ended
// thread may leave the system's list a moment after its handle fires), or
// what it is after a second.
int ThreadsSettledAt(int expected) {
  int now = ThreadsOfThisProcess();
  for (const DWORD began = GetTickCount(); now != expected && GetTickCount() - began < 1000; Sleep(5))
    now = ThreadsOfThisProcess();
  return now;
}

// The records of every channel of a RIFF WAVE stream, as the spectrum view
// holds them; the format block lives as long as the object.
struct Channels {
  vek::WaveFormat format;
  std::vector<vek::SourceFile> records;
  int fftSize = 0;
  int lastFrame = 0;
};

std::unique_ptr<Channels> WaveChannels(std::shared_ptr<const vek::ByteStream> stream, int fftSize) {
  auto channels = std::make_unique<Channels>();
  if (!stream) return nullptr;
  vek::StreamReader in(*stream);
  if (vek::ParseWaveHeader(in, &channels->format) != 1) return nullptr;
  vek::SourceFile r;
  r.type = vek::kTypeWave;
  r.audioStream = stream;
  if (!vek::SetWaveLayout(r, &channels->format)) return nullptr;
  channels->fftSize = fftSize;
  for (int c = 0; c < r.channelCount; ++c) {
    channels->records.push_back(r);
    channels->records.back().channelIndex = c;
  }
  channels->lastFrame = static_cast<int>(vek::LastFrame(r));
  return channels;
}

// A scan of frames start ... end - 1 of every channel; threads 0: one
// helper per processor.
vek::ScanInputs InputsOf(const Channels& channels, int start, int end, int window, double overlap,
                         int threads = 0) {
  vek::ScanInputs in;
  in.startFrame = start;
  in.endFrame = end;
  in.records = channels.records.data();
  in.channelCount = static_cast<int32_t>(channels.records.size());
  in.settings = vek::ScanSettingsFromLists(channels.fftSize, window, overlap);
  in.settings.threadCount = threads;
  return in;
}

// The portable scan run directly on the same inputs.
Result PortableScan(const Channels& channels, int start, int end, int window, double overlap,
                    int32_t* total = nullptr) {
  struct Quiet : vek::ScanProgress {
    int32_t total = -1;
    void InitProgress(int32_t t) override { total = t; }
    void UpdateProgress(int32_t) override {}
    bool StopSignalled() override { return false; }
  } progress;
  const vek::ScanInputs in = InputsOf(channels, start, end, window, overlap);
  vek::ScanState state;
  vek::RunFftScan(in, progress, state);
  if (total) *total = progress.total;
  return state.result;
}

// ---------------------------------------------------------------------------
// Driving the dialog

// Watches the "Scanning ..." dialog of this thread from a thread timer that
// runs inside its modal loop: samples the bar on every tick and runs the
// test's action once, on the first tick for which `when` holds.
class ScanDialogDriver {
 public:
  using Condition = std::function<bool(HWND dialog, int position)>;
  using Action = std::function<void(HWND dialog)>;

  ScanDialogDriver(Condition when, Action action) : when_(std::move(when)), action_(std::move(action)) {
    current() = this;
    timer_ = SetTimer(nullptr, 0, 5, &ScanDialogDriver::OnTick);
  }
  ScanDialogDriver() : ScanDialogDriver(nullptr, nullptr) {}
  ~ScanDialogDriver() {
    KillTimer(nullptr, timer_);
    current() = nullptr;
  }
  ScanDialogDriver(const ScanDialogDriver&) = delete;
  ScanDialogDriver& operator=(const ScanDialogDriver&) = delete;

  struct Sample {
    int position;
    int upper;
  };
  const std::vector<Sample>& samples() const { return samples_; }
  bool acted() const { return acted_; }
  int dialogsSeen() const { return static_cast<int>(dialogs_.size()); }

 private:
  static ScanDialogDriver*& current() {
    static ScanDialogDriver* driver = nullptr;
    return driver;
  }
  static void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
    ScanDialogDriver* self = current();
    if (!self) return;
    const HWND dialog = wine_test::FindThreadDialog(kCaption);
    if (!dialog) return;
    if (self->dialogs_.empty() || self->dialogs_.back() != dialog) self->dialogs_.push_back(dialog);
    const HWND bar = GetDlgItem(dialog, IDC_SCAN_PROGRESS);
    const int position = static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0));
    self->samples_.push_back({position, static_cast<int>(SendMessageA(bar, PBM_GETRANGE, FALSE, 0))});
    if (!self->acted_ && self->when_ && self->when_(dialog, position)) {
      self->acted_ = true;
      self->action_(dialog);
    }
  }

  Condition when_;
  Action action_;
  UINT_PTR timer_ = 0;
  bool acted_ = false;
  std::vector<HWND> dialogs_;
  std::vector<Sample> samples_;
};

// A press of Stop, as the button sends it.
void PressStop(HWND dialog) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SCAN_STOP, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_SCAN_STOP)));
}

// The dialog with every scan message recorded as handled: the bar's
// position and upper bound right after the handler.
class ObservedScan : public DlgScan {
 public:
  struct Seen {
    UINT message;
    int position;
    int upper;
  };
  std::vector<Seen> seen;
  // The worker reads through this stream, a window of frames at a time,
  // and posts the updates of the blocks of a window in a burst.
  const ControlledStream* paced = nullptr;
  // The first few DS_UPDATEPRG wait until the worker is in its next read
  // (the burst is out) or has ended, so that the rest of the burst is
  // queued behind them.
  int waitingUpdates = 0;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == vek::DS_UPDATEPRG && paced && waitingUpdates > 0) {
      --waitingUpdates;
      MSG end;
      for (const DWORD began = GetTickCount();
           !paced->Reading() && !PeekMessageA(&end, hwnd(), vek::DS_ENDSCAN, vek::DS_ENDSCAN, PM_NOREMOVE) &&
           GetTickCount() - began < 10000;)
        Sleep(1);
    }
    const HWND bar = ItemHandle(IDC_SCAN_PROGRESS);
    const LRESULT result = DlgScan::HandleMessage(msg, w, l);
    if (msg == vek::DS_INITPRG || msg == vek::DS_UPDATEPRG || msg == vek::DS_ENDSCAN)
      seen.push_back({msg, static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0)),
                      static_cast<int>(SendMessageA(bar, PBM_GETRANGE, FALSE, 0))});
    return result;
  }
};

int CountLines(const vek::TraceCapture& trace, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : trace.lines()) n += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
  return n;
}

void RunScan(DlgScan& scan, const Channels& channels, int start, int end, int window, double overlap,
             int threads = 0) {
  scan.SetInputs(InputsOf(channels, start, end, window, overlap, threads));
}

// ---------------------------------------------------------------------------
// Finished scans

TEST(DlgScan, FinishedScanGivesThePortableResult) {
  wine_test::TempFolder folder;
  const std::string path = folder.File("tones.wav");
  ASSERT_TRUE(wine_test::WriteBytes(path, ToneWave(2, 30000)));
  struct Row {
    const char* what;
    int fftSize;
    int window;
    double overlap;
    int start, end;
  };
  const Row rows[] = {
      // what                        N  window overlap start    end
      {"Hann 50%", 1024, 2, 0.5, 0, 29999},
      {"Blackman 75%, inner stretch", 256, 4, 0.75, 1000, 9000},
      {"none 25%, N above 1024", 4096, 0, 0.25, 0, 29999},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto channels = WaveChannels(vek::OpenFileStream(path.c_str()), row.fftSize);
    ASSERT_TRUE(channels);
    int32_t total = 0;
    const Result expected = PortableScan(*channels, row.start, row.end, row.window, row.overlap, &total);

    vek::TraceCapture trace;
    ObservedScan scan;
    RunScan(scan, *channels, row.start, row.end, row.window, row.overlap);
    EXPECT_EQ(scan.DoModal(IDD_SCAN, nullptr), IDOK);
    const Result got = scan.TakeResult();
    ASSERT_EQ(got.size(), 2u);
    ASSERT_EQ(got[0].size(), static_cast<size_t>(row.fftSize / 2 + 1));
    EXPECT_EQ(got, expected) << "the same code on the same bytes gives the same doubles";
    EXPECT_TRUE(scan.TakeResult().empty()) << "taken once";

    char init[80];
    std::snprintf(init, sizeof init, "Init Progress Bar Max=%d - Min=0\n", total);
    EXPECT_TRUE(trace.Contains(init)) << init;
    EXPECT_TRUE(trace.Contains("End Scan .\n"));
    EXPECT_FALSE(trace.Contains("Stop Scan\n"));
    ASSERT_FALSE(scan.seen.empty());
    EXPECT_EQ(scan.seen.front().message, vek::DS_INITPRG);
    EXPECT_EQ(scan.seen.front().upper, total);
    EXPECT_EQ(scan.seen.back().message, vek::DS_ENDSCAN);
  }
}

TEST(DlgScan, NothingToScanEndsWithOkAndNoResult) {
  const auto channels = WaveChannels(vek::MakeMemoryStream(ToneWave(1, 5000)), 256);
  ASSERT_TRUE(channels);
  struct Row {
    const char* what;
    const vek::SourceFile* records;
    int count;
    int fftSize;
  };
  const Row rows[] = {
      {"no records", nullptr, 1, 256},
      {"no channels", channels->records.data(), 0, 256},
      {"FFT size 0", channels->records.data(), 1, 0},
  };
  for (const Row& row : rows) {
    vek::TraceCapture trace;
    ObservedScan scan;
    vek::ScanInputs in;
    in.startFrame = 0;
    in.endFrame = 4000;
    in.records = row.records;
    in.channelCount = row.count;
    in.settings.fftSize = row.fftSize;
    scan.SetInputs(in);
    EXPECT_EQ(scan.DoModal(IDD_SCAN, nullptr), IDOK) << row.what;
    EXPECT_TRUE(scan.TakeResult().empty()) << row.what;
    ASSERT_EQ(scan.seen.size(), 1u) << row.what;
    EXPECT_EQ(scan.seen[0].message, vek::DS_ENDSCAN) << row.what << ": no progress messages";
    EXPECT_TRUE(trace.Contains("End Scan .\n")) << row.what;
  }
}

// ---------------------------------------------------------------------------
// Progress

// One helper reads a window of a quarter of a megabyte at a time, slowly,
// and posts the updates of its blocks in a burst after each read: the
// first few handlers wait for the next read, so the rest of their burst
// queues behind them and is coalesced; the others are handled as they come.
// About a third of the hundred updates or more reach the bar, whatever the
// load.
TEST(DlgScan, ProgressNeverMovesBackNorPastTheTotal) {
  constexpr uint32_t kFrames = 2000000;
  auto stream = std::make_shared<ControlledStream>(std::make_shared<SyntheticWave>(2, kFrames), 80.0);
  const auto channels = WaveChannels(stream, 256);
  ASSERT_TRUE(channels);
  ASSERT_EQ(channels->lastFrame, static_cast<int>(kFrames) - 1);
  vek::TraceCapture trace;
  ObservedScan scan;
  scan.paced = stream.get();
  scan.waitingUpdates = 3;
  RunScan(scan, *channels, 0, channels->lastFrame, 2, 0.5, 1);
  ScanDialogDriver driver;
  ASSERT_EQ(scan.DoModal(IDD_SCAN, nullptr), IDOK);
  const int total = 2 * channels->lastFrame;

  // As handled, message by message, and as the timer saw the bar.
  int previous = 0, updates = 0;
  for (const ObservedScan::Seen& s : scan.seen) {
    EXPECT_EQ(s.upper, total);
    EXPECT_GE(s.position, previous) << "the bar moved back";
    EXPECT_LE(s.position, total);
    previous = s.position;
    updates += s.message == vek::DS_UPDATEPRG ? 1 : 0;
  }
  EXPECT_GT(updates, 20);
  previous = 0;
  for (const ScanDialogDriver::Sample& s : driver.samples()) {
    EXPECT_GE(s.position, previous);
    EXPECT_LE(s.position, total);
    previous = s.position;
  }

  // The lines: dropped values rise, and every update is a step forward
  // within the total with the next number of the module's count.
  EXPECT_GT(CountLines(trace, "Spillaggio di un altro DS_UPDATEPRG "), 0) << "the slow handlers let updates queue";
  int lastCount = -1, lastValue = 0, lastDropped = 0;
  for (const std::string& line : trace.lines()) {
    int count = 0, value = 0, before = 0, dropped = 0;
    if (std::sscanf(line.c_str(), "Update [%d] Progress Bar Cur=%d - Prev=%d", &count, &value, &before) == 3) {
      if (lastCount >= 0) {
        EXPECT_EQ(count, lastCount + 1) << line;
      }
      EXPECT_GT(value, before) << line;
      EXPECT_GE(before, lastValue) << line;
      EXPECT_LE(value, total) << line;
      lastCount = count;
      lastValue = value;
    } else if (std::sscanf(line.c_str(), "Spillaggio di un altro DS_UPDATEPRG %d", &dropped) == 1) {
      EXPECT_GT(dropped, lastDropped) << line;
      lastDropped = dropped;
    }
  }
  EXPECT_GE(lastCount, 0) << "no update line";
  EXPECT_EQ(CountLines(trace, "No Correct Update"), 0);
}

// Values the worker would never send, posted while it is held: the real
// bar stops at its upper bound and never moves back from there; Enter does
// not end a running scan.
TEST(DlgScan, BarStaysAtItsUpperBoundAndEnterDoesNotEndTheScan) {
  auto stream = std::make_shared<ControlledStream>(vek::MakeMemoryStream(ToneWave(1, 20000)));
  const auto channels = WaveChannels(stream, 512);
  ASSERT_TRUE(channels);
  stream->Close();
  vek::TraceCapture trace;
  ObservedScan scan;
  RunScan(scan, *channels, 0, 10000, 1, 0.5);
  bool stillOpenAfterEnter = false;
  ScanDialogDriver driver([&](HWND, int) { return stream->Holding(); },
                          [&](HWND dialog) {
                            SendMessageA(dialog, vek::DS_UPDATEPRG, 10000 + 500, 0);
                            SendMessageA(dialog, vek::DS_UPDATEPRG, 10, 0);
                            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                            wine_test::PumpMessages();
                            stillOpenAfterEnter = IsWindow(dialog) && IsWindowVisible(dialog);
                            stream->Open();
                          });
  ASSERT_EQ(scan.DoModal(IDD_SCAN, nullptr), IDOK);
  ASSERT_TRUE(driver.acted());
  EXPECT_TRUE(stillOpenAfterEnter);
  EXPECT_TRUE(trace.Contains("Update Progress Bar [Max] 10000\n"));
  EXPECT_TRUE(trace.Contains("No Update Progress Bar.\n"));
  for (const ObservedScan::Seen& s : scan.seen)
    if (s.message != vek::DS_INITPRG) {
      EXPECT_EQ(s.position, 10000) << "after the jump to the end";
    }
  EXPECT_EQ(scan.TakeResult(), PortableScan(*channels, 0, 10000, 1, 0.5));
}

// ---------------------------------------------------------------------------
// Stop

// Four helpers reading a long file from a slow disk (a quarter of a second
// per window they read): some seconds if Stop did nothing. Stop ends every
// helper at its next block: the dialog ends with Cancel well within the
// wait, no DS_ENDSCAN comes, and the scan leaves no thread and no handle
// behind.
TEST(DlgScan, StopDuringAScanOnSeveralHelpersEndsThemAll) {
  constexpr uint32_t kFrames = 8000000;
  auto stream = std::make_shared<ControlledStream>(std::make_shared<SyntheticWave>(1, kFrames), 1000.0);
  const auto channels = WaveChannels(stream, 1024);
  ASSERT_TRUE(channels);
  const int threadsBefore = ThreadsOfThisProcess();
  const std::vector<wine_test::HandleEntry> handlesBefore = HandlesNow();
  int threadsDuring = 0;
  {
    vek::TraceCapture trace;
    ObservedScan scan;
    RunScan(scan, *channels, 0, channels->lastFrame, 2, 0.5, 4);
    ScanDialogDriver driver([](HWND, int position) { return position > 0; },
                            [&](HWND dialog) {
                              threadsDuring = ThreadsOfThisProcess();
                              PressStop(dialog);
                            });
    const DWORD began = GetTickCount();
    EXPECT_EQ(scan.DoModal(IDD_SCAN, nullptr), IDCANCEL);
    const DWORD took = GetTickCount() - began;
    EXPECT_TRUE(driver.acted());
    EXPECT_LT(took, 2500u) << "the helpers noticed the stop at their next blocks";
    EXPECT_TRUE(trace.Contains("Stop Scan\n"));
    EXPECT_FALSE(trace.Contains("Terminate Scan\n"));
    EXPECT_FALSE(trace.Contains("End Scan .\n"));
    for (const ObservedScan::Seen& seen : scan.seen) EXPECT_NE(seen.message, vek::DS_ENDSCAN);
    MSG late;
    EXPECT_FALSE(PeekMessageA(&late, nullptr, vek::DS_ENDSCAN, vek::DS_ENDSCAN, PM_NOREMOVE)) << "posted after";
    scan.ReleaseResult();
  }
  EXPECT_GE(threadsDuring, threadsBefore + 4) << "the worker and its three helper threads";
  EXPECT_EQ(ThreadsSettledAt(threadsBefore), threadsBefore) << "a helper was left running";
  EXPECT_EQ(wine_test::DescribeHandleChange(handlesBefore, HandlesNow()), "") << "handles left open";
}

// Every helper held in its first read: none notices Stop, so the worker is
// terminated after the wait, and its helpers with it; no thread is left to
// run when the gate opens, and no handle of the scan stays open.
TEST(DlgScan, StopTerminatesAWorkerThatDoesNotNoticeAndItsHelpers) {
  auto stream = std::make_shared<ControlledStream>(vek::MakeMemoryStream(ToneWave(1, 200000)));
  const auto channels = WaveChannels(stream, 512);
  ASSERT_TRUE(channels);
  const int threadsBefore = ThreadsOfThisProcess();
  const std::vector<wine_test::HandleEntry> handlesBefore = HandlesNow();
  stream->Close();  // the helpers' first reads never return on their own
  {
    vek::TraceCapture trace;
    ObservedScan scan;
    RunScan(scan, *channels, 0, 150000, 2, 0.5, 3);
    ScanDialogDriver driver([&](HWND, int) { return stream->Holding(); }, PressStop);
    const DWORD began = GetTickCount();
    EXPECT_EQ(scan.DoModal(IDD_SCAN, nullptr), IDCANCEL);
    const DWORD took = GetTickCount() - began;
    EXPECT_GE(took, DlgScan::kStopWaitMs - 100);
    EXPECT_LT(took, DlgScan::kStopWaitMs + 3000);
    EXPECT_TRUE(trace.Contains("Stop Scan\n"));
    EXPECT_TRUE(trace.Contains("Terminate Scan\n"));
    EXPECT_FALSE(trace.Contains("End Scan .\n"));
    EXPECT_EQ(ThreadsSettledAt(threadsBefore), threadsBefore) << "a helper outlived its worker";
    scan.ReleaseResult();
  }
  stream->Open();
  Sleep(50);
  EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore);
  // A thread ended the hard way cannot close what the system opened for
  // it: the worker's message queue (it sent DS_INITPRG) stays, and no
  // other handle; none of a thread.
  std::vector<uintptr_t> left;
  for (const wine_test::HandleEntry& now : HandlesNow()) {
    bool before = false;
    for (const wine_test::HandleEntry& was : handlesBefore) before = before || was.value == now.value;
    if (before) continue;
    left.push_back(now.value);
    EXPECT_EQ(GetThreadId(reinterpret_cast<HANDLE>(now.value)), 0u) << "a thread's handle left open";
  }
  EXPECT_LE(left.size(), 1u) << wine_test::DescribeHandleChange(handlesBefore, HandlesNow());
}

// Stop handled while the worker waits for its DS_INITPRG to be answered:
// the wait for the worker answers it, so the worker ends on its own.
class StopRightAfterStart : public ObservedScan {
 protected:
  void OnTimer(UINT_PTR id) override {
    ObservedScan::OnTimer(id);
    if (id != vek::TIMER_SCAN_START) return;
    Sleep(300);  // the worker is in its send by now
    OnCancel();
  }
};

TEST(DlgScan, StopWhileTheWorkerSendsItsTotal) {
  const auto channels = WaveChannels(vek::MakeMemoryStream(ToneWave(2, 50000)), 1024);
  ASSERT_TRUE(channels);
  vek::TraceCapture trace;
  StopRightAfterStart scan;
  RunScan(scan, *channels, 0, 40000, 2, 0.5);
  const DWORD began = GetTickCount();
  EXPECT_EQ(scan.DoModal(IDD_SCAN, nullptr), IDCANCEL);
  EXPECT_LT(GetTickCount() - began, 2500u);
  EXPECT_TRUE(trace.Contains("Stop Scan\n"));
  EXPECT_TRUE(trace.Contains("Init Progress Bar Max=80000 - Min=0\n")) << "answered during the wait";
  EXPECT_FALSE(trace.Contains("Terminate Scan\n"));
  EXPECT_FALSE(trace.Contains("End Scan .\n"));
}

// ---------------------------------------------------------------------------
// The implementations in this (32-bit) build

// Channel c of the tone wave, windowed by Hann, averaged over the blocks of
// a scan of frames [0, end) with 50 % overlap, from the DFT's definition.
std::vector<long double> DirectHannScan(const Channels& channels, int c, int n, int end) {
  const vek::SourceFile& r = channels.records[static_cast<size_t>(c)];
  std::vector<long double> x;
  for (int f = 0; f <= channels.lastFrame; ++f) {
    int16_t v = 0;
    r.audioStream->ReadAt(static_cast<uint64_t>(r.dataStart) + static_cast<uint64_t>(f * r.channelCount + c) * 2, &v,
                          2);
    x.push_back(v);
  }
  const int hop = n / 2;
  const long double blocks = std::ceil(static_cast<long double>(end) / hop);
  const long double pi = 3.141592653589793238462643383279502884L;
  std::vector<long double> sum(static_cast<size_t>(n / 2 + 1), 0.0L);
  for (int p = 0; p < end; p += hop) {
    std::vector<long double> block(static_cast<size_t>(n), 0.0L);
    for (int i = 0; i < n && p + i < static_cast<int>(x.size()); ++i)
      block[static_cast<size_t>(i)] = x[static_cast<size_t>(p + i)] * (0.5L - 0.5L * std::cos(2 * pi * i / (n - 1)));
    for (int k = 0; k <= n / 2; ++k) {
      long double re = 0, im = 0;
      for (int i = 0; i < n; ++i) {
        const long double angle = 2 * pi * static_cast<long double>((static_cast<long>(k) * i) % n) / n;
        re += block[static_cast<size_t>(i)] * std::cos(angle);
        im -= block[static_cast<size_t>(i)] * std::sin(angle);
      }
      sum[static_cast<size_t>(k)] += std::sqrt(re * re + im * im) / blocks;
    }
  }
  return sum;
}

// The plain implementation and, where the processor has it, the AVX one,
// as this cross-compiled build made them, against the definition.
TEST(ScanImplementations, EachAvailableOneMatchesTheDefinition) {
  const int saved = vek::GetSpectralCapabilityIndex();
  for (int n : {64, 2048}) {
    const auto channels = WaveChannels(vek::MakeMemoryStream(ToneWave(2, 6000)), n);
    ASSERT_TRUE(channels);
    const int end = 5000;
    const std::vector<long double> expected[2] = {DirectHannScan(*channels, 0, n, end),
                                                  DirectHannScan(*channels, 1, n, end)};
    int ran = 0;
    for (int index : {vek::kCapabilityPlain, vek::kCapabilityAvx}) {
      if (vek::SetSpectralCapabilityIndex(index) != index) continue;  // not on this processor
      ++ran;
      const Result got = PortableScan(*channels, 0, end, 2, 0.5);
      ASSERT_EQ(got.size(), 2u);
      for (int c = 0; c < 2; ++c) {
        long double peak = 0;
        for (long double v : expected[c]) peak = std::max(peak, v);
        for (size_t k = 0; k < expected[c].size(); ++k)
          ASSERT_NEAR(got[static_cast<size_t>(c)][k], static_cast<double>(expected[c][k]),
                      static_cast<double>(peak * 1e-11L))
              << "N " << n << " implementation " << index << " channel " << c << " bin " << k;
      }
    }
    EXPECT_GE(ran, 1);
  }
  vek::SetSpectralCapabilityIndex(saved);
  std::printf("AVX implementation %s on this processor\n",
              vek::SetSpectralCapabilityIndex(vek::kCapabilityAvx) == vek::kCapabilityAvx ? "tested" : "not available");
  vek::SetSpectralCapabilityIndex(saved);
}

// ---------------------------------------------------------------------------
// The spectrum view's scan

using wine_test::ParentWindow;

TEST(DlgScan, SpectrumViewKeepsOnlyAFinishedScan) {
  auto stream = std::make_shared<ControlledStream>(vek::MakeMemoryStream(ToneWave(2, 60000)));
  const auto channels = WaveChannels(stream, 256);
  ASSERT_TRUE(channels);
  ParentWindow parent;
  FFTNav view(FFTNavPlacement{parent.hwnd, {10, 20, 610, 220}});
  view.Attach(channels->records.data(), 2,
              vek::ScanSettingsFromLists(channels->fftSize, vek::WindowHann, 0.5));
  ASSERT_TRUE(view.IsActive());

  {
    ScanDialogDriver driver;
    EXPECT_EQ(view.StartScan(1000, 1000, false), 0) << "an empty stretch";
    EXPECT_EQ(view.StartScan(1000, 50000, false), 1);
    EXPECT_EQ(driver.dialogsSeen(), 1);
  }
  EXPECT_TRUE(view.IsShowingScanResult());
  EXPECT_TRUE(view.HasScanResult());
  int start = 0, end = 0;
  view.GetLastScannedRange(&start, &end);
  EXPECT_EQ(start, 1000);
  EXPECT_EQ(end, 50000);
  {
    ScanDialogDriver driver;
    EXPECT_EQ(view.StartScan(1000, 50000, false), 0) << "the same range again";
    EXPECT_EQ(driver.dialogsSeen(), 0);
  }
  EXPECT_TRUE(view.HasScanResult());

  // The real-time spectrum at the cursor, as the view draws it with no
  // scan result shown.
  view.ShowScanResult(false, true);
  const wine_test::Image realTime = wine_test::ReadBitmap(view.GetComposedBitmap());
  ASSERT_GT(realTime.width, 0);

  // A forced scan on the helpers of every processor, stopped while they are
  // held: no result at all, and the view draws what it drew before.
  stream->Close();
  vek::TraceCapture trace;
  {
    ScanDialogDriver driver([&](HWND, int) { return stream->Holding(); },
                            [&](HWND dialog) {
                              PressStop(dialog);
                              stream->Open();
                            });
    EXPECT_EQ(view.StartScan(1000, 50000, true), 1);
    EXPECT_TRUE(driver.acted());
  }
  EXPECT_TRUE(trace.Contains("Stop Scan\n"));
  EXPECT_FALSE(trace.Contains("End Scan .\n"));
  EXPECT_FALSE(view.IsShowingScanResult());
  EXPECT_FALSE(view.HasScanResult());
  EXPECT_TRUE(wine_test::ReadBitmap(view.GetComposedBitmap()).pixels == realTime.pixels)
      << "the stopped scan drew something";

  // With nothing shown, the same stretch is scanned again unforced.
  {
    ScanDialogDriver driver;
    EXPECT_EQ(view.StartScan(1000, 50000, false), 1) << "the stopped range again";
    EXPECT_EQ(driver.dialogsSeen(), 1);
  }
  EXPECT_TRUE(view.HasScanResult());

  // Another FFT size: the result's bins belong to the old one.
  EXPECT_EQ(view.SetFftSize(512), 1);
  EXPECT_FALSE(view.HasScanResult());
}

// The menu's "FFT Scan" and the automatic scan after a selection, as they
// reach the main dialog: each runs the scan dialog once and leaves its
// result in the spectrum view.
TEST(DlgScan, ScansStartedThroughTheMainDialog) {
  wine_test::TestHost host;
  wine_test::CurrentHostScope current(host);
  wine_test::TempFolder folder;
  const std::string path = folder.File("take.wav");
  ASSERT_TRUE(wine_test::WriteBytes(path, ToneWave(2, 40000)));
  wine_test::PlugInObject plugIn;
  PropDialog& dialog = plugIn->Dialog();
  ShowWindow(dialog.hwnd(), SW_SHOW);
  wine_test::PumpMessages();
  ASSERT_TRUE(dialog.OpenFileBracketed(path.c_str(), nullptr,
                                       vek::ScanSettingsFromLists(1024, vek::WindowHann, 0.5)));
  dialog.RefreshAfterOpen();
  FFTNav* spectrum = dialog.GetNavManager()->Spectrum();
  ASSERT_NE(spectrum, nullptr);
  ASSERT_TRUE(spectrum->IsActive());

  vek::TraceCapture trace;
  {
    ScanDialogDriver driver;
    SendMessageA(dialog.hwnd(), vek::WV_FFTSCAN, 100, 20000);
    EXPECT_EQ(driver.dialogsSeen(), 1) << "FFT Scan";
  }
  EXPECT_TRUE(spectrum->IsShowingScanResult());
  EXPECT_TRUE(spectrum->HasScanResult());
  EXPECT_EQ(CountLines(trace, "End Scan .\n"), 1);
  EXPECT_EQ(CountLines(trace, "Init Progress Bar Max=39800 - Min=0"), 1);
  EXPECT_TRUE(IsWindowEnabled(dialog.hwnd())) << "the main dialog is enabled again";

  SendMessageA(dialog.hwnd(), vek::WV_TOGGLEAUTOSCAN, 0, 0);
  {
    ScanDialogDriver driver;
    SendMessageA(dialog.hwnd(), vek::WV_SETSELECTION, 5000, 15000);
    EXPECT_EQ(driver.dialogsSeen(), 1) << "automatic scan of the new selection";
  }
  int start = 0, end = 0;
  spectrum->GetLastScannedRange(&start, &end);
  EXPECT_EQ(start, 5000);
  EXPECT_EQ(end, 15000);
  EXPECT_TRUE(spectrum->HasScanResult());
  EXPECT_EQ(CountLines(trace, "End Scan .\n"), 2);
}

}  // namespace
