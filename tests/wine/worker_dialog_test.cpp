// The worker-dialog base on its own, with the load dialog's template and a
// worker of the test's making: the worker starts from the start timer once
// the dialog shows, and only once; DoModal returns after the worker has
// ended; waiting for the worker answers what it sends meanwhile.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "resources/resource.h"
#include "toolkit/worker_dialog.h"

namespace {

constexpr UINT_PTR kStartTimer = 2101;
constexpr UINT kStartDelayMs = 30;
constexpr UINT kEndMessage = WM_APP + 1;
constexpr UINT kWorkerAsks = WM_APP + 2;     // sent by the worker
constexpr UINT kWaitForWorker = WM_APP + 3;  // posted by the test's worker

// A worker dialog whose worker does what the test tells it.
class TestDialog : public tk::WorkerDialog {
 public:
  enum class Work { EndAtOnce, EndThenLinger, AskWhileWaitedFor };
  explicit TestDialog(Work work) : WorkerDialog(kStartTimer, kStartDelayMs, kEndMessage), work_(work) {
    go_.Reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  }
  ~TestDialog() override { JoinWorker(); }

  // What the worker saw when it began, and how it ended.
  std::atomic<int> workerRuns{0};
  bool dialogVisibleAtStart = false;
  HWND targetAtStart = nullptr;
  std::atomic<bool> workerReturned{false};
  // The first tick of the start timer is followed by another one, as a
  // late or posted one would come.
  bool tickTwice = false;
  // What the dialog's thread saw.
  std::vector<UINT_PTR> timers;
  int asksAnswered = 0;
  int waitResult = -1;  // WaitForWorker: 1 ended, 0 timed out

 protected:
  DWORD RunWorker() override {
    ++workerRuns;
    targetAtStart = WorkerTarget();
    dialogVisibleAtStart = IsWindowVisible(targetAtStart) != FALSE;
    switch (work_) {
      case Work::EndAtOnce:
        PostMessageA(targetAtStart, kEndMessage, 0, 0);
        break;
      case Work::EndThenLinger:
        PostMessageA(targetAtStart, kEndMessage, 0, 0);
        Sleep(300);
        break;
      case Work::AskWhileWaitedFor:
        // The dialog's thread goes into its wait first; the send must be
        // answered from inside that wait.
        PostMessageA(targetAtStart, kWaitForWorker, 0, 0);
        WaitForSingleObject(go_.get(), 10000);
        Sleep(50);
        SendMessageA(targetAtStart, kWorkerAsks, 0, 0);
        break;
    }
    workerReturned = true;
    return 0;
  }

  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override {
    switch (msg) {
      case WM_TIMER: {
        timers.push_back(w);
        const LRESULT result = WorkerDialog::HandleMessage(msg, w, l);
        if (tickTwice && timers.size() == 1) SendMessageA(hwnd(), WM_TIMER, kStartTimer, 0);
        return result;
      }
      case kEndMessage:
        EndWorkerDialog(IDOK);
        return 0;
      case kWorkerAsks:
        ++asksAnswered;
        return 0;
      case kWaitForWorker:
        SetEvent(go_.get());
        waitResult = WaitForWorker(5000) ? 1 : 0;
        EndWorkerDialog(IDOK);
        return 0;
      default:
        return WorkerDialog::HandleMessage(msg, w, l);
    }
  }

 private:
  Work work_;
  tk::KernelHandle go_;
};

TEST(WorkerDialog, StartsItsWorkerFromTheTimerOnceTheDialogShows) {
  TestDialog dialog(TestDialog::Work::EndAtOnce);
  dialog.tickTwice = true;
  EXPECT_EQ(dialog.DoModal(IDD_LOAD, nullptr), IDOK);
  EXPECT_EQ(dialog.workerRuns.load(), 1);
  EXPECT_EQ(dialog.timers, (std::vector<UINT_PTR>{kStartTimer, kStartTimer}));
  EXPECT_TRUE(dialog.dialogVisibleAtStart);
  EXPECT_NE(dialog.targetAtStart, nullptr);
}

TEST(WorkerDialog, DoModalReturnsOnceTheWorkerHasEnded) {
  TestDialog dialog(TestDialog::Work::EndThenLinger);
  EXPECT_EQ(dialog.DoModal(IDD_LOAD, nullptr), IDOK);
  EXPECT_TRUE(dialog.workerReturned) << "the dialog ended 300 ms before the worker returned";
}

TEST(WorkerDialog, WaitingForTheWorkerAnswersItsSends) {
  TestDialog dialog(TestDialog::Work::AskWhileWaitedFor);
  EXPECT_EQ(dialog.DoModal(IDD_LOAD, nullptr), IDOK);
  EXPECT_EQ(dialog.waitResult, 1) << "the worker stayed caught in its send";
  EXPECT_EQ(dialog.asksAnswered, 1);
  EXPECT_TRUE(dialog.workerReturned);
}

}  // namespace
