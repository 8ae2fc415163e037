// The loader dialog under Wine: the real dialog (resource 16002) runs the
// real peak cache pass on real files on its loader thread. Checked: the
// messages between thread and dialog and their order, the debug lines, the
// progress bar and label, that the dialog cannot be closed while the pass
// runs, and the "Out" box for a position outside the range. Every modal
// loop is driven from thread timers and hooks, never by a person.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialog/prop_dialog.h"
#include "plugin/plug_in.h"
#include "resources/messages.h"
#include "resources/resource.h"
#include "source/byte_stream.h"
#include "source/dlg_load.h"
#include "source/peak_cache.h"
#include "source/source_file.h"
#include "source/wave_format.h"
#include "toolkit/trace.h"
#include "wine/image_readback.h"
#include "wine/plugin_fixture.h"
#include "wine/wine_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vek::PeakCacheJob;
using vek::SourceFile;

constexpr char kCaption[] = "Loading File ...";
constexpr WCHAR kCaptionW[] = L"Loading File ...";

// ---------------------------------------------------------------------------
// Files

using wine_test::TempFolder;

using wine_test::WriteBytes;

// 16-bit samples, channel c of frame f = a pattern with both signs.
int16_t SampleAt(int f, int c) { return static_cast<int16_t>(((f * 7919 + c * 104729) % 60001) - 30000); }

Bytes Samples16(int channels, int frames) {
  return wine_test::SampleBytes(wine_test::Frames16(channels, frames, SampleAt));
}

// A 44100 Hz PCM WAVE file around the sample bytes.
Bytes Wave(int channels, int bits, const Bytes& data) {
  return wine_test::WaveFile(static_cast<uint16_t>(channels), 44100, static_cast<uint16_t>(bits), data);
}

// The manager's side of a load: the record, its format block, the outputs.
struct Load {
  SourceFile record;
  vek::WaveFormat format;
  std::shared_ptr<const vek::ByteStream> peakStream;
  double dataMaximum = 0, dataMinimum = 0;
  std::vector<double> channelMaxima, channelMinima;

  PeakCacheJob Job() {
    PeakCacheJob job;
    job.record = &record;
    job.peakStream = &peakStream;
    job.dataMaximum = &dataMaximum;
    job.dataMinimum = &dataMinimum;
    job.channelMaxima = &channelMaxima;
    job.channelMinima = &channelMinima;
    return job;
  }
};

::testing::AssertionResult Prepare(Load& load, const std::string& path, int type, int channels,
                                   std::shared_ptr<const vek::ByteStream> stream = nullptr) {
  SourceFile& r = load.record;
  r.type = type;
  r.audioStream = stream ? stream : vek::OpenFileStream(path.c_str());
  if (!r.audioStream) return ::testing::AssertionFailure() << "cannot open " << path;
  if (!vek::SetPathField(r.audioPath, path.c_str()) || !vek::MakePeakPath(r.audioPath, r.peakPath))
    return ::testing::AssertionFailure() << "path " << path;
  if (type == vek::kTypeWave) {
    vek::StreamReader in(*r.audioStream);
    if (vek::ParseWaveHeader(in, &load.format) != 1 || !vek::SetWaveLayout(r, &load.format))
      return ::testing::AssertionFailure() << "header of " << path;
  } else if (!vek::SetRawLayout(r, r.audioStream->Size(), channels, 44100)) {
    return ::testing::AssertionFailure() << "raw layout of " << path;
  }
  return ::testing::AssertionSuccess();
}

// A stream whose first read waits until the test lets it go, so that the
// pass is known to be running meanwhile.
class GatedStream final : public vek::ByteStream {
 public:
  explicit GatedStream(std::shared_ptr<const vek::ByteStream> inner)
      : inner_(std::move(inner)), entered_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        release_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~GatedStream() override {
    CloseHandle(entered_);
    CloseHandle(release_);
  }

  size_t ReadAt(uint64_t offset, void* dst, size_t n) const override {
    // The header was parsed before the dialog ran; only the pass waits.
    if (offset > 0) {
      SetEvent(entered_);
      WaitForSingleObject(release_, 20000);
    }
    return inner_->ReadAt(offset, dst, n);
  }
  uint64_t Size() const override { return inner_->Size(); }

