// Where the mouse is on the spectrum view and what a drag or a hover there
// means: the axis strips, the click threshold of the right button, the
// band being dragged, the auto-scroll step, pixel <-> frequency and dB, and
// the value readout over the curve points. Portable: no windows.h.
//
//   ViewMap map = ...;                               // plot, ranges, N and R
//   if (StripAt(x, y, width, height) == Strip::kFrequencyAxis) ...;
//   if (!StillAClick(pressX, pressY, x, y)) ...;     // a band starts
//   double f = FrequencyAtPixel(x, map);
//   Readout r = FindReadout(mx, my, map, spectra, fullScales);   // r.found, r.text
//
// Rectangles hold their left and top edges, not their right and bottom
// ones, as the platform's point-in-rectangle test does.
#pragma once

#include <string>
#include <vector>

#include "spectrum/spectrum_labels.h"
#include "toolkit/auto_scroll.h"

namespace vek {

struct PixelRect {
  int left, top, right, bottom;
};
struct PixelPoint {
  int x, y;
};

bool RectContains(const PixelRect& r, int x, int y);

// With W and H the client size.
PixelRect SpectrumPlotArea(int width, int height);      // (35, 20, W - 12, H - 30)
PixelRect FrequencyAxisStrip(int width, int height);    // (35, H - 30, W - 12, H)
PixelRect LevelAxisStrip(int width, int height);        // (0, 20, 35, H - 30)

enum class Strip { kNone, kFrequencyAxis, kLevelAxis };
// The frequency strip wins where both would hold the point (they do not
// overlap today, but the menus test the frequency strip first).
Strip StripAt(int x, int y, int width, int height);

// A right press stays a click while it has moved at most 3 px sideways
// and less than 4 px up or down.
bool StillAClick(int pressX, int pressY, int x, int y);

struct Band {
  PixelPoint start{0, 0};
  PixelPoint end{0, 0};
};
// One mouse move of a band that has started; the ends stay inside the plot.
void MoveFrequencyBand(Band& band, int pressX, int x, int y, const PixelRect& plot);
void MoveLevelBand(Band& band, int pressY, int x, int y, const PixelRect& plot);

struct ValuePair {
  double low, high;
};
ValuePair Ordered(double a, double b);

// Pixels the spectrum moves per auto-scroll tick with the mouse at x:
// AutoScrollDelta of toolkit/auto_scroll.h.

// The view's geometry and ranges, as the transforms need them.
struct ViewMap {
  PixelRect plot{0, 0, 0, 0};
  double frequencyMin = 0.0;
  double frequencyMax = 0.0;
  double levelMin = 0.0;
  double levelMax = 0.0;
  bool logScale = false;
  int fftSize = 0;     // N
  int sampleRate = 0;  // R
};

// sx: pixels per Hz (linear) or per decade (log); sy: pixels per dB.
double FrequencyScale(const ViewMap& map);
double LevelScale(const ViewMap& map);

// linear f = (x - pl) / sx + fmin, log f = fmin * 10^((x - pl) / sx).
double FrequencyAtPixel(int x, const ViewMap& map);
// dBmin + (pb - y) / sy.
double LevelAtPixel(int y, const ViewMap& map);
// trunc(pb - (dB - dBmin) * sy).
int PixelAtLevel(double db, const ViewMap& map);

// dB of a bin's magnitude: MagnitudeToDb of spectrum_curve.h.

// "%g Hz   %g dB".
std::string ReadoutText(double frequency, double db);

// One bin the readout looks at: its frequency, column and the half side of
// its marker square (0: too crowded to be hovered).
struct ReadoutBin {
  int bin;
  double frequency;
  int x;
  int size;
};
// True on a linear axis with less than 2 pixels per bin: the readout
// leaves the tooltip as it is.
bool LinearBinsTooNarrow(const ViewMap& map);

// The bins near mouse x, only 0 .. N/2, in rising order.
std::vector<ReadoutBin> ReadoutBins(int mouseX, const ViewMap& map);

struct ReadoutHit {
  int bin;
  PixelRect square;
};

struct Readout {
  std::vector<ReadoutHit> hits;  // every bin that matched, in rising order
  bool found = false;
  int bin = -1;
  int channel = -1;
  double frequency = 0.0;
  double db = 0.0;
  PixelRect square{0, 0, 0, 0};
  std::string text;
};
// spectra[c]: the magnitudes of bins 0 .. N/2 of channel c, or null for a
// hidden channel (or one with nothing drawn); fullScales[c]: the full scale
// of its samples, its 0 dB as the curve is drawn. The highest bin whose
// marker square holds the mouse wins; within a bin the last channel is
// tried first. Nothing is found outside the plot.
Readout FindReadout(int mouseX, int mouseY, const ViewMap& map,
                    const std::vector<const std::vector<double>*>& spectra, const std::vector<double>& fullScales);

}  // namespace vek
