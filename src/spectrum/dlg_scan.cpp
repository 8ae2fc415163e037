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

DlgScan::DlgScan(HWND parent) : parent_(parent) {}

DlgScan::~DlgScan() {
  // Only reached with a worker when the dialog went away some other way
  // than DS_ENDSCAN or Stop; the worker's buffers are freed with it.
  if (worker_) {
    if (stopEvent_) SetEvent(stopEvent_.get());
    WaitForSingleObject(worker_.get(), INFINITE);
  }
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
  // The template's progress bar needs its window class.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const INT_PTR code = Dialog::DoModal(templateId, parent);
  // After DS_ENDSCAN the worker has only its return left to do.
  if (worker_) WaitForSingleObject(worker_.get(), INFINITE);
  worker_.Reset();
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

BOOL DlgScan::OnInitDialog(HWND, LPARAM) {
  progressBar_ = ItemHandle(IDC_SCAN_PROGRESS);
  // The worker starts from the timer so that the dialog shows first.
  SetTimer(hwnd_, TIMER_SCAN_START, WORKER_START_DELAY_MS, nullptr);
  return TRUE;
}

void DlgScan::OnTimer(UINT_PTR id) {
  if (id == TIMER_SCAN_START) {
    KillTimer(hwnd_, TIMER_SCAN_START);
    StartWorker();
  }
  Default();
}

void DlgScan::StartWorker() {
  if (worker_) return;
  stopEvent_.Reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  workerTarget_ = hwnd_;
  worker_.Reset(CreateThread(nullptr, 0, &DlgScan::ScanWorker, this, 0, nullptr));
  // Without a thread there is no scan: end as a scan with nothing to do.
  if (!worker_) PostMessageA(hwnd_, DS_ENDSCAN, 0, 0);
}

DWORD WINAPI DlgScan::ScanWorker(void* dialog) {
  auto* self = static_cast<DlgScan*>(dialog);
  const HWND target = self->workerTarget_;
  WorkerProgress progress(target, self->stopEvent_.get());
  RunFftScan(self->inputs_, progress, self->state_);
  // The flag is read before the post: once DS_ENDSCAN is out the dialog
  // may end and take its state with it.
  if (!self->state_.stopFlag) PostMessageA(target, DS_ENDSCAN, 0, 0);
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
  Dialog::OnOK();
}

// Enter would otherwise end the dialog with IDOK while the worker still
// writes the result: only DS_ENDSCAN ends it with IDOK.
void DlgScan::OnOK() {
  if (finished_) Dialog::OnOK();
}

void DlgScan::OnCancel() {
  state_.stopFlag = false;
  if (stopEvent_) SetEvent(stopEvent_.get());
  if (worker_) {
    Trace("Stop Scan\n");
    if (!WaitForWorker(kStopWaitMs)) {
      Trace("Terminate Scan\n");
      TerminateThread(worker_.get(), kTerminatedExitCode);
      // Termination is asynchronous; its buffers go only once it is gone.
      WaitForSingleObject(worker_.get(), INFINITE);
    }
    worker_.Reset();
    stopEvent_.Reset();
  }
  ReleaseWorkBuffers();
  EndDialog(IDCANCEL);
}

// Waits for the worker to end while still answering the messages it sends:
// a worker caught in its DS_INITPRG send would otherwise wait for this
// thread as long as this thread waits for it.
bool DlgScan::WaitForWorker(DWORD timeoutMs) {
  const HANDLE worker = worker_.get();
  const DWORD began = GetTickCount();
  for (;;) {
    const DWORD elapsed = GetTickCount() - began;
    const DWORD left = elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
    const DWORD woke = MsgWaitForMultipleObjects(1, &worker, FALSE, left, QS_SENDMESSAGE);
    if (woke == WAIT_OBJECT_0) return true;
    if (woke != WAIT_OBJECT_0 + 1) return false;
    MSG none;
    PeekMessageA(&none, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

void DlgScan::ReleaseWorkBuffers() { state_.ReleaseBuffers(); }

}  // namespace vek
