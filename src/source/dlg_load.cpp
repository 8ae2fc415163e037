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
  // The loader thread has nothing to wait for from here on: the line and
  // the texts below take the dialog a while under Wine, which the pass
  // should not sit through. Nothing below takes further messages, so the
  // next one is still handled after this one.
  ReplyMessage(0);
  Trace("Update Progress Load %d.\n", percent);
  SetBarPosition(position);
  char text[500];
  std::snprintf(text, sizeof text, "Total: %d %%", percent);
  SetItemText(IDC_LOAD_TOTAL, text);
}

// The bar shows its new position with the dialog's next paint rather than
// at once: inside PBM_SETPOS the bar repaints itself (0.65 ms and more a
// step under Wine), and the pass cannot end before the dialog has taken
// its last step, so at a step per percent the dialog's painting, not the
// reading, set the pace of a fast pass. While steps come faster than the
// dialog paints, one paint shows the latest of them, as the label's does.
void DlgLoad::SetBarPosition(int position) {
  HWND bar = GetDlgItem(hwnd_, IDC_LOAD_PROGRESS);
  SendMessageA(bar, WM_SETREDRAW, FALSE, 0);
  SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  SendMessageA(bar, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(bar, nullptr, FALSE);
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
