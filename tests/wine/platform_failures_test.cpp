// Documented failures of the platform that Wine never produces on its own,
// made to happen by the checking stand-ins of gdi_contract.h: no timer can
// be set (a process out of USER objects), and the plug-in still opens and
// scans files, its progress dialogs still start their workers and end; the
// pointer's position cannot be read (another desktop has the input), and
// an auto-scroll tick moves nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "nav/nav_manager.h"
#include "resources/resource.h"
#include "spectrum/fft_nav.h"
#include "toolkit/worker_dialog.h"
#include "wave/wave_nav.h"
#include "wine/gdi_contract.h"
#include "wine/plugin_fixture.h"
#include "wine/wine_support.h"

namespace {

constexpr UINT_PTR kStartTimer = 2111;
constexpr UINT kEndMessage = WM_APP + 11;

// A worker dialog whose worker ends at once; a watchdog cancels it after
// 10 s, so a dialog whose worker never starts fails the test instead of
// hanging it.
class EndingDialog : public tk::WorkerDialog {
 public:
  EndingDialog() : WorkerDialog(kStartTimer, 30, kEndMessage) {}
  ~EndingDialog() override { JoinWorker(); }
  std::atomic<int> workerRuns{0};
  std::atomic<HWND> window{nullptr};

 protected:
  BOOL OnInitDialog(HWND focus, LPARAM init) override {
    window = hwnd();
    return WorkerDialog::OnInitDialog(focus, init);
  }
  DWORD RunWorker() override {
    ++workerRuns;
    PostMessageA(WorkerTarget(), kEndMessage, 0, 0);
    return 0;
  }
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == kEndMessage) {
      EndWorkerDialog(IDOK);
      return 0;
    }
    return WorkerDialog::HandleMessage(msg, w, l);
  }
};

TEST(WithoutTimers, AWorkerDialogStartsItsWorkerAndEnds) {
  wine_test::GdiContract contract;
  contract.FailTimers(true);
  EndingDialog dialog;
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 1000 && !done; ++i) Sleep(10);
    if (!done && dialog.window.load()) PostMessageA(dialog.window, WM_COMMAND, IDCANCEL, 0);
  });
  const INT_PTR code = dialog.DoModal(IDD_LOAD, nullptr);
  done = true;
  watchdog.join();
  EXPECT_GT(contract.FailedTimers(), 0);
  EXPECT_EQ(IDOK, code) << "the dialog waited for a worker that never started";
  EXPECT_EQ(1, dialog.workerRuns.load());
}

class WithoutTimersPlugIn : public wine_test::PlugInTest {};

TEST_F(WithoutTimersPlugIn, OpensAndScansAFile) {
  std::vector<int16_t> samples;
  for (int i = 0; i < 44100; ++i) samples.push_back(static_cast<int16_t>(8000 * std::sin(i * 0.02)));
  const std::string path =
      WriteFile("untimed.wav", wine_test::WaveFile(1, 44100, 16, wine_test::SampleBytes(samples)));
  wine_test::GdiContract contract;
  contract.FailTimers(true);
  ASSERT_TRUE(Open(path));
  EXPECT_EQ(1, Nav()->GetChannelCount());
  EXPECT_TRUE(Nav()->RequestScan(1000, 20000, true));
  EXPECT_GT(contract.FailedTimers(), 1) << "the load and the scan both asked for a start timer";
  EXPECT_TRUE(boxes.boxes().empty());
}

// ---- The pointer's position ----------------------------------------------------------

class WithoutThePointer : public wine_test::PlugInTest {
 protected:
  // The pointer where a drag has left it, `x` in the view's client.
  static bool PointerAt(HWND view, int x, int y) {
    POINT screen = {x, y};
    ClientToScreen(view, &screen);
    POINT back = {0, 0};
    return SetCursorPos(screen.x, screen.y) && GetCursorPos(&back) && back.x == screen.x;
  }
};

// An auto-scroll tick while GetCursorPos fails (the session locked during
// a drag) moves nothing; once the position comes back it scrolls again.
TEST_F(WithoutThePointer, AutoScrollTicksMoveNothing) {
  std::vector<int16_t> samples(30000, 100);
  ASSERT_TRUE(Open(WriteFile("scroll.i16", wine_test::SampleBytes(samples)), 1, 44100));
  ShowDialog();
  WaveNav* wave = Nav()->FirstView();
  ASSERT_TRUE(wave->SetViewRange(10000, 10549, false));
  const RECT client = wave->FullClientRect();
  const int midY = (client.top + client.bottom) / 2;
  SendMessageA(wave->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, midY));
  SendMessageA(wave->hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(client.right + 40, midY));
  const UINT_PTR waveTimer = wave->AutoScrollTimer();
  ASSERT_NE(0u, waveTimer);
  ASSERT_TRUE(PointerAt(wave->hwnd(), client.right + 40, midY)) << "the display does not move the pointer";
  {
    wine_test::GdiContract contract;
    contract.FailCursorPosition(true);
    SendMessageA(wave->hwnd(), WM_TIMER, waveTimer, 0);
    EXPECT_EQ(10000, wave->Record().viewStart) << "a tick without the pointer's position moved the view";
  }
  SendMessageA(wave->hwnd(), WM_TIMER, waveTimer, 0);
  EXPECT_NE(10000, wave->Record().viewStart) << "the tick with the position";
  SendMessageA(wave->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(client.right + 40, midY));

  FFTNav* spectrum = Nav()->Spectrum();
  ASSERT_TRUE(spectrum->IsActive());
  spectrum->SetFreqRange(8000.0, 12000.0);
  SendMessageA(spectrum->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 60));
  SendMessageA(spectrum->hwnd(), WM_MOUSEMOVE, MK_LBUTTON,
               MAKELPARAM(spectrum->GetPlotRect().right + 60, 60));
  const UINT_PTR spectrumTimer = spectrum->GetAutoScrollTimer();
  ASSERT_NE(0u, spectrumTimer);
  RECT sc;
  GetClientRect(spectrum->hwnd(), &sc);
  ASSERT_TRUE(PointerAt(spectrum->hwnd(), sc.right + 40, 60));
  const double low = spectrum->GetFrequencyMin();
  {
    wine_test::GdiContract contract;
    contract.FailCursorPosition(true);
    SendMessageA(spectrum->hwnd(), WM_TIMER, spectrumTimer, 0);
    EXPECT_EQ(low, spectrum->GetFrequencyMin()) << "a tick without the pointer's position moved the spectrum";
  }
  SendMessageA(spectrum->hwnd(), WM_TIMER, spectrumTimer, 0);
  EXPECT_NE(low, spectrum->GetFrequencyMin()) << "the tick with the position";
  SendMessageA(spectrum->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(sc.right + 40, 60));
}

}  // namespace
