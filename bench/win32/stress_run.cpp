// A long stress run: a processing thread streams 32-frame blocks while the
// user interface opens, adds and closes files, scans (while stopped),
// drags, zooms, resizes and restores presets through messages. Every
// sample heard must be silence or the file's own sample at its position:
// files hold frame + 1 + channel / 8 as 32-bit floats, so a value names its
// frame and channel, and within a block the frames run consecutively.
// Kernel handles, GDI objects, windows and menus must end where they were.
//
//   vb_stress_run.exe               # about 10 minutes
//   vb_stress_run.exe --seconds 120
//
// Prints the cycles streamed and the UI actions done; exits 1 on a bad
// sample or growth.
#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nav/nav_manager.h"
#include "plugin/plug_in.h"
#include "resources/messages.h"
#include "resources/resource.h"
#include "wine/resource_counts.h"
#include "wine/wine_support.h"

namespace {

constexpr int kBlock = 32;
constexpr int kMaxPins = 16;
constexpr DWORD kCheckpointMs = 30000;

std::string FloatFile(const wine_test::TempFolder& dir, const std::string& name, int channels,
                      int frames) {
  std::vector<float> samples;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) samples.push_back(static_cast<float>(i + 1 + c / 8.0));
  return dir.Write(name, wine_test::SampleBytes(samples));
}

// Checks the pins of one cycle; returns a description of the first bad
// sample, or "".
std::string CheckCycle(const std::vector<std::vector<double>>& pins, int count) {
  for (int p = 0; p < count; ++p) {
    double previous = 0.0;
    for (int k = 0; k < kBlock; ++k) {
      const double v = pins[p][k];
      if (v == 0.0) {
        previous = 0.0;
        continue;
      }
      const double frame = std::floor(v) - 1;
      const double channel = (v - std::floor(v)) * 8;
      const bool wellFormed = frame >= 0 && std::fabs(channel - std::round(channel)) < 1e-6;
      const bool consecutive = previous == 0.0 || v == previous + 1.0;
      if (!wellFormed || !consecutive)
        return "pin " + std::to_string(p) + " sample " + std::to_string(k) + " = " + std::to_string(v) +
               " after " + std::to_string(previous);
      previous = v;
    }
  }
  return "";
}

class StressRun {
 public:
  StressRun() {
    wine_test::CurrentHost() = &host_;
    host_.blockFrames = kBlock;
    plugIn_ = new PlugIn(&wine_test::TestHostCallback, 0, 0);
    files_[0] = FloatFile(dir_, "a.f32", 2, 20000);
    files_[1] = FloatFile(dir_, "b.f32", 3, 12000);
    files_[2] = FloatFile(dir_, "c.f32", 1, 30000);
    channels_[0] = 2;
    channels_[1] = 3;
    channels_[2] = 1;
  }
  ~StressRun() {
    plugIn_->table->deletingDestructor(plugIn_, 1);
    wine_test::CurrentHost() = nullptr;
  }

  int Run(double seconds) {
    PropDialog& dialog = plugIn_->Dialog();
    ShowWindow(dialog.hwnd(), SW_SHOW);
    Open(0);
    // One round of every action first: what lives as long as the plug-in
    // exists before the counts are taken.
    StartStreaming();
    for (int i = 0; i < 12; ++i) Action(i);
    const Snapshot before = Settle();
    std::printf("handles at the start:\n");
    for (const wine_test::HandleEntry& entry : before.handles) std::printf("  %s\n", entry.Describe().c_str());
    std::fflush(stdout);
    StartStreaming();

    const DWORD start = GetTickCount();
    const DWORD length = static_cast<DWORD>(seconds * 1000);
    DWORD nextCheckpoint = kCheckpointMs;
    int step = 12;
    while (GetTickCount() - start < length && bad_.load() == 0) {
      Action(step++);
      wine_test::PumpMessages();
      if (GetTickCount() - start >= nextCheckpoint) {
        Checkpoint(before, (GetTickCount() - start) / 1000.0);
        nextCheckpoint += kCheckpointMs;
      }
    }
    // The last round ends as the first began.
    const Snapshot after = Settle();

    std::printf("stress: %.0f s, %d cycles of %d frames, %d UI actions (%d opens, %d adds, %d closes, "
                "%d scans, %d drags, %d zooms, %d resizes, %d preset restores)\n",
                (GetTickCount() - start) / 1000.0, cycles_.load(), kBlock, actions_, opens_, adds_, closes_,
                scans_, drags_, zooms_, resizes_, presets_);
    std::printf("cycles with sound: %d\n", soundCycles_.load());
    std::printf("before: %s\nafter:  %s\n", before.counts.Describe().c_str(), after.counts.Describe().c_str());
    const std::string change = wine_test::DescribeHandleChange(before.handles, after.handles);
    std::printf("handle change: %s\n", change.empty() ? "none" : change.c_str());
    int status = 0;
    if (bad_.load() != 0) {
      std::printf("FAIL: %d bad cycles, first: %s\n", bad_.load(), firstBad_.c_str());
      status = 1;
    }
    const wine_test::ResourceCounts& b = before.counts;
    const wine_test::ResourceCounts& a = after.counts;
    if (a.probedHandles > b.probedHandles || a.probedGdi > b.probedGdi || a.probedWindows > b.probedWindows ||
        a.probedMenus > b.probedMenus) {
      std::printf("FAIL: resources grew\n");
      status = 1;
    }
    if (soundCycles_.load() == 0) {
      std::printf("FAIL: nothing was heard\n");
      status = 1;
    }
    if (status == 0) std::printf("stress: ok\n");
    return status;
  }

