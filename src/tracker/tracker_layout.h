// Geometry and colours of the overview bar (TrackerNav). Portable: no
// windows.h.
//
//   StripLayout strips = StripLayoutFor(channels);     // 1 -> 120 px, 140 total
//   BarChrome chrome = BarChromeFor(client);             // caption, button, folded size
//   BarPlacement where = PlaceInsideBounds(bar, w, h, bounds);
//   if (where.move) MoveTo(where.left, where.top);
#pragma once

#include <cstdint>

#include "spectrum/spectrum_colours.h"

namespace vek {

struct BarRect {
  int left;
  int top;
  int right;
  int bottom;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

constexpr int kTrackerCaptionHeight = 22;   // strips begin at y = 22
constexpr int kTrackerFoldedHeight = 24;    // the bar folded to its caption
constexpr int kTrackerEnvelopeLeft = 1;
constexpr int kTrackerEnvelopeWidth = 168;
constexpr int kTrackerThumbnailWidth = 500;  // thumbnails drawn by Build
constexpr int kTrackerThumbnailHeight = 200;

struct StripLayout {
  float stripHeight;  // pixels per channel strip
  int stripTotal;     // the strips end 2 pixels above it
};

// 30 pixels per strip and channels * 30 + 20 in all, at least 140 (then
// the strips share 120 pixels). The channel count must be positive.
StripLayout StripLayoutFor(int channelCount);

struct BarChrome {
  BarRect caption;    // (left + 2, top + 2, right - 2, top + 22)
  BarRect button;     // in the caption's right end
  BarRect collapsed;  // (0, 0, right, top + 24): the folded size
};

BarChrome BarChromeFor(const BarRect& client);

// The full rectangle once thumbnails are installed.
BarRect FullRectFor(const BarRect& client, int stripTotal);

struct BarPlacement {
  bool move;  // false: keep the position, only resize
  int left;
  int top;
};

// New bounds: a bar (in parent coordinates) of the given size whose right
// or bottom edge lies beyond the bounds is moved back inside at that edge;
// the bounds' left and top are not enforced.
BarPlacement PlaceInsideBounds(const BarRect& bar, int width, int height, const BarRect& bounds);

// Unfolding to fullHeight: moved up to end at the bounds' bottom when
// extendedBottom (the bottom the unfolded bar would have) lies beyond it.
BarPlacement PlaceUnfolded(const BarRect& bar, int extendedBottom, int fullHeight,
                           const BarRect& bounds);

// ---- Frames to pixels ------------------------------------------------------------

// Column of frame f: trunc(f x 168 / total + 1), in double so that files
// of more than 12.78 million frames do not overflow. A bar over no length
// (total <= 0) puts every frame at its left edge, column 1.
int BarColumnOf(int64_t frame, int64_t totalLength);
// The view rectangle's right edge: trunc(view end x 168 / total), without
// the + 1 of the other columns; 0 when total <= 0.
int ViewRightColumn(int64_t viewEnd, int64_t totalLength);

// The selection band between the cursor and the selection end, whichever
// comes first; empty (false) when they are equal or the cursor is negative.
bool SelectionBandColumns(int64_t cursor, int64_t selectionEnd, int64_t totalLength, int* left,
                          int* right);

// ---- The view rectangle -------------------------------------------------------

enum class ViewShape {
  kNone,        // not drawn
  kClosed,      // both edges inside the strip
  kOpenBottom,  // the lower edge lies below the strip
  kOpenTop,     // the upper edge lies above the strip
  kSidesOnly,   // the view's range covers the whole strip and more
};

// The view rectangle in the first strip; every further strip shows the same
// shape trunc(strip height) lower. The edges are already pulled to the
// strip where the shape is open: top = 22, bottom = trunc(strip height + 22).
struct ViewRect {
  ViewShape shape = ViewShape::kNone;
  int left = 0;    // x(view start)
  int right = 0;   // ViewRightColumn(view end)
  int top = 0;
  int bottom = 0;
};

struct ViewRectInput {
  int64_t viewStart;
  int64_t viewEnd;
  int64_t totalLength;
  double amplitudeTop;  // the views' vertical range
  double amplitudeBottom;
  double overviewTop;   // the range the thumbnails cover
  double overviewBottom;
  float stripHeight;
};

// kNone when the view is empty or either amplitude range is.
ViewRect ViewRectFor(const ViewRectInput& in);

// Whether (x, y) presses the view rectangle: in some strip i of `strips`,
// inside (x(view start) - 1, top - 1, x(view end) + 1, bottom + 1), right
// and bottom excluded, with both edges trunc(strip height) x i lower.
bool HitsViewRect(const ViewRectInput& in, int strips, int x, int y);

// ---- Drags ----------------------------------------------------------------------

// Where a drag of the view rectangle by (dx, dy) pixels asks the views to
// go. The view keeps its length: past the end it ends at the total length,
// past the start (which wins) it starts at 0. Frames moved are
// total x dx / 168 in double; the amplitudes move by dy strips' worth of
// the overview range.
struct DraggedView {
  int viewStart;
  int viewEnd;
  double amplitudeTop;
  double amplitudeBottom;
};
DraggedView DragViewRect(const ViewRectInput& in, int dx, int dy);

// The bar dragged by (dx, dy) from `bar` (parent coordinates): the left
// and top edges at least the bounds' ones, then the right and bottom edges
// at most the bounds' ones.
BarPlacement DragBarWithin(const BarRect& bar, int dx, int dy, const BarRect& bounds);

// Colours of the bar.
constexpr Colour kTrackerBackground = MakeColour(50, 50, 50);
constexpr Colour kTrackerCaption = MakeColour(160, 220, 180);
constexpr Colour kTrackerButton = MakeColour(140, 140, 200);
constexpr Colour kTrackerSelectionBand = MakeColour(20, 80, 100);
constexpr Colour kTrackerFrameLight = MakeColour(220, 220, 220);
constexpr Colour kTrackerFrameDark = MakeColour(120, 120, 120);
constexpr Colour kTrackerButtonLight = MakeColour(100, 100, 140);
constexpr Colour kTrackerButtonDark = MakeColour(10, 20, 30);
constexpr Colour kTrackerTriangleFill = MakeColour(250, 250, 0);
constexpr Colour kTrackerTriangleOutline = MakeColour(100, 100, 0);
constexpr Colour kTrackerCaptionText = MakeColour(30, 100, 200);
constexpr Colour kTrackerSeparator = MakeColour(90, 90, 90);
constexpr Colour kTrackerCursor = MakeColour(180, 180, 0);
constexpr Colour kTrackerThumbnailCurve = MakeColour(80, 120, 250);

}  // namespace vek
