/*
 * Stateless arithmetic that converts between frames, amplitudes and pixels and decides which view
 * ranges, pans and selections are accepted. A scale is worked out first and then passed to the
 * coordinate conversions, so both must be given the same view bounds or drawn positions drift
 * apart. The zoom, cursor and selection functions return false without touching their target,
 * while ApplyPan updates its view on every call and reports clamping instead. Nothing is kept
 * between calls; the caller owns the state.
 */
#include "wave/wave_geometry.h"

#include <cmath>
#include <cstdint>

namespace vek {

// ---- Transforms --------------------------------------------------------------

double PixelsPerFrame(int plotWidth, double viewStart, double viewEnd) {
  // The division is in floating point, so 800 pixels over 400 frames give 2, and equal bounds give
  // an infinite scale instead of a trap.
  return plotWidth / (viewEnd - viewStart);
}

double PixelsPerUnit(int plotHeight, double amplitudeBottom, double amplitudeTop) {
  // One less than the height because n rows have n - 1 steps between them: 101 rows over -1 .. 1
  // give 50 pixels per unit.
  return (plotHeight - 1) / (amplitudeTop - amplitudeBottom);
}

int TruncateCoordinate(double v) {
  constexpr double kFar = 1e9;
  // NaN fails both comparisons below, so it has to be caught before the cast, which is undefined
  // for it. The 1e9 limit also leaves room to add a plot offset without overflowing int.
  if (std::isnan(v)) return 0;
  if (v > kFar) return static_cast<int>(kFar);
  if (v < -kFar) return static_cast<int>(-kFar);
  return static_cast<int>(v);
}

int FrameToX(double frame, double viewStart, int plotLeft, double pixelsPerFrame) {
  // The offset is truncated before the plot's left edge is added. With left 35, an offset of -0.5
  // gives column 35; adding first would give 34.
  return plotLeft + TruncateCoordinate((frame - viewStart) * pixelsPerFrame);
}

int XToFrame(int x, int plotLeft, int plotWidth, int viewStart, int viewEnd) {
  const double pixelsPerFrame = static_cast<double>(plotWidth) / (viewEnd - viewStart);
  // With 800 pixels showing frames 100 .. 500 and left 35, x = 45 gives 10 / 2 + 100 = 105. An
  // infinite scale gives the view start.
  return TruncateCoordinate((x - plotLeft) / pixelsPerFrame + viewStart);
}

int ValueToY(double value, double amplitudeBottom, int plotTop, int plotBottom,
             double pixelsPerUnit) {
  double y = plotBottom - (value - amplitudeBottom) * pixelsPerUnit;
  const double highest = plotTop - kCurveOverhang;
  const double lowest = plotBottom + kCurveOverhang;
  // An empty amplitude range makes 0 x infinity: such a point sits on the
  // plot's bottom edge rather than anywhere at all.
  if (std::isnan(y)) y = plotBottom;
  // The limits come before the cast so that even an infinite y converts to a valid int.
  if (y < highest) y = highest;
  if (y > lowest) y = lowest;
  return static_cast<int>(y);
}

double YToValue(int y, double amplitudeBottom, int plotBottom, double pixelsPerUnit) {
  return amplitudeBottom - (y - plotBottom) / pixelsPerUnit;
}

// ---- Areas and buttons -----------------------------------------------------------

Rect TimeAxisLabelArea(int width, int height) {
  return Rect{kAmplitudeAxisWidth, height - 41, width - 16, height - 11};
}

Rect AmplitudeAxisArea(int viewNumber, bool timeAxis, int height) {
  // View 0 starts eight rows lower than the others, the height of kTopMarkerStrip.
  const int top = viewNumber == 0 ? 11 : 3;
  const int bottom = timeAxis ? height - 41 : height - 3;
  return Rect{0, top, kAmplitudeAxisWidth, bottom};
}

Rect HeaderButtonRect(int id, const Rect& client, const Rect& plot) {
  // With client right 600, plot right 580 and client top 0, d is 18: collapse covers rows 2 .. 20
  // and close rows 21 .. 37, both in columns 581 .. 599. An unknown id gets an empty rectangle.
  const int d = client.right - plot.right - 2;
  switch (id) {
    case kCollapseButton:
      return Rect{plot.right + 1, client.top + 2, client.right - 1, client.top + 2 + d};
    case kCloseButton:
      return Rect{plot.right + 1, client.top + 3 + d, client.right - 1, client.top + 1 + 2 * d};
    case kMaximizeButton:
      return Rect{client.left + 1, client.top + 1, client.left + 1 + d, client.top + 1 + d};
    default:
      return Rect{0, 0, 0, 0};
  }
}

bool HeaderButtonVisible(int id, int viewNumber) {
  return id != kMaximizeButton || viewNumber == 0;
}

int CollapsedHeight(bool lastView, int viewNumber, bool timeAxis, int collapseButtonBottom) {
  const int header = collapseButtonBottom + 1;
  // The last view is tested first, so its height ignores the time axis.
  if (lastView) return header;
  if (viewNumber == 0) {
    if (timeAxis) return 49;
    return header < kTopMarkerStrip ? kTopMarkerStrip : header;
  }
  return timeAxis ? 41 : header;
}

// ---- Time range ------------------------------------------------------------------

bool ZoomTime(FrameRange view, double factor, int totalLength, FrameRange* out) {
  const double centre = (view.start + view.end) * 0.5;
  const double half = (view.end - view.start) * 0.5 * factor;
  // Adding 1 before truncation rounds the end outwards: 100 .. 200 at factor 0.8 becomes 110 ..
  // 191. A start raised to 0 is not made up for at the other end: 0 .. 100 at 1.25 gives 0 .. 113.
  int end = static_cast<int>(centre + half + 1.0);
  int start = static_cast<int>(centre - half);
  if (start < 0) start = 0;
  if (end < start + kMinimumViewSpan) return false;
  if (end > totalLength) end = totalLength;
  *out = FrameRange{start, end};
  return true;
}

bool AcceptViewRange(int start, int end, int totalLength) {
  return end >= start + kMinimumViewSpan && start >= 0 && end <= totalLength;
}

bool AcceptViewEnd(int start, int end, int totalLength) {
  return end >= start + kMinimumViewSpan && end <= totalLength;
}

// With end 100, start 74 passes and 75 does not.
bool AcceptViewStart(int start, int end) { return start < end - 25; }

FrameRange PageForward(FrameRange view, int position, int totalLength) {
  // The span is kept where the file allows it; a page that would pass the
  // end ends there instead, and a span longer than the file starts at 0.
  const int64_t span = static_cast<int64_t>(view.end) - view.start;
  const int64_t total = totalLength > 0 ? totalLength : 0;
  // Summed in 64 bits because position plus span can exceed int. A span of 100 at position 950 of
  // 1000 gives 900 .. 1000.
  int64_t end = static_cast<int64_t>(position) + span;
  if (end > total) end = total;
  int64_t start = end - span;
  if (start < 0) start = 0;
  return FrameRange{static_cast<int>(start), static_cast<int>(end)};
}

bool ApplyPan(PanView& view, int panPixels, double pixelsPerFrame, int totalLength,
              bool incremental) {
  const int oldStart = view.start;
  const int oldEnd = view.end;
  const double d = panPixels / pixelsPerFrame;
  // The fractional bounds collect pans smaller than a frame: at 4 pixels per frame, four one-pixel
  // pans add up to one whole frame.
  view.startExact += d;
  view.endExact += d;
  bool clamped = false;
  if (view.startExact < 0.0) {
    view.start = 0;
    view.end = oldEnd - oldStart;
    view.startExact = view.start;
    view.endExact = view.end;
    clamped = true;
  }
  // This also runs after the clamp at 0, for a view longer than the file; such a view keeps its
  // length and starts at 0. Otherwise it is pushed back: 900 .. 980 panned by 50 in a file of 1000
  // becomes 920 .. 1000.
  if (view.endExact > totalLength) {
    const int length = view.end - view.start;
    view.end = length >= totalLength + 1 ? length : totalLength;
    view.start = view.end - length;
    view.startExact = view.start;
    view.endExact = view.end;
    clamped = true;
  }
  // The clamps above have already set the integer bounds and copied them to the fractional ones.
  if (!clamped) {
    view.start = TruncateCoordinate(view.startExact);
    view.end = TruncateCoordinate(view.endExact);
  }
  // A pan that lands exactly on the old bounds has not hit an edge.
  if (clamped && incremental && (view.startExact == oldStart || view.endExact == oldEnd))
    clamped = false;
  return clamped;
}

// ---- Amplitude range -------------------------------------------------------------

bool ZoomAmplitude(AmplitudeRange range, double factor, AmplitudeRange* out) {
  const double centre = (range.top + range.bottom) * 0.5;
  const double half = (range.top - range.bottom) * 0.5 * factor;
  // Negating the comparison also refuses NaN, besides an empty or reversed range.
  if (!(centre - half < centre + half)) return false;
  *out = AmplitudeRange{centre - half, centre + half};
  return true;
}

bool AcceptAmplitudeRange(double bottom, double top, AmplitudeRule rule) {
  if (rule == AmplitudeRule::kStrict) return top > bottom;
  return top >= bottom - 1.0 + 1e-10;
}

int VerticalPixelShift(double amplitudeShift, double bottom, double top, int plotHeight) {
  // Over -1 .. 1 with 101 rows, a row is worth 0.02, so a shift of 0.11 gives 5 pixels.
  return TruncateCoordinate(amplitudeShift / ((top - bottom) / (plotHeight - 1)));
}

// ---- Cursor and selection -----------------------------------------------------------

bool MoveCursor(Selection& s, int frame, int totalLength, bool collapse) {
  if (frame == s.cursor) {
    if (!collapse || s.end == s.cursor) return false;
    s.end = s.cursor;
    return true;
  }
  if (frame > totalLength) frame = totalLength;
  // A bare cursor moves as a whole. Otherwise, for a selection 100 .. 200, frame 150 gives 150 ..
  // 200 and frame 250 gives 200 .. 250.
  if (collapse || s.end == s.cursor) {
    s.cursor = s.end = frame;
  } else if (frame > s.end) {
    s.cursor = s.end;  // the old end becomes the start
    s.end = frame;
  } else {
    s.cursor = frame;
  }
  return true;
}

bool MoveSelectionEnd(Selection& s, int frame, int viewEnd, int totalLength) {
  if (frame == s.end || frame > viewEnd || frame > totalLength) return false;
  if (frame > s.cursor) {
    s.end = frame;
  } else {
    // The end must take the old cursor before that is overwritten: 100 .. 200 with frame 50
    // becomes 50 .. 100.
    s.end = s.cursor;
    s.cursor = frame;
  }
  return true;
}

bool SetSelectionRange(Selection& s, int start, int end, int totalLength) {
  if (start == s.cursor && end == s.end) return false;
  if (end > totalLength) end = totalLength;
  if (start < 0) start = 0;
  // Tested after the limits, so a start beyond the file is refused too; equal ends pass and leave
  // a bare cursor.
  if (end < start) return false;
  s.cursor = start;
  s.end = end;
  return true;
}

}  // namespace vek