  bool Entered() const { return WaitForSingleObject(entered_, 0) == WAIT_OBJECT_0; }
  void Release() const { SetEvent(release_); }

 private:
  std::shared_ptr<const vek::ByteStream> inner_;
  HANDLE entered_;
  HANDLE release_;
};

// A stereo file of 3000 frames, prepared for a load whose pass waits in its
// first read until the test lets it go.
struct HeldFile {
  TempFolder dir;
  Load load;
  std::shared_ptr<GatedStream> gate;
  PeakCacheJob job;

  ::testing::AssertionResult Make(const char* name) {
    if (!dir.ok()) return ::testing::AssertionFailure() << "no folder";
    const std::string path = dir.File(name);
    if (!WriteBytes(path, Wave(2, 16, Samples16(2, 3000)))) return ::testing::AssertionFailure() << path;
    gate = std::make_shared<GatedStream>(vek::OpenFileStream(path.c_str()));
    job = load.Job();
    return Prepare(load, path, vek::kTypeWave, 2, gate);
  }
};

// ---------------------------------------------------------------------------
// What the dialog shows and receives, recorded by hooks on this thread.

struct Event {
  UINT message;
  WPARAM w;
  LPARAM l;
};

class DialogSpy {
 public:

  DialogSpy() { active_ = this; }
  ~DialogSpy() { active_ = nullptr; }
  DialogSpy(const DialogSpy&) = delete;
  DialogSpy& operator=(const DialogSpy&) = delete;

  bool hooked() const { return callHook_.installed() && getHook_.installed() && cbtHook_.installed(); }

  std::vector<Event> loaderMessages;     // DL_* as the dialog received them
  std::vector<int> barPositions;         // PBM_SETPOS
  std::vector<std::pair<int, int>> barRanges;  // PBM_SETRANGE32
  std::vector<std::string> labelTexts;   // WM_SETTEXT of the total label
  // Message boxes, answered with OK.
  const std::vector<wine_test::MessageBoxRecorder::Box>& boxes() const { return boxes_.boxes(); }
  HWND dialog = nullptr;                 // the load dialog, once it exists
  // When set: whether this window is enabled (1) or not (0) as the load
  // dialog initialises, is hidden (the platform then activates another
  // window) and is destroyed; -1 until seen.
  HWND watched = nullptr;
  int enabledAtInit = -1, enabledAtHide = -1, enabledAtDestroy = -1;

 private:
  // Without a message: GetWindowText sends WM_GETTEXT to a window of this
  // thread, which the hook would see (and ask about) again, for every
  // message of every window.
  static bool IsLoadDialog(HWND hwnd) {
    WCHAR caption[64] = {};
    InternalGetWindowText(hwnd, caption, 64);
    return lstrcmpW(caption, kCaptionW) == 0;
  }

  void OnSent(const CWPSTRUCT& m) {
    if (watched && IsLoadDialog(m.hwnd)) WatchEnd(m);
    if (m.message >= vek::DL_ENDLOAD && m.message <= vek::DL_UPDATEPRG) {
      loaderMessages.push_back({m.message, m.wParam, m.lParam});
      return;
    }
    HWND parent = GetParent(m.hwnd);
    if (!parent || !IsLoadDialog(parent)) return;
    const int id = GetDlgCtrlID(m.hwnd);
    if (id == IDC_LOAD_PROGRESS && m.message == PBM_SETPOS) barPositions.push_back(static_cast<int>(m.wParam));
    if (id == IDC_LOAD_PROGRESS && m.message == PBM_SETRANGE32)
      barRanges.push_back({static_cast<int>(m.wParam), static_cast<int>(m.lParam)});
    if (id == IDC_LOAD_TOTAL && m.message == WM_SETTEXT)
      labelTexts.emplace_back(reinterpret_cast<const char*>(m.lParam));
  }

  void WatchEnd(const CWPSTRUCT& m) {
    const int enabled = IsWindowEnabled(watched) ? 1 : 0;
    if (m.message == WM_INITDIALOG) enabledAtInit = enabled;
    if (m.message == WM_DESTROY) enabledAtDestroy = enabled;
    if (m.message == WM_WINDOWPOSCHANGING && enabledAtHide < 0 &&
        (reinterpret_cast<const WINDOWPOS*>(m.lParam)->flags & SWP_HIDEWINDOW))
      enabledAtHide = enabled;
  }

