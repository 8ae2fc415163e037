/*
 * Turns requested view limits into ones the spectrum can show: frequencies land on bin
 * frequencies, dB spans keep a minimum width. ZoomedFreqRange passes half-width, centre and both
 * ends through SnapToBin, which clamps before NearestBinFrequency picks a bin. The bin conversions
 * divide by the grid's fields unchecked, so IsUsableGrid must hold first. No state is kept;
 * ZoomDbIn alone changes its argument.
 */
#include "spectrum/freq_range.h"

#include <cmath>

namespace vek {

bool IsUsableGrid(const BinGrid& grid) { return grid.fftSize > 0 && grid.sampleRate > 0; }

double BinNumber(double frequency, const BinGrid& grid) {
  return std::trunc(frequency * grid.fftSize / grid.sampleRate);
}

double BinFrequency(double bin, const BinGrid& grid) {
  return bin * grid.sampleRate / grid.fftSize;
}

double NyquistFrequency(const BinGrid& grid) { return grid.sampleRate * 0.5; }

double NearestBinFrequency(double frequency, const BinGrid& grid) {
  // With N = 4096 and R = 44100, 1000 Hz gives bin 92: the neighbours are about 990.53 and 1001.29
  // Hz, so the upper one wins.
  const double bin = BinNumber(frequency, grid);
  const double lower = BinFrequency(bin, grid);
  const double upper = BinFrequency(bin + 1.0, grid);
  return frequency - lower <= upper - frequency ? lower : upper;
}

double SnapToBin(double frequency, const BinGrid& grid, bool logScale) {
  // Written so that a NaN ends up at 0 as well.
  double f = frequency > 0.0 ? frequency : 0.0;
  if (f > NyquistFrequency(grid)) f = NyquistFrequency(grid);
  if (logScale && f == 0.0) f = BinFrequency(1.0, grid);
  return NearestBinFrequency(f, grid);
}

bool MoreThan16BinsApart(double low, double high, const BinGrid& grid) {
  return BinNumber(high, grid) - BinNumber(low, grid) > 16.0;
}

FreqSpan ZoomedFreqRange(const FreqSpan& current, double factor, const BinGrid& grid,
                         bool logScale) {
  const double half = SnapToBin((current.high - current.low) / 2.0 * factor, grid, logScale);
  const double centre = SnapToBin((current.low + current.high) / 2.0, grid, logScale);
  // Each end is clamped separately, so near 0 or R/2 the span comes out narrower than twice half.
  return FreqSpan{SnapToBin(centre - half, grid, logScale),
                  SnapToBin(centre + half, grid, logScale)};
}

bool DbSpanWideEnough(double bottom, double top) { return top - bottom >= kMinimumDbSpan; }

bool ZoomDbIn(DbSpan& span) {
  const double half = (span.top - span.bottom) / 2.0 * kZoomInFactor;
  // Negated so that a NaN width is refused too; 0.25 dB would shrink to 0.2 and is refused.
  if (!(2.0 * half >= kMinimumDbSpan)) return false;
  const double centre = (span.top + span.bottom) / 2.0;
  span = DbSpan{centre - half, centre + half};
  return true;
}

DbSpan ZoomDbOut(const DbSpan& span) {
  const double half = (span.top - span.bottom) / 2.0 * kZoomOutFactor;
  const double centre = (span.top + span.bottom) / 2.0;
  DbSpan out{centre - half, centre + half};
  if (out.top > kDbLimit) out.top = kDbLimit;
  if (out.bottom < -kDbLimit) out.bottom = -kDbLimit;
  if (DbSpanWideEnough(out.bottom, out.top)) return out;
  // For 1100 .. 1200 the clipped range is 1087.5 .. 1000, upside down; the width of 125 then gives
  // 875 .. 1000.
  const double width = std::fmin(2.0 * half, 2.0 * kDbLimit);
  if (centre > 0.0) return DbSpan{kDbLimit - width, kDbLimit};
  return DbSpan{-kDbLimit, -kDbLimit + width};
}

DbSpan WidenToMinimumDbSpan(const DbSpan& span) {
  if (DbSpanWideEnough(span.bottom, span.top)) return span;
  const double centre = (span.top + span.bottom) / 2.0;
  DbSpan wide{centre - kMinimumDbSpan / 2.0, centre + kMinimumDbSpan / 2.0};
  // Rounding may leave the difference a hair below the minimum.
  while (std::isfinite(wide.top) && !DbSpanWideEnough(wide.bottom, wide.top))
    wide.top = std::nextafter(wide.top, 2.0 * kDbLimit);
  return wide;
}

}  // namespace vek
