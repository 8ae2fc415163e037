// The peak cache pass as the DLL runs it, 32-bit code under Wine, against a
// plain 1 MiB-block read of the same file in the same run: the native
// benchmark's code, built by the win32 tree, and beside it the loader
// dialog's whole job each round: the real DlgLoad (resource 16002) with its
// loader thread, its messages and its progress bar. The loader's time runs
// from the dialog's "Init Progress Load ." (the thread's first message,
// sent as the pass starts) to its "End Load ." (the thread's last one):
// what a user waits for, without the dialog's fixed start delay. Give the
// file as a Windows path (Wine's Z: drive for a Unix one):
//
//   wine build/win32/bin/vb_peak.exe --keep "$(winepath -w /tmp/vek_peak_bench.wav)"
#define VEK_PEAK_BENCH_LOADER
#include "../peak_bench.cpp"

#include <windows.h>

#include <cstring>
#include <vector>

#include "bench_clock.h"
#include "resources/resource.h"
#include "source/dlg_load.h"
#include "toolkit/trace.h"

namespace {

// Times of the loader's first and last debug lines, and of the progress
// lines it wrote between them.
struct LoaderLines {
  double initUs = -1, endUs = -1;
  long updates = 0;
  std::vector<double> updateUs;

  static void Collect(const char* line, void* context) {
    auto& self = *static_cast<LoaderLines*>(context);
    const double now = vek::MicrosecondsNow();
    if (std::strcmp(line, "Init Progress Load .\n") == 0) self.initUs = now;
    else if (std::strcmp(line, "End Load .\n") == 0) self.endUs = now;
    else if (std::strncmp(line, "Update Progress Load ", 21) == 0) {
      ++self.updates;
      self.updateUs.push_back(now);
    }
  }
};

PassRun LoaderSeconds(const std::string& path) {
  PassRun run;
  BenchLoad load;
  if (!load.Open(path)) return run;
  vek::PeakCacheJob job = load.Job();
  LoaderLines lines;
  {
    const vek::TraceSinkScope sink(&LoaderLines::Collect, &lines);
    vek::DlgLoad dlg;
    dlg.SetJob(&job);
    if (dlg.Run() != IDOK) return run;
    run.result = dlg.result();
  }
  if (lines.initUs < 0 || lines.endUs < lines.initUs) {
    run.result = 0;
    return run;
  }
  run.time.wall = (lines.endUs - lines.initUs) * 1e-6;
  run.time.cpu = run.time.wall;  // the process's clock() is wall time here
  run.progressCalls = lines.updates;
  // The dialog takes one step at a time: when it draws more slowly than
  // the pass reads a percent, its steps come at its own pace, and the job
  // cannot end before the last one.
  std::vector<double> gaps;
  for (size_t i = 1; i < lines.updateUs.size(); ++i) gaps.push_back(lines.updateUs[i] - lines.updateUs[i - 1]);
  if (!gaps.empty()) run.stepGap = vek_bench::Median(gaps) * 1e-6;
  run.cacheBytes = load.peakStream ? load.peakStream->Size() : 0;
  return run;
}

}  // namespace
