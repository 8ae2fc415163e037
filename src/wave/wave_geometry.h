// The arithmetic of a waveform view, without windows: coordinate
// transforms, the derived areas and header buttons, the zoom and range
// rules, the pan step of the redraw, cursor and selection moves.
//
//   double ppf = PixelsPerFrame(plotWidth, viewStartExact, viewEndExact);
//   int x = FrameToX(frame, viewStartExact, plot.left, ppf);
//   FrameRange zoomed;
//   if (ZoomTime({viewStart, viewEnd}, kZoomInFactor, totalLength, &zoomed)) ...
//   Selection s{cursor, selectionEnd};
//   if (MoveCursor(s, frame, totalLength, collapse)) ...
//
// Every conversion from floating point to pixels or frames truncates toward
// zero.
#pragma once

namespace vek {

struct Rect {
  int left;
  int top;
  int right;
  int bottom;
};

inline bool operator==(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// ---- Transforms --------------------------------------------------------------

// Drawing scale from the fractional view: plot width / (end - start).
double PixelsPerFrame(int plotWidth, double viewStart, double viewEnd);
// (plot height - 1) / (top - bottom).
double PixelsPerUnit(int plotHeight, double amplitudeBottom, double amplitudeTop);

// Truncation toward zero of a pixel or frame coordinate. An empty view or
// amplitude range makes a scale infinite; such coordinates stay far outside
// any plot (NaN gives 0) instead of being undefined.
int TruncateCoordinate(double v);

// plot left + trunc((frame - view start) x pixels per frame).
int FrameToX(double frame, double viewStart, int plotLeft, double pixelsPerFrame);
// The mouse transform, on the integer view bounds.
int XToFrame(int x, int plotLeft, int plotWidth, int viewStart, int viewEnd);
// plot bottom - (value - bottom) x pixels per unit, limited to 3500 pixels
// beyond the plot, then truncated.
int ValueToY(double value, double amplitudeBottom, int plotTop, int plotBottom,
             double pixelsPerUnit);
double YToValue(int y, double amplitudeBottom, int plotBottom, double pixelsPerUnit);
constexpr int kCurveOverhang = 3500;

// ---- Areas and buttons -----------------------------------------------------------

// Width of the amplitude-axis strip left of the plot.
constexpr int kAmplitudeAxisWidth = 35;
// Height of the cursor marker strip at the top of view 0.
constexpr int kTopMarkerStrip = 8;

// The time-axis label area of a client of width x height.
Rect TimeAxisLabelArea(int width, int height);
// The amplitude-axis area of a view of the given client height.
Rect AmplitudeAxisArea(int viewNumber, bool timeAxis, int height);

enum HeaderButtonId { kCollapseButton = 0, kCloseButton = 1, kMaximizeButton = 2 };
// The rectangle of a header button; its size follows from the plot's right
// margin, d = client right - plot right - 2.
Rect HeaderButtonRect(int id, const Rect& client, const Rect& plot);
// Only view 0 has the maximize button.
bool HeaderButtonVisible(int id, int viewNumber);

// Height of the view reduced to its header strip.
int CollapsedHeight(bool lastView, int viewNumber, bool timeAxis, int collapseButtonBottom);

// ---- Time range ------------------------------------------------------------------

struct FrameRange {
  int start;
  int end;
};

constexpr double kZoomInFactor = 0.8;
constexpr double kZoomOutFactor = 1.25;
constexpr int kMinimumViewSpan = 24;  // end >= start + 24

// Time zoom about the centre of the integer view. False (out untouched)
// when the new span would be below the minimum; the new end is lowered to
// the total length, the new start raised to 0.
bool ZoomTime(FrameRange view, double factor, int totalLength, FrameRange* out);
// A whole new range: end >= start + 24, start >= 0, end <= total length.
bool AcceptViewRange(int start, int end, int totalLength);
// A new end for the current start: end >= start + 24, end <= total length.
bool AcceptViewEnd(int start, int end, int totalLength);
// A new start for the current end: start < end - 25.
bool AcceptViewStart(int start, int end);

// Real-time scroll while playing: the view pages forward so that it starts
// at the play position and keeps its length, but stays inside
// 0 .. total length (near the end it ends there, keeping its length).
FrameRange PageForward(FrameRange view, int position, int totalLength);

// The pan step of the redraw: moves the fractional view by pixels and keeps
// it inside 0 .. total length. Returns true when it had to clamp.
struct PanView {
  double startExact;
  double endExact;
  int start;
  int end;
};
bool ApplyPan(PanView& view, int panPixels, double pixelsPerFrame, int totalLength,
              bool incremental);

// ---- Amplitude range -------------------------------------------------------------

struct AmplitudeRange {
  double bottom;
  double top;
};

enum class AmplitudeRule {
  kStrict,    // top > bottom
  kTolerant,  // top >= bottom - 1 + 1e-10 (rounding of a band drag)
};

// Amplitude zoom about the centre; false when the result is empty.
bool ZoomAmplitude(AmplitudeRange range, double factor, AmplitudeRange* out);
bool AcceptAmplitudeRange(double bottom, double top, AmplitudeRule rule);
// The curve's vertical pixel shift that goes with an amplitude shift.
int VerticalPixelShift(double amplitudeShift, double bottom, double top, int plotHeight);

// ---- Cursor and selection -----------------------------------------------------------

// The cursor is also the selection start.
struct Selection {
  int cursor;
  int end;
};

// The cursor rules of a click or a drag; true when anything moved.
bool MoveCursor(Selection& s, int frame, int totalLength, bool collapse);
// A new selection end; refused when unchanged or beyond the view end or the
// total length. A frame before the cursor swaps the roles.
bool MoveSelectionEnd(Selection& s, int frame, int viewEnd, int totalLength);
// A whole selection, limited to 0 .. total length; refused when unchanged
// or empty after the limits.
bool SetSelectionRange(Selection& s, int start, int end, int totalLength);

}  // namespace vek