  void OnActivate(HWND hwnd) {
    char cls[32] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") != 0) return;
    // Message boxes (a static 0xFFFF) are the recorder's.
    if (!GetDlgItem(hwnd, 0xFFFF) && IsLoadDialog(hwnd)) dialog = hwnd;
  }

  static LRESULT CALLBACK OnCall(int code, WPARAM w, LPARAM l) {
    if (code == HC_ACTION && active_) active_->OnSent(*reinterpret_cast<const CWPSTRUCT*>(l));
    return CallNextHookEx(nullptr, code, w, l);
  }
  static LRESULT CALLBACK OnGet(int code, WPARAM w, LPARAM l) {
    const MSG* m = reinterpret_cast<const MSG*>(l);
    if (code == HC_ACTION && w == PM_REMOVE && active_ && m->message == vek::DL_ENDLOAD)
      active_->loaderMessages.push_back({m->message, m->wParam, m->lParam});
    return CallNextHookEx(nullptr, code, w, l);
  }
  static LRESULT CALLBACK OnCbt(int code, WPARAM w, LPARAM l) {
    if (code == HCBT_ACTIVATE && active_) active_->OnActivate(reinterpret_cast<HWND>(w));
    return CallNextHookEx(nullptr, code, w, l);
  }

  static DialogSpy* active_;
  wine_test::ThreadHook callHook_{WH_CALLWNDPROC, &DialogSpy::OnCall};
  wine_test::ThreadHook getHook_{WH_GETMESSAGE, &DialogSpy::OnGet};
  wine_test::ThreadHook cbtHook_{WH_CBT, &DialogSpy::OnCbt};
  wine_test::MessageBoxRecorder boxes_;
};

DialogSpy* DialogSpy::active_ = nullptr;

// A thread timer that runs a step function inside the dialog's modal loop
// until the step says it is finished.
class Driver {
 public:
  using Step = bool (*)(void* context);  // true: finished
  Driver(Step step, void* context) : step_(step), context_(context) {
    active_ = this;
    timer_ = SetTimer(nullptr, 0, 20, &Driver::OnTick);
  }
  ~Driver() {
    KillTimer(nullptr, timer_);
    active_ = nullptr;
  }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

 private:
  // A step may run a modal loop (a message box) in which ticks go on: those
  // are skipped, not run inside the step.
  static void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
    if (!active_ || active_->finished_ || active_->inStep_) return;
    active_->inStep_ = true;
    active_->finished_ = active_->step_(active_->context_);
    active_->inStep_ = false;
  }
  static Driver* active_;
  Step step_;
  void* context_;
  UINT_PTR timer_ = 0;
  bool finished_ = false;
  bool inStep_ = false;
};

Driver* Driver::active_ = nullptr;

// ---------------------------------------------------------------------------
// What the pass and the dialog should do, block by block.

std::vector<int> ExpectedUpdates(int dataStart, int dataEnd, int blockBytes, int dataBytes) {
  std::vector<int> updates;
  for (int consumed = 0; consumed < dataBytes;) {
    consumed += std::min(blockBytes, dataBytes - consumed);
    if (dataStart + consumed < dataEnd) updates.push_back(dataStart + consumed);
  }
  return updates;
}

struct Shown {
  std::vector<int> percents;
  std::vector<int> positions;
};

Shown ExpectedShown(int start, int end, const std::vector<int>& updates) {
  Shown shown;
  int last = 0;
  for (int x : updates) {
    const int percent = static_cast<int>(x * 100.0 / (end - start + 1));
    if (percent == last) continue;
    shown.percents.push_back(percent);
    shown.positions.push_back(x);
    last = percent;
  }
  return shown;
}

std::string Label(int percent) { return "Total: " + std::to_string(percent) + " %"; }

// ---------------------------------------------------------------------------

struct FileRow {
  const char* name;
  int type;
  int channels;
  int frames;
  std::vector<int> percents;  // when given: the percentages the label must show
};

