// The FFT scan as the DLL runs it: 32-bit code, the whole of a file written
// by the native scan benchmark (vek_scan_bench --keep STEM), N = 4096, 50 %
// overlap, Hann, page cache warm. Prints the best time of a few scans and
// the largest difference from the numpy spectra kept beside the file;
// bench/bench32.sh sets it beside numpy's time.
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
  const double seconds = scan.BestScanSeconds(kRounds);
  std::printf("32-bit scan %.3f s; largest difference %.2e of the peak\n", seconds,
              scan.LargestDifference(reference));
  return 0;
}
