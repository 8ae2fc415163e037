/*
 * Converts channel counts, frames, amplitudes and mouse movements into pixel positions for the
 * overview bar, in functions that keep no state of their own. Frames become columns through
 * BarColumnOf and ViewRightColumn, amplitudes become rows through EdgeRow. ViewRectFor joins the
 * two, and HitsViewRect tests a press against the rectangle it returns. The placement and drag
 * functions hand back a position or range that the caller has to apply.
 */
#include "tracker/tracker_layout.h"

namespace vek {

StripLayout StripLayoutFor(int channelCount) {
  StripLayout layout{30.0f, channelCount * 30 + 20};
  // Four channels give exactly 140 and keep 30-pixel strips. Three give 110, so the total rises to
  // 140 and each strip takes 120 / 3 = 40 pixels.
  if (layout.stripTotal < 140) {
    layout.stripTotal = 140;
    layout.stripHeight = 120.0f / static_cast<float>(channelCount);
  }
  return layout;
}

// The client's bottom is not read, so a folded and an unfolded bar of the same width get the same
// chrome.
BarChrome BarChromeFor(const BarRect& client) {
  BarChrome chrome;
  chrome.caption = BarRect{client.left + 2, client.top + 2, client.right - 2,
                           client.top + kTrackerCaptionHeight};
  chrome.button = BarRect{chrome.caption.right - 20, chrome.caption.top + 2,
                          chrome.caption.right - 3, chrome.caption.bottom - 2};
  chrome.collapsed = BarRect{0, 0, client.right, client.top + kTrackerFoldedHeight};
  return chrome;
}

// One channel gives 140 + 4 = 144 rows. Its strip ends at 22 + 120 = 142, which leaves two rows
// for the frame.
BarRect FullRectFor(const BarRect& client, int stripTotal) {
  return BarRect{0, 0, client.right, stripTotal + 4};
}

BarPlacement PlaceInsideBounds(const BarRect& bar, int width, int height, const BarRect& bounds) {
  // A bar at left 100, 172 wide, against a right bound of 250 moves to 78. Each axis is judged
  // separately.
  const bool beyondRight = bar.left + width > bounds.right;
  const bool beyondBottom = bar.top + height > bounds.bottom;
  return BarPlacement{beyondRight || beyondBottom,
                      beyondRight ? bounds.right - width : bar.left,
                      beyondBottom ? bounds.bottom - height : bar.top};
}

BarPlacement PlaceUnfolded(const BarRect& bar, int extendedBottom, int fullHeight,
                           const BarRect& bounds) {
  if (extendedBottom > bounds.bottom) return BarPlacement{true, bar.left, bounds.bottom - fullHeight};
  return BarPlacement{false, bar.left, bar.top};
}

namespace {

// Truncation toward zero of a pixel coordinate, kept inside int range.
int TruncateToInt(double v) {
  // The negated test also catches NaN, which becomes 0. Casting an out-of-range double to int is
  // undefined, so both ends are clamped first.
  if (!(v > -2147483648.0)) return v != v ? 0 : -2147483647 - 1;
  if (v >= 2147483647.0) return 2147483647;
  return static_cast<int>(v);
}

// Row of an amplitude in the first strip: 22 at the overview top, strip
// height + 22 at its bottom.
double EdgeRow(double amplitude, const ViewRectInput& in) {
  // The caller must rule out a zero range. With an overview of -1 to 1 and 120-pixel strips,
  // amplitude 0.5 lands at (1 - 1.5 / 2) x 120 + 22 = 52.
  const double range = in.overviewTop - in.overviewBottom;
  return (1.0 - (amplitude - in.overviewBottom) / range) * in.stripHeight + kTrackerCaptionHeight;
}

bool InsideFirstStrip(int y, float stripHeight) {
  return y >= kTrackerCaptionHeight && y <= stripHeight + kTrackerCaptionHeight;
}

}  // namespace

int BarColumnOf(int64_t frame, int64_t totalLength) {
  if (totalLength <= 0) return 1;
  // Frame 500 of 1000 gives 84 + 1 = column 85; the last frame position, 1000, gives 169.
  return TruncateToInt(static_cast<double>(frame) * kTrackerEnvelopeWidth /
                           static_cast<double>(totalLength) +
                       1.0);
}

int ViewRightColumn(int64_t viewEnd, int64_t totalLength) {
  if (totalLength <= 0) return 0;
  return TruncateToInt(static_cast<double>(viewEnd) * kTrackerEnvelopeWidth /
                       static_cast<double>(totalLength));
}

bool SelectionBandColumns(int64_t cursor, int64_t selectionEnd, int64_t totalLength, int* left,
                          int* right) {
  // On false the outputs are left unwritten. On true they may still be equal, when both frames
  // fall in one column.
  if (cursor < 0 || cursor == selectionEnd) return false;
  const int a = BarColumnOf(cursor, totalLength);
  const int b = BarColumnOf(selectionEnd, totalLength);
  *left = a < b ? a : b;
  *right = a < b ? b : a;
  return true;
}

ViewRect ViewRectFor(const ViewRectInput& in) {
  ViewRect r;
  if (in.viewStart >= in.viewEnd || in.overviewTop == in.overviewBottom ||
      in.amplitudeTop == in.amplitudeBottom)
    return r;
  r.left = BarColumnOf(in.viewStart, in.totalLength);
  r.right = ViewRightColumn(in.viewEnd, in.totalLength);
  const double upper = EdgeRow(in.amplitudeTop, in);
  const double lower = EdgeRow(in.amplitudeBottom, in);
  r.top = TruncateToInt(upper);
  // A view of -0.5 to 0.5 in an overview of -1 to 1, with 120-pixel strips, has edges at 52 and
  // 112, so the rectangle spans rows 52 to 111.
  r.bottom = TruncateToInt(lower) - 1;
  const bool topInside = InsideFirstStrip(r.top, in.stripHeight);
  const bool bottomInside = InsideFirstStrip(r.bottom, in.stripHeight);
  const int stripBottom = TruncateToInt(in.stripHeight + kTrackerCaptionHeight);
  if (topInside && bottomInside) {
    r.shape = ViewShape::kClosed;
  } else if (topInside) {
    r.shape = ViewShape::kOpenBottom;
    r.bottom = stripBottom;
  } else if (bottomInside) {
    r.shape = ViewShape::kOpenTop;
    // When both edges lie above the strip, or both below it, no branch applies and the shape stays
    // kNone.
    r.top = kTrackerCaptionHeight;
  } else if (r.top < kTrackerCaptionHeight && r.bottom > stripBottom) {
    r.shape = ViewShape::kSidesOnly;
    r.top = kTrackerCaptionHeight;
    r.bottom = stripBottom;
  }
  return r;
}

bool HitsViewRect(const ViewRectInput& in, int strips, int x, int y) {
  const ViewRect r = ViewRectFor(in);
  if (r.shape == ViewShape::kNone) return false;
  // A view of the whole length is drawn from column 1 to 168 and accepts x from 0 to 169, one
  // pixel more on each side.
  const int left = BarColumnOf(in.viewStart, in.totalLength) - 1;
  const int right = BarColumnOf(in.viewEnd, in.totalLength) + 1;
  if (x < left || x >= right) return false;
  const int step = static_cast<int>(in.stripHeight);
  for (int i = 0; i < strips; ++i) {
    const int top = r.top - 1 + i * step;
    const int bottom = r.bottom + 1 + i * step;
    if (y >= top && y < bottom) return true;
  }
  return false;
}

DraggedView DragViewRect(const ViewRectInput& in, int dx, int dy) {
  const double total = static_cast<double>(in.totalLength);
  const double frames = total * dx / kTrackerEnvelopeWidth;
  const double amplitude = dy / static_cast<double>(in.stripHeight) *
                           (in.overviewTop - in.overviewBottom);
  const int64_t length = in.viewEnd - in.viewStart;
  DraggedView out;
  // The start is tested first, so a view that would overrun both ends is put at 0.
  if (in.viewStart + frames < 0) {
    out.viewStart = 0;
    out.viewEnd = static_cast<int>(length);
  } else if (in.viewEnd + frames > total) {
    out.viewEnd = TruncateToInt(total);
    out.viewStart = static_cast<int>(out.viewEnd - length);
  } else {
    // Both ends gain the same fraction, so truncating them keeps the length: 100 and 300 moved by
    // 10.5 become 110 and 310.
    out.viewStart = TruncateToInt(in.viewStart + frames);
    out.viewEnd = TruncateToInt(in.viewEnd + frames);
  }
  // Rows grow downward, so dragging down lowers the range: 30 pixels in a 120-pixel strip over a
  // range of 2 subtract 0.5.
  out.amplitudeTop = in.amplitudeTop - amplitude;
  out.amplitudeBottom = in.amplitudeBottom - amplitude;
  return out;
}

BarPlacement DragBarWithin(const BarRect& bar, int dx, int dy, const BarRect& bounds) {
  int left = bar.left + dx;
  if (left < bounds.left) left = bounds.left;
  // Applied last, so a bar wider than the bounds keeps its right edge inside and its left edge
  // outside.
  if (left + bar.Width() > bounds.right) left = bounds.right - bar.Width();
  int top = bar.top + dy;
  if (top < bounds.top) top = bounds.top;
  if (top + bar.Height() > bounds.bottom) top = bounds.bottom - bar.Height();
  return BarPlacement{true, left, top};
}

}  // namespace vek
