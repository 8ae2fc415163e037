// The loader's modal progress dialog (resource 16002, "Loading File ..."):
// it starts the loader thread from its timer, shows the progress of the
// peak cache pass, and closes itself when the pass has ended, never before.
//
//   PeakCacheJob job = ...;          // the NavManager's record and outputs
//   DlgLoad dlg;                     // no parent window
//   dlg.SetJob(&job);
//   dlg.DoModal(IDD_LOAD, nullptr);  // or dlg.Run(): IDOK once the pass has ended
//   if (dlg.result() == 1) ...;      // BuildPeakCache's result
//
// The loader thread talks to the dialog only by messages: DL_INITPRG and
// DL_UPDATEPRG are sent (the thread waits for the dialog to handle them),
// DL_ENDLOAD is posted once, last. Byte offsets above INT32_MAX travel
// scaled down (ProgressScale) so that they fit the 32-bit parameters.
#pragma once

#include <windows.h>

#include <atomic>

#include "source/peak_cache.h"
#include "toolkit/dialog.h"
#include "toolkit/handles.h"

namespace vek {

class DlgLoad : public tk::Dialog {
 public:
  explicit DlgLoad(HWND parent = nullptr);
  ~DlgLoad() override;

  // The pass to run; not owned, must outlive Run. Without a job the loader
  // thread only ends the dialog.
  void SetJob(PeakCacheJob* job) { job_ = job; }

  // Runs the dialog modally until the pass has ended; the dialog's code
  // (IDOK), or -1 when it could not be created. The loader thread has
  // finished when this returns. (Hides tk::Dialog::DoModal, which does not
  // know the thread.)
  INT_PTR DoModal(int templateId, HWND parent);
  // The same with the template IDD_LOAD and the parent given at construction.
  INT_PTR Run();

  // BuildPeakCache's result: 1 when the cache was written, else 0.
  int result() const { return result_.load(); }
  bool done() const { return done_; }

 protected:
  BOOL OnInitDialog(HWND focus, LPARAM init) override;
  void OnTimer(UINT_PTR id) override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  void OnInitProgress(int start, int end);
  void OnUpdateProgress(int position);
  void OnEndLoad();
  void StartLoader();
  void WaitForLoader();
  static DWORD WINAPI LoaderMain(void* context);

  HWND parent_;
  PeakCacheJob* job_ = nullptr;
  int rangeStart_ = 0;
  int rangeEnd_ = 0;
  int lastPercent_ = 0;
  bool done_ = false;
  bool loaderStarted_ = false;
  HWND loaderTarget_ = nullptr;  // the dialog window, as the thread knows it
  std::atomic<int> result_{0};
  tk::KernelHandle loader_;
};

}  // namespace vek