TEST(DlgLoad, RunsThePassAndShowsItsProgress) {
  const FileRow rows[] = {
      // name, type, channels, frames, percentages shown (empty: from the rule)
      // A 1000-byte data chunk behind a 44-byte header: one update, 556.
      {"wav 1000 data bytes", vek::kTypeWave, 2, 250, {55}},
      {"wav stereo", vek::kTypeWave, 2, 60000, {}},
      {"i16 mono", vek::kTypeI16, 1, 100000, {}},
      {"i16 3ch, 6 MB", vek::kTypeI16, 3, 1000000, {}},
  };
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  int index = 0;
  for (const FileRow& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes data = Samples16(row.channels, row.frames);
    const bool wave = row.type == vek::kTypeWave;
    const std::string path = dir.File("take" + std::to_string(index++) + (wave ? ".wav" : ".i16"));
    ASSERT_TRUE(WriteBytes(path, wave ? Wave(row.channels, 16, data) : data));
    Load load;
    ASSERT_TRUE(Prepare(load, path, row.type, row.channels));
    PeakCacheJob job = load.Job();

    vek::TraceCapture trace;
    DialogSpy spy;
    ASSERT_TRUE(spy.hooked());
    vek::DlgLoad dlg;
    dlg.SetJob(&job);
    const DWORD started = GetTickCount();
    EXPECT_EQ(dlg.DoModal(IDD_LOAD, nullptr), IDOK);
    const DWORD elapsed = GetTickCount() - started;
    EXPECT_TRUE(dlg.done());
    EXPECT_EQ(dlg.result(), 1);

    // The pass itself: cache size, extremes, the reopened cache.
    const int start = load.record.dataStart, end = load.record.dataEnd;
    const int blocks = (row.frames + 127) / 128;
    EXPECT_EQ(vek::GetFileLength(load.record.peakPath), uint64_t(blocks) * 4 * row.channels);
    ASSERT_TRUE(load.peakStream);
    EXPECT_EQ(load.peakStream, load.record.peakStream);
    ASSERT_EQ(load.channelMaxima.size(), size_t(row.channels));
    int16_t hi0 = SampleAt(0, 0), lo0 = hi0;
    for (int f = 0; f < row.frames; ++f) {
      hi0 = std::max(hi0, SampleAt(f, 0));
      lo0 = std::min(lo0, SampleAt(f, 0));
    }
    EXPECT_EQ(load.channelMaxima[0], hi0);
    EXPECT_EQ(load.channelMinima[0], lo0);

    // Thread to dialog: DL_INITPRG (start, end), DL_UPDATEPRG for each block
    // below the end whose percentage differs from the last one shown, then
    // DL_ENDLOAD, posted last.
    const std::vector<int> updates = ExpectedUpdates(start, end, 128 * 2 * row.channels, end - start + 1);
    const Shown shown = ExpectedShown(start, end, updates);
    ASSERT_EQ(spy.loaderMessages.size(), shown.positions.size() + 2);
    EXPECT_EQ(spy.loaderMessages.front().message, vek::DL_INITPRG);
    EXPECT_EQ(static_cast<int>(spy.loaderMessages.front().w), start);
    EXPECT_EQ(static_cast<int>(spy.loaderMessages.front().l), end);
    for (size_t i = 0; i < shown.positions.size(); ++i) {
      const Event& e = spy.loaderMessages[i + 1];
      ASSERT_EQ(e.message, vek::DL_UPDATEPRG) << "message " << i + 1;
      ASSERT_EQ(static_cast<int>(e.w), shown.positions[i]) << "update " << i;
    }
    EXPECT_EQ(spy.loaderMessages.back().message, vek::DL_ENDLOAD);

    // Dialog: debug lines in order, bar range and positions, label.
    if (!row.percents.empty()) {
      EXPECT_EQ(shown.percents, row.percents);
    }
    std::vector<std::string> lines = {"Init Progress Load .\n"};
    for (int p : shown.percents) lines.push_back("Update Progress Load " + std::to_string(p) + ".\n");
    lines.push_back("End Load .\n");
    EXPECT_EQ(trace.lines(), lines);

    EXPECT_EQ(spy.barRanges, (std::vector<std::pair<int, int>>{{start, end}}));
    EXPECT_EQ(spy.barPositions, shown.positions);
    EXPECT_TRUE(std::is_sorted(spy.barPositions.begin(), spy.barPositions.end()));
    EXPECT_EQ(std::adjacent_find(spy.barPositions.begin(), spy.barPositions.end()), spy.barPositions.end());
    ASSERT_FALSE(spy.labelTexts.empty());
    EXPECT_EQ(spy.labelTexts.front(), "Total: ");
    EXPECT_EQ(spy.labelTexts.back(), shown.percents.empty() ? "Total: " : Label(shown.percents.back()));
    EXPECT_TRUE(spy.boxes().empty());
    std::printf("[ info     ] %s: %zu progress messages, %lu ms\n", row.name, shown.positions.size() + 1,
                static_cast<unsigned long>(elapsed));
  }
}

