#include "toolkit/worker_dialog.h"

#include <commctrl.h>

#include "toolkit/trace.h"

namespace tk {

WorkerDialog::WorkerDialog(UINT_PTR startTimerId, UINT startDelayMs, UINT endMessage)
    : startTimerId_(startTimerId), startDelayMs_(startDelayMs), endMessage_(endMessage) {}

// The derived dialogs join their worker in their own destructors, while the
// state it works on still exists; this is the last resort.
WorkerDialog::~WorkerDialog() { JoinWorker(); }

INT_PTR WorkerDialog::DoModal(int templateId, HWND parent) {
  // The templates hold a progress bar, whose class this registers; when
  // it cannot, the dialog cannot be made either and DoModal gives -1.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
  if (!InitCommonControlsEx(&controls)) vek::Trace("InitCommonControlsEx failed: %lu\n", GetLastError());
  const INT_PTR code = Dialog::DoModal(templateId, parent);
  // After the end message the worker has only its return left to do.
  JoinWorker();
  return code;
}

BOOL WorkerDialog::OnInitDialog(HWND, LPARAM) {
  // Without a timer (the process may be out of them) a posted tick starts
  // the worker once the dialog shows, or, when not even that can be
  // posted, the worker starts now: a dialog whose worker never starts
  // would wait forever.
  if (!SetTimer(hwnd_, startTimerId_, startDelayMs_, nullptr) &&
      !PostMessageA(hwnd_, WM_TIMER, startTimerId_, 0))
    StartWorker();
  return TRUE;
}

void WorkerDialog::OnTimer(UINT_PTR id) {
  if (id == startTimerId_) {
    KillTimer(hwnd_, startTimerId_);
    StartWorker();
  }
  Default();
}

void WorkerDialog::StartWorker() {
  if (workerStarted_) return;
  workerStarted_ = true;
  BeforeWorkerStarts();
  workerTarget_ = hwnd_;
  worker_.Reset(CreateThread(nullptr, 0, &WorkerDialog::WorkerMain, this, 0, nullptr));
  // Without a thread there is no work: end as work with nothing to do.
  if (!worker_) PostMessageA(hwnd_, endMessage_, 0, 0);
}

DWORD WINAPI WorkerDialog::WorkerMain(void* dialog) {
  return static_cast<WorkerDialog*>(dialog)->RunWorker();
}

void WorkerDialog::OnOK() { EndWorkerDialog(IDOK); }
void WorkerDialog::OnCancel() { EndWorkerDialog(IDCANCEL); }

void WorkerDialog::EndWorkerDialog(INT_PTR code) {
  // Before the dialog hides: the platform then activates that window.
  if (windowToEnable_ && IsWindow(windowToEnable_)) EnableWindow(windowToEnable_, TRUE);
  EndDialog(code);
}

bool WorkerDialog::WaitForWorker(DWORD timeoutMs) {
  if (!worker_) return true;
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

void WorkerDialog::TerminateWorker(DWORD exitCode) {
  if (!worker_) return;
  TerminateThread(worker_.get(), exitCode);
  WaitForSingleObject(worker_.get(), INFINITE);
}

void WorkerDialog::JoinWorker() {
  // A worker still sending to a destroyed dialog gets its answer at once.
  if (worker_) WaitForSingleObject(worker_.get(), INFINITE);
  worker_.Reset();
}

}  // namespace tk
