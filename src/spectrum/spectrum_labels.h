// The spectrum view's axis arithmetic: the frequency and dB mappings to
// pixels, the grid and label positions of the linear and log frequency
// axis, the label texts, and the rules that leave crowded labels out.
// Portable: no windows.h.
//
//   SpectrumScale scale = MakeSpectrumScale(plot, fmin, fmax, dbMin, dbMax, log);
//   int x = scale.X(1000.0), y = scale.Y(-6.0);
//   for (const LogTick& t : LogTicks(fmin, fmax, /*fromDecadeBelow=*/false)) ...
//   std::string text = DbLabelText(-111.0);          // "-111.0"
//   LabelCrowding crowd;  if (crowd.Accept(left, right)) ...draw...
#pragma once

#include <string>
#include <vector>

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

// A label is left out when it would start less than 3 px right of the last
// accepted one's right edge (initially 0).
class LabelCrowding {
 public:
  bool Accept(int left, int right);

 private:
  int lastRight_ = 0;
};

// The dB labels in two groups (even and odd rows): a label is drawn only
// when its start y exceeds its group's limit, which then becomes start y +
// text width + 2.
class DbLabelGroups {
 public:
  bool Accept(int row, int startY, int textWidth);

 private:
  int limit_[2] = {0, 0};
};

// Start point of the vertical dB label of row j (text running upward),
// with xa = pl - 15, for a text w long along its baseline and hgt high.
struct LabelPoint {
  int x;
  int y;
};
LabelPoint DbLabelStart(int j, int rowY, int xa, int textWidth, int textHeight);

}  // namespace vek
