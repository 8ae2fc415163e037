/*
 * Computes the texts and positions of up to eleven ticks, h = 0 to 10, on the time axis and on the
 * amplitude axis of a waveform view. Time labels do not depend on each other: frame to text, text
 * to measured size, size to rectangle. Amplitude labels come from one pass, top row first, that
 * carries state, because a dB scale finds the zero crossing by comparing a row with the one before
 * it. Crowded amplitude labels are marked only once that list is complete, and they stay in the
 * result.
 */
#include "wave/axis_labels.h"

#include <cmath>
#include <cstdio>

namespace vek {

namespace {

// Longest label text kept (the widest format stays far below it).
constexpr int kMaxLabelText = 500;

std::string Format(const char* format, double value) {
  char text[kMaxLabelText + 1];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string ClockText(double seconds) {
  const int hours = static_cast<int>(seconds / 3600);
  double rest = seconds - 3600.0 * hours;
  const int minutes = static_cast<int>(rest / 60);
  rest -= 60.0 * minutes;
  const int wholeSeconds = static_cast<int>(rest);
  const int milliseconds = static_cast<int>((rest - wholeSeconds) * 1000);
  char text[64];
  std::snprintf(text, sizeof text, "%d:%02d:%02d.%03d", hours, minutes, wholeSeconds,
                milliseconds);
  return text;
}

// The tiny addend keeps the logarithm finite: a value of 0 gives -360 dB.
double Decibels(double value) { return 20.0 * std::log10(std::fabs(value) + 1e-18); }

// The running state of one pass over the amplitude rows.
struct AmplitudePass {
  double previous = 0.0;
  bool firstRow = true;
  bool minusInfinityShown = false;
};

// The value of row h in the scale; sets minusInfinity when the row shows "-Inf.".
double RowValue(const ViewState& view, int scale, int h, AmplitudePass& pass,
                bool* minusInfinity) {
  double v = view.amplitudeTop - (view.amplitudeTop - view.amplitudeBottom) * h / 10;
  *minusInfinity = false;
  if (scale == kAmplitudeLinear) return v;
  if (scale == kAmplitudeDbNoReference) {
    // Without a reference only an exact 0 shows "-Inf.", and only once in a pass; asked again, the
    // same 0 comes out as -360 dB. The scales with a reference do the same for a value strictly
    // between -1 and 1.
    if (v != 0.0 || pass.minusInfinityShown)
      v = Decibels(v);
    else
      *minusInfinity = pass.minusInfinityShown = true;
  } else if (std::fabs(v) < 1.0 && !pass.minusInfinityShown) {
    *minusInfinity = pass.minusInfinityShown = true;
  } else {
    // On the 16-bit scale 16384 gives 84.29 - 90.31 = -6.02 dB.
    v = Decibels(v) - DbReference(scale);
  }
  return v;
}

// Where the rotated text of row h starts, for a row at y.
void PlaceOnAxis(int h, int y, int axisX, AmplitudeLabel& label) {
  const int w = label.size.width;
  const int hgt = label.size.height;
  if (h == 10) {
    label.x = axisX + 3;
    label.y = y + 3;
  } else if (h == 0) {
    label.x = axisX + 3;
    // The text runs upward from y, so adding its width puts its upper end 3 px above the row: with
    // y = 100 and w = 30 it starts at 127 and covers 97 to 127.
    label.y = y + w - 3;
  } else if (h % 2 == 0) {
    label.x = axisX + 3;
    label.y = TruncateCoordinate(y + w / 2.0);
  } else {
    label.x = axisX - hgt - 3;
    label.y = TruncateCoordinate(y + w / 2.0);
  }
}

// Each side of the axis line is a column; "-Inf." keeps its place and its
// neighbours yield to it.
void DecideDrawn(std::vector<AmplitudeLabel>& labels, const LabelSpan& rows) {
  std::vector<LabelCandidate> candidates;
  for (const AmplitudeLabel& label : labels) {
    const Rect area = label.Area();
    candidates.push_back(
        LabelCandidate{label.row % 2, LabelSpan{area.top, area.bottom}, label.minusInfinity});
  }
  const std::vector<bool> drawn = SpaceLabels(candidates, rows);
  for (size_t i = 0; i < labels.size(); ++i) labels[i].drawn = drawn[i];
}

}  // namespace

// ---- Time axis ---------------------------------------------------------------------

std::string TimeLabelText(int64_t frame, int sampleRate, int timeScale) {
  const double seconds =
      sampleRate > 0 ? static_cast<double>(frame) / sampleRate : 0.0;
  switch (timeScale) {
    case kTimeClock:
      return ClockText(seconds);
    case kTimeMilliseconds:
      return Format("%1.3f", seconds * 1000);
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "%d", static_cast<int>(frame));
      return text;
    }
  }
}

