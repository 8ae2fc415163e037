// The FFT scan's modal progress dialog (resource 16001, "Scanning ..."): it
// starts the scan worker from its timer, shows the frames done on its
// progress bar and ends with IDOK when the scan has finished, or with
// IDCANCEL when the user pressed Stop (or Escape, or the close box).
//
//   ScanInputs in;
//   in.startFrame = first; in.endFrame = last;
//   in.records = records.data(); in.channelCount = count;  // not copied
//   in.settings = settings;                       // N, window, overlap, helpers
//   DlgScan scan;
//   scan.SetInputs(in);
//   if (scan.DoModal(IDD_SCAN, nullptr) == IDOK)
//     result = scan.TakeResult();                 // count arrays of N/2 + 1
//   else
//     scan.ReleaseResult();                       // nothing of a stopped scan
//
// The worker talks to the dialog only by messages: DS_INITPRG is sent once
// (the worker waits until the bar has its range), DS_UPDATEPRG is posted
// about every 1 % and coalesced to the newest value on arrival, DS_ENDSCAN
// is posted once, last, and only when the scan was not stopped. While the
// worker runs, its buffers and the result are the worker's; the dialog
// touches them only after DS_ENDSCAN or after the worker has ended. The
// worker runs the scan's helper threads and joins them before it ends; the
// dialog keeps their handles, so that a worker ended the hard way takes
// its helpers with it.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "source/source_file.h"
#include "spectrum/scan_core.h"
#include "toolkit/handles.h"
#include "toolkit/worker_dialog.h"

namespace vek {

class DlgScanProgress;
class DlgScanHelpers;

class DlgScan : public tk::WorkerDialog {
 public:
  explicit DlgScan(HWND parent = nullptr);
  ~DlgScan() override;

  // The stretch, the channels (read only, not copied: they must outlive
  // the dialog's run) and the settings, set before the dialog runs. A scan
  // with no records or N < 1 has nothing to do.
  void SetInputs(const ScanInputs& inputs) { inputs_ = inputs; }

  // Runs the dialog modally; IDOK when the scan finished, IDCANCEL when it
  // was stopped, -1 when the dialog could not be created. No worker runs
  // any more when this returns.
  INT_PTR DoModal(int templateId, HWND parent);
  // The same with the template IDD_SCAN and the parent given at construction.
  INT_PTR Run();

  // The averaged magnitudes, one array of N/2 + 1 per channel; empty when
  // there was nothing to scan. The caller takes them after IDOK and
  // releases them after anything else.
  std::vector<std::vector<double>> TakeResult();
  void ReleaseResult();

  static constexpr DWORD kWorkerExitCode = 100;
  static constexpr DWORD kTerminatedExitCode = 101;
  static constexpr DWORD kStopWaitMs = 4000;

 protected:
  BOOL OnInitDialog(HWND focus, LPARAM init) override;
  void OnOK() override;
  // Stop (command 2, also Escape and the close box).
  void OnCancel() override;
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

 private:
  // The stop event, made just before the worker.
  void BeforeWorkerStarts() override;
  // The scan worker (ScanWorker): the scan, then DS_ENDSCAN unless it was
  // stopped. Returns 100; Stop ends it with 101 when it had to be
  // terminated.
  DWORD RunWorker() override;
  void OnInitProgress(int total, int position);
  void OnUpdateProgress(int framesDone);
  void OnEndScan();
  void ReleaseWorkBuffers();

  HWND parent_;
  ScanInputs inputs_;
  HWND progressBar_ = nullptr;  // control 1014
  tk::KernelHandle stopEvent_;   // auto-reset
  bool finished_ = false;  // DS_ENDSCAN arrived
  // What the helpers use lives as long as the dialog, not on the worker's
  // stack: a worker ended the hard way leaves them valid until they end.
  std::unique_ptr<DlgScanProgress> progress_;
  std::unique_ptr<DlgScanHelpers> helpers_;
  ScanState state_;
};

}  // namespace vek
