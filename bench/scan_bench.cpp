// A whole FFT scan of a 60-minute stereo 16-bit RIFF WAVE file (N = 4096,
// 50 % overlap, Hann) against the same averaged magnitude spectra computed
// with numpy (vectorised over blocks, scan_bench.py) in the same run, on the
// same file, with the page cache warm for both. The scan runs on one helper
// per processor (what users get) and on a single one. Prints the times, the
// ratios (target <= 0.1 of numpy's time) and how far the results are from
// numpy's.
//
//   vek_scan_bench [minutes] [--keep STEM]
//       (default 60 minutes; the file goes to the system's temporary folder
//       and is removed after, unless --keep names STEM.wav and STEM.f64, the
//       numpy spectra, to be kept for the 32-bit scan under Wine)
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "scan_file.h"

#ifndef VEK_SCAN_BENCH_SCRIPT
#error "VEK_SCAN_BENCH_SCRIPT names the numpy reference script"
#endif

namespace {

using namespace vek_bench;

constexpr int kRounds = 2;
constexpr double kTargetRatio = 0.1;

// Runs the reference script; returns its best time in seconds (< 0 on
// failure).
double RunNumpy(const std::string& file, uint64_t dataOffset, int64_t end, const std::string& out) {
  // OpenBLAS's processor override only slows a current numpy down.
  const std::string command = "env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 " +
                              std::string(VEK_SCAN_BENCH_SCRIPT) + " " + file + " " + std::to_string(dataOffset) +
                              " " + std::to_string(kChannels) + " " + std::to_string(kFftSize) + " " +
                              std::to_string(kOverlap) + " 0 " + std::to_string(end) + " " + out;
  double best = -1;
  for (int round = 0; round < kRounds; ++round) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char line[256];
    double seconds = -1;
    while (std::fgets(line, sizeof line, pipe))
      if (std::sscanf(line, "numpy seconds: %lf", &seconds) != 1) std::fputs(line, stdout);
    if (pclose(pipe) != 0 || seconds < 0) return -1;
    best = best < 0 ? seconds : std::min(best, seconds);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  double minutes = 60.0;
  std::string keep;  // stem of the kept files, empty: remove them
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc)
      keep = argv[++i];
    else
      minutes = std::atof(argv[i]);
  }
  const int64_t frames = static_cast<int64_t>(minutes * 60 * kSampleRate);
  const std::string stem = !keep.empty() ? keep
                                         : (std::filesystem::temp_directory_path() /
                                            ("vek_scan_bench_" + std::to_string(getpid()))).string();
  const std::string wavPath = stem + ".wav";
  const std::string numpyOut = stem + ".f64";
  std::printf("scan of %.0f min stereo 16-bit at %d Hz (%lld frames), N = %d, overlap %.0f %%, Hann\n", minutes,
              kSampleRate, static_cast<long long>(frames), kFftSize, kOverlap * 100);
  if (!WriteTestFile(wavPath, frames)) {
    std::printf("cannot write %s\n", wavPath.c_str());
    return 1;
  }
  WholeFileScan scan;
  if (!scan.Open(wavPath)) {
    std::printf("cannot read back %s\n", wavPath.c_str());
    return 1;
  }
  scan.ReadWholeFile();
  const double single = scan.BestScanSeconds(kRounds, 1);
  const double ours = scan.BestScanSeconds(kRounds);

  const double numpy = RunNumpy(wavPath, scan.DataOffset(), scan.LastFrame(), numpyOut);
  std::vector<double> reference;
  const bool haveReference = ReadReference(numpyOut, &reference);
  if (keep.empty()) {
    std::remove(wavPath.c_str());
    std::remove(numpyOut.c_str());
  }
  if (numpy < 0 || !haveReference) {
    std::printf("the numpy reference did not run\n");
    return 1;
  }
  const double worst = scan.LargestDifference(reference);
  const double ratio = ours / numpy;
  std::printf("ours %.3f s on %d helpers, one helper %.3f s, numpy %.3f s\n", ours, vek::ScanThreadCount(0), single,
              numpy);
  std::printf("ratio %.3f of numpy (target <= %.2f: %s), %.3f of one helper, one helper %.3f of numpy; "
              "largest difference %.2e of the peak\n",
              ratio, kTargetRatio, ratio <= kTargetRatio ? "met" : "NOT met", ours / single, single / numpy, worst);
  return 0;
}