 private:
  struct Snapshot {
    wine_test::ResourceCounts counts;
    std::vector<wine_test::HandleEntry> handles;
  };

  // Counted in the state the run ends in: the first file, stopped.
  Snapshot Settle() {
    Open(0);
    StopStreaming();
    wine_test::PumpMessages();
    return {wine_test::CountResources(), wine_test::ListHandles()};
  }

  // Settles, prints what differs from the start, and streams on.
  void Checkpoint(const Snapshot& start, double second) {
    const Snapshot now = Settle();
    const std::string change = wine_test::DescribeHandleChange(start.handles, now.handles);
    std::printf("checkpoint %.0f s: %d actions, %s; handles since the start: %s\n", second, actions_,
                now.counts.Describe().c_str(), change.empty() ? "none" : change.c_str());
    std::fflush(stdout);
    StartStreaming();
  }

  NavManager* Nav() { return plugIn_->Dialog().GetNavManager(); }
  HWND DialogWindow() { return plugIn_->Dialog().hwnd(); }

  void SetOutputs() {
    std::lock_guard<std::recursive_mutex> lock(host_.processingLock);
    host_.outputs = std::min(Nav()->GetChannelCount(), kMaxPins);
  }

  void Open(int file) {
    const int raw[2] = {channels_[file], 44100};
    plugIn_->Dialog().OpenFileBracketed(files_[file].c_str(), raw, 1024, 0, 0.5);
    SetOutputs();
    if (streaming_) plugIn_->RestartStreaming();
    ++opens_;
  }

  void Add(int file) {
    if (Nav()->GetChannelCount() + channels_[file] > 8) return;
    const int raw[2] = {channels_[file], 44100};
    plugIn_->CallHost(kHostLock, 0, 0);
    plugIn_->SetBusyState(kBusyChanging);
    plugIn_->CallHost(kHostUnlock, 0, 0);
    Nav()->AddFile(files_[file].c_str(), raw, 1024, 0, 0.5);
    plugIn_->CallHost(kHostLock, 0, 0);
    host_.outputs = Nav()->GetChannelCount();
    if (streaming_) plugIn_->RestartStreaming();
    plugIn_->SetBusyState(kBusyPlaying);
    plugIn_->CallHost(kHostUnlock, 0, 0);
    ++adds_;
  }

  void CloseLast() {
    const int count = Nav()->GetChannelCount();
    if (count < 2) return;
    SendMessageA(DialogWindow(), vek::WV_CHANNELACTION, count - 1, vek::CHANNEL_CLOSE);
    SetOutputs();
    ++closes_;
  }

  void Scan(int step) {
    StopStreaming();
    const int first = step * 131 % 5000;
    SendMessageA(DialogWindow(), vek::WV_FFTSCAN, first, first + 2000 + step % 3000);
    StartStreaming();
    ++scans_;
  }

  void Drag(int step) {
    const HWND d = DialogWindow();
    for (int i = 0; i < 8; ++i) SendMessageA(d, vek::WV_DRAGCURSOR, (step * 97 + i * 211) % 11000, 1);
    SendMessageA(d, vek::WV_DRAGSELECTION, step * 53 % 5000, 5000 + step * 71 % 5000);
    SendMessageA(d, vek::WV_SELECTIONDONE, 0, 0);
    SendMessageA(d, vek::WV_SETCURSOR, step * 17 % 11000, 0);
    ++drags_;
  }

