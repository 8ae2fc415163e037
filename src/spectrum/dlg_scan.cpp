#include "spectrum/dlg_scan.h"

#include <commctrl.h>

#include <utility>

#include "resources/messages.h"
#include "resources/resource.h"
#include "toolkit/trace.h"

namespace vek {
namespace {

// The scan's side of the messages, on the worker thread.
class WorkerProgress final : public ScanProgress {
 public:
  WorkerProgress(HWND dialog, HANDLE stopEvent) : dialog_(dialog), stopEvent_(stopEvent) {}

  void InitProgress(int32_t total) override {
    SendMessageA(dialog_, DS_INITPRG, static_cast<WPARAM>(static_cast<uint32_t>(total)), 0);
  }
  void UpdateProgress(int32_t framesDone) override {
    PostMessageA(dialog_, DS_UPDATEPRG, static_cast<WPARAM>(static_cast<uint32_t>(framesDone)), 0);
  }
  bool StopSignalled() override {
    return stopEvent_ != nullptr && WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0;
  }

 private:
  const HWND dialog_;
  const HANDLE stopEvent_;
};

// The dialog's progress bar control (msctls_progress32), range and
// position in frames.
class ProgressBarWindow final : public ProgressBarControl {
 public:
  explicit ProgressBarWindow(HWND bar) : bar_(bar) {}

  void SetRange(int32_t lower, int32_t upper) override { SendMessageA(bar_, PBM_SETRANGE32, lower, upper); }
  void GetRange(int32_t* lower, int32_t* upper) const override {
    PBRANGE range = {0, 0};
    SendMessageA(bar_, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    *lower = range.iLow;
    *upper = range.iHigh;
  }
  int32_t Position() const override { return static_cast<int32_t>(SendMessageA(bar_, PBM_GETPOS, 0, 0)); }
  void SetPosition(int32_t position) override { SendMessageA(bar_, PBM_SETPOS, position, 0); }

 private:
  const HWND bar_;
};

int IntFromWParam(WPARAM w) { return static_cast<int32_t>(static_cast<uint32_t>(w)); }

}  // namespace

DlgScan::DlgScan(HWND parent)
    : WorkerDialog(TIMER_SCAN_START, WORKER_START_DELAY_MS, DS_ENDSCAN), parent_(parent) {}

DlgScan::~DlgScan() {
  // Only reached with a worker when the dialog went away some other way
  // than DS_ENDSCAN or Stop; the worker's buffers are freed with it.
  if (HasWorker() && stopEvent_) SetEvent(stopEvent_.get());
  JoinWorker();
}

void DlgScan::SetRange(int startFrame, int endFrame) {
  inputs_.startFrame = startFrame;
  inputs_.endFrame = endFrame;
}

void DlgScan::SetChannels(const SourceFile* records, int channelCount) {
  inputs_.records = records;
  inputs_.channelCount = channelCount;
}

void DlgScan::SetFftSize(int fftSize) { inputs_.fftSize = fftSize; }
void DlgScan::SetWindowType(int windowType) { inputs_.windowType = windowType; }
void DlgScan::SetOverlap(double overlap) { inputs_.overlap = overlap; }

INT_PTR DlgScan::DoModal(int templateId, HWND parent) {
  const INT_PTR code = WorkerDialog::DoModal(templateId, parent);
  stopEvent_.Reset();
  return code;
}

INT_PTR DlgScan::Run() { return DoModal(IDD_SCAN, parent_); }

std::vector<std::vector<double>> DlgScan::TakeResult() {
  std::vector<std::vector<double>> taken = std::move(state_.result);
  state_.result.clear();
  return taken;
}

void DlgScan::ReleaseResult() { std::vector<std::vector<double>>().swap(state_.result); }

BOOL DlgScan::OnInitDialog(HWND focus, LPARAM init) {
  progressBar_ = ItemHandle(IDC_SCAN_PROGRESS);
  return WorkerDialog::OnInitDialog(focus, init);
}

void DlgScan::BeforeWorkerStarts() { stopEvent_.Reset(CreateEventA(nullptr, FALSE, FALSE, nullptr)); }

DWORD DlgScan::RunWorker() {
  const HWND target = WorkerTarget();
  WorkerProgress progress(target, stopEvent_.get());
  RunFftScan(inputs_, progress, state_);
  // The flag is read before the post: once DS_ENDSCAN is out the dialog
  // may end and take its state with it.
  if (!state_.stopFlag) PostMessageA(target, DS_ENDSCAN, 0, 0);
  return kWorkerExitCode;
}

LRESULT DlgScan::HandleMessage(UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case DS_INITPRG:
      OnInitProgress(IntFromWParam(w), static_cast<int>(l));
      return Default();
    case DS_UPDATEPRG:
      OnUpdateProgress(IntFromWParam(w));
      return Default();
    case DS_ENDSCAN:
      OnEndScan();
      return Default();
    default:
      return Dialog::HandleMessage(msg, w, l);
  }
}

void DlgScan::OnInitProgress(int total, int position) {
  ProgressBarWindow bar(progressBar_);
  HandleInitProgress(bar, total, position);
}

void DlgScan::OnUpdateProgress(int framesDone) {
  // A fast scan posts faster than the bar repaints: only the newest of the
  // queued values counts.
  int value = framesDone;
  MSG queued;
  while (PeekMessageA(&queued, hwnd_, DS_UPDATEPRG, DS_UPDATEPRG, PM_REMOVE)) {
    value = IntFromWParam(queued.wParam);
    TraceDroppedUpdate(value);
  }
  ProgressBarWindow bar(progressBar_);
  HandleUpdateProgress(bar, value);
}

void DlgScan::OnEndScan() {
  ReleaseWorkBuffers();
  Trace("End Scan .\n");
  finished_ = true;
  WorkerDialog::OnOK();
}

// Enter would otherwise end the dialog with IDOK while the worker still
// writes the result: only DS_ENDSCAN ends it with IDOK.
void DlgScan::OnOK() {
  if (finished_) WorkerDialog::OnOK();
}

void DlgScan::OnCancel() {
  state_.stopFlag = false;
  if (stopEvent_) SetEvent(stopEvent_.get());
  if (HasWorker()) {
    Trace("Stop Scan\n");
    // A worker caught in its DS_INITPRG send gets its answer meanwhile.
    if (!WaitForWorker(kStopWaitMs)) {
      Trace("Terminate Scan\n");
      // Its buffers, plan included, go only once it is gone.
      TerminateWorker(kTerminatedExitCode);
    }
    JoinWorker();
    stopEvent_.Reset();
  }
  ReleaseWorkBuffers();
  EndWorkerDialog(IDCANCEL);
}

void DlgScan::ReleaseWorkBuffers() { state_.ReleaseBuffers(); }

}  // namespace vek