// While the pass waits in its first read, closing in every way does nothing;
// positions outside the range show "Out" and change nothing.
struct HeldPass {
  DialogSpy* spy;
  const GatedStream* gate;
  const vek::TraceCapture* trace;
  int64_t start, end;
  int phase = 0;
  bool survivedClose = false;
  size_t traceLinesWhileHeld = 0;
  int ticks = 0;
};

bool DriveHeldPass(void* context) {
  auto& h = *static_cast<HeldPass*>(context);
  if (++h.ticks > 400) {  // 8 s: let the pass go rather than hang
    h.gate->Release();
    return true;
  }
  if (!h.spy->dialog) h.spy->dialog = wine_test::FindThreadDialog(kCaption);
  HWND dialog = h.spy->dialog;
  switch (h.phase) {
    case 0:
      if (!dialog || !h.gate->Entered()) return false;
      PostMessageA(dialog, WM_CLOSE, 0, 0);
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
      PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
      PostMessageA(dialog, WM_KEYDOWN, VK_RETURN, 0);
      h.phase = 1;
      return false;
    case 1:
      // Posted messages are handled before timer ticks: all of them are done.
      h.survivedClose = IsWindow(dialog) && IsWindowVisible(dialog);
      SendMessageA(dialog, vek::DL_UPDATEPRG, static_cast<WPARAM>(h.start), 0);
      SendMessageA(dialog, vek::DL_UPDATEPRG, static_cast<WPARAM>(h.end), 0);
      SendMessageA(dialog, vek::DL_UPDATEPRG, static_cast<WPARAM>(h.end + 100), 0);
      SendMessageA(dialog, vek::DL_UPDATEPRG, static_cast<WPARAM>(h.start - 1), 0);
      h.traceLinesWhileHeld = h.trace->lines().size();
      h.gate->Release();
      h.phase = 2;
      return true;
  }
  return true;
}

TEST(DlgLoad, CannotBeClosedWhileThePassRunsAndShowsOutOfRange) {
  HeldFile file;
  ASSERT_TRUE(file.Make("held.wav"));
  const Load& load = file.load;

  vek::TraceCapture trace;
  DialogSpy spy;
  ASSERT_TRUE(spy.hooked());
  HeldPass held{&spy, file.gate.get(), &trace, load.record.dataStart, load.record.dataEnd};
  vek::DlgLoad dlg;
  dlg.SetJob(&file.job);
  INT_PTR code;
  {
    Driver driver(&DriveHeldPass, &held);
    code = dlg.Run();
  }
  EXPECT_EQ(held.phase, 2) << "the pass was never seen running";
  EXPECT_TRUE(held.survivedClose);
  EXPECT_EQ(code, IDOK);
  EXPECT_EQ(dlg.result(), 1);

  // Four boxes, owned by the load dialog, with the default caption.
  ASSERT_EQ(spy.boxes().size(), 4u);
  for (const auto& box : spy.boxes()) {
    EXPECT_EQ(box.text, "Out");
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.owner, spy.dialog);
  }
  // They drew nothing: only the start of the pass had been shown.
  EXPECT_EQ(held.traceLinesWhileHeld, 1u);
  ASSERT_FALSE(trace.lines().empty());
  EXPECT_EQ(trace.lines().front(), "Init Progress Load .\n");
  EXPECT_EQ(trace.lines().back(), "End Load .\n");
  // The real pass went on as if nothing had happened.
  const Shown shown = ExpectedShown(
      load.record.dataStart, load.record.dataEnd,
      ExpectedUpdates(load.record.dataStart, load.record.dataEnd, 512, load.record.dataEnd - load.record.dataStart + 1));
  EXPECT_EQ(spy.barPositions, shown.positions);
  EXPECT_EQ(trace.lines().size(), shown.percents.size() + 2);
}

// ---------------------------------------------------------------------------
// The bar's image

