/*
 * Turns frequencies and levels into pixels and back, and works out the grid ticks, label texts and
 * label positions of both axes. MakeSpectrumScale fixes the ranges and the two pixel factors once,
 * and the mappings and placement functions then read that SpectrumScale without changing it. A
 * label pass runs from tick or row to text, measured size and box, and ends in MarkDrawn, which
 * lets SpaceLabels decide what is shown. Labels that lose stay in the returned list with drawn set
 * to false, so callers must test that flag.
 */
#include "spectrum/spectrum_labels.h"

#include <cmath>
#include <cstdio>

namespace vek {

namespace {
constexpr double kFarOutside = 1e6;
}  // namespace

// On a log axis both the frequency and fmin must be above 0, as log10 has no finite value at 0.
int SpectrumScale::X(double frequency) const {
  const double offset = log ? std::log10(frequency) - std::log10(fmin) : frequency - fmin;
  return static_cast<int>(offset * sx + plot.left);
}

int SpectrumScale::Y(double db) const {
  // A silent bin lies some 2000 dB below the plot; held within reach of an
  // int (and of GDI), it stays outside the plot all the same.
  const double y = plot.bottom - (db - dbMin) * sy;
  // std::fmin and std::fmax return the other argument when one is a NaN, so a NaN level ends at
  // 1000000, below the plot, before the cast to int.
  return static_cast<int>(std::fmax(-kFarOutside, std::fmin(kFarOutside, y)));
}

double SpectrumScale::FrequencyAt(double x) const {
  // A factor of 0 marks an empty span; the lower bound is returned instead of dividing by it.
  if (sx == 0.0) return fmin;
  const double offset = (x - plot.left) / sx;
  return log ? fmin * std::pow(10.0, offset) : fmin + offset;
}

double SpectrumScale::LevelAt(double y) const {
  if (sy == 0.0) return dbMin;
  return dbMin + (plot.bottom - y) / sy;
}

double FrequencyScaleFor(const PlotArea& plot, double fmin, double fmax, bool log) {
  // A log axis needs fmin > 0: without it there is no scale.
  const double span = log ? (fmin > 0.0 && fmax > 0.0 ? std::log10(fmax) - std::log10(fmin) : 0.0)
                          : fmax - fmin;
  // The comparison also fails for a reversed range or a NaN, which then get 0 as well. A plot 300
  // px wide from 10 Hz to 10000 Hz in log mode spans 3 decades, so sx is 100.
  return span > 0.0 ? plot.Width() / span : 0.0;
}

double LevelScaleFor(const PlotArea& plot, double dbMin, double dbMax) {
  const double span = dbMax - dbMin;
  return span > 0.0 ? (plot.Height() - 1) / span : 0.0;
}

SpectrumScale MakeSpectrumScale(const PlotArea& plot, double fmin, double fmax, double dbMin,
                                double dbMax, bool log) {
  SpectrumScale s;
  s.plot = plot;
  s.fmin = fmin;
  s.fmax = fmax;
  s.dbMin = dbMin;
  s.dbMax = dbMax;
  s.log = log;
  // sx and sy are derived from the fields above, so changing a range later means building a new
  // scale.
  s.sx = FrequencyScaleFor(plot, fmin, fmax, log);
  s.sy = LevelScaleFor(plot, dbMin, dbMax);
  return s;
}

DecadeBase LogDecadeBase(double fmin, bool log) {
  // Written as a negation so that a NaN leaves here with the plain base.
  if (!log || !(fmin < 1.0)) return DecadeBase{0, 0};
  // An fmin of 0.05 fails against 0.1 and passes against 0.01, giving exponent -2 and 2 decimals.
  int decimals = 1;
  while (decimals < kMaxDecimals && !(std::pow(10.0, -decimals) < fmin)) ++decimals;
  return DecadeBase{-decimals, decimals};
}

// Walks whole decades and keeps the multiples that fall inside the range. From 20 to 200 Hz the
// decade of 1 adds nothing, that of 10 adds 20 to 90, that of 100 adds 100 and 200, and the decade
// of 1000 ends the loop. The kMaxDecades bound ends it when fmax is infinite or a NaN.
std::vector<LogTick> LogTicks(double fmin, double fmax, bool fromDecadeBelow) {
  std::vector<LogTick> ticks;
  const DecadeBase base = LogDecadeBase(fmin, true);
  int exponent = base.exponent - (fromDecadeBelow ? 1 : 0);
  int decimals = base.decimals + (fromDecadeBelow ? 1 : 0);
  for (int decade = 0; decade < kMaxDecades; ++decade) {
    const double q = std::pow(10.0, exponent);
    for (int k = 1; k <= 9; ++k) {
      const double f = k * q;
      if (f >= fmin && f <= fmax) ticks.push_back(LogTick{f, k, decimals});
    }
    if (q > fmax) break;
    ++exponent;
    // Each decade up needs one decimal less: 0.01 is written with 2, 0.1 with 1, and 1 and above
    // with none.
    if (decimals > 0) --decimals;
  }
  return ticks;
}

int LogTickX(const LogTick& tick, const SpectrumScale& scale) {
  // A tick doesn't store its decade, so dividing by k recovers it. Summing the logs separately can
  // round differently from SpectrumScale::X, and truncation can turn that into a whole pixel.
  const double logQ = std::log10(tick.frequency / tick.k);
  return static_cast<int>((std::log10(static_cast<double>(tick.k)) + logQ - std::log10(scale.fmin)) *
                              scale.sx +
                          scale.plot.left);
}

double LinearGridFrequency(double fmin, double fmax, int g) { return fmin + g * (fmax - fmin) / 4.0; }

// Row 0 falls on plot.top and row 4 on plot.bottom - 1, one pixel above where SpectrumScale::Y
// puts dbMax and dbMin.
int LevelGridY(const PlotArea& plot, int j) {
  return static_cast<int>(plot.top + j * (plot.Height() - 1) / 4.0);
}

double LevelGridValue(double dbMin, double dbMax, int j) { return dbMax - (dbMax - dbMin) * j / 4.0; }

namespace {

// The format must hold exactly one conversion for a double. Longer text is cut to 63 characters,
// and a failed conversion gives an empty string.
std::string Printed(const char* format, double value) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, format, value);
  return n > 0 ? std::string(text) : std::string();
}

}  // namespace

