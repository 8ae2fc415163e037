// Documented failures of the platform that Wine never produces on its own,
// made to happen by the checking stand-ins of gdi_contract.h: no timer can
// be set (a process out of USER objects), and the plug-in still opens and
// scans files, its progress dialogs still start their workers and end.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "nav/nav_manager.h"
#include "resources/resource.h"
#include "toolkit/worker_dialog.h"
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
  const std::string path = WriteFile("untimed.wav", wine_test::WaveFile(1, 44100, 16, wine_test::SampleBytes(samples)));
  wine_test::GdiContract contract;
  contract.FailTimers(true);
  ASSERT_TRUE(Open(path));
  EXPECT_EQ(1, Nav()->GetChannelCount());
  EXPECT_TRUE(Nav()->RequestScan(1000, 20000, true));
  EXPECT_GT(contract.FailedTimers(), 1) << "the load and the scan both asked for a start timer";
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