struct BarSteps {
  DialogSpy* spy = nullptr;
  const GatedStream* gate = nullptr;
  int start = 0, end = 0;
  int ticks = 0;
  bool ran = false;
  // Per position: the bar had a pending paint after the step; the step's
  // image equals the one PBM_SETPOS alone draws; and the images of the
  // first and last positions, which must differ.
  std::vector<int> positions;
  std::vector<bool> deferred, sameImage;
  wine_test::Image first, last;
};

// The activation hook finds the dialog while it is still hidden: it is
// activated during its creation, and its modal loop shows it only once
// the queue is empty or a first timer message has been handled. A tick of
// the driver that was due before then (a slow creation, a loaded machine)
// would run the steps on a hidden bar, which takes no invalidation. So the
// steps wait until the dialog is shown and the held pass is in its first
// read, which keeps the dialog open until the steps let the pass go.
bool DialogShownAndPassHeld(const BarSteps& s) {
  return s.spy->dialog && IsWindowVisible(s.spy->dialog) && s.gate->Entered();
}

bool DriveBarSteps(void* context) {
  auto& s = *static_cast<BarSteps*>(context);
  if (!DialogShownAndPassHeld(s)) {
    if (++s.ticks <= 400) return false;  // 8 s: let the pass go rather than hang
    s.gate->Release();
    return true;
  }
  HWND dialog = s.spy->dialog;
  HWND bar = GetDlgItem(dialog, IDC_LOAD_PROGRESS);
  SendMessageA(dialog, vek::DL_INITPRG, static_cast<WPARAM>(s.start), s.end);
  UpdateWindow(dialog);
  for (size_t i = 0; i < s.positions.size(); ++i) {
    const int x = s.positions[i];
    SendMessageA(dialog, vek::DL_UPDATEPRG, static_cast<WPARAM>(x), 0);
    RECT pending = {};
    s.deferred.push_back(GetUpdateRect(bar, &pending, FALSE) != FALSE);
    UpdateWindow(bar);
    const wine_test::Image shown = wine_test::ReadClientArea(bar);
    // The bar as it draws itself when told the position directly.
    SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(s.start), 0);
    SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(x), 0);
    UpdateWindow(bar);
    const wine_test::Image direct = wine_test::ReadClientArea(bar);
    s.sameImage.push_back(shown.width > 0 && shown.width == direct.width && shown.height == direct.height &&
                          shown.pixels == direct.pixels);
    if (i == 0) s.first = shown;
    s.last = shown;
  }
  s.ran = true;
  s.gate->Release();  // the pass ends the dialog
  return true;
}

// A step leaves the bar's repainting to the dialog's next paint, and once
// painted the bar looks exactly as PBM_SETPOS alone makes it look.
TEST(DlgLoad, TheBarPaintsEachStepLaterWithTheImageOfItsPosition) {
  HeldFile file;
  ASSERT_TRUE(file.Make("steps.wav"));
  DialogSpy spy;
  ASSERT_TRUE(spy.hooked());
  // The range of a 10 MB data chunk behind a 44-byte header; positions
  // across it. The held pass's own steps, shown after these, lie inside it.
  BarSteps steps;
  steps.spy = &spy;
  steps.gate = file.gate.get();
  steps.start = 44;
  steps.end = 10000043;
  for (int percent : {1, 2, 7, 33, 50, 51, 64, 90, 99}) steps.positions.push_back(44 + percent * 100000 + 17);
  vek::DlgLoad dlg;
  dlg.SetJob(&file.job);
  {
    Driver driver(&DriveBarSteps, &steps);
    EXPECT_EQ(dlg.Run(), IDOK);
  }
  ASSERT_TRUE(steps.ran) << "the dialog was never seen shown with its pass running";
  ASSERT_EQ(steps.sameImage.size(), steps.positions.size());
  for (size_t i = 0; i < steps.positions.size(); ++i) {
    EXPECT_TRUE(steps.deferred[i]) << "position " << steps.positions[i] << " was painted inside the step";
    EXPECT_TRUE(steps.sameImage[i]) << "position " << steps.positions[i];
  }
  EXPECT_GT(steps.first.width, 0);
  EXPECT_NE(steps.first.pixels, steps.last.pixels) << "the bar did not grow";
  EXPECT_TRUE(spy.boxes().empty());
}