std::string FrequencyLabelText(double frequency, int decimals) {
  // Sixteen characters hold the built format for any int, sign and terminator included.
  char format[16];
  std::snprintf(format, sizeof format, "%%1.%df", decimals);
  return Printed(format, frequency);
}

// The form is picked before rounding, so 999.96 still takes the fourth one and prints as 1000.0,
// while 1234.5 prints as 1.23k.
std::string DbLabelText(double v) {
  const double a = std::fabs(v);
  if (a < 1.0) return Printed("%1.4f", v);
  if (a < 10.0) return Printed("%2.3f", v);
  if (a < 100.0) return Printed("%3.2f", v);
  if (a < 1000.0) return Printed("%4.1f", v);
  if (a < 100000.0) return Printed("%1.2fk", v / 1000.0);
  if (a < 1e8) return Printed("%1.3fM", v / 1e6);
  if (a < 1e12) return Printed("%1.3fG", v / 1e9);
  return Printed("%1.1fG", v / 1e9);
}

// The text runs upward, so y is its lower end. In row 0 it hangs mostly below the row: with rowY
// 20 and a width of 40 it starts at 57 and reaches up to 17. Row 4 stands on its row, and the rows
// between are centred on theirs.
LabelPoint DbLabelStart(int j, int rowY, int xa, int textWidth, int textHeight) {
  switch (j) {
    case 0: return LabelPoint{xa + 3, rowY + textWidth - 3};
    case 4: return LabelPoint{xa + 3, rowY + 3};
    case 1:
    case 3: return LabelPoint{xa - textHeight - 3, static_cast<int>(rowY + textWidth / 2.0)};
    default: return LabelPoint{xa + 3, static_cast<int>(rowY + textWidth / 2.0)};
  }
}

namespace {

// Marks labels[i] drawn as the spacing rule decides candidates[i].
template <typename Label>
void MarkDrawn(const std::vector<LabelCandidate>& candidates, const LabelSpan& view,
               std::vector<Label>& labels) {
  // Flags are matched to labels by index, so both lists must be filled in step.
  const std::vector<bool> drawn = SpaceLabels(candidates, view);
  for (size_t i = 0; i < labels.size(); ++i) labels[i].drawn = drawn[i];
}

}  // namespace

std::vector<FrequencyLabel> PlaceLogFrequencyLabels(const SpectrumScale& scale, int axisY,
                                                    const LabelSpan& columns,
                                                    const MeasureText& measure) {
  std::vector<FrequencyLabel> labels;
  if (!(scale.fmin > 0.0)) return labels;
  std::vector<LabelCandidate> candidates;
  for (const LogTick& tick : LogTicks(scale.fmin, scale.fmax, false)) {
    const int x = LogTickX(tick, scale);
    const std::string text = FrequencyLabelText(tick.frequency, tick.decimals);
    const TextSize s = measure(text);
    // The box is centred on the tick: at x 100 a text 31 wide runs from 85 to 115.
    const int left = static_cast<int>(x - s.width / 2.0 + 1);
    const int right = static_cast<int>(x + s.width / 2.0);
    const bool above = tick.k % 2 == 1;
    const LabelBox box = above ? LabelBox{left, axisY - s.height - 1, right, axisY - 1}
                               : LabelBox{left, axisY + 1, right, axisY + 1 + s.height};
    labels.push_back(FrequencyLabel{tick, x, text, box, false});
    // The first value names the row, so labels above and below the axis don't compete; the last
    // marks a decade for being decided first.
    candidates.push_back(LabelCandidate{above ? 0 : 1, LabelSpan{left, right}, tick.k == 1});
  }
  MarkDrawn(candidates, columns, labels);
  return labels;
}

std::vector<DbLabel> PlaceDbLabels(const SpectrumScale& scale, const LabelSpan& rows,
                                   const MeasureText& measure) {
  std::vector<DbLabel> labels;
  std::vector<LabelCandidate> candidates;
  const int xa = scale.plot.left - 15;
  for (int j = 0; j <= 4; ++j) {
    const int y = LevelGridY(scale.plot, j);
    const std::string text = DbLabelText(LevelGridValue(scale.dbMin, scale.dbMax, j));
    const TextSize s = measure(text);
    const DbLabel label{j, text, DbLabelStart(j, y, xa, s.width, s.height), s, false};
    const LabelBox area = label.Area();
    labels.push_back(label);
    // The parity must match the sides chosen in DbLabelStart, where odd rows go left. No row has
    // precedence, and spacing is judged on the vertical extent because the text is rotated.
    candidates.push_back(LabelCandidate{j % 2, LabelSpan{area.top, area.bottom}, false});
  }
  MarkDrawn(candidates, rows, labels);
  return labels;
}

}  // namespace vek
