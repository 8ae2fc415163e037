// How a spectrum is computed, as one value: the FFT size, the window and
// the overlap that the main dialog's lists choose, and the helper threads
// of a scan. The spectrum view holds one for its real-time spectrum and
// its scans; the scan dialog and the portable scan take it with their
// inputs. Portable: no windows.h.
//
//   ScanSettings settings = ScanSettingsFromLists(4096, windowValue, 0.5);
//   settings.threadCount = 1;           // a scan on one helper
//   spectrum->Attach(records.data(), count, settings);
#pragma once

#include <cstdint>

#include "spectrum/window.h"

namespace vek {

struct ScanSettings {
  int32_t fftSize = 0;             // N, a power of two 64..32768; 0 none
  WindowType window = WindowNone;  // the "Window:" list's numbers
  double overlap = 0.5;            // shared fraction of a block: 0.25, 0.5 or 0.75
  int32_t threadCount = 0;         // helper threads of a scan; 0: one per processor
};

// The settings of the lists' values: N, the window's number and the
// overlap as a fraction (the list's percentage / 100); a scan then runs on
// one helper per processor.
inline ScanSettings ScanSettingsFromLists(int32_t fftSize, int32_t window, double overlap) {
  ScanSettings s;
  s.fftSize = fftSize;
  s.window = WindowTypeOf(window);
  s.overlap = overlap;
  return s;
}

}  // namespace vek
