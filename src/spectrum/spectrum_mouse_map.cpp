/*
 * Interprets mouse positions on the spectrum view: which axis strip they hit, how a dragged band
 * grows, which frequency and level they stand for, and which curve point they hover over. The
 * functions keep no state; geometry and ranges come in through a ViewMap, and a band is updated in
 * place by its caller's reference. For a readout, FindReadout asks ReadoutBins for candidate
 * columns, turns each channel's magnitude into a pixel row and tests the marker square there.
 * Columns, rows and marker sizes must follow the same rounding as the drawn curve, or the hover
 * areas drift off the visible markers.
 */
#include "spectrum/spectrum_mouse_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "spectrum/freq_range.h"
#include "spectrum/spectrum_curve.h"

namespace vek {
namespace {

BinGrid Grid(const ViewMap& map) { return BinGrid{map.fftSize, map.sampleRate}; }

int Trunc(double value) { return static_cast<int>(value); }

// Half side of a marker square from the distance to the next column, as
// the log curve's markers are sized.
int LogMarkerSize(int dx) {
  // These limits are exclusive, unlike those of LinearMarkerSize: a distance of 6 gives 2 here,
  // while 6 pixels per bin give 3 there.
  if (dx > 6) return 3;
  if (dx > 4) return 2;
  if (dx > 2) return 1;
  return 0;
}

// Takes precedence over the function of the same name in spectrum_curve.h for calls inside this
// namespace. It has no size 0, because LinearReadoutBins returns before calling it when bins are
// under 2 pixels wide.
int LinearMarkerSize(int pixelsPerBin) {
  if (pixelsPerBin >= 6) return 3;
  if (pixelsPerBin >= 4) return 2;
  return 1;
}

// log10 of the lowest frequency must exist: a 0 stands for the first bin.
double EffectiveMinimum(const ViewMap& map) {
  // FrequencyScale, FrequencyAtPixel and LogReadoutBins share this substitute, so that they agree
  // on where the axis begins.
  if (map.logScale && map.frequencyMin <= 0.0) return BinFrequency(1.0, Grid(map));
  return map.frequencyMin;
}

int HalfSize(const ViewMap& map) { return map.fftSize / 2; }

// Although only bins near the mouse matter, the walk begins at bin 1, since a marker's size
// depends on the visible bins to its left. It ends one bin past the one under the mouse.
std::vector<ReadoutBin> LogReadoutBins(int mouseX, const ViewMap& map) {
  std::vector<ReadoutBin> bins;
  const double fmin = EffectiveMinimum(map);
  const double sx = FrequencyScale(map);
  const double logMin = std::log10(fmin);
  const int pl = map.plot.left;
  const double f0 = SnapToBin(fmin * std::pow(10.0, (mouseX - pl) / sx), Grid(map), true);
  const int k1 = std::min(Trunc(BinNumber(f0, Grid(map))) + 1, HalfSize(map));
  // Truncated columns can make the distances go 3, 2, 3, which alone would give sizes 1, 0, 1; the
  // running minimum makes them 1, 0, 0. Once it reaches 0 it stays there.
  int running = -1;  // the running minimum starts at the first non-zero size
  // Bin 0 has no place on a log axis (the snap would move it onto bin 1's
  // frequency and read the DC term there): the bins start at 1.
  for (int k = 1; k <= k1; ++k) {
    const double f = SnapToBin(BinFrequency(k, Grid(map)), Grid(map), true);
    // Bins left of the axis are skipped before they can start the running minimum. Bin N/2 and a
    // bin exactly at frequencyMax are left out here, whereas the linear axis admits both.
    if (!(f > 0.0 && f >= fmin && f < map.frequencyMax && k < HalfSize(map))) continue;
    const int x = Trunc((std::log10(f) - logMin) * sx + pl);
    const double next = BinFrequency(k + 1, Grid(map));
    const int dx = Trunc((std::log10(next) - logMin) * sx + pl) - x;
    const int size = LogMarkerSize(dx);
    if (running < 0) {
      if (size > 0) running = size;
    } else {
      running = std::min(running, size);
    }
    bins.push_back(ReadoutBin{k, f, x, std::max(running, 0)});
  }
  return bins;
}

int LinearPixelsPerBin(const ViewMap& map) {
  // The cast keeps this from being an integer division. With N 1024 and R 8192 there are 0.125
  // bins per Hz, so a scale of 0.5 pixels per Hz gives 4 pixels per bin. R must not be 0, which
  // callers ensure through IsUsableGrid.
  const double binsPerHz = static_cast<double>(map.fftSize) / map.sampleRate;
  return Trunc(FrequencyScale(map) / binsPerHz);
}

std::vector<ReadoutBin> LinearReadoutBins(int mouseX, const ViewMap& map) {
  std::vector<ReadoutBin> bins;
  const double sx = FrequencyScale(map);
  const int pixelsPerBin = LinearPixelsPerBin(map);
  if (pixelsPerBin < 2) return bins;
  const int size = LinearMarkerSize(pixelsPerBin);
  const int pl = map.plot.left;
  const double f0 = SnapToBin((mouseX - pl) / sx + map.frequencyMin, Grid(map), false);
  const int k0 = Trunc(BinNumber(f0, Grid(map)));
  // Only bins that have a magnitude: 0 .. N/2.
  const int first = std::max(k0 - 1, 0);
  const int last = std::min(k0 + 1, HalfSize(map));
  for (int k = first; k <= last; ++k) {
    const double f = SnapToBin(BinFrequency(k, Grid(map)), Grid(map), false);
    if (f < map.frequencyMin || f > map.frequencyMax) continue;
    bins.push_back(ReadoutBin{k, f, Trunc((f - map.frequencyMin) * sx + pl), size});
  }
  return bins;
}

}  // namespace

// A rectangle with no width or height, or with swapped edges, holds no point.
bool RectContains(const PixelRect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

PixelRect SpectrumPlotArea(int width, int height) {
  // The margins 35, 20, 12 and 30 recur in the two axis strips, which border the plot without
  // overlapping it, so they have to change together. A client 47 wide or less leaves an empty
  // plot.
  return PixelRect{35, 20, width - 12, height - 30};
}
PixelRect FrequencyAxisStrip(int width, int height) {
  return PixelRect{35, height - 30, width - 12, height};
}
PixelRect LevelAxisStrip(int, int height) { return PixelRect{0, 20, 35, height - 30}; }

Strip StripAt(int x, int y, int width, int height) {
  if (RectContains(FrequencyAxisStrip(width, height), x, y)) return Strip::kFrequencyAxis;
  if (RectContains(LevelAxisStrip(width, height), x, y)) return Strip::kLevelAxis;
  return Strip::kNone;
}

bool StillAClick(int pressX, int pressY, int x, int y) {
  // On whole pixels both limits accept a distance of 3 and refuse 4.
  return std::abs(x - pressX) <= 3 && std::abs(y - pressY) < 4;
}

// Start is the left end and end the right one. A mouse right of the press point and not left of
// start moves end, otherwise it moves start; the other end keeps its place. With a press and start
// at 100, a move to 140 sets end and one to 80 sets start. Only x is held to the plot.
void MoveFrequencyBand(Band& band, int pressX, int x, int y, const PixelRect& plot) {
  if (x >= band.start.x && x > pressX) {
    band.end = PixelPoint{x, y};
  } else {
    band.start = PixelPoint{x, y};
  }
  band.start.x = std::max(band.start.x, plot.left);
  band.end.x = std::min(band.end.x, plot.right);
}

void MoveLevelBand(Band& band, int pressY, int x, int y, const PixelRect& plot) {
  // Pixel rows grow downward, so start is the upper end and stands for the higher level. A mouse
  // back on the press row moves start.
  if (y < band.start.y || y <= pressY) {
    band.start = PixelPoint{x, y};
  } else {
    band.end = PixelPoint{x, y};
  }
  band.start.y = std::max(band.start.y, plot.top);
  band.end.y = std::min(band.end.y, plot.bottom);
}

ValuePair Ordered(double a, double b) { return a <= b ? ValuePair{a, b} : ValuePair{b, a}; }

// The range must not be empty, and in log mode frequencyMax must be positive; no zero scale stands
// in for a bad range as in FrequencyScaleFor.
double FrequencyScale(const ViewMap& map) {
  const double width = map.plot.right - map.plot.left;
  if (map.logScale) {
    return width / (std::log10(map.frequencyMax) - std::log10(EffectiveMinimum(map)));
  }
  return width / (map.frequencyMax - map.frequencyMin);
}

double LevelScale(const ViewMap& map) {
  // One row is taken off so that levelMax falls just below the top edge: a plot from 20 to 450
  // with -143 to 0 dB gives 3 pixels per dB, and 0 dB lands on row 21.
  return (map.plot.bottom - map.plot.top - 1) / (map.levelMax - map.levelMin);
}

double FrequencyAtPixel(int x, const ViewMap& map) {
  const double offset = (x - map.plot.left) / FrequencyScale(map);
  // With a minimum of 10 Hz and 100 pixels per decade, a point 200 pixels into the plot reads 1000
  // Hz.
  if (map.logScale) return EffectiveMinimum(map) * std::pow(10.0, offset);
  return offset + map.frequencyMin;
}

double LevelAtPixel(int y, const ViewMap& map) {
  return map.levelMin + (map.plot.bottom - y) / LevelScale(map);
}

int PixelAtLevel(double db, const ViewMap& map) {
  return Trunc(map.plot.bottom - (db - map.levelMin) * LevelScale(map));
}

std::string ReadoutText(double frequency, double db) {
  char text[96];
  // %g keeps six significant digits, so 1234.5678 reads 1234.57, and two such numbers fit well
  // within the buffer.
  std::snprintf(text, sizeof text, "%g Hz   %g dB", frequency, db);
  return text;
}

bool LinearBinsTooNarrow(const ViewMap& map) {
  // The grid test must come before LinearPixelsPerBin, which divides by the sample rate. An
  // unusable grid therefore reports false.
  return !map.logScale && IsUsableGrid(Grid(map)) && LinearPixelsPerBin(map) < 2;
}

std::vector<ReadoutBin> ReadoutBins(int mouseX, const ViewMap& map) {
  if (!IsUsableGrid(Grid(map)) || map.plot.right <= map.plot.left) return {};
  return map.logScale ? LogReadoutBins(mouseX, map) : LinearReadoutBins(mouseX, map);
}

Readout FindReadout(int mouseX, int mouseY, const ViewMap& map,
                    const std::vector<const std::vector<double>*>& spectra, const std::vector<double>& fullScales) {
  Readout readout;
  if (!RectContains(map.plot, mouseX, mouseY)) return readout;
  // Bins come in rising order and each match overwrites the single-value fields, which is how the
  // highest bin wins while hits collects them all.
  for (const ReadoutBin& bin : ReadoutBins(mouseX, map)) {
    if (bin.size <= 0) continue;
    for (int c = static_cast<int>(spectra.size()) - 1; c >= 0; --c) {
      const std::vector<double>* spectrum = spectra[c];
      // A hidden channel, a spectrum too short for this bin or a channel without a full scale is
      // passed over, and the next lower channel is tried.
      if (!spectrum || bin.bin >= static_cast<int>(spectrum->size()) || c >= static_cast<int>(fullScales.size()))
        continue;
      const double db = MagnitudeToDb((*spectrum)[bin.bin], map.fftSize, fullScales[c]);
      const int y = PixelAtLevel(db, map);
      // Half-open like the square FillSquare paints: size 2 at column 100 covers 98 to 101.
      const PixelRect square{bin.x - bin.size, y - bin.size, bin.x + bin.size, y + bin.size};
      if (!RectContains(square, mouseX, mouseY)) continue;
      readout.hits.push_back(ReadoutHit{bin.bin, square});
      readout.found = true;
      readout.bin = bin.bin;
      readout.channel = c;
      readout.frequency = bin.frequency;
      readout.db = db;
      readout.square = square;
      readout.text = ReadoutText(bin.frequency, db);
      // Leaves the channel loop only, so a bin adds at most one hit and the search goes on with
      // the next bin.
      break;
    }
  }
  return readout;
}

}  // namespace vek
