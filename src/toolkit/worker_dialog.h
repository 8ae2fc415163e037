// A modal progress dialog that runs one worker thread while it is open: a
// one-shot timer armed at initialisation starts the worker (so that the
// dialog shows first), the dialog holds the thread's handle, and the worker
// has ended by the time DoModal returns.
//
//   class DlgLoad : public tk::WorkerDialog {
//    public:
//     DlgLoad() : WorkerDialog(TIMER_LOAD_START, WORKER_START_DELAY_MS, DL_ENDLOAD) {}
//    protected:
//     DWORD RunWorker() override;   // the worker thread; posts DL_ENDLOAD last
//   };
//   DlgLoad dlg;
//   dlg.SetWindowToEnable(mainDialog);   // disabled by the caller meanwhile
//   dlg.DoModal(IDD_LOAD, nullptr);
//
// The worker talks to the dialog only through WorkerTarget(). A window the
// caller disabled for the dialog's time is enabled again before the dialog
// is hidden: a dialog that goes away while every window of its thread is
// disabled makes the platform activate a window of another program.
#pragma once

#include <windows.h>

#include "toolkit/dialog.h"
#include "toolkit/handles.h"

namespace tk {

class WorkerDialog : public Dialog {
 public:
  ~WorkerDialog() override;
  WorkerDialog(const WorkerDialog&) = delete;
  WorkerDialog& operator=(const WorkerDialog&) = delete;

  // Runs the dialog modally (the common progress bar class registered
  // first); the code it ended with, or -1 when it could not be created. No
  // worker runs any more when this returns. (Hides Dialog::DoModal, which
  // does not know the worker.)
  INT_PTR DoModal(int templateId, HWND parent);

  // A window to enable before the dialog ends; none by default.
  void SetWindowToEnable(HWND window) { windowToEnable_ = window; }

 protected:
  // startTimerId fires once, startDelayMs after initialisation, and starts
  // the worker; endMessage is posted to the dialog when no thread could be
  // made, as the worker would post it at its end.
  WorkerDialog(UINT_PTR startTimerId, UINT startDelayMs, UINT endMessage);

  BOOL OnInitDialog(HWND focus, LPARAM init) override;
  // The start timer starts the worker; every tick then gets the default
  // handling.
  void OnTimer(UINT_PTR id) override;
  void OnOK() override;
  void OnCancel() override;

  // On the dialog's thread, just before the worker is made.
  virtual void BeforeWorkerStarts() {}
  // The worker thread's body; its result is the thread's exit code.
  virtual DWORD RunWorker() = 0;

  // Enables the window to enable, then ends the modal loop with the code.
  void EndWorkerDialog(INT_PTR code);

  // The dialog window as the worker knows it (set before the worker starts).
  HWND WorkerTarget() const { return workerTarget_; }
  bool HasWorker() const { return static_cast<bool>(worker_); }
  // Waits up to timeoutMs for the worker to end while answering the
  // messages it sends to this thread (a worker caught in a send would
  // otherwise wait for this thread as long as this thread waits for it).
  // True when it has ended.
  bool WaitForWorker(DWORD timeoutMs);
  // Ends the worker the hard way and waits until it is gone (termination
  // is asynchronous).
  void TerminateWorker(DWORD exitCode);
  // Waits for the worker without a time limit and closes its handle.
  void JoinWorker();

 private:
  void StartWorker();
  static DWORD WINAPI WorkerMain(void* dialog);

  const UINT_PTR startTimerId_;
  const UINT startDelayMs_;
  const UINT endMessage_;
  HWND windowToEnable_ = nullptr;
  HWND workerTarget_ = nullptr;
  bool workerStarted_ = false;
  KernelHandle worker_;
};

}  // namespace tk
