// The labels of a waveform view's axes as plain values: their texts, the
// dB values of the amplitude scales and where each label goes, with the
// rule that leaves out an amplitude label that would crowd another one
// (label_spacing). The GDI side only measures texts and draws what these
// functions return.
//
//   auto measure = [&](const std::string& s) { return TextSizeOf(dc, s); };
//   for (const TimeLabel& l : PlaceTimeLabels(view, ppf, kTimeClock, axisY, measure))
//     DrawText(l.text, l.rect);
//   const LabelSpan rows{0, imageHeight};
//   for (const AmplitudeLabel& l : PlaceAmplitudeLabels(view, kAmplitudeDb16, ppu, measure, rows))
//     if (l.drawn) DrawRotatedText(l.text, l.x, l.y);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/label_spacing.h"
#include "wave/view_state.h"
#include "wave/wave_geometry.h"

namespace vek {

// Time scales of the time axis.
constexpr int kTimeSamples = 0;       // "%d" frames
constexpr int kTimeClock = 1;         // h:mm:ss.ms
constexpr int kTimeMilliseconds = 2;  // "%1.3f" ms

// Amplitude scales of the amplitude axis.
constexpr int kAmplitudeLinear = 0;
constexpr int kAmplitudeDb8 = 1;      // dB re 128
constexpr int kAmplitudeDb16 = 2;     // dB re 32768
constexpr int kAmplitudeDb32 = 3;     // dB re 2147483648
constexpr int kAmplitudeDbNoReference = 4;

// ---- Time axis ---------------------------------------------------------------------

// The label text of a frame in a time scale (an unknown scale reads as
// frames; a sample rate <= 0 counts as time 0).
std::string TimeLabelText(int64_t frame, int sampleRate, int timeScale);

// The rectangle of time label h (0 .. 10) of the given size at tick column
// x, the axis line at axisY: the first label starts at its tick, the last
// ends at it, other even ones are centred below the axis, odd ones above.
Rect TimeLabelRect(int h, int x, int axisY, TextSize size);

struct TimeLabel {
  int row = 0;  // h
  std::string text;
  Rect rect;
};
// One label per grid column h = 0 .. 10 that is not left of plot left - 1.
std::vector<TimeLabel> PlaceTimeLabels(const ViewState& view, double pixelsPerFrame,
                                       int timeScale, int axisY, const MeasureText& measure);

// ---- Amplitude axis ----------------------------------------------------------------

// The text of a label value: four significant places, then k, M, G.
std::string AmplitudeValueText(double value);

// 20 log10(R) of the reference of a dB scale; 0 for the others.
double DbReference(int amplitudeScale);

struct AmplitudeLabel {
  int row = 0;                 // h
  std::string text;            // "-Inf." or the value
  bool minusInfinity = false;
  bool drawn = false;          // false: it would crowd a label drawn on its side
  int rowY = 0;                // the row it belongs to (the zero line for a moved "-Inf.")
  int x = 0, y = 0;            // start of the rotated text, which runs upward from y
  TextSize size;               // unrotated: width along the text, height across
  // The area the rotated text covers: (x, y - width, x + height, y).
  Rect Area() const { return Rect{x, y - size.width, x + size.height, y}; }
};
// Labels of rows h = 0 .. 10 from the top, a "-Inf." label followed by its
// row's numeric label; the axis line stands at plot left - 15. Even rows
// label right of the axis line, odd rows left of it: each side is a column
// of its own. A label is drawn when it lies within `rows` of the image and
// keeps 3 px to every label drawn in its column, "-Inf." decided first and
// the others from the top down.
std::vector<AmplitudeLabel> PlaceAmplitudeLabels(const ViewState& view, int amplitudeScale,
                                                 double pixelsPerUnit, const MeasureText& measure,
                                                 const LabelSpan& rows);

}  // namespace vek
