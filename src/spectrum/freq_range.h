// Frequency and dB range arithmetic of the spectrum view. Portable: no
// windows.h.
//
// A spectrum of N points at sample rate R has its bins at k * R / N Hz,
// k = 0 .. N/2 (G = N / R bins per Hz); the bin number of a frequency f is
// trunc(G * f), computed as f * N / R.
//
//   BinGrid grid{4096, 44100};
//   double f = SnapToBin(1000.0, grid, /*log=*/false);
//   if (MoreThan16BinsApart(low, high, grid)) ...;
//   FreqSpan zoomed = ZoomedFreqRange({fmin, fmax}, kZoomInFactor, grid, log);
#pragma once

namespace vek {

struct BinGrid {
  int fftSize;     // N
  int sampleRate;  // R
};

// False when N or R is not positive (no arithmetic is possible).
bool IsUsableGrid(const BinGrid& grid);

// trunc(G * f), as a double so that no frequency overflows it.
double BinNumber(double frequency, const BinGrid& grid);
// k * R / N.
double BinFrequency(double bin, const BinGrid& grid);
// R / 2.
double NyquistFrequency(const BinGrid& grid);

// The nearer of the bin frequencies around f (the lower one on a tie),
// without clamping.
double NearestBinFrequency(double frequency, const BinGrid& grid);

// f clamped to 0 .. R/2 (in log mode a 0 becomes the first bin, 1 / G),
// then rounded to the nearer bin frequency.
double SnapToBin(double frequency, const BinGrid& grid, bool logScale);

// True when trunc(G * high) - trunc(G * low) > 16.
bool MoreThan16BinsApart(double low, double high, const BinGrid& grid);

struct FreqSpan {
  double low;
  double high;
};

constexpr double kZoomInFactor = 0.8;
constexpr double kZoomOutFactor = 1.25;

// Zoom about the snapped centre: half-span * factor snapped, both new ends
// snapped. The caller applies it only when MoreThan16BinsApart.
FreqSpan ZoomedFreqRange(const FreqSpan& current, double factor, const BinGrid& grid,
                         bool logScale);

// The dB range.
constexpr double kMinimumDbSpan = 0.24;
constexpr double kDbLimit = 1000.0;

struct DbSpan {
  double bottom;
  double top;
};

// top - bottom >= 0.24.
bool DbSpanWideEnough(double bottom, double top);
// Half-span * 0.8 about the centre; false (span untouched) when the result
// would be narrower than 0.24 dB.
bool ZoomDbIn(DbSpan& span);
// Half-span * 1.25 about the centre, held inside -1000 .. 1000 dB. A range
// that the limits would leave narrower than 0.24 dB (or upside down: one
// that lay beyond a limit) is shifted inside them instead, keeping its new
// width up to the 2000 dB between the limits.
DbSpan ZoomDbOut(const DbSpan& span);
// The span widened about its centre to at least 0.24 dB.
DbSpan WidenToMinimumDbSpan(const DbSpan& span);

}  // namespace vek