// Passes that do nothing still end the dialog, with nothing shown.
TEST(DlgLoad, EndsWhenThereIsNothingToLoad) {
  struct Row {
    const char* name;
    bool withJob;
  };
  const Row rows[] = {
      // name, a job is given
      {"A-law file: the pass refuses it", true},
      {"no job", false},
  };
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const Bytes alaw(2 * 500, 0xD5);
  const std::string path = dir.File("alaw.wav");
  ASSERT_TRUE(WriteBytes(path, wine_test::WaveFile(2, 44100, 8, alaw, {}, {}, 6)));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Load load;
    ASSERT_TRUE(Prepare(load, path, vek::kTypeWave, 2));
    PeakCacheJob job = load.Job();
    vek::TraceCapture trace;
    DialogSpy spy;
    vek::DlgLoad dlg;
    if (row.withJob) dlg.SetJob(&job);
    EXPECT_EQ(dlg.Run(), IDOK);
    EXPECT_TRUE(dlg.done());
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(trace.lines(), std::vector<std::string>{"End Load .\n"});
    ASSERT_EQ(spy.loaderMessages.size(), 1u);
    EXPECT_EQ(spy.loaderMessages[0].message, vek::DL_ENDLOAD);
    EXPECT_TRUE(load.channelMaxima.empty());
    EXPECT_FALSE(load.peakStream);
  }
}

// ---------------------------------------------------------------------------
// The window the caller disabled while the dialog runs

TEST(DlgLoad, EnablesTheGivenWindowBeforeItIsHidden) {
  struct Row {
    const char* name;
    bool withJob;
    bool given;  // the window is handed to the dialog
  };
  const Row rows[] = {
      // name                               job    given
      {"after a pass", true, true},
      {"with nothing to load", false, true},
      {"not given: left as the caller set it", true, false},
  };
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.File("short.wav");
  ASSERT_TRUE(WriteBytes(path, Wave(1, 16, Samples16(1, 5000))));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    wine_test::ParentWindow owner;
    EnableWindow(owner.hwnd, FALSE);
    Load load;
    ASSERT_TRUE(Prepare(load, path, vek::kTypeWave, 1));
    PeakCacheJob job = load.Job();
    DialogSpy watch;
    ASSERT_TRUE(watch.hooked());
    watch.watched = owner.hwnd;
    vek::DlgLoad dlg;
    if (row.withJob) dlg.SetJob(&job);
    if (row.given) dlg.SetWindowToEnable(owner.hwnd);
    EXPECT_EQ(dlg.Run(), IDOK);
    EXPECT_EQ(watch.enabledAtInit, 0);
    ASSERT_NE(watch.enabledAtHide, -1) << "the dialog was never hidden";
    EXPECT_EQ(watch.enabledAtHide, row.given ? 1 : 0);
    EXPECT_EQ(watch.enabledAtDestroy, row.given ? 1 : 0);
    EXPECT_EQ(IsWindowEnabled(owner.hwnd) != FALSE, row.given);
  }
}

// An open through the main dialog: the manager disables the main dialog
// for the load, and it is enabled again before the load dialog is hidden,
// so that it is the window the platform can activate then.
TEST(DlgLoad, MainDialogIsEnabledBeforeTheLoadDialogGoesAway) {
  wine_test::TestHost host;
  wine_test::CurrentHostScope current(host);
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.File("take.wav");
  ASSERT_TRUE(WriteBytes(path, Wave(2, 16, Samples16(2, 20000))));
  wine_test::PlugInObject plugIn;
  PropDialog& dialog = plugIn->Dialog();
  ShowWindow(dialog.hwnd(), SW_SHOW);
  wine_test::PumpMessages();
  {
    DialogSpy watch;
    ASSERT_TRUE(watch.hooked());
    watch.watched = dialog.hwnd();
    ASSERT_TRUE(dialog.OpenFileBracketed(path.c_str(), nullptr,
                                         vek::ScanSettingsFromLists(1024, vek::WindowHann, 0.5)));
    EXPECT_EQ(watch.enabledAtInit, 0) << "disabled while the loader runs";
    EXPECT_EQ(watch.enabledAtHide, 1);
    EXPECT_EQ(watch.enabledAtDestroy, 1);
  }
  EXPECT_TRUE(IsWindowEnabled(dialog.hwnd()));
}

}  // namespace
