#include "spectrum/dlg_scan.h"

#include <commctrl.h>

#include <utility>

#include "resources/messages.h"
#include "resources/resource.h"
#include "toolkit/trace.h"

namespace vek {

// The scan's side of the messages, on the helper threads (one at a time).
// The stop event is asked for at most once a millisecond: a wait on a
// kernel object costs a call into the system (some 10 µs under Wine),
// more than a block of a fast scan.
class DlgScanProgress final : public ScanProgress {
 public:
  DlgScanProgress() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    pollInterval_ = frequency.QuadPart / 1000;
  }
  void Attach(HWND dialog, HANDLE stopEvent) {
    dialog_ = dialog;
    stopEvent_ = stopEvent;
    lastPoll_ = 0;
  }

  void InitProgress(int32_t total) override {
    SendMessageA(dialog_, DS_INITPRG, static_cast<WPARAM>(static_cast<uint32_t>(total)), 0);
  }
  void UpdateProgress(int32_t framesDone) override {
    PostMessageA(dialog_, DS_UPDATEPRG, static_cast<WPARAM>(static_cast<uint32_t>(framesDone)), 0);
  }
  bool StopSignalled() override {
    if (stopEvent_ == nullptr) return false;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (lastPoll_ != 0 && now.QuadPart - lastPoll_ < pollInterval_) return false;
    lastPoll_ = now.QuadPart;
    return WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0;
  }

 private:
  HWND dialog_ = nullptr;
  HANDLE stopEvent_ = nullptr;
  LONGLONG pollInterval_ = 0;
  LONGLONG lastPoll_ = 0;
};

// The scan's helper threads, started and joined by the worker; their
// handles stay here, so that after a worker ended the hard way the dialog
// can end the helpers still running.
class DlgScanHelpers final : public ScanThreads {
 public:
  ~DlgScanHelpers() override { EndAll(DlgScan::kTerminatedExitCode); }

  bool Start(Task task, void* context, int32_t helper) override {
    if (count_ >= kMaxScanThreads) return false;
    slots_[count_] = Slot{task, context, helper};
    const HANDLE thread = CreateThread(nullptr, 0, &DlgScanHelpers::Main, &slots_[count_], 0, nullptr);
    if (thread == nullptr) return false;
    handles_[count_++] = thread;
    return true;
  }
  void JoinAll() override {
    if (count_ > 0) WaitForMultipleObjects(static_cast<DWORD>(count_), handles_, TRUE, INFINITE);
    CloseAll();
  }
  // On the dialog's thread, once the worker is gone.
  void EndAll(DWORD exitCode) {
    for (int32_t i = 0; i < count_; ++i) {
      if (WaitForSingleObject(handles_[i], 0) == WAIT_OBJECT_0) continue;
      TerminateThread(handles_[i], exitCode);
      WaitForSingleObject(handles_[i], INFINITE);
    }
    CloseAll();
  }

 private:
  struct Slot {
    Task task;
    void* context;
    int32_t helper;
  };
  static DWORD WINAPI Main(void* slot) {
    const Slot& s = *static_cast<const Slot*>(slot);
    s.task(s.context, s.helper);
    return DlgScan::kWorkerExitCode;
  }
  void CloseAll() {
    for (int32_t i = 0; i < count_; ++i) CloseHandle(handles_[i]);
    count_ = 0;
  }

  Slot slots_[kMaxScanThreads] = {};
  HANDLE handles_[kMaxScanThreads] = {};
  int32_t count_ = 0;
};

namespace {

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
    : WorkerDialog(TIMER_SCAN_START, WORKER_START_DELAY_MS, DS_ENDSCAN),
      parent_(parent),
      progress_(std::make_unique<DlgScanProgress>()),
      helpers_(std::make_unique<DlgScanHelpers>()) {}

DlgScan::~DlgScan() {
  // Only reached with a worker when the dialog went away some other way
  // than DS_ENDSCAN or Stop; the worker's buffers are freed with it.
  if (HasWorker() && stopEvent_) SetEvent(stopEvent_.get());
  JoinWorker();
}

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
  progress_->Attach(target, stopEvent_.get());
  RunFftScan(inputs_, *progress_, state_, helpers_.get());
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
      // Its buffers, plans included, go only once it and its helpers are
      // gone.
      TerminateWorker(kTerminatedExitCode);
      helpers_->EndAll(kTerminatedExitCode);
    }
    JoinWorker();
    stopEvent_.Reset();
  }
  ReleaseWorkBuffers();
  EndWorkerDialog(IDCANCEL);
}

void DlgScan::ReleaseWorkBuffers() { state_.ReleaseBuffers(); }

}  // namespace vek