  void Zoom(int step) {
    const HWND d = DialogWindow();
    SendMessageA(d, vek::WV_ZOOMFRAMES, step * 29 % 4000, 4000 + step * 37 % 7000);
    SendMessageA(d, vek::WV_ZOOMINX, 0, 0);
    SendMessageA(d, vek::WV_ZOOMOUTX, 0, 0);
    SendMessageA(d, vek::WV_ZOOMINY, 0, 0);
    SendMessageA(d, vek::WV_ZOOMFULLY, 0, 0);
    if (step % 4 == 0) SendMessageA(d, vek::WV_ZOOMFULLX, 0, 0);
    ++zooms_;
  }

  void Resize(int step) {
    const int width = 700 + step * 37 % 500, height = 500 + step * 53 % 400;
    SetWindowPos(DialogWindow(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ++resizes_;
  }

  void RestorePreset() {
    {
      std::lock_guard<std::recursive_mutex> lock(host_.processingLock);
      host_.presetOut.clear();
    }
    plugIn_->table->saveState(plugIn_);
    host_.presetIn = host_.presetOut;
    host_.presetRead = 0;
    plugIn_->table->loadState(plugIn_);
    SetOutputs();
    if (streaming_) plugIn_->RestartStreaming();
    ++presets_;
  }

  void Action(int step) {
    // The test host records every call; a long run must not keep them.
    host_.ClearCalls();
    switch (step % 12) {
      case 0: Open(step / 12 % 3); break;
      case 1: Add((step / 12 + 1) % 3); break;
      case 2: Drag(step); break;
      case 3: Zoom(step); break;
      case 4: Resize(step); break;
      case 5: CloseLast(); break;
      case 6: Add(step / 12 % 3); break;
      case 7: RestorePreset(); break;
      case 8: Drag(step); break;
      case 9: Scan(step); break;
      case 10: Zoom(step); break;
      default: CloseLast(); break;
    }
    ++actions_;
  }

  void StartStreaming() {
    if (streaming_) return;
    SetOutputs();
    plugIn_->table->start(plugIn_);
    stop_.store(false);
    processing_ = std::thread([this] { Stream(); });
    streaming_ = true;
  }

  void StopStreaming() {
    if (!streaming_) return;
    stop_.store(true);
    processing_.join();
    plugIn_->table->stop(plugIn_);
    streaming_ = false;
  }

  void Stream() {
    std::vector<std::vector<double>> pins(kMaxPins, std::vector<double>(kBlock));
    while (!stop_.load()) {
      BufferDescriptor descriptors[kMaxPins];
      BufferDescriptor* outputs[kMaxPins];
      {
        std::lock_guard<std::recursive_mutex> lock(host_.processingLock);
        const int count = host_.outputs;
        for (int i = 0; i < kMaxPins; ++i) {
          std::fill(pins[i].begin(), pins[i].end(), 0.0);
          descriptors[i] = {pins[i].data(), 0x02, 0, 0, kBlock};
          outputs[i] = &descriptors[i];
        }
        plugIn_->table->process(plugIn_, nullptr, outputs, nullptr);
        const std::string fault = CheckCycle(pins, count);
        for (int p = 0; p < count; ++p)
          if (pins[p][0] != 0.0 || pins[p][kBlock - 1] != 0.0) {
            soundCycles_.fetch_add(1);
            break;
          }
        if (!fault.empty() && bad_.fetch_add(1) == 0) firstBad_ = fault;
      }
      cycles_.fetch_add(1);
      // About the pace of a host: a block of 32 frames per millisecond.
      Sleep(1);
    }
  }

  wine_test::TestHost host_;
  wine_test::TempFolder dir_;
  wine_test::MessageBoxRecorder boxes_;
  PlugIn* plugIn_ = nullptr;
  std::string files_[3];
  int channels_[3] = {};
  std::thread processing_;
  bool streaming_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int> cycles_{0};
  std::atomic<int> soundCycles_{0};  // cycles in which some pin was not silent
  std::atomic<int> bad_{0};
  std::string firstBad_;
  int actions_ = 0, opens_ = 0, adds_ = 0, closes_ = 0, scans_ = 0, drags_ = 0, zooms_ = 0, resizes_ = 0,
      presets_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 600;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
  StressRun run;
  return run.Run(seconds);
}