Rect TimeLabelRect(int h, int x, int axisY, TextSize size) {
  const int w = size.width;
  const int hgt = size.height;
  const int halfLeft = TruncateCoordinate(x - w / 2.0);
  const int halfRight = TruncateCoordinate(x + w / 2.0);
  if (h == 0) return Rect{x + 1, axisY + 1, x + 1 + w, axisY + 1 + hgt};
  if (h == 10) return Rect{x - w, axisY + 1, x, axisY + 1 + hgt};
  if (h % 2 == 0) return Rect{halfLeft, axisY + 1, halfRight, axisY + 1 + hgt};
  return Rect{halfLeft, axisY - hgt - 1, halfRight, axisY - 1};
}

std::vector<TimeLabel> PlaceTimeLabels(const ViewState& view, double pixelsPerFrame,
                                       int timeScale, int axisY, const MeasureText& measure) {
  std::vector<TimeLabel> labels;
  for (int h = 0; h <= 10; ++h) {
    const int x = GridColumnX(view, pixelsPerFrame, h);
    // Skipped columns make the index in the result differ from h, so label.row keeps it.
    if (x < view.plot.left - 1) continue;
    TimeLabel label;
    label.row = h;
    label.text = TimeLabelText(GridFrame(view, h), view.sampleRate, timeScale);
    label.rect = TimeLabelRect(h, x, axisY, measure(label.text));
    labels.push_back(label);
  }
  return labels;
}

// ---- Amplitude axis ----------------------------------------------------------------

std::string AmplitudeValueText(double v) {
  const double a = std::fabs(v);
  if (a < 1) return Format("%1.4f", v);
  if (a < 10) return Format("%2.3f", v);
  if (a < 100) return Format("%3.2f", v);
  if (a < 1000) return Format("%4.1f", v);
  if (a < 100000) return Format("%1.2fk", v / 1000);
  if (a < 1e8) return Format("%1.3fM", v / 1e6);
  if (a < 1e12) return Format("%1.3fG", v / 1e9);
  return Format("%1.1fG", v / 1e9);
}

double DbReference(int amplitudeScale) {
  switch (amplitudeScale) {
    case kAmplitudeDb8:
      return 20.0 * std::log10(128.0);
    case kAmplitudeDb16:
      return 20.0 * std::log10(32768.0);
    case kAmplitudeDb32:
      return 20.0 * std::log10(2147483648.0);
    default:
      return 0.0;
  }
}

std::vector<AmplitudeLabel> PlaceAmplitudeLabels(const ViewState& view, int amplitudeScale,
                                                 double pixelsPerUnit, const MeasureText& measure,
                                                 const LabelSpan& rows) {
  std::vector<AmplitudeLabel> labels;
  const int axisX = view.plot.left - 15;
  const int zeroY = ZeroLineY(view, pixelsPerUnit);
  AmplitudePass pass;
  for (int h = 0; h <= 10; ++h) {
    // A row that shows "-Inf." is decided once more for its own value.
    bool again = true;
    // Runs at most twice per row: minusInfinityShown is set together with the "-Inf." label and
    // blocks a second one, so the repeat ends with the numeric label.
    while (again) {
      AmplitudeLabel label;
      label.row = h;
      label.rowY = GridRowY(view, h);
      const double v = RowValue(view, amplitudeScale, h, pass, &label.minusInfinity);
      if (amplitudeScale != kAmplitudeLinear) {
        // The dB values fall toward the zero crossing and rise after it:
        // the first rise marks the crossing, shown on the zero line.
        if (!pass.firstRow && v > pass.previous && !pass.minusInfinityShown) {
          // On the 16-bit scale with a range of 32768 to -16384, rows 6, 7 and 8 give -20.00,
          // -26.02 and -13.98 dB. Row 8 is the first to rise, so "-Inf." goes on the zero line and
          // row 8 is then repeated for its own number.
          label.minusInfinity = pass.minusInfinityShown = true;
          label.rowY = zeroY;
        }
        pass.previous = v;
      }
      pass.firstRow = false;
      label.text = label.minusInfinity ? "-Inf." : AmplitudeValueText(v);
      // The size must be known before PlaceOnAxis, which centres and shifts the text by it.
      label.size = measure(label.text);
      PlaceOnAxis(h, label.rowY, axisX, label);
      again = label.minusInfinity;
      labels.push_back(label);
    }
  }
  // Spacing needs the whole list, as "-Inf." takes precedence over labels of earlier rows too.
  DecideDrawn(labels, rows);
  return labels;
}

}  // namespace vek
