// The FFT scan as the DLL runs it: 32-bit code, the whole of a file written
// by the native scan benchmark (vek_scan_bench --keep STEM), N = 4096, 50 %
// overlap, Hann, page cache warm, on one helper per processor (as the
// dialog runs it) and on one. Prints the best time of a few scans of each
// and the largest difference from the numpy spectra kept beside the file;
// bench/bench32.sh sets them beside numpy's time.
//
//   wine build/win32/bin/vb_scan.exe STEM.wav STEM.f64
#include <cstdio>
#include <string>
#include <vector>

#include "../scan_file.h"

namespace {

constexpr int kRounds = 2;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::printf("usage: vb_scan.exe FILE.wav SPECTRA.f64\n");
    return 2;
  }
  vek_bench::WholeFileScan scan;
  std::vector<double> reference;
  if (!scan.Open(argv[1]) || !vek_bench::ReadReference(argv[2], &reference)) {
    std::printf("cannot read %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  scan.ReadWholeFile();
  const double single = scan.BestScanSeconds(kRounds, 1);
  const double seconds = scan.BestScanSeconds(kRounds);
  std::printf("32-bit scan %.3f s on %d helpers, one helper %.3f s (%.3f of one); largest difference %.2e of the peak\n",
              seconds, vek::ScanThreadCount(0), single, seconds / single, scan.LargestDifference(reference));
  return 0;
}
