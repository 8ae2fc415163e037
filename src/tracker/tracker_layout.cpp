#include "tracker/tracker_layout.h"

namespace vek {

StripLayout StripLayoutFor(int channelCount) {
  StripLayout layout{30.0f, channelCount * 30 + 20};
  if (layout.stripTotal < 140) {
    layout.stripTotal = 140;
    layout.stripHeight = 120.0f / static_cast<float>(channelCount);
  }
  return layout;
}

BarChrome BarChromeFor(const BarRect& client) {
  BarChrome chrome;
  chrome.caption = BarRect{client.left + 2, client.top + 2, client.right - 2,
                           client.top + kTrackerCaptionHeight};
  chrome.button = BarRect{chrome.caption.right - 20, chrome.caption.top + 2,
                          chrome.caption.right - 3, chrome.caption.bottom - 2};
  chrome.collapsed = BarRect{0, 0, client.right, client.top + kTrackerFoldedHeight};
  return chrome;
}

BarRect FullRectFor(const BarRect& client, int stripTotal) {
  return BarRect{0, 0, client.right, stripTotal + 4};
}

BarPlacement PlaceInsideBounds(const BarRect& bar, int width, int height, const BarRect& bounds) {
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

}  // namespace vek
