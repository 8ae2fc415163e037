// Geometry and colours of the overview bar (TrackerNav). Portable: no
// windows.h.
//
//   StripLayout strips = StripLayoutFor(channels);     // 1 -> 120 px, 140 total
//   BarChrome chrome = BarChromeFor(client);             // caption, button, folded size
//   BarPlacement where = PlaceInsideBounds(bar, w, h, bounds);
//   if (where.move) MoveTo(where.left, where.top);
#pragma once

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
