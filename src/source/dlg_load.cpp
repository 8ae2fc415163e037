#include "source/dlg_load.h"

#include <commctrl.h>

#include <cstdio>

#include "resources/messages.h"
#include "resources/resource.h"
#include "toolkit/trace.h"

namespace vek {
namespace {

// The pass's progress, sent to the dialog from the loader thread. The scale
// is fixed by the range at the start, so every value shrinks alike.
//
// The dialog shows a block's position only when its percentage changes, so
// only those blocks are sent, and the pass is told to skip the others: a
// message per 128 frames would be millions of cross-thread round trips for
// a long file, and even a call per block costs more than its block.
class DialogProgress final : public PeakProgress {
 public:
  explicit DialogProgress(HWND dialog) : dialog_(dialog) {}

  void OnInit(int64_t dataStart, int64_t dataEnd) override {
    steps_.Start(dataStart, dataEnd);
    SendMessageA(dialog_, DL_INITPRG, ToWParam(dataStart), static_cast<LPARAM>(steps_.scale().Apply(dataEnd)));
  }

  void OnUpdate(int64_t position) override {
    if (steps_.Take(position)) SendMessageA(dialog_, DL_UPDATEPRG, ToWParam(position), 0);
  }

  int64_t NextWanted() const override { return steps_.NextShown(); }

 private:
  WPARAM ToWParam(int64_t value) const {
    return static_cast<WPARAM>(static_cast<uint32_t>(steps_.scale().Apply(value)));
  }

  const HWND dialog_;
  ShownSteps steps_;
};

// Message parameters back to the signed offsets they carry.
int OffsetFromWParam(WPARAM w) { return static_cast<int32_t>(static_cast<uint32_t>(w)); }
int OffsetFromLParam(LPARAM l) { return static_cast<int32_t>(l); }

}  // namespace

DlgLoad::DlgLoad(HWND parent)
    : WorkerDialog(TIMER_LOAD_START, WORKER_START_DELAY_MS, DL_ENDLOAD), parent_(parent) {}

// DL_ENDLOAD was the thread's last act, so this wait is short.
DlgLoad::~DlgLoad() { JoinWorker(); }

INT_PTR DlgLoad::Run() { return DoModal(IDD_LOAD, parent_); }

DWORD DlgLoad::RunWorker() {
  const HWND dialog = WorkerTarget();
  if (job_) {
    DialogProgress progress(dialog);
    result_.store(BuildPeakCache(*job_, &progress));
  }
  // The last thing the thread does: the dialog may end and the job go as
  // soon as this message arrives.
  PostMessageA(dialog, DL_ENDLOAD, 0, 0);
  return 0;
}

LRESULT DlgLoad::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case DL_INITPRG:
      OnInitProgress(OffsetFromWParam(w), OffsetFromLParam(l));
      return 0;
    case DL_UPDATEPRG:
      OnUpdateProgress(OffsetFromWParam(w));
      return 0;
    case DL_ENDLOAD:
      OnEndLoad();
      return 0;
    default:
      return Dialog::HandleMessage(msg, w, l);
  }
}

void DlgLoad::OnInitProgress(int start, int end) {
  Trace("Init Progress Load .\n");
  rangeStart_ = start;
  rangeEnd_ = end;
  if (start < end) SendDlgItemMessageA(hwnd_, IDC_LOAD_PROGRESS, PBM_SETRANGE32, start, end);
  SetItemText(IDC_LOAD_TOTAL, "Total: ");
}

void DlgLoad::OnUpdateProgress(int position) {
  if (position <= rangeStart_ || position >= rangeEnd_) {
    MessageBoxA(hwnd_, "Out", nullptr, MB_OK);
    return;
  }
  const int percent = LoadPercent(position, rangeStart_, rangeEnd_);
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  // The loader thread has nothing to wait for from here on: the bar redraws
  // itself at once (over half a millisecond a step under Wine), which the
  // pass should not sit through. Nothing below takes further messages, so
  // the next one is still handled after this one.
  ReplyMessage(0);
  Trace("Update Progress Load %d.\n", percent);
  SendDlgItemMessageA(hwnd_, IDC_LOAD_PROGRESS, PBM_SETPOS, position, 0);
  char text[500];
  std::snprintf(text, sizeof text, "Total: %d %%", percent);
  SetItemText(IDC_LOAD_TOTAL, text);
}

void DlgLoad::OnEndLoad() {
  Trace("End Load .\n");
  done_ = true;
  OnOK();
}

// The user cannot close the dialog before the pass has finished.
void DlgLoad::OnOK() {
  if (done_) WorkerDialog::OnOK();
}

void DlgLoad::OnCancel() {
  if (done_) WorkerDialog::OnCancel();
}

}  // namespace vek
