// The spectrum view's axis arithmetic: the frequency and dB mappings to
// pixels, the grid and label positions of the linear and log frequency
// axis, the label texts, and which labels are left out so that none
// crowds another (label_spacing). Portable: no windows.h.
//
//   SpectrumScale scale = MakeSpectrumScale(plot, fmin, fmax, dbMin, dbMax, log);
//   int x = scale.X(1000.0), y = scale.Y(-6.0);
//   for (const LogTick& t : LogTicks(fmin, fmax, /*fromDecadeBelow=*/false)) ...
//   std::string text = DbLabelText(-111.0);          // "-111.0"
//   for (const FrequencyLabel& l : PlaceLogFrequencyLabels(scale, ya, {0, width}, measure))
//     if (l.drawn) ...draw l.text into l.box...
#pragma once

#include <string>
#include <vector>

#include "toolkit/label_spacing.h"

namespace vek {

struct PlotArea {
  int left;    // pl
  int top;     // pt
  int right;   // pr
  int bottom;  // pb
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// The frequency and dB mappings of one drawing. x(f) and y(dB) truncate
// toward zero; dBmax lies at pt + 1 and dBmin at pb.
struct SpectrumScale {
  PlotArea plot{0, 0, 0, 0};
  double fmin = 0.0;
  double fmax = 0.0;
  double dbMin = 0.0;
  double dbMax = 0.0;
  bool log = false;
  double sx = 0.0;  // pixels per Hz, or per decade in log mode
  double sy = 0.0;  // pixels per dB

  int X(double frequency) const;
  int Y(double db) const;
  // The inverse mappings (not truncated).
  double FrequencyAt(double x) const;
  double LevelAt(double y) const;
};

// sx = pw / (fmax - fmin), or pw / (log10 fmax - log10 fmin) in log mode;
// sy = (ph - 1) / (dBmax - dBmin). An empty span gives a scale of 0.
double FrequencyScaleFor(const PlotArea& plot, double fmin, double fmax, bool log);
double LevelScaleFor(const PlotArea& plot, double dbMin, double dbMax);
SpectrumScale MakeSpectrumScale(const PlotArea& plot, double fmin, double fmax, double dbMin,
                                double dbMax, bool log);

// The decade the log axis starts from: for fmin < 1 the first of 0.1,
// 0.01, ... below fmin and its number of decimals, otherwise 1 and 0. The
// search stops at kMaxDecimals, so an fmin of 0 (or a NaN) ends too.
struct DecadeBase {
  int exponent;  // q0 = 10^exponent
  int decimals;  // d
};
constexpr int kMaxDecimals = 12;
DecadeBase LogDecadeBase(double fmin, bool log);

// One grid line or label of the log axis: f = k * 10^exponent inside
// [fmin, fmax], with the decimals its label is written with.
struct LogTick {
  double frequency;
  int k;         // 1..9
  int decimals;  // d' of the decade
};
// The grid lines start one decade below q0 (fromDecadeBelow), the labels at
// q0; both stop after the first decade above fmax, and never run more than
// kMaxDecades decades.
constexpr int kMaxDecades = 40;
std::vector<LogTick> LogTicks(double fmin, double fmax, bool fromDecadeBelow);

// x of a log tick as the axes draw it: trunc((log10 k + log10 q - log10
// fmin) * sx + pl).
int LogTickX(const LogTick& tick, const SpectrumScale& scale);

// Linear axis: fmin + g (fmax - fmin) / 4, g = 0..4.
double LinearGridFrequency(double fmin, double fmax, int g);
// Horizontal grid and dB label rows: trunc(pt + j (ph - 1) / 4), j = 0..4.
int LevelGridY(const PlotArea& plot, int j);
// dBmax - (dBmax - dBmin) j / 4.
double LevelGridValue(double dbMin, double dbMax, int j);

// "%1.2f" (linear) or "%1.<decimals>f" (log decade).
std::string FrequencyLabelText(double frequency, int decimals);
// By |v|: "%1.4f" below 1, "%2.3f" below 10, "%3.2f" below 100, "%4.1f"
// below 1000, then "k", "M" and "G" forms.
std::string DbLabelText(double value);

// Start point of the vertical dB label of row j (text running upward),
// with xa = pl - 15, for a text w long along its baseline and hgt high.
struct LabelPoint {
  int x;
  int y;
};
LabelPoint DbLabelStart(int j, int rowY, int xa, int textWidth, int textHeight);

// A label's rectangle in the image: left, top, right, bottom.
struct LabelBox {
  int left;
  int top;
  int right;
  int bottom;
};

// One label of the log frequency axis, at its tick's column x: odd k label
// above the axis line, even k below it.
struct FrequencyLabel {
  LogTick tick;
  int x;
  std::string text;
  LabelBox box;
  bool drawn;
};
// The labels of the log axis in tick order, the axis line at axisY; none
// without a positive fmin. The row above the axis and the row below are
// lines of their own. The decade marks (k = 1) are decided first, then the
// others from left to right: a label is drawn when it lies within
// `columns` and keeps 3 px to every label drawn in its row.
std::vector<FrequencyLabel> PlaceLogFrequencyLabels(const SpectrumScale& scale, int axisY,
                                                    const LabelSpan& columns,
                                                    const MeasureText& measure);

// One dB label, its text running upward from `start`.
struct DbLabel {
  int j;
  std::string text;
  LabelPoint start;
  TextSize size;  // unrotated: width along the text, height across
  bool drawn;
  // The area the rotated text covers: (x, y - width, x + height, y).
  LabelBox Area() const {
    return LabelBox{start.x, start.y - size.width, start.x + size.height, start.y};
  }
};
// The dB labels of rows j = 0..4 from the top. Even rows label right of
// the axis line, odd rows left of it, each side a column of its own: a
// label is drawn when it lies within `rows` and keeps 3 px to every label
// drawn in its column, from the top down.
std::vector<DbLabel> PlaceDbLabels(const SpectrumScale& scale, const LabelSpan& rows,
                                   const MeasureText& measure);

}  // namespace vek
