// The loader's modal progress dialog (resource 16002, "Loading File ..."):
// it starts the loader thread from its timer, shows the progress of the
// peak cache pass, and closes itself when the pass has ended, never before.
//
//   PeakCacheJob job = ...;          // the NavManager's record and outputs
//   DlgLoad dlg;                     // no parent window
//   dlg.SetJob(&job);
//   dlg.SetWindowToEnable(mainDialog);  // the caller disabled it meanwhile
//   dlg.DoModal(IDD_LOAD, nullptr);  // or dlg.Run(): IDOK once the pass has ended
//   if (dlg.result() == 1) ...;      // BuildPeakCache's result
//
// The loader thread talks to the dialog only by messages: DL_INITPRG and
// DL_UPDATEPRG are sent (the thread waits for the dialog to take them; a
// shown step is drawn after the dialog has let the thread go on),
// DL_ENDLOAD is posted once, last. Byte offsets above INT32_MAX travel
// scaled down (ProgressScale) so that they fit the 32-bit parameters.
#pragma once

#include <windows.h>

#include <atomic>

#include "source/peak_cache.h"
#include "toolkit/worker_dialog.h"

namespace vek {

class DlgLoad : public tk::WorkerDialog {
 public:
  explicit DlgLoad(HWND parent = nullptr);
  ~DlgLoad() override;

  // The pass to run; not owned, must outlive Run. Without a job the loader
  // thread only ends the dialog.
  void SetJob(PeakCacheJob* job) { job_ = job; }

  // DoModal runs the dialog until the pass has ended: IDOK, or -1 when it
  // could not be created; the loader thread has finished when it returns.
  // Run: the same with the template IDD_LOAD and the parent given at
  // construction.
  INT_PTR Run();

  // BuildPeakCache's result: 1 when the cache was written, else 0.
  int result() const { return result_.load(); }
  bool done() const { return done_; }

 protected:
  void OnOK() override;
  void OnCancel() override;
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  void OnInitProgress(int start, int end);
  void OnUpdateProgress(int position);
  void SetBarPosition(int position);
  void OnEndLoad();
  // The loader thread: the pass, then DL_ENDLOAD.
  DWORD RunWorker() override;

  HWND parent_;
  PeakCacheJob* job_ = nullptr;
  int rangeStart_ = 0;
  int rangeEnd_ = 0;
  int lastPercent_ = 0;
  bool done_ = false;
  std::atomic<int> result_{0};
};

}  // namespace vek
